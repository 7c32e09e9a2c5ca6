// The lines of a page's frame: title bar, heading, board rows, bottom border, footer bar.
#ifndef PELMAR_DISPLAY_FRAME_H_
#define PELMAR_DISPLAY_FRAME_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "text/field.h"

namespace pelmar {

// The four displayed columns of a board row, cut from its 59-character RowText. Column 34
// (the name's 33rd character) is never shown; columns 40 and 53 are shared blanks.
namespace row_column {
inline constexpr Column kName{1, 33};
inline constexpr Column kRegistration{35, 6};
inline constexpr Column kTelephone{40, 14};
inline constexpr Column kBaud{53, 7};
}  // namespace row_column

// The caller-visible title and the maker's line of the footer; the footer text is 46 cells.
inline constexpr std::string_view kTitle = " Korvan Support Boards ";
inline constexpr std::string_view kFooterText = " Pelmar v1.0 * Quennelbright * (555) 555-0173 ";

// Each returns one whole line without its line end; every line shows 74 cells.
std::string TitleBar();
std::string HeadingLine();
std::string BottomBorder();
std::string FooterBar();
// The bytes of every board row (the same for every RowText).
std::size_t BoardRowSize();
// Writes at `out` the board row of `row_text`, a whole RowText of 59 characters (as every
// staging record holds), and returns its end, BoardRowSize() bytes on.
char* PutBoardRow(std::string_view row_text, char* out);

}  // namespace pelmar

#endif  // PELMAR_DISPLAY_FRAME_H_
