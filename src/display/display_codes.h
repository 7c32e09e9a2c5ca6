// The display file's vocabulary: the host's colour codes and macros, and the code page
// 437 glyph bytes of the frame.
#ifndef PELMAR_DISPLAY_DISPLAY_CODES_H_
#define PELMAR_DISPLAY_DISPLAY_CODES_H_

#include <string_view>

namespace pelmar {

// "@X" and two hexadecimal digits: background, then foreground, of the 16-colour palette.
// A code colours everything after it, up to the next code. Codes take no screen cells.
namespace colour {
inline constexpr std::string_view kBrightWhiteOnBlack = "@X0F";
inline constexpr std::string_view kLightGreyOnBlack = "@X07";
inline constexpr std::string_view kDarkGreyOnBlack = "@X08";
inline constexpr std::string_view kBlueOnBlack = "@X01";
inline constexpr std::string_view kYellowOnBlack = "@X0E";
inline constexpr std::string_view kBlackOnBlue = "@X10";
inline constexpr std::string_view kBlueOnBlue = "@X11";
inline constexpr std::string_view kLightBlueOnBlue = "@X19";
inline constexpr std::string_view kLightCyanOnBlue = "@X1B";
inline constexpr std::string_view kBrightWhiteOnBlue = "@X1F";
inline constexpr std::string_view kBlackOnLightGrey = "@X70";
inline constexpr std::string_view kBlueOnLightGrey = "@X71";
inline constexpr std::string_view kDarkGreyOnLightGrey = "@X78";
inline constexpr std::string_view kBrightWhiteOnLightGrey = "@X7F";
}  // namespace colour

// Every page starts with these, in this order: the host pauses at a full screen, lets the
// caller break off, and clears the screen.
inline constexpr std::string_view kPageStartMacros = "@MOREON@@BREAKON@@CLS@";

// Glyphs, one byte each.
namespace glyph {
inline constexpr char kVertical = static_cast<char>(179);
inline constexpr char kTopRight = static_cast<char>(191);
inline constexpr char kBottomLeft = static_cast<char>(192);
inline constexpr char kHorizontal = static_cast<char>(196);
inline constexpr char kBottomRight = static_cast<char>(217);
inline constexpr char kTopLeft = static_cast<char>(218);
inline constexpr char kFullBlock = static_cast<char>(219);
inline constexpr char kLowerHalfBlock = static_cast<char>(220);
inline constexpr char kUpperHalfBlock = static_cast<char>(223);
}  // namespace glyph

// Every frame line shows this many cells on the caller's screen.
inline constexpr std::size_t kFrameWidth = 74;

}  // namespace pelmar

#endif  // PELMAR_DISPLAY_DISPLAY_CODES_H_
