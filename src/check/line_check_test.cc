/*
 * Feeds hand-made board-list lines and texts to the line checks and compares the full text that
 * comes back, or its absence, with tables of cases. Small helpers build a correct line in its
 * fixed columns and then put one byte or a run of bytes in another place, so that a case departs
 * from a good line in a known way. For warnings, a line first goes through SelectBoardLine and the
 * verdict is handed to LineWarning with it; for notes, the table gives the verdict. Columns count
 * bytes from 1, in the helpers as in the expected texts.
 */
#include "check/line_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/boards.h"

namespace pelmar::check {
namespace {

// A board-list line in its fixed columns, registration 0012, baud 19200.
std::string BoardLine(const std::string& name, const std::string& tel,
                      const std::string& flag = "*") {
  // The expected texts rest on this layout: registration number in columns 35-38, telephone number
  // in 41-52, flag in 54, baud rate from 61. The five digits of 19200 end the line at column 65,
  // the last one a run reads. Cases that need another registration number or baud rate call
  // testing::BoardListLine themselves.
  return testing::BoardListLine(name, "0012", tel, flag, "19200");
}

// A flagged board of area 212 with every field in place. It fills 65 columns, so what a case
// appends to it starts at column 66, where neither a tab nor UTF-8 is a mistake.
const std::string kGotham = BoardLine("Gotham Relay", "212-555-0145");

// `line` with `byte` in column `column`, the line made longer with blanks when it is short.
std::string With(std::string line, std::size_t column, char byte) {
  // Without this, the write below would fall outside a short line.
  if (line.size() < column) line.resize(column, ' ');
  // Columns count from 1 and the string from 0, so `column` must be at least 1. The byte replaces
  // another and moves nothing after it.
  line[column - 1] = byte;
  return line;
}

// `line` with `text` in place of its columns from `column` on, as many as `text` is long.
std::string Over(std::string line, std::size_t column, const std::string& text) {
  // Fields after the text stay put: the 13 bytes of " 212-555-0145" from column 41 end at column
  // 53 and leave the flag in 54 alone. At the end of a line the text may make it longer: " 19200"
  // from column 61 replaces five bytes with six and reaches column 66. A column more than one past
  // the end makes replace throw std::out_of_range.
  return line.replace(column - 1, text.size(), text);
}

// The part that does not depend on the case; the board's name and the column of the tab come
// before it.
constexpr std::string_view kTabWarning =
    ": columns count bytes, so every field after it is out of place";
constexpr std::string_view kUtf8Tail =
    " characters, \"├⌐\"; iconv -f UTF-8 -t CP437 converts the file";

// The cases also fix which mistake wins when a line has several, since LineWarning reports the
// first kind it finds. In "a UTF-8 letter moves the flag to column 55", "Café" takes 5 bytes for 4
// letters, so 29 blanks lead to column 34 and the "*" lands in 55; the warning must name the
// letter, the cause, and not the flag. A tab comes before UTF-8 in the same way.
TEST(LineCheckTest, WarnsAboutLinesThatLookMeantToBeListed) {
  // Column 54 is blank here, so a case can put the "*" elsewhere without leaving a second one in
  // the right place.
  const std::string unflagged = BoardLine("Gotham Relay", "212-555-0145", " ");
  // The name holds no closing "@" of its own. The bulletin puts a colour code, which starts with
  // "@", right after a full name, and that makes "@PAUSE" into "@PAUSE@".
  const std::string long_name = std::string(26, 'P') + "@PAUSE";  // 32 characters
  const struct {
    const char* name;
    // Fields are shifted by known amounts. For "every field after the name one column right",
    // insert(33, " ") puts a blank in column 34, so 35 becomes 36, 41 becomes 42, 54 becomes 55
    // and 61 becomes 62, the four moves its warning lists.
    std::string line;
    // Decides whether a flagged board is listed or of another area. "0" takes in whatever area
    // these lines hold, even "(21"; "212," lists kGotham and "415," leaves it out. A misplaced
    // field or a host code is reported either way, while a telephone field without "-" is reported
    // only for a chosen area.
    std::string area_list;
    // Nothing means that the line must pass without a warning. Otherwise the whole text has to
    // match, so a change of wording in LineWarning needs the same change here.
    std::optional<std::string> warning;
    Conversion conversion = {};
  } cases[] = {
      // Clean lines, listed or left out on purpose.
      {"listed", kGotham, "212,", std::nullopt},
      {"not flagged", BoardLine("Quiet", "212-555-0000", " "), "0", std::nullopt},
      {"of another area", kGotham, "415,", std::nullopt},
      {"an empty line", "", "0", std::nullopt},
      {"a short line without a telephone number", "Boards of the Bay Area", "0", std::nullopt},
      {"a short line with half a telephone number and no registration number",
       "Half Written Entry                      617-555", "0", std::nullopt},
      {"code page 437 letters and glyphs",
       BoardLine("Caf\x82 \xc9\xcd\xbb \xdb\xdb\xb2", "212-555-0101"), "0", std::nullopt},
      {"a tab after column 65", kGotham + "\tnotes", "0", std::nullopt},
      {"UTF-8 after column 65", kGotham + " Caf\xc3\xa9", "0", std::nullopt},
      {"a * six columns off", With(BoardLine("Far", "212-555-0101", " "), 60, '*'), "0",
       std::nullopt},
      {"a three-digit baud rate",
       testing::BoardListLine("Slow", "0012", "212-555-0145", "*", "300"), "0", std::nullopt},
      {"an @ that is no code of the host", BoardLine("Mail sysop@host.com @X4G @", "212-555-0145"),
       "0", std::nullopt},
      {"a code in a line that is not flagged", BoardLine("Clear @CLS@", "212-555-0145", " "), "0",
       std::nullopt},

      // Mistakes.
      {"a tab between the fields", "Byte Bazaar\t0012\t212-555-0102\t*\t2400", "0",
       "\"Byte Bazaar\": a tab in column 12" + std::string(kTabWarning)},
      {"a tab in a listed line", With(kGotham, 20, '\t'), "0",
       "\"Gotham Relay\": a tab in column 20" + std::string(kTabWarning)},
      {"the * one column right", With(BoardLine("Gotham Relay", "212-555-0145", " "), 55, '*'), "0",
       "\"Gotham Relay\": the \"*\" is in column 55, not in column 54: the board is not listed"},
      {"a line that ends at its * in column 55", unflagged.substr(0, 54) + "*", "0",
       "\"Gotham Relay\": the \"*\" is in column 55, not in column 54: the board is not listed"},
      {"the * and the telephone number one column right",
       With(Over(unflagged, 41, " 212-555-0145"), 55, '*'), "0",
       "\"Gotham Relay\": the \"*\" is in column 55, not in column 54, and the telephone number "
       "starts in column 42, not in column 41: the board is not listed"},
      {"every field after the name one column right", std::string(kGotham).insert(33, " "), "0",
       "\"Gotham Relay\": the \"*\" is in column 55, not in column 54, the registration number "
       "starts in column 36, not in column 35, the telephone number starts in column 42, not in "
       "column 41, and the baud rate starts in column 62, not in column 61: the board is not "
       "listed"},
      {"the * one column left", With(BoardLine("Gotham Relay", "212-555-0145", " "), 53, '*'), "0",
       "\"Gotham Relay\": the \"*\" is in column 53, not in column 54: the board is not listed"},
      {"the * five columns right", With(BoardLine("Gotham Relay", "212-555-0145", " "), 59, '*'),
       "0",
       "\"Gotham Relay\": the \"*\" is in column 59, not in column 54: the board is not listed"},
      {"a line that ends after the telephone number", kGotham.substr(0, 52), "0",
       "\"Gotham Relay\": the line ends at column 52, before the flag in column 54, yet holds "
       "the telephone number 212-555-0145"},
      {"a line that ends before the flag and holds a registration number",
       "Half Written Entry                0999  617-555", "0",
       "\"Half Written Entry\": the line ends at column 47, before the flag in column 54, yet "
       "holds the registration number 0999 in columns 35-38"},
      {"the baud rate one column right",
       testing::BoardListLine("The Iron Lantern", "0412", "212-555-0131", "*", " 14400"), "0",
       "\"The Iron Lantern\": the baud rate starts in column 62, not in column 61, so a run reads "
       "\" 1440\""},
      {"the baud rate one column left", Over(kGotham, 60, "19200 "), "0",
       "\"Gotham Relay\": the baud rate starts in column 60, not in column 61, so a run reads "
       "\"9200 \""},
      {"the registration number one column right, of an area not chosen",
       Over(kGotham, 35, " 0012"), "415,",
       "\"Gotham Relay\": the registration number starts in column 36, not in column 35, so a run "
       "reads \" 001\""},
      {"the registration number one column left and the baud rate right",
       Over(Over(kGotham, 34, "0012 "), 61, " 19200"), "0",
       "\"Gotham Relay\": the registration number starts in column 34, not in column 35, so a run "
       "reads \"012 \"; the baud rate starts in column 62, not in column 61, so a run reads "
       "\" 1920\""},
      {"the telephone number one column right, the * in place", Over(kGotham, 41, " 212-555-0145"),
       "0",
       "\"Gotham Relay\": the telephone number starts in column 42, not in column 41, so a run "
       "reads \" 212-555-014\""},
      {"a colour code in a listed name", BoardLine("Gotham @X4fRelay", "212-555-0145"), "0",
       "\"Gotham @X4fRelay\": the name holds \"@X4f\", which the host acts on rather than shows: "
       "callers' screens will do what it says"},
      {"a macro in a listed name", BoardLine("Clear @CLS@ Board", "212-555-0145"), "0",
       "\"Clear @CLS@ Board\": the name holds \"@CLS@\", which the host acts on rather than "
       "shows: callers' screens will do what it says"},
      {"a macro closed by the @ of the colour code after a full name",
       BoardLine(long_name, "212-555-0145"), "0",
       "\"" + long_name +
           "\": the name holds \"@PAUSE@\", which the host acts on rather than shows: callers' "
           "screens will do what it says"},
      {"a macro in the name of a board of an area not chosen",
       BoardLine("Hang Up @HANGUP@", "212-555-0145"), "415,",
       "\"Hang Up @HANGUP@\": the name holds \"@HANGUP@\", which the host acts on rather than "
       "shows: callers' screens will do what it says once its area is chosen"},
      {"a macro as the baud rate",
       testing::BoardListLine("Gotham Relay", "0012", "212-555-0145", "*", "@CLS@"), "0",
       "\"Gotham Relay\": the baud field holds \"@CLS@\", which the host acts on rather than "
       "shows: callers' screens will do what it says"},
      {"a line with the fields one blank apart", "Byte Bazaar 0012 212-555-0102 * 2400", "0",
       "\"Byte Bazaar 0012 212-555-0102 * 2\": the line ends at column 36, before the flag in "
       "column 54, yet holds the telephone number 212-555-0102"},
      {"a UTF-8 letter moves the flag to column 55",
       "Caf\xc3\xa9" + std::string(29, ' ') + " 0012  212-555-0145 *      19200", "0",
       "\"Caf├⌐\": U+00E9 \"é\" in columns 4-5 is UTF-8: pelmar and the host take text as code "
       "page 437, where it is 2" +
           std::string(kUtf8Tail)},
      {"a UTF-8 letter in a listed line", BoardLine("Caf\xc3\xa9", "212-555-0145"), "0",
       "\"Caf├⌐\": U+00E9 \"é\" in columns 4-5 is UTF-8: pelmar and the host take text as code "
       "page 437, where it is 2" +
           std::string(kUtf8Tail)},
      {"a UTF-8 letter in a list that also holds code page 437",
       BoardLine("Caf\xc3\xa9", "212-555-0145"),
       "0",
       "\"Caf├⌐\": U+00E9 \"é\" in columns 4-5 is UTF-8: pelmar and the host take text as code "
       "page 437, where it is 2 characters, \"├⌐\"; iconv -f UTF-8 -t CP437 stops at line 12, "
       "which holds bytes that are not UTF-8; perl -MEncode -i.bak -pe 'utf8::decode($u = $_) and "
       "$_ = encode(\"cp437\", $u)' 'lists/My '\\''Boards.LST' converts only the lines that are "
       "UTF-8 (and keeps the file as it was in 'lists/My '\\''Boards.LST'.bak)",
       {"lists/My 'Boards.LST", 12}},
      {"a UTF-8 direction mark is named, not shown", BoardLine("\xe2\x80\xaeZ", "212-555-0145"),
       "0",
       "\"ΓÇ«Z\": U+202E in columns 1-3 is UTF-8: pelmar and the host take text as code "
       "page 437, where it is 3 characters, \"ΓÇ«\"; iconv -f UTF-8 -t CP437 converts the file"},
      {"no - in the telephone field", BoardLine("Unlisted", "2125550101"), "0",
       "\"Unlisted\": the telephone field, columns 41-52, holds no \"-\": \"2125550101  \""},
      {"no - and of another area", BoardLine("Unlisted", "2125550101"), "415,", std::nullopt},
      {"a tab and UTF-8 in one line: the tab is named",
       With(BoardLine("Caf\xc3\xa9", "212-555-0145"), 20, '\t'), "0",
       "\"Caf├⌐\": a tab in column 20" + std::string(kTabWarning)},
      {"a four-digit area code, the flag kept in column 54",
       testing::BoardListLine("Long Code", "0012", "2125-555-013", "*", "19200"), "0",
       "\"Long Code\": the telephone field, columns 41-52, \"2125-555-013\", does not start "
       "with an area code of three digits: a run takes columns 41-43, \"212\", as the area "
       "code, and lists the board with this number"},
      {"a two-digit area code, of an area not chosen", BoardLine("Short Code", "21-555-0145"),
       "212,",
       "\"Short Code\": the telephone field, columns 41-52, \"21-555-0145 \", does not start "
       "with an area code of three digits: a run takes columns 41-43, \"21-\", as the area "
       "code, and leaves the board out as of area \"21-\""},
      {"an area code in parentheses", BoardLine("Paren", "(212)555-014"), "0",
       "\"Paren\": the telephone field, columns 41-52, \"(212)555-014\", does not start "
       "with an area code of three digits: a run takes columns 41-43, \"(21\", as the area "
       "code, and lists the board with this number"},
      {"an area code followed by a blank is three digits", BoardLine("Blank", "212 555-0145"), "0",
       std::nullopt},
  };
  for (const auto& c : cases) {
    // SelectBoardLine asks for this string; the test does not look at it afterwards.
    std::string sort_line;
    // LineWarning expects the verdict selection gave on the same line, so it is worked out here
    // and not written in the table, where the two could disagree.
    const Selection selection = SelectBoardLine(c.line, c.area_list, sort_line);
    // EXPECT and not ASSERT, so that one failing case does not hide those after it; the name tells
    // which one failed.
    EXPECT_EQ(LineWarning(c.line, selection, c.conversion), c.warning) << c.name;
  }
}

// The last line a run reads, cut by a Ctrl-Z: a board lost only where the line without the
// Ctrl-Z would be listed and the line as read is not.
TEST(LineCheckTest, ALineCutByACtrlZ) {
  const struct {
    const char* name;
    // Column 48 leaves 47 bytes, so the flag in 54 is lost. Column 63 leaves 62: the flag and "19"
    // of the baud rate remain, and the board is still listed.
    std::size_t cut;  // the column of the Ctrl-Z in kGotham
    std::string area_list;
    // With "415," neither the cut line nor the whole one would be listed, so the Ctrl-Z costs no
    // board and there is nothing to warn about.
    std::optional<std::string> warning;
  } cases[] = {
      {"before the flag", 48, "0",
       "\"Gotham Relay\": a Ctrl-Z (byte 26) in column 48 ends the file inside this line, so a "
       "run never reads the rest of it and does not list the board; take the Ctrl-Z out (an "
       "editor may show it as ^Z)"},
      {"inside the name", 4, "0",
       "\"Gotham Relay\": a Ctrl-Z (byte 26) in column 4 ends the file inside this line, so a run "
       "never reads the rest of it and does not list the board; take the Ctrl-Z out (an editor "
       "may show it as ^Z)"},
      {"in the baud rate: still listed", 63, "0", std::nullopt},
      {"of an area not chosen: not listed either way", 48, "415,", std::nullopt},
  };
  for (const auto& c : cases) {
    // The byte in column `cut` is itself left out, hence the minus 1. The name in the warning has
    // to come from the whole line: a cut in column 4 leaves only "Got", yet "Gotham Relay" is
    // expected.
    EXPECT_EQ(CutByEndOfFile(kGotham.substr(0, c.cut - 1), kGotham, AreaMatcher(c.area_list)),
              c.warning)
        << c.name;
  }
}

// A text from a file is shown up to the 129 characters a DOS path may hold, then cut with an
// ellipsis, so that a 10 MB line does not make a report of 30 MB.
TEST(LineCheckTest, ShowsAtMost129Characters) {
  // Exactly the limit. Byte B3 is "│" in code page 437 and takes three bytes in UTF-8, so these
  // 129 characters become 387 bytes; a limit that counted bytes of output would cut them and fail
  // the first case.
  const std::string glyphs(129, '\xb3');
  const struct {
    const char* name;
    std::string text;
    // The ellipsis comes on top of the 129 characters and only when something was cut. Using
    // Cp437Text here keeps the glyph table out of this test, which is about the length.
    std::string shown;
  } cases[] = {
      {"129 characters, whole", glyphs, Cp437Text(glyphs)},
      {"130 characters", std::string(130, 'x'), std::string(129, 'x') + "\u2026"},
      {"10 MB", std::string(10 << 20, '\xb3'), Cp437Text(glyphs) + "\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.name;
}

TEST(LineCheckTest, NotesTellWhyALineIsLeftOut) {
  const struct {
    const char* name;
    std::string line;
    // Written by hand, since LeftOutNote takes the verdict as given; it has to fit the line, as it
    // would after a real selection.
    Selection selection;
    // A line that is not flagged has three forms of note: the byte found in column 54, the last
    // column when the line ends before it (47 here), and a plain text without a name for an empty
    // line.
    std::string note;
  } cases[] = {
      {"not flagged", BoardLine("Quiet", "212-555-0000", " "), Selection::kNotFlagged,
       "\"Quiet\": not flagged: column 54 holds \" \""},
      {"flagged otherwise", BoardLine("Plus", "212-555-0000", "+"), Selection::kNotFlagged,
       "\"Plus\": not flagged: column 54 holds \"+\""},
      {"short", "Half Written Entry                0999  617-555", Selection::kNotFlagged,
       "\"Half Written Entry\": not flagged: the line ends at column 47"},
      {"empty", "", Selection::kNotFlagged, "an empty line"},
      {"another area", kGotham, Selection::kOtherArea,
       "\"Gotham Relay\": area \"212\" is not chosen"},
      {"a name in code page 437", BoardLine("Caf\x82 \xdb", "212-555-0000", " "),
       Selection::kNotFlagged, "\"Café █\": not flagged: column 54 holds \" \""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeftOutNote(c.line, c.selection), c.note) << c.name;
  }
}

// One stray high byte anywhere makes the whole text count as code page 437, even after a good
// sequence: "Café" in UTF-8 followed by byte 82 gives nothing. Likewise DB B2 alone would be a
// sequence, but the B1 after it belongs to none.
TEST(LineCheckTest, FindsUtf8OnlyWhereEveryHighByteBelongsToASequence) {
  const struct {
    const char* name;
    std::string text;
    // Where the first sequence starts, in bytes from 1: after "x" the four-byte one starts at 2.
    // Its size and code point are seen in the LineWarning cases, as "U+00E9" and "columns 4-5".
    std::optional<std::size_t> column;
  } cases[] = {
      {"ASCII", "Gotham Relay", std::nullopt},
      {"two bytes", "Caf\xc3\xa9", 4},
      {"three bytes", "\xe2\x82\xac 5", 1},
      {"four bytes", "x\xf0\x9f\x93\x9e", 2},
      {"a code page 437 letter", "Caf\x82", std::nullopt},
      {"a glyph pair that forms a sequence among other glyphs", "\xdb\xb2\xb1", std::nullopt},
      {"UTF-8 then a code page 437 letter", "Caf\xc3\xa9 \x82", std::nullopt},
      {"an overlong form", "\xc0\xaf", std::nullopt},
      {"a surrogate", "\xed\xa0\x80", std::nullopt},
      {"cut short", "Caf\xc3", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<Utf8Sequence> found = FindUtf8(c.text);
    // The column is wrapped in an optional because a plain number and nullopt have no common type
    // for the conditional; it also keeps `found` from being read when it is empty.
    EXPECT_EQ(found ? std::optional<std::size_t>(found->column) : std::nullopt, c.column) << c.name;
  }
}

}  // namespace
}  // namespace pelmar::check
