// Writing to a descriptor on POSIX.
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "host/write_all.h"

namespace pelmar {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = EIO;
      return false;
    }
    // A write may take fewer bytes than asked: when 4 of 10 go out, the next call starts at the
    // fifth byte with 6 left.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool WriteAllToHandle(HostHandle handle, std::string_view bytes) {
  // On POSIX the host handle holds the descriptor number itself.
  return WriteAll(static_cast<int>(handle), bytes);
}

bool WriteText(int fd, std::string_view text) { return WriteAll(fd, text); }

}  // namespace pelmar
