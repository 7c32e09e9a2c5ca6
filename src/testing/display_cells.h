// Test support: what a line of the display file shows on a caller's screen.
#ifndef PELMAR_TESTING_DISPLAY_CELLS_H_
#define PELMAR_TESTING_DISPLAY_CELLS_H_

#include <regex>
#include <string>

namespace pelmar::testing {

// The line's character cells: its bytes without the colour codes, which take no cell.
inline std::string Cells(const std::string& line) {
  static const std::regex kColourCode("@X[0-9A-F]{2}");
  return std::regex_replace(line, kColourCode, "");
}

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_DISPLAY_CELLS_H_
