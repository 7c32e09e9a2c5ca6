// The mistakes pelmar-check finds in a board-list line, and what it says about them.
#ifndef PELMAR_CHECK_LINE_CHECK_H_
#define PELMAR_CHECK_LINE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "select/select.h"
#include "text/cp437.h"

namespace pelmar::check {

// The columns a run reads from a board-list line: 1 to 65.
inline constexpr std::size_t kReadColumns = 65;

// The most characters of a text from a file that the report shows: as many as a DOS path
// may hold. A 10 MB area entry must not make 10 MB of report.
inline constexpr std::size_t kShownCharacters = 129;

// `bytes` in UTF-8 (see Cp437Text), cut after kShownCharacters characters with an ellipsis.
std::string ShownText(std::string_view bytes);

// A well-formed UTF-8 sequence of two to four bytes, starting at `column` (from 1).
struct Utf8Sequence {
  std::size_t column;
  std::size_t size;
  char32_t code_point;
};

// The first UTF-8 sequence in `text`, when every byte above 127 in it belongs to one;
// nothing otherwise. Code page 437 text seldom passes: its letters are single bytes that
// UTF-8 never has alone, and of its glyphs only some pairs happen to form a sequence.
std::optional<Utf8Sequence> FindUtf8(std::string_view text);

// The file a warning about UTF-8 tells how to convert: its name as shown, and the first
// line of it that holds bytes that are not UTF-8 (0 for none), where iconv would stop.
struct Conversion {
  std::string_view file;
  std::uint64_t not_utf8_line = 0;
};

// The warning for `sequence`, found in `text`: what it is, that pelmar and the host take
// text as code page 437, and the command that converts the file: iconv for a file of UTF-8
// alone; for one that also holds code page 437 text, where iconv stops and a command that
// converts only the lines that are UTF-8.
std::string Utf8Warning(std::string_view text, const Utf8Sequence& sequence,
                        const Conversion& conversion);

// What is wrong with `line`, a board-list line that selection judged `selection`; nothing
// when the line shows no mistake. The first of:
//  - a tab in the columns a run reads (columns count bytes);
//  - UTF-8 in those columns (see FindUtf8; the host shows code page 437), with the advice
//    of Utf8Warning for `conversion`;
//  - for a line not flagged: a "*" in a column near 54 (49 to 59), with the fields that
//    start one column off as well; or a line that ends before column 54 and holds a
//    telephone number (digits, "-", digits, "-", digits) or a registration number (four
//    digits in columns 35-38);
//  - for a flagged board, listed or of another area: a host code in a column the bulletin
//    shows (see HostCode), which acts on callers' screens;
//  - for such a board: the registration number, the telephone number or the baud rate
//    starting one column before or after its own (what a run then reads is named);
//  - for a flagged board with a "-" in its telephone field, listed or of another area: a
//    telephone field that does not start with three digits and then no digit (a run
//    takes columns 41-43 as the area code, whatever they hold);
//  - for a flagged board of a chosen area: no "-" in the telephone field.
// The text is the warning after "FILE:LINE: warning: ". Where the line has a board's
// name, it starts with it.
std::optional<std::string> LineWarning(std::string_view line, Selection selection,
                                       const Conversion& conversion = {});

// The first of the host's codes in `text`, as the bulletin shows it: a colour code ("@X"
// and two hexadecimal digits) or a macro ("@", a letter, letters, digits or ":", "@", such
// as "@CLS@" or "@PAUSE@").
std::optional<std::string> HostCode(std::string_view text);

// The warning for `line`, the last line a run reads, which the Ctrl-Z that ends the file
// cut, when the line `whole` it would be without the Ctrl-Z would be listed under `areas`
// and `line` is not.
std::optional<std::string> CutByEndOfFile(std::string_view line, std::string_view whole,
                                          const AreaMatcher& areas);

// `text` about the board-list line `line`, after the board's name when it has one.
std::string AboutBoard(std::string_view line, const std::string& text);

// What a UTF-8 editor may put before the first line, and what no run takes for one.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The warning for line 1 of `file` (its name as shown) when `line` starts with a
// byte-order mark: that it does, what it `moves` ("...which `moves`"), and the command
// that removes it.
std::optional<std::string> ByteOrderMark(std::string_view line, std::string_view file,
                                         std::string_view moves);

// The note for a line left out for an ordinary reason, `selection` kNotFlagged or
// kOtherArea: the text after "FILE:LINE: note: ".
std::string LeftOutNote(std::string_view line, Selection selection);

}  // namespace pelmar::check

#endif  // PELMAR_CHECK_LINE_CHECK_H_
