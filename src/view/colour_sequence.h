// The host's colours as ECMA-48 "select graphic rendition" sequences, for a terminal and
// for an ANSI art renderer.
#ifndef PELMAR_VIEW_COLOUR_SEQUENCE_H_
#define PELMAR_VIEW_COLOUR_SEQUENCE_H_

#include <string>
#include <string_view>

namespace pelmar::view {

// Sets the terminal's default colours again.
inline constexpr std::string_view kResetColours = "\x1b[0m";

// For a colour code's value (background * 16 + foreground, PC palette order: black, blue,
// green, cyan, red, magenta, brown, light grey, then the bright eight): the sequence that
// sets both colours on a terminal. Bright colours use the bright colour numbers (90-97,
// 100-107), so they show as bright without turning the text bold.
std::string TerminalColour(unsigned char colour);

// The same for ANSI art renderers, which know only the eight basic colours: a reset, bold
// for a bright foreground and blink for a bright background, which such a renderer shows as
// a bright background when told to ("iCE colours").
std::string AnsiArtColour(unsigned char colour);

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_COLOUR_SEQUENCE_H_
