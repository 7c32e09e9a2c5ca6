/*
 * Explains in words what is odd about one raw line of a board list, given the Selection already
 * made for it. LineWarning is the centre: it runs a fixed series of tests and returns the first
 * that finds something, using FindUtf8, MovedFields and HostCode as detectors, and AboutBoard puts
 * the board's name before the text. LeftOutNote, CutByEndOfFile and ByteOrderMark answer separate
 * questions and do not pass through LineWarning. Columns count bytes from 1 while string indexes
 * count from 0, so column c is line[c - 1] throughout. The functions work from their arguments
 * alone and keep no state between calls.
 */
#include "check/line_check.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/tool_hints.h"
#include "select/board_format.h"
#include "text/cp437.h"

namespace pelmar::check {
namespace {

constexpr std::size_t kFlagColumn = board_column::kSupportFlag.first;
// How far from column 54 a "*" still looks meant as the flag.
constexpr std::size_t kNearFlag = 5;
// The part of a name that the bulletin shows: its first 32 characters.
constexpr Column kShownName{1, 32};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

std::string Quoted(std::string_view bytes) { return "\"" + ShownText(bytes) + "\""; }

// The board's name as the line has it: its columns up to a tab, without trailing blanks.
std::string_view BoardName(std::string_view line) {
  std::string_view name = Field(line, board_column::kName);
  // Without a tab, find gives npos and substr keeps the whole field.
  name = name.substr(0, name.find('\t'));
  const std::size_t last = name.find_last_not_of(' ');
  // A name of blanks only becomes an empty view, which AboutBoard takes as the sign to leave the
  // name out.
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
}

// The length of the telephone number (digits, "-", digits, "-", digits) that `text` starts
// with, or 0.
std::size_t TelephoneAt(std::string_view text) {
  // Groups may have any length but not be empty: "555-123-4567" gives 12, "555-123" and
  // "555--4567" give 0.
  std::size_t at = 0;
  for (int groups = 1;; ++groups) {
    const std::size_t group = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    if (at == group) return 0;
    // The third group ends the number whatever follows it, so "555-123-4567x" also gives 12.
    if (groups == 3) return at;
    if (at == text.size() || text[at] != '-') return 0;
    ++at;
  }
}

// The first telephone number in `line`.
std::optional<std::string_view> FindTelephone(std::string_view line) {
  for (std::size_t start = 0; start < line.size(); ++start) {
    // A start inside a run of digits is skipped, so a number is tried only from its first digit
    // and is never returned with its front cut off.
    if (!IsDigit(line[start]) || (start > 0 && IsDigit(line[start - 1]))) continue;
    if (const std::size_t length = TelephoneAt(line.substr(start)); length != 0) {
      return line.substr(start, length);
    }
  }
  return std::nullopt;
}

std::string CodePointName(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

// The character itself, for the letters of names; other characters (format and
// direction controls among them) only by their number.
std::string ShownCharacter(std::string_view utf8, char32_t code_point) {
  // Left out are the control characters below U+00A0, the soft hyphen U+00AD, the combining marks
  // U+0300 to U+036F, which would attach themselves to the opening quote, the direction mark
  // U+061C, and everything from U+2000 up. U+00E9 is thus shown with its letter, U+2019 by number
  // only.
  const bool letter = code_point >= 0xA0 && code_point < 0x2000 && code_point != 0xAD &&
                      !(code_point >= 0x300 && code_point < 0x370) && code_point != 0x61C;
  std::string shown = CodePointName(code_point);
  if (letter) shown.append(" \"").append(utf8).append("\"");
  return shown;
}

// From here on this function hides the type of the same name, so code below it must write
// pelmar::Column for the type.
std::string Column(std::size_t column) { return "column " + std::to_string(column); }

// The length of the run of digits that starts at `column` of `line`, with no digit before
// it; 0 where no such run starts there.
std::size_t DigitsFrom(std::string_view line, std::size_t column) {
  // Column 0 is accepted and gives 0, because MovedFields asks for the column before a field even
  // when that field starts in column 1.
  if (column == 0 || column > line.size() || !IsDigit(line[column - 1])) return 0;
  if (column > 1 && IsDigit(line[column - 2])) return 0;
  std::size_t end = column;
  while (end < line.size() && IsDigit(line[end])) ++end;
  // `end` is the index after the run and `column` is the index after its first digit, hence the +
  // 1: for "A1234" and column 2, end is 5 and the result is 4.
  return end - column + 1;
}

// True when a telephone number starts at `column` of `line`, with no digit before it.
bool TelephoneFrom(std::string_view line, std::size_t column) {
  // DigitsFrom must be asked first: it refuses column 0 and columns past the end, for which column
  // - 1 would be no valid start for substr.
  return DigitsFrom(line, column) != 0 && TelephoneAt(line.substr(column - 1)) != 0;
}

// A field of a board line that starts one column before or after its own.
struct MovedField {
  // Views a string literal from the table in MovedFields, so it stays valid after that function
  // has returned.
  std::string_view name;
  pelmar::Column field;
  std::size_t starts;
};

// The registration number (four digits), the telephone number and the baud rate (three
// to six digits) where one starts not in its own first column but in the one before or
// after it.
std::vector<MovedField> MovedFields(std::string_view line) {
  const struct {
    std::string_view name;
    pelmar::Column field;
    bool (*starts_at)(std::string_view, std::size_t);
  } fields[] = {
      {"the registration number", board_column::kRegistration,
       [](std::string_view l, std::size_t c) { return DigitsFrom(l, c) == 4; }},
      {"the telephone number", board_column::kTelephone, TelephoneFrom},
      {"the baud rate", board_column::kBaud,
       [](std::string_view l, std::size_t c) {
         const std::size_t digits = DigitsFrom(l, c);
         return digits >= 3 && digits <= 6;
       }},
  };
  std::vector<MovedField> moved;
  for (const auto& f : fields) {
    // A field that starts where it belongs is never reported, even if a neighbouring column would
    // also pass.
    if (f.starts_at(line, f.field.first)) continue;
    // The column before is tried first, and the break keeps it to one entry for a field.
    for (const std::size_t column : {f.field.first - 1, f.field.first + 1}) {
      if (f.starts_at(line, column)) {
        moved.push_back({f.name, f.field, column});
        break;
      }
    }
  }
  return moved;
}

// "the baud rate starts in column 62, not in column 61"
std::string StartsIn(const MovedField& moved) {
  return std::string(moved.name) + " starts in " + Column(moved.starts) + ", not in " +
         Column(moved.field.first);
}

std::string Columns(pelmar::Column field) {
  // The last column is inclusive, so a field with first 1 and width 32 gives "columns 1-32".
  return "columns " + std::to_string(field.first) + "-" +
         std::to_string(field.first + field.width - 1);
}

}  // namespace

// Finds the first multi-byte sequence, but only if the whole of `text` is valid UTF-8: one bad
// byte anywhere, or a sequence cut off by the end, gives nullopt, since such bytes are more likely
// meant as code page 437. Plain ASCII gives nullopt too, because `first` is never set.
std::optional<Utf8Sequence> FindUtf8(std::string_view text) {
  // The least code point that needs a sequence of each size, indexed by size; a smaller value is
  // an overlong form and is refused below.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  std::optional<Utf8Sequence> first;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) continue;
    // Bytes 80 to BF cannot lead, C0 and C1 could only start overlong forms, and F5 and up would
    // pass U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return std::nullopt;
    const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + size > text.size()) return std::nullopt;
    // The mask keeps the payload bits of the lead byte: 1F, 0F or 07 for sizes 2, 3 and 4. For C3
    // A9 this gives 3, and the loop makes it (3 << 6) | 29 hex, which is U+00E9.
    char32_t code_point = lead & (0x7Fu >> size);
    for (std::size_t k = 1; k < size; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code_point = (code_point << 6) | (next & 0x3Fu);
    }
    if (code_point < kLeast[size] || (code_point >= 0xD800 && code_point < 0xE000) ||
        code_point > 0x10FFFF) {
      return std::nullopt;
    }
    if (!first) first = Utf8Sequence{i + 1, size, code_point};
    // Together with the loop's own ++i this steps to the byte after the sequence.
    i += size - 1;
  }
  return first;
}

std::string ShownText(std::string_view bytes) {
  // The cut is made on the bytes before conversion, where one byte is one character; cutting the
  // converted text could split a UTF-8 sequence.
  if (bytes.size() <= kShownCharacters) return Cp437Text(bytes);
  return Cp437Text(bytes.substr(0, kShownCharacters)) + "…";
}

std::string Utf8Warning(std::string_view text, const Utf8Sequence& sequence,
                        const Conversion& conversion) {
  const std::string_view bytes = text.substr(sequence.column - 1, sequence.size);
  std::string warning = ShownCharacter(bytes, sequence.code_point) + " in columns " +
                        std::to_string(sequence.column) + "-" +
                        std::to_string(sequence.column + sequence.size - 1) +
                        " is UTF-8: pelmar and the host take text as code page 437, where it is " +
                        std::to_string(sequence.size) + " characters, " + Quoted(bytes) + "; ";
  if (conversion.not_utf8_line == 0) return warning + tool_hints::Utf8Conversion();
  return warning + tool_hints::Utf8LinesConversion(conversion.file, conversion.not_utf8_line);
}

// Gives at most one warning, so the order of the tests is their priority. Tabs and UTF-8 come
// first because either puts the later columns out of place, which would make the findings about
// single fields misleading.
std::optional<std::string> LineWarning(std::string_view line, Selection selection,
                                       const Conversion& conversion) {
  const std::string_view read = line.substr(0, kReadColumns);
  if (std::size_t tab = read.find('\t'); tab != std::string_view::npos) {
    return AboutBoard(line, "a tab in " + Column(tab + 1) +
                                ": columns count bytes, so every field after it is out of place");
  }
  if (std::optional<Utf8Sequence> utf8 = FindUtf8(read)) {
    return AboutBoard(line, Utf8Warning(read, *utf8, conversion));
  }
  if (selection == Selection::kNotFlagged) {
    // Goes outwards from the flag column, right before left at equal distance, so the nearest "*"
    // is the one reported: 55, 53, 56, 52 and so on to 49.
    for (std::size_t distance = 1; distance <= kNearFlag; ++distance) {
      for (std::size_t column : {kFlagColumn + distance, kFlagColumn - distance}) {
        if (column <= line.size() && line[column - 1] == '*') {
          std::string text =
              "the \"*\" is in " + Column(column) + ", not in " + Column(kFlagColumn);
          const std::vector<MovedField> moved = MovedFields(line);
          for (std::size_t i = 0; i < moved.size(); ++i) {
            text += (i + 1 == moved.size() ? ", and " : ", ") + StartsIn(moved[i]);
          }
          return AboutBoard(line, text + ": the board is not listed");
        }
      }
    }
    // Columns count from 1, so a line shorter than this has no flag column at all. It is reported
    // only if it holds a telephone number or registration number, which suggests a real entry
    // rather than a heading or a remark.
    if (line.size() < kFlagColumn) {
      const std::string ends = "the line ends at " + Column(line.size()) + ", before the flag in " +
                               Column(kFlagColumn) + ", yet holds ";
      if (std::optional<std::string_view> telephone = FindTelephone(line)) {
        return AboutBoard(line, ends + "the telephone number " + ShownText(*telephone));
      }
      if (DigitsFrom(line, board_column::kRegistration.first) ==
          board_column::kRegistration.width) {
        return AboutBoard(line, ends + "the registration number " +
                                    Cp437Text(Field(line, board_column::kRegistration)) + " in " +
                                    Columns(board_column::kRegistration));
      }
    }
  }
  if (selection == Selection::kSelected || selection == Selection::kOtherArea) {
    const struct {
      std::string_view name;
      std::string text;
    } shown[] = {
        // Every field of a row but the name is followed by a blank; the name, by the "@"
        // that starts the colour code after it.
        {"the name", std::string(Field(line, kShownName)) + "@"},
        {"the registration field", std::string(Field(line, board_column::kRegistration))},
        {"the telephone field", std::string(Field(line, board_column::kTelephone))},
        {"the baud field", std::string(Field(line, board_column::kBaud))},
    };
    // Only lines with a selected or other-area result get here.
    for (const auto& field : shown) {
      if (std::optional<std::string> code = HostCode(field.text)) {
        return AboutBoard(
            line, std::string(field.name) + " holds " + Quoted(*code) +
                      ", which the host acts on rather than shows: callers' screens will do "
                      "what it says" +
                      (selection == Selection::kOtherArea ? " once its area is chosen" : ""));
      }
    }
    if (const std::vector<MovedField> moved = MovedFields(line); !moved.empty()) {
      std::string text;
      for (const MovedField& field : moved) {
        if (!text.empty()) text += "; ";
        text += StartsIn(field) + ", so a run reads " + Quoted(Field(line, field.field));
      }
      return AboutBoard(line, text);
    }
    const std::string_view telephone = Field(line, board_column::kTelephone);
    const std::size_t area_digits = board_column::kAreaCode.width;
    // Passes a field such as "555-123-4567"; "55-123-4567" fails on its third character and
    // "5551-23-4567" on its fourth. The length is tested before the characters are indexed. A
    // field without a "-" is not judged here.
    if (telephone.find('-') != std::string_view::npos &&
        !(telephone.size() > area_digits && IsDigit(telephone[0]) && IsDigit(telephone[1]) &&
          IsDigit(telephone[2]) && !IsDigit(telephone[area_digits]))) {
      const std::string area = Quoted(Field(line, board_column::kAreaCode));
      return AboutBoard(
          line,
          "the telephone field, " + Columns(board_column::kTelephone) + ", " + Quoted(telephone) +
              ", does not start with an area code of three digits: a run "
              "takes " +
              Columns(board_column::kAreaCode) + ", " + area + ", as the area code, and " +
              (selection == Selection::kSelected ? "lists the board with this number"
                                                 : "leaves the board out as of area " + area));
    }
  }
  if (selection == Selection::kNoDash) {
    return AboutBoard(line,
                      "the telephone field, " + Columns(board_column::kTelephone) +
                          ", holds no \"-\": " + Quoted(Field(line, board_column::kTelephone)));
  }
  return std::nullopt;
}

std::optional<std::string> HostCode(std::string_view text) {
  constexpr std::size_t kColourCode = 4;  // "@X", two hexadecimal digits
  // The search resumes one past the "@" just tried, not past the text scanned, so an "@" that
  // closed nothing can still open a code: "@@CLS@" gives "@CLS@".
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    const std::string_view rest = text.substr(at);
    if (rest.size() >= kColourCode && rest[1] == 'X' && IsHexDigit(rest[2]) &&
        IsHexDigit(rest[3])) {
      return std::string(rest.substr(0, kColourCode));
    }
    if (rest.size() < 3 || !IsLetter(rest[1])) continue;
    std::size_t end = 2;
    while (end < rest.size() && (IsLetter(rest[end]) || IsDigit(rest[end]) || rest[end] == ':')) {
      ++end;
    }
    if (end < rest.size() && rest[end] == '@') return std::string(rest.substr(0, end + 1));
  }
  return std::nullopt;
}

// `line` is the part before the Ctrl-Z and `whole` the line with its rest. Warns only when the cut
// changes the outcome: the part is not selected but the whole would be. `sort_line` is just the
// output SelectBoardLine asks for and is not read.
std::optional<std::string> CutByEndOfFile(std::string_view line, std::string_view whole,
                                          const AreaMatcher& areas) {
  std::string sort_line;
  if (SelectBoardLine(line, areas, sort_line) == Selection::kSelected ||
      SelectBoardLine(whole, areas, sort_line) != Selection::kSelected) {
    return std::nullopt;
  }
  return AboutBoard(whole, "a Ctrl-Z (byte 26) in " + Column(line.size() + 1) +
                               " ends the file inside this line, so a run never reads the rest "
                               "of it and does not list the board; take the Ctrl-Z out (an "
                               "editor may show it as ^Z)");
}

std::string AboutBoard(std::string_view line, const std::string& text) {
  const std::string_view name = BoardName(line);
  return name.empty() ? text : Quoted(name) + ": " + text;
}

std::optional<std::string> ByteOrderMark(std::string_view line, std::string_view file,
                                         std::string_view moves) {
  // `moves` completes the sentence after "which", so the caller words the effect of the mark for
  // its own file.
  if (!line.starts_with(kByteOrderMark)) return std::nullopt;
  return "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), which " +
         std::string(moves) + "; " + tool_hints::ByteOrderMarkRemoval(file);
}

// Words each selection other than kOtherArea as a missing flag. The tests go by length: empty,
// then too short to have a flag column, then long enough, where the content of that column can be
// quoted.
std::string LeftOutNote(std::string_view line, Selection selection) {
  if (selection == Selection::kOtherArea) {
    return AboutBoard(line,
                      "area " + Quoted(Field(line, board_column::kAreaCode)) + " is not chosen");
  }
  if (line.empty()) return "an empty line";
  if (line.size() < kFlagColumn) {
    return AboutBoard(line, "not flagged: the line ends at " + Column(line.size()));
  }
  return AboutBoard(line, "not flagged: " + Column(kFlagColumn) + " holds " +
                              Quoted(Field(line, board_column::kSupportFlag)));
}

}  // namespace pelmar::check
