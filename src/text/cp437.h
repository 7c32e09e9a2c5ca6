// Code page 437, the character set of every text file of a run, in UTF-8 for today's
// terminals.
#ifndef PELMAR_TEXT_CP437_H_
#define PELMAR_TEXT_CP437_H_

#include <string>
#include <string_view>

namespace pelmar {

// The UTF-8 of the glyph that code page 437 shows for `byte`. Bytes 1 to 31 and 127 give
// the glyphs the PC screen shows for them (a smiling face, an arrow, a house), never the
// control characters themselves, so nothing from a file can steer the terminal. NUL gives
// a blank.
std::string_view Cp437ToUtf8(unsigned char byte);

// The UTF-8 of every byte of `bytes`, as Cp437ToUtf8() gives it.
std::string Cp437Text(std::string_view bytes);

}  // namespace pelmar

#endif  // PELMAR_TEXT_CP437_H_
