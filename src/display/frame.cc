#include "display/frame.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "display/display_codes.h"

namespace pelmar {
namespace {

std::string Repeat(char glyph, std::size_t count) { return std::string(count, glyph); }

// The three blocks that open a heading, row or border line, and the three that close it;
// the inner block takes the colour of what lies beside it.
std::string LeftEdge(std::string_view inner) {
  std::string edge;
  edge += colour::kBrightWhiteOnBlack;
  edge += glyph::kFullBlock;
  edge += colour::kLightGreyOnBlack;
  edge += glyph::kFullBlock;
  edge += inner;
  edge += glyph::kFullBlock;
  return edge;
}

std::string RightEdge(std::string_view inner) {
  std::string edge;
  edge += inner;
  edge += glyph::kFullBlock;
  edge += colour::kLightGreyOnBlack;
  edge += glyph::kFullBlock;
  edge += colour::kDarkGreyOnBlack;
  edge += glyph::kFullBlock;
  return edge;
}

// A boxed column title: its top-left corner, the title, a rule of `rule` cells, the corner.
std::string HeadingColumn(std::string_view title, std::size_t rule) {
  std::string column;
  column += colour::kBlackOnBlue;
  column += glyph::kTopLeft;
  column += colour::kBrightWhiteOnBlue;
  column += title;
  if (rule > 0) {
    column += colour::kBlackOnBlue;
    column += Repeat(glyph::kHorizontal, rule);
  }
  column += colour::kLightBlueOnBlue;
  column += glyph::kTopRight;
  return column;
}

std::string BorderColumn(std::size_t width) {
  std::string column;
  column += colour::kBlackOnBlue;
  column += glyph::kBottomLeft;
  column += colour::kLightBlueOnBlue;
  column += Repeat(glyph::kHorizontal, width);
  column += glyph::kBottomRight;
  return column;
}

// A row column is its data between these two: a line and the data's colour before it,
// a line after it.
std::string RowColumnStart() {
  std::string start(colour::kBlackOnBlue);
  start += glyph::kVertical;
  start += colour::kLightCyanOnBlue;
  return start;
}

std::string RowColumnEnd() {
  std::string end(colour::kLightBlueOnBlue);
  end += glyph::kVertical;
  return end;
}

// A bar: a block, `shade` half blocks on either side of `text`, a block.
std::string Bar(char half_block, std::string_view shade, std::string_view text_colour,
                std::string_view text, std::size_t left, std::size_t right) {
  std::string line;
  line += colour::kBrightWhiteOnBlack;
  line += glyph::kFullBlock;
  line += shade;
  line += Repeat(half_block, left);
  line += text_colour;
  line += text;
  line += shade;
  line += Repeat(half_block, right);
  line += colour::kDarkGreyOnBlack;
  line += glyph::kFullBlock;
  return line;
}

// Every width of the frame follows from kFrameWidth: a line of three edge blocks at each
// end holds the four columns, each between two vertical lines (or corners); a bar has one
// block at each end and its text between half blocks, one fewer on the left when the
// shading is odd.
constexpr std::size_t kEdgeBlocks = 3;
constexpr std::size_t kColumnData = row_column::kName.width + row_column::kRegistration.width +
                                    row_column::kTelephone.width + row_column::kBaud.width;
constexpr std::size_t kColumnCount = 4;
static_assert(2 * kEdgeBlocks + kColumnData + 2 * kColumnCount == kFrameWidth);

constexpr std::size_t BarShading(std::string_view text) { return kFrameWidth - 2 - text.size(); }
constexpr std::size_t kTitleLeft = BarShading(kTitle) / 2;
constexpr std::size_t kFooterLeft = BarShading(kFooterText) / 2;
static_assert(kTitleLeft == 24 && BarShading(kTitle) - kTitleLeft == 25);
static_assert(kFooterLeft == 13 && BarShading(kFooterText) - kFooterLeft == 13);

// A column title and the rule after it fill the column's width.
constexpr std::string_view kNameTitle = " BBS Name ";
constexpr std::string_view kRegistrationTitle = " Reg# ";
constexpr std::string_view kTelephoneTitle = " Phone ";
constexpr std::string_view kBaudTitle = " Baud ";
constexpr std::size_t Rule(std::string_view title, Column column) {
  return column.width - title.size();
}
static_assert(Rule(kNameTitle, row_column::kName) == 23 &&
              Rule(kRegistrationTitle, row_column::kRegistration) == 0 &&
              Rule(kTelephoneTitle, row_column::kTelephone) == 7 &&
              Rule(kBaudTitle, row_column::kBaud) == 1);

}  // namespace

std::string TitleBar() {
  return Bar(glyph::kUpperHalfBlock, colour::kBrightWhiteOnLightGrey, colour::kBlueOnLightGrey,
             kTitle, kTitleLeft, BarShading(kTitle) - kTitleLeft);
}

std::string HeadingLine() {
  return LeftEdge(colour::kBlueOnBlue) +
         HeadingColumn(kNameTitle, Rule(kNameTitle, row_column::kName)) +
         HeadingColumn(kRegistrationTitle, Rule(kRegistrationTitle, row_column::kRegistration)) +
         HeadingColumn(kTelephoneTitle, Rule(kTelephoneTitle, row_column::kTelephone)) +
         HeadingColumn(kBaudTitle, Rule(kBaudTitle, row_column::kBaud)) +
         RightEdge(colour::kBlueOnBlue);
}

std::string BottomBorder() {
  return LeftEdge(colour::kBlueOnBlue) + BorderColumn(row_column::kName.width) +
         BorderColumn(row_column::kRegistration.width) +
         BorderColumn(row_column::kTelephone.width) + BorderColumn(row_column::kBaud.width) +
         RightEdge(colour::kBlueOnBlue);
}

std::string FooterBar() {
  return Bar(glyph::kLowerHalfBlock, colour::kDarkGreyOnLightGrey, colour::kBlackOnLightGrey,
             kFooterText, kFooterLeft, BarShading(kFooterText) - kFooterLeft);
}

namespace {

// A board row of a blank RowText, and where each column's data lies in it.
struct RowTemplate {
  std::string row;
  std::array<std::size_t, 4> data_at;
};
constexpr std::array<Column, 4> kRowColumns = {row_column::kName, row_column::kRegistration,
                                               row_column::kTelephone, row_column::kBaud};

const RowTemplate& BlankRow() {
  // Everything but the four columns' data is the same in every row: it is put together
  // once, as the text before the first column, between two columns, and after the last.
  static const RowTemplate kTemplate = [] {
    const std::string open = LeftEdge(colour::kBlueOnBlack) + RowColumnStart();
    const std::string between = RowColumnEnd() + RowColumnStart();
    const std::string close = RowColumnEnd() + RightEdge(colour::kBlueOnBlack);
    RowTemplate blank;
    blank.row = open;
    for (std::size_t i = 0; i < kRowColumns.size(); ++i) {
      if (i > 0) blank.row += between;
      blank.data_at[i] = blank.row.size();
      blank.row.append(kRowColumns[i].width, ' ');
    }
    blank.row += close;
    return blank;
  }();
  return kTemplate;
}

}  // namespace

std::size_t BoardRowSize() { return BlankRow().row.size(); }

char* PutBoardRow(std::string_view row_text, char* out) {
  [[maybe_unused]] constexpr std::size_t kWholeRowText =
      row_column::kBaud.first + row_column::kBaud.width - 1;
  assert(row_text.size() >= kWholeRowText && "a staging record always holds a whole RowText");
  // A RowText that fills every column (as every staged one does) gives the row of a blank
  // RowText with the columns' data laid over the blanks: one copy of that row, and one
  // fixed-size copy per column.
  const RowTemplate& blank = BlankRow();
  std::copy(blank.row.begin(), blank.row.end(), out);
  for (std::size_t i = 0; i < kRowColumns.size(); ++i) {
    std::memcpy(out + blank.data_at[i], row_text.data() + kRowColumns[i].first - 1,
                kRowColumns[i].width);
  }
  return out + blank.row.size();
}

}  // namespace pelmar
