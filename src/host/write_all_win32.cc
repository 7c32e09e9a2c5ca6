// Writing to a descriptor on Windows: straight to its handle, never through the C
// runtime's text mode, which would turn every LF into CR LF.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstddef>

#include "host/write_all.h"

namespace pelmar {

bool WriteAll(int fd, std::string_view bytes) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (fd == 1) {
    handle = GetStdHandle(STD_OUTPUT_HANDLE);
  } else if (fd == 2) {
    handle = GetStdHandle(STD_ERROR_HANDLE);
  } else {
    handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  }
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return false;
  }
  constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
  while (!bytes.empty()) {
    DWORD put = 0;
    const DWORD size =
        static_cast<DWORD>(bytes.size() < kMostPerCall ? bytes.size() : kMostPerCall);
    if (!WriteFile(handle, bytes.data(), size, &put, nullptr)) {
      errno = GetLastError() == ERROR_NO_DATA ? EPIPE : EIO;
      return false;
    }
    if (put == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(put);
  }
  return true;
}

}  // namespace pelmar
