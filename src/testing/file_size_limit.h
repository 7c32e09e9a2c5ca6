// Test support (POSIX): a file-size limit, under which a write fails as on a full disk.
#ifndef PELMAR_TESTING_FILE_SIZE_LIMIT_H_
#define PELMAR_TESTING_FILE_SIZE_LIMIT_H_

#include <sys/resource.h>

#include <csignal>

namespace pelmar::testing {

// While it lives, a write that would make a file longer than `bytes` fails as on a full
// disk, after writing what fits.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }

 private:
  void (*handler_)(int);
  rlimit saved_{};
  bool set_ = false;
};

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_FILE_SIZE_LIMIT_H_
