// Writing to a descriptor on Windows: straight to its handle, never through the C
// runtime's text mode, which would turn every LF into CR LF.
#include <io.h>
#include <windows.h>

#include <bit>
#include <cerrno>
#include <cstddef>

#include "host/wide_text_win32.h"
#include "host/write_all.h"

namespace pelmar {

namespace {

// The two standard streams are asked of Windows at each call; any other descriptor is looked up in
// the C runtime's table.
HANDLE HandleOf(int fd) {
  if (fd == 1) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (fd == 2) return GetStdHandle(STD_ERROR_HANDLE);
  return std::bit_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  const HANDLE handle = HandleOf(fd);
  // GetStdHandle gives null where the process has no such stream, and INVALID_HANDLE_VALUE when it
  // fails.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return false;
  }
  return WriteAllToHandle(std::bit_cast<HostHandle>(handle), bytes);
}

bool WriteAllToHandle(HostHandle handle, std::string_view bytes) {
  // WriteFile takes a 32-bit length, so a longer text goes in pieces: 2.5 GiB as 1, 1 and 0.5 GiB.
  constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
  while (!bytes.empty()) {
    DWORD put = 0;
    const DWORD size =
        static_cast<DWORD>(bytes.size() < kMostPerCall ? bytes.size() : kMostPerCall);
    if (!WriteFile(std::bit_cast<HANDLE>(handle), bytes.data(), size, &put, nullptr)) {
      // ERROR_NO_DATA means that the pipe's other end is closing, hence EPIPE.
      errno = GetLastError() == ERROR_NO_DATA ? EPIPE : EIO;
      return false;
    }
    // WriteFile reported success here, so the error that GetLastError() is to tell must be set by
    // hand.
    if (put == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(put);
  }
  return true;
}

bool WriteText(int fd, std::string_view text) {
  const HANDLE handle = HandleOf(fd);
  DWORD mode = 0;
  // GetConsoleMode succeeds on consoles alone, which tells them from files and pipes. A missing
  // handle goes this way too, and WriteAll sets EBADF for it.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return WriteAll(fd, text);
  }
  std::wstring wide = WideText(text);
  std::wstring_view rest = wide;
  constexpr std::size_t kMostPerCall = 8192;
  while (!rest.empty()) {
    DWORD put = 0;
    std::size_t size = rest.size() < kMostPerCall ? rest.size() : kMostPerCall;
    // A character beyond U+FFFF is two units, never parted.
    if (size < rest.size() && IS_HIGH_SURROGATE(rest[size - 1])) --size;
    if (!WriteConsoleW(handle, rest.data(), static_cast<DWORD>(size), &put, nullptr) || put == 0) {
      errno = EIO;
      return false;
    }
    // The console may take fewer units than offered; the next round starts after those it took.
    rest.remove_prefix(put);
  }
  return true;
}

}  // namespace pelmar
