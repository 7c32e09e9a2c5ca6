#include "display/frame.h"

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

void AppendRowColumn(std::string_view data, std::string& line) {
  line += colour::kBlackOnBlue;
  line += glyph::kVertical;
  line += colour::kLightCyanOnBlue;
  line += data;
  line += colour::kLightBlueOnBlue;
  line += glyph::kVertical;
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

}  // namespace

std::string TitleBar() {
  return Bar(glyph::kUpperHalfBlock, colour::kBrightWhiteOnLightGrey, colour::kBlueOnLightGrey,
             kTitle, 24, 25);
}

std::string HeadingLine() {
  return LeftEdge(colour::kBlueOnBlue) + HeadingColumn(" BBS Name ", 23) +
         HeadingColumn(" Reg# ", 0) + HeadingColumn(" Phone ", 7) + HeadingColumn(" Baud ", 1) +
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
             kFooterText, 13, 13);
}

void AppendBoardRow(std::string_view row_text, std::string& line) {
  static const std::string kLeft = LeftEdge(colour::kBlueOnBlack);
  static const std::string kRight = RightEdge(colour::kBlueOnBlack);
  line += kLeft;
  AppendRowColumn(Field(row_text, row_column::kName), line);
  AppendRowColumn(Field(row_text, row_column::kRegistration), line);
  AppendRowColumn(Field(row_text, row_column::kTelephone), line);
  AppendRowColumn(Field(row_text, row_column::kBaud), line);
  line += kRight;
}

}  // namespace pelmar
