// Files named on the command line, on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <utility>

#include "host/user_files.h"
#include "host/write_all.h"

namespace pelmar {
namespace {

// It must run straight after the call that failed, since a later call may overwrite errno. ENOENT
// stands both for a missing last name and for a missing folder before it.
UserFileError Failure() {
  UserFileError error;
  error.host_error = errno;
  error.missing = errno == ENOENT;
  return error;
}

FileId IdOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The folder part of `path`, with its slash: "" for a name in the current folder.
std::string FolderOf(const std::string& path) {
  // The slash stays in the result, so a name can be put straight after it: "www/a.txt" gives
  // "www/", "/a.txt" gives "/" and "a.txt" gives "".
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string UserFileError::Text() const {
  switch (kind) {
    case Kind::kFolder:
      return std::strerror(EISDIR);
    case Kind::kNotRegular:
      return "it is not a regular file";
    case Kind::kHost:
      break;
  }
  return std::strerror(host_error);
}

std::optional<InputFile> InputFile::Open(const std::string& path, UserFileError& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Failure();
    return std::nullopt;
  }
  return InputFile(fd);
}

InputFile::~InputFile() {
  // A moved-from object holds kNoHandle, so a descriptor handed on is closed once, by its last
  // owner.
  if (handle_ != kNoHandle) close(static_cast<int>(handle_));
}

std::optional<std::size_t> InputFile::Read(char* data, std::size_t size, UserFileError& error) {
  // A signal that arrives before any byte was read makes read() fail with EINTR, and the call is
  // then repeated. A short count is returned as it is, so a caller reads on until it gets 0.
  while (true) {
    const ssize_t got = read(static_cast<int>(handle_), data, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) break;
  }
  error = Failure();
  return std::nullopt;
}

std::optional<FileId> InputFile::Id() const {
  struct stat info;
  if (fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
  return IdOf(info);
}

std::optional<FileId> IdOfPath(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdOf(info);
}

std::optional<FileId> RegularFileAt(const std::string& path) {
  struct stat info;
  // With stat() in place of lstat(), a link to a regular file would pass the S_ISREG test.
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return IdOf(info);
}

bool MakeFolder(const std::string& path, UserFileError& error) {
  // Makes the last folder of the path alone: "a/b" without an "a" fails with ENOENT, which sets
  // `missing`.
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  error = Failure();
  return false;
}

std::optional<std::vector<std::string>> ListFolder(const std::string& path, UserFileError& error) {
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) {
    error = Failure();
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    // Each name is copied, because the next readdir() may overwrite the entry it lies in.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(folder);
  return names;
}

bool RemoveFile(const std::string& path, UserFileError& error) {
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  error = Failure();
  return false;
}

bool EnterFolder(const std::string& path, UserFileError& error) {
  if (chdir(path.c_str()) == 0) return true;
  error = Failure();
  return false;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // A slash added to an empty folder would turn "a.txt" into "/a.txt", a file in the root.
  if (folder.empty()) return name;
  return folder + (folder.ends_with('/') ? "" : "/") + name;
}

std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char date[16] = "00000000";
  // When the time can't be converted, the eight zeros stay, so the result still has the length of
  // a date.
  if (localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof date, "%Y%m%d", &local);
  return date;
}

bool StandardOutputTakesColours() { return isatty(STDOUT_FILENO) == 1; }

bool PublishedFile::Create(const std::string& path, UserFileError& error) {
  // An object used a second time first drops the temporary it still holds.
  Discard();
  target_ = path;
  struct stat old;
  bool exists = false;
  if (lstat(path.c_str(), &old) == 0) {
    if (S_ISLNK(old.st_mode)) {
      // A link to a file that is not there yet is followed by name, as open() would.
      char resolved[PATH_MAX];
      // rename() replaces a link itself and not the file behind it, so the target has to be the
      // resolved path.
      if (realpath(path.c_str(), resolved) != nullptr) {
        target_ = resolved;
      } else if (errno != ENOENT) {
        error = Failure();
        return false;
      }
    }
    // `old` now describes the file to be replaced, no longer the link: the type test and the
    // permission bits below depend on that.
    exists = stat(target_.c_str(), &old) == 0;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    error = {S_ISDIR(old.st_mode) ? UserFileError::Kind::kFolder
                                  : UserFileError::Kind::kNotRegular};
    return false;
  }
  // mkostemp creates with O_EXCL: a name planted meanwhile, a link among them, is never
  // opened. The name starts with a dot, so that a listing of the folder leaves it out.
  const std::string folder = FolderOf(target_);
  // "www/index.html" gives "www/.index.html.XXXXXX", and mkostemp() writes the final letters over
  // the six X in place. The same folder keeps both names on one file system, which rename()
  // requires.
  std::string name = folder + "." + target_.substr(folder.size()) + ".XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Failure();
    return false;
  }
  handle_ = fd;
  temporary_ = std::move(name);
  // mkostemp() creates the file for its owner alone (0600), so the mode is set explicitly. The
  // mask keeps the nine permission bits and drops the file type, set-user-ID, set-group-ID and
  // sticky bits: 0100644 becomes 0644.
  if (fchmod(fd, exists ? old.st_mode & 0777 : NewFileMode()) != 0) {
    // The reason is taken before Discard(), whose close() and unlink() may change errno.
    error = Failure();
    Discard();
    return false;
  }
  return true;
}

bool PublishedFile::Write(std::string_view bytes, UserFileError& error) {
  if (WriteAllToHandle(handle_, bytes)) return true;
  error = Failure();
  return false;
}

bool PublishedFile::Close(UserFileError& error) {
  if (handle_ == kNoHandle) return true;
  // The handle is given up before the result is known, so that Discard() never closes the same
  // number again, which might by then belong to another file.
  if (close(static_cast<int>(std::exchange(handle_, kNoHandle))) == 0) return true;
  error = Failure();
  return false;
}

bool PublishedFile::Commit(UserFileError& error) {
  // Some write errors show only when the file is closed; the old file then stays in place.
  if (!Close(error)) return false;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = Failure();
    return false;
  }
  // The temporary name is gone after the rename, and an empty string keeps Discard() from
  // unlinking it. After a failed rename it stays set, so that the temporary is still removed.
  temporary_.clear();
  return true;
}

void PublishedFile::Discard() {
  if (handle_ != kNoHandle) close(static_cast<int>(std::exchange(handle_, kNoHandle)));
  if (!temporary_.empty()) unlink(std::exchange(temporary_, {}).c_str());
}

}  // namespace pelmar
