// Test support: what a line of the display file shows on a caller's screen.
#ifndef PELMAR_TESTING_DISPLAY_CELLS_H_
#define PELMAR_TESTING_DISPLAY_CELLS_H_

#include <regex>
#include <string>
#include <string_view>

#include "display/frame.h"

namespace pelmar::testing {

// The line's character cells: its bytes without the colour codes, which take no cell.
inline std::string Cells(const std::string& line) {
  static const std::regex kColourCode("@X[0-9A-F]{2}");
  return std::regex_replace(line, kColourCode, "");
}

// The board row of `row_text`, a whole RowText.
inline std::string BoardRow(std::string_view row_text) {
  std::string row(BoardRowSize(), '\0');
  PutBoardRow(row_text, row.data());
  return row;
}

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_DISPLAY_CELLS_H_
