// What the console shows, the same on every host: the title's texts and the ECMA-48
// sequences that colour it on a terminal (or a console that takes them).
#ifndef PELMAR_HOST_CONSOLE_TEXT_H_
#define PELMAR_HOST_CONSOLE_TEXT_H_

#include <string_view>

namespace pelmar::console_text {

inline constexpr std::string_view kTitle = " Pelmarosa v1.0 ";
inline constexpr std::string_view kAuthor = " by Orvanel ";
inline constexpr std::string_view kLineEnd = "\r\n";

// Default colours, clear the screen, cursor to row 1, column 1; then black on cyan and
// black on light grey (white in the 8-colour set is light grey).
inline constexpr std::string_view kClearScreen = "\x1b[0m\x1b[2J\x1b[H";
inline constexpr std::string_view kBlackOnCyan = "\x1b[30;46m";
inline constexpr std::string_view kBlackOnLightGrey = "\x1b[30;47m";
inline constexpr std::string_view kDefaultColours = "\x1b[0m";

}  // namespace pelmar::console_text

#endif  // PELMAR_HOST_CONSOLE_TEXT_H_
