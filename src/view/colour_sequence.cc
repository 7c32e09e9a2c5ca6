#include "view/colour_sequence.h"

#include <array>

namespace pelmar::view {
namespace {

// ECMA-48 numbers its eight colours black, red, green, yellow, blue, magenta, cyan, white;
// the PC palette has blue where ECMA-48 has red, and so on.
constexpr std::array<int, 8> kEcmaColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBrightBit = 8;

int Background(unsigned char colour) { return colour >> 4; }
int Foreground(unsigned char colour) { return colour & 0x0F; }
int Basic(int pc_colour) { return kEcmaColour[static_cast<std::size_t>(pc_colour & 7)]; }
bool Bright(int pc_colour) { return (pc_colour & kBrightBit) != 0; }

}  // namespace

std::string TerminalColour(unsigned char colour) {
  const int background = Background(colour);
  const int foreground = Foreground(colour);
  return "\x1b[" + std::to_string((Bright(background) ? 100 : 40) + Basic(background)) + ";" +
         std::to_string((Bright(foreground) ? 90 : 30) + Basic(foreground)) + "m";
}

std::string AnsiArtColour(unsigned char colour) {
  const int background = Background(colour);
  const int foreground = Foreground(colour);
  std::string sequence = "\x1b[0;";
  if (Bright(foreground)) sequence += "1;";
  if (Bright(background)) sequence += "5;";
  return sequence + std::to_string(40 + Basic(background)) + ";" +
         std::to_string(30 + Basic(foreground)) + "m";
}

}  // namespace pelmar::view
