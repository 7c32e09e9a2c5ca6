#include "view/published_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "host/write_all.h"

namespace pelmar::view {
namespace {

// The folder part of `path`, with its slash: "" for a name in the current folder.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The bits a new file gets from open() with 0666: the umask can only be read by setting it.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string PublishError(int error) {
  return error == EINVAL ? "it is not a regular file" : std::strerror(error);
}

PublishedFile::~PublishedFile() { Discard(); }

PublishedFile::PublishedFile(PublishedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

PublishedFile& PublishedFile::operator=(PublishedFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool PublishedFile::Create(const std::string& path) {
  Discard();
  target_ = path;
  struct stat old;
  bool exists = false;
  if (lstat(path.c_str(), &old) == 0) {
    if (S_ISLNK(old.st_mode)) {
      // A link to a file that is not there yet is followed by name, as open() would.
      char resolved[PATH_MAX];
      if (realpath(path.c_str(), resolved) != nullptr) {
        target_ = resolved;
      } else if (errno != ENOENT) {
        return false;
      }
    }
    exists = stat(target_.c_str(), &old) == 0;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  // mkostemp creates with O_EXCL: a name planted meanwhile, a link among them, is never
  // opened. The name starts with a dot, so that a listing of the folder leaves it out.
  const std::string folder = FolderOf(target_);
  std::string name = folder + "." + target_.substr(folder.size()) + ".XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  temporary_ = std::move(name);
  if (fchmod(fd_, exists ? old.st_mode & 0777 : NewFileMode()) != 0) {
    Discard();
    return false;
  }
  return true;
}

bool PublishedFile::Write(std::string_view bytes) { return WriteAll(fd_, bytes); }

bool PublishedFile::Close() {
  if (fd_ < 0) return true;
  return close(std::exchange(fd_, -1)) == 0;
}

bool PublishedFile::Commit() {
  if (!Close() || rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  return true;
}

void PublishedFile::Discard() {
  const int saved = errno;  // the reason the caller is about to report
  if (fd_ >= 0) close(std::exchange(fd_, -1));
  if (!temporary_.empty()) unlink(std::exchange(temporary_, {}).c_str());
  errno = saved;
}

}  // namespace pelmar::view
