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
  return testing::BoardListLine(name, "0012", tel, flag, "19200");
}

const std::string kGotham = BoardLine("Gotham Relay", "212-555-0145");

// `line` with `byte` in column `column`, the line made longer with blanks when it is short.
std::string With(std::string line, std::size_t column, char byte) {
  if (line.size() < column) line.resize(column, ' ');
  line[column - 1] = byte;
  return line;
}

constexpr std::string_view kTabWarning =
    ": columns count bytes, so every field after it is out of place";
constexpr std::string_view kUtf8Tail =
    " characters, \"├⌐\"; iconv -f UTF-8 -t CP437 converts the file";

TEST(LineCheckTest, WarnsAboutLinesThatLookMeantToBeListed) {
  const struct {
    const char* name;
    std::string line;
    std::string area_list;
    std::optional<std::string> warning;
  } cases[] = {
      // Clean lines, listed or left out on purpose.
      {"listed", kGotham, "212,", std::nullopt},
      {"not flagged", BoardLine("Quiet", "212-555-0000", " "), "0", std::nullopt},
      {"of another area", kGotham, "415,", std::nullopt},
      {"an empty line", "", "0", std::nullopt},
      {"a short line without a telephone number", "Boards of the Bay Area", "0", std::nullopt},
      {"a short line with half a telephone number",
       "Half Written Entry                0999  617-555", "0", std::nullopt},
      {"code page 437 letters and glyphs",
       BoardLine("Caf\x82 \xc9\xcd\xbb \xdb\xdb\xb2", "212-555-0101"), "0", std::nullopt},
      {"a tab after column 65", kGotham + "\tnotes", "0", std::nullopt},
      {"UTF-8 after column 65", kGotham + " Caf\xc3\xa9", "0", std::nullopt},
      {"a * six columns off", With(BoardLine("Far", "212-555-0101", " "), 60, '*'), "0",
       std::nullopt},

      // Mistakes.
      {"a tab between the fields", "Byte Bazaar\t0012\t212-555-0102\t*\t2400", "0",
       "\"Byte Bazaar\": a tab in column 12" + std::string(kTabWarning)},
      {"a tab in a listed line", With(kGotham, 20, '\t'), "0",
       "\"Gotham Relay\": a tab in column 20" + std::string(kTabWarning)},
      {"the * one column right", With(BoardLine("Gotham Relay", "212-555-0145", " "), 55, '*'), "0",
       "\"Gotham Relay\": the \"*\" is in column 55, not in column 54: the board is not listed"},
      {"the * one column left", With(BoardLine("Gotham Relay", "212-555-0145", " "), 53, '*'), "0",
       "\"Gotham Relay\": the \"*\" is in column 53, not in column 54: the board is not listed"},
      {"the * five columns right", With(BoardLine("Gotham Relay", "212-555-0145", " "), 59, '*'),
       "0",
       "\"Gotham Relay\": the \"*\" is in column 59, not in column 54: the board is not listed"},
      {"a line that ends after the telephone number", kGotham.substr(0, 52), "0",
       "\"Gotham Relay\": the line ends at column 52, before the flag in column 54, yet holds "
       "the telephone number 212-555-0145"},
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
    std::string sort_line;
    const Selection selection = SelectBoardLine(c.line, c.area_list, sort_line);
    EXPECT_EQ(LineWarning(c.line, selection), c.warning) << c.name;
  }
}

TEST(LineCheckTest, NotesTellWhyALineIsLeftOut) {
  const struct {
    const char* name;
    std::string line;
    Selection selection;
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

TEST(LineCheckTest, FindsUtf8OnlyWhereEveryHighByteBelongsToASequence) {
  const struct {
    const char* name;
    std::string text;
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
    EXPECT_EQ(found ? std::optional<std::size_t>(found->column) : std::nullopt, c.column) << c.name;
  }
}

}  // namespace
}  // namespace pelmar::check
