// Windows only: the run's code page 437 names and UTF-8 texts as the wide (UTF-16) strings
// the W calls take, and back; and the names that Windows takes as devices.
#ifndef PELMAR_HOST_WIDE_TEXT_WIN32_H_
#define PELMAR_HOST_WIDE_TEXT_WIN32_H_

#include <string>
#include <string_view>

namespace pelmar {

// The UTF-16 of the code page 437 bytes `name`: each byte as the character that code page
// 437 shows for it, ASCII as itself.
std::wstring WideName(std::string_view name);

// The code page 437 bytes of the UTF-16 name `name`; a character that code page 437 lacks
// becomes "?", which no DOS name holds, so that such a name never matches one.
std::string NarrowName(std::wstring_view name);

// The UTF-16 of the UTF-8 text `text`, and the UTF-8 of the UTF-16 text `text`.
std::wstring WideText(std::string_view text);
std::string Utf8Text(std::wstring_view text);

// Whether `entry` (the last part of a path) is CON, NUL, AUX, PRN, COM1 to COM9 or LPT1 to
// LPT9, with or without an extension and blanks before it, in any case: names that Windows
// opens as devices in every folder. COM0, LPT0 and COM10 are ordinary names.
bool IsDeviceName(std::string_view entry);

}  // namespace pelmar

#endif  // PELMAR_HOST_WIDE_TEXT_WIN32_H_
