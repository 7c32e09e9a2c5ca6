// The bytes the text-file rules look at: the line ends and the Ctrl-Z that ends a file.
#ifndef PELMAR_TEXT_TEXT_BYTES_H_
#define PELMAR_TEXT_TEXT_BYTES_H_

namespace pelmar {

inline constexpr char kCr = 13;
inline constexpr char kLf = 10;
// Ctrl-Z: nothing after the first one in a file is part of its text.
inline constexpr char kEndOfFile = 26;

}  // namespace pelmar

#endif  // PELMAR_TEXT_TEXT_BYTES_H_
