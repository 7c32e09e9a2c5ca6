// Writing all of a text to a descriptor: standard output, standard error, a file.
#ifndef PELMAR_HOST_WRITE_ALL_H_
#define PELMAR_HOST_WRITE_ALL_H_

#include <string_view>

#include "host/host_file.h"

namespace pelmar {

// The descriptors of standard output and standard error.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Writes all of `bytes` to the descriptor `fd`, again after a write that a signal broke
// off; false, with errno set, when the descriptor takes no more (a write that puts no byte
// is taken as EIO, so that a caller never waits on it for ever).
bool WriteAll(int fd, std::string_view bytes);
// The same for the open host file `handle` (on Windows a HANDLE, whose failure
// GetLastError() then tells too).
bool WriteAllToHandle(HostHandle handle, std::string_view bytes);

// Writes the UTF-8 text `text`, for a person to read, to standard output (`fd` 1) or
// standard error (2): to a Windows console as UTF-16, which shows it as written whatever
// the console's code page; anywhere else (a terminal, a file, a pipe) as the bytes they are.
bool WriteText(int fd, std::string_view text);

}  // namespace pelmar

#endif  // PELMAR_HOST_WRITE_ALL_H_
