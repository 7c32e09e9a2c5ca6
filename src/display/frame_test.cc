/*
 * Checks the frame's lines in two ways: byte for byte, colour codes included, and as the cells
 * left once Cells() has dropped the codes. The first catches a wrong colour or glyph; the second
 * makes an index into the string a screen position, so widths and column edges can be compared
 * between lines. One sample RowText, kRowText, serves all three tests, and Line() joins the
 * expected bytes from Pieces.
 */
#include "display/frame.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/display_cells.h"

namespace pelmar {
namespace {

// Builds a line from pieces written as the frame is described: texts, and glyph bytes
// given as {value, count}.
struct Piece {
  Piece(const char* text) : bytes(text) {}  // NOLINT: pieces read like the line
  // The count comes first and in parentheses: braces would choose std::string's list-of-characters
  // constructor. With the default count a bare 219 in a list is one block.
  Piece(int value, std::size_t count = 1) : bytes(count, static_cast<char>(value)) {}  // NOLINT
  std::string bytes;
};
std::string Line(const std::vector<Piece>& pieces) {
  std::string line;
  for (const Piece& piece : pieces) line += piece.bytes;
  return line;
}

// What the caller's screen shows: the line without its colour codes.
using testing::BoardRow;
using testing::Cells;

// The "!" stands in column 34, which no displayed column covers, so it must vanish from the row.
// The blanks in columns 40 and 53 each appear twice, as the end of one column and the start of the
// next.
const std::string kRowText =
    " Metropolitan Modem Society Annex! 0500 212-555-0133 14400 ";  // 59 characters

TEST(FrameTest, LinesAreExactlyTheFrameBytes) {
  const struct {
    const char* name;
    std::string got;
    // Spelled out in literal codes and glyph numbers, not the display constants, so that a changed
    // constant fails here.
    std::string expected;
  } cases[] = {
      {"title bar", TitleBar(),
       Line({"@X0F",
             219,
             "@X7F",
             {223, 24},
             "@X71",
             " Korvan Support Boards ",
             "@X7F",
             {223, 25},
             "@X08",
             219})},
      {"heading line", HeadingLine(),
       Line({"@X0F", 219,    "@X07",       219,      "@X11",    219,    "@X10",
             218,    "@X1F", " BBS Name ", "@X10",   {196, 23}, "@X19", 191,
             "@X10", 218,    "@X1F",       " Reg# ", "@X19",    191,    "@X10",
             218,    "@X1F", " Phone ",    "@X10",   {196, 7},  "@X19", 191,
             "@X10", 218,    "@X1F",       " Baud ", "@X10",    196,    "@X19",
             191,    "@X11", 219,          "@X07",   219,       "@X08", 219})},
      {"bottom border", BottomBorder(),
       Line({"@X0F",   219,       "@X07", 219,       "@X11", 219,    "@X10",   192,
             "@X19",   {196, 33}, 217,    "@X10",    192,    "@X19", {196, 6}, 217,
             "@X10",   192,       "@X19", {196, 14}, 217,    "@X10", 192,      "@X19",
             {196, 7}, 217,       "@X11", 219,       "@X07", 219,    "@X08",   219})},
      {"footer bar", FooterBar(),
       Line({"@X0F",
             219,
             "@X78",
             {220, 13},
             "@X70",
             " Pelmar v1.0 * Quennelbright * (555) 555-0173 ",
             "@X78",
             {220, 13},
             "@X08",
             219})},
      {"board row", [] { return BoardRow(kRowText); }(),
       Line({"@X0F", 219,
             "@X07", 219,
             "@X01", 219,
             "@X10", 179,
             "@X1B", " Metropolitan Modem Society Annex",
             "@X19", 179,
             "@X10", 179,
             "@X1B", " 0500 ",
             "@X19", 179,
             "@X10", 179,
             "@X1B", " 212-555-0133 ",
             "@X19", 179,
             "@X10", 179,
             "@X1B", " 14400 ",
             "@X19", 179,
             "@X01", 219,
             "@X07", 219,
             "@X08", 219})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.expected) << c.name;
    // For the board row: 3 edge blocks, columns of 35, 8, 16 and 9 cells with their lines, and 3
    // blocks make 74.
    EXPECT_EQ(Cells(c.got).size(), 74u) << c.name << " shows 74 cells";
  }
}

TEST(FrameTest, RowShowsAtMost32CharactersOfTheName) {
  const struct {
    const char* name;
    std::string row_text;
    std::string shown;
  } cases[] = {
      {"33 characters lose the last", kRowText, " Metropolitan Modem Society Annex"},
      {"32 characters are whole", " Metropolitan Modem Society Annex  0500 212-555-0133 14400 ",
       " Metropolitan Modem Society Annex"},
      {"all blanks", std::string(59, ' '), std::string(33, ' ')},
  };
  for (const auto& c : cases) {
    std::string row = BoardRow(c.row_text);
    std::string cells = Cells(row);
    EXPECT_EQ(cells.size(), 74u) << c.name;
    // Cells 0 to 2 are edge blocks and cell 3 is the vertical line, so the name's 33 cells start
    // at 4.
    EXPECT_EQ(cells.substr(4, 33), c.shown) << c.name;
  }
}

TEST(FrameTest, ColumnsLineUp) {
  // Where the column edges fall on the screen must be the same on every line.
  std::string row = BoardRow(kRowText);
  auto edges = [](const std::string& line, std::initializer_list<int> glyphs) {
    std::string cells = Cells(line);
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      for (int g : glyphs) {
        // Where char is signed, glyph 218 reads as -38 and would match nothing without the cast.
        if (static_cast<unsigned char>(cells[i]) == g) at.push_back(i);
      }
    }
    return at;
  };
  // Each opening edge is followed by its column's width and the closing edge: 3 + 33 + 1 = 37,
  // then 38 + 6 + 1 = 45, 46 + 14 + 1 = 61 and 62 + 7 + 1 = 70.
  const std::vector<std::size_t> expected = {3, 37, 38, 45, 46, 61, 62, 70};
  EXPECT_EQ(edges(HeadingLine(), {218, 191}), expected) << "heading";
  EXPECT_EQ(edges(row, {179}), expected) << "board row";
  EXPECT_EQ(edges(BottomBorder(), {192, 217}), expected) << "bottom border";
}

}  // namespace
}  // namespace pelmar
