// The console: the title line, the error report, and the pause after a failure. In
// console_posix.cc or console_win32.cc, whichever the build picks.
#ifndef PELMAR_HOST_CONSOLE_H_
#define PELMAR_HOST_CONSOLE_H_

#include <string_view>

namespace pelmar {

// On a terminal: clears the screen and shows " Pelmarosa v1.0 " in black on cyan and
// " by Orvanel " in black on light grey on row 1. Otherwise writes the two texts plainly,
// followed by CR LF.
void ShowTitle();

// Writes `bytes` to standard output as they are.
void WriteConsole(std::string_view bytes);

// Writes `line` to standard error as it is, but for its final line end, which is the host's
// own: LF on POSIX, CR LF on Windows (as on standard output).
void WriteErrorLine(std::string_view line);

// Only when standard input and standard output are both a terminal: writes CR LF and
// "Hit any key to return to system", discards keys typed before it, waits for one key
// without showing it, and writes CR LF.
void WaitForKeyAfterFailure();

}  // namespace pelmar

#endif  // PELMAR_HOST_CONSOLE_H_
