// The host file layer on POSIX: descriptors, and calls relative to an open folder.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "host/host_file.h"

namespace pelmar {

std::string HostErrorMessage(int error_number) { return std::strerror(error_number); }

// Names are bytes here, whatever they spell.
void UseUtf8HostNames() {}

bool IsNameTakenError(int error_number) { return error_number == EEXIST; }

bool IsRefusalError(int error_number) { return error_number == EACCES || error_number == EPERM; }

int NameTakenError() { return EEXIST; }

char HostPathSeparator() { return '/'; }

bool IsAbsoluteHostPath(std::string_view path) { return path.starts_with('/'); }

bool HostHasDrives() { return false; }

bool DriveExists(char letter) { return letter == 'C'; }

char CurrentDrive() { return 'C'; }

bool HostHasOwners() { return true; }

ErrorText HostErrorText(int error_number, FileOp op) {
  switch (error_number) {
    case ENOENT:
      // A name is looked up folder by folder: a folder on the way is what is missing.
      return op == FileOp::kName ? error_text::kPathNotFound : error_text::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return error_text::kPathNotFound;
    case ENAMETOOLONG:
      return error_text::kBadFileName;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return error_text::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return error_text::kTooManyFiles;
    case ENOSPC:
      // Creating a file needs a free directory entry; without one the file system says it
      // is out of space, though the data would still fit.
      return op == FileOp::kOpen ? error_text::kTooManyFiles : error_text::kDiskFull;
    case EDQUOT:
    case EFBIG:
      return error_text::kDiskFull;
    case EIO:
      return error_text::kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return error_text::kDeviceUnavailable;
    case ENOMEM:
      return error_text::kOutOfMemory;
    default:  // EACCES, EPERM, EISDIR and every other refusal
      return error_text::kAccessError;
  }
}

namespace {

[[noreturn]] void Throw(int error_number, FileRole role, FileOp op) {
  ThrowHostError(error_number, role, op);
}

PathInfo::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return PathInfo::Kind::kRegular;
  if (S_ISDIR(mode)) return PathInfo::Kind::kDirectory;
  if (S_ISLNK(mode)) return PathInfo::Kind::kLink;
  return PathInfo::Kind::kOther;
}

PathInfo InfoOf(const struct stat& st) {
  PathInfo info;
  info.kind = KindOf(st.st_mode);
  info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  info.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 +
                    static_cast<std::int64_t>(st.st_ctim.tv_nsec);
  return info;
}

// Retries a call that a signal interrupted.
template <typename Call>
auto Retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// The descriptor a handle holds.
int Fd(HostHandle handle) { return static_cast<int>(handle); }

// Asks the host to start writing what the file `fd` holds in memory to the disk, without
// waiting for it: the disk works while the run goes on, and the flush when the file is
// closed has only the last writes left to wait for. A host that cannot is no failure; that
// flush still takes everything.
void StartWriteBack(int fd) { sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

int OpenFlags(HostFile::Access access, const OpenOptions& options) {
  const int output = (options.create ? O_CREAT : 0) | (options.truncate ? O_TRUNC : 0) |
                     (options.follow_links ? 0 : O_NOFOLLOW);
  switch (access) {
    case HostFile::Access::kRead:
    case HostFile::Access::kReadShared:
      return O_RDONLY;
    case HostFile::Access::kWrite:
      return O_WRONLY | output;
    case HostFile::Access::kWriteCheck:
      // Opening for writing is what tells whether the run may write the file.
      return O_WRONLY;
    case HostFile::Access::kReadWrite:
      return O_RDWR | output;
  }
  return O_RDONLY;
}

}  // namespace

std::uint32_t RunUser() { return static_cast<std::uint32_t>(geteuid()); }

std::string UserName(std::uint32_t user) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> text(4096);
  while (getpwuid_r(static_cast<uid_t>(user), &entry, text.data(), text.size(), &found) == ERANGE &&
         text.size() < (std::size_t{1} << 20)) {
    text.resize(text.size() * 2);
  }
  if (found == nullptr || found->pw_name == nullptr || *found->pw_name == '\0') {
    return "user " + std::to_string(user);
  }
  return found->pw_name;
}

std::string CurrentFolderPath() {
  std::vector<char> path(PATH_MAX);
  if (getcwd(path.data(), path.size()) == nullptr) return {};
  return path.data();
}

HostFile HostFile::Open(const std::string& path, Access access, FileRole role, FileOp op,
                        OpenOptions options) {
  // O_NONBLOCK: a FIFO or a device must not stop the run before it is seen for what it is;
  // on a regular file the flag changes nothing.
  const int flags = OpenFlags(access, options) | O_CLOEXEC | O_NONBLOCK;
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Throw(errno, role, op);
  HostFile file(fd, role);
  struct stat st;
  if (fstat(fd, &st) != 0) Throw(errno, role, op);
  RequireRegularFile(KindOf(st.st_mode), role, op);
  return file;
}

HostFile::~HostFile() {
  if (handle_ != kNoHandle) close(Fd(handle_));
}

void HostFile::Fail(FileOp op, int error_number) const { Throw(error_number, role_, op); }

HostFile HostFile::DuplicateAt(std::uint64_t offset, FileOp op) const {
  const int fd = fcntl(Fd(handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) Fail(op, errno);
  HostFile copy(fd, role_);
  copy.close_op_ = close_op_;
  copy.kept_ = kept_;
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) Fail(op, errno);
  copy.position_ = offset;
  return copy;
}

FileId HostFile::Id() const {
  struct stat st;
  if (fstat(Fd(handle_), &st) != 0) return {};
  return InfoOf(st).id;
}

PathInfo HostFile::Info(FileOp op) const {
  struct stat st;
  if (fstat(Fd(handle_), &st) != 0) Fail(op, errno);
  return InfoOf(st);
}

void HostFile::KeepToCurrentLength() {
  kept_ = Info(FileOp::kLength);
  const off_t at = lseek(Fd(handle_), 0, SEEK_CUR);
  position_ = at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

std::size_t HostFile::Read(char* data, std::size_t size) {
  size = KeptPart(size, position_);
  if (size == 0) return 0;
  for (;;) {
    ssize_t got = read(Fd(handle_), data, size);
    if (got >= 0) {
      position_ += static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) Fail(FileOp::kRead, errno);
  }
}

std::size_t HostFile::ReadAt(char* data, std::size_t size, std::uint64_t offset) {
  size = KeptPart(size, offset);
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = pread(Fd(handle_), data + done, size - done, static_cast<off_t>(offset + done));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(FileOp::kRead, errno);
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void HostFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = write(Fd(handle_), data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(FileOp::kWrite, errno);
    }
    if (put == 0) Fail(FileOp::kWrite, ENOSPC);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  if (sync_on_close_) StartWriteBack(Fd(handle_));
}

void HostFile::WriteGathered(const std::vector<std::string_view>& pieces) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (const std::string_view piece : pieces) {
    if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t first = 0;
  while (first < left.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
    ssize_t put = writev(Fd(handle_), left.data() + first, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(FileOp::kWrite, errno);
    }
    if (put == 0) Fail(FileOp::kWrite, ENOSPC);
    // Past the pieces written whole, into the one written in part.
    for (auto done = static_cast<std::size_t>(put); done > 0;) {
      iovec& piece = left[first];
      const std::size_t taken = std::min(done, piece.iov_len);
      piece.iov_base = static_cast<char*>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      done -= taken;
      if (piece.iov_len == 0) ++first;
    }
  }
  if (sync_on_close_) StartWriteBack(Fd(handle_));
}

void HostFile::WriteAt(const char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    ssize_t put = pwrite(Fd(handle_), data, size, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(FileOp::kWrite, errno);
    }
    if (put == 0) Fail(FileOp::kWrite, ENOSPC);
    data += put;
    size -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
}

std::uint64_t HostFile::Length() {
  if (kept_) return kept_->size;
  struct stat st;
  if (fstat(Fd(handle_), &st) != 0) Fail(FileOp::kLength, errno);
  return static_cast<std::uint64_t>(st.st_size);
}

void HostFile::Truncate() {
  while (ftruncate(Fd(handle_), 0) != 0) {
    if (errno != EINTR) Fail(FileOp::kEmpty, errno);
  }
}

void HostFile::SetOwner(std::uint32_t owner, std::uint32_t group) {
  if (fchown(Fd(handle_), owner, group) != 0) {
    // Only a privileged run may give a file away; an ordinary one keeps it as its own.
  }
}

void HostFile::SetMode(std::uint32_t mode) {
  if (fchmod(Fd(handle_), static_cast<mode_t>(mode)) != 0) {
    // The run's own file on a writable disk always takes it: nothing is lost otherwise.
  }
}

bool HostFile::Lock(HostHandle& lock) const {
  // A descriptor of its own: the lock stays held when the file itself is closed.
  const int fd = fcntl(Fd(handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) Fail(FileOp::kLock, errno);
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    lock = fd;
    return true;
  }
  const bool held = errno == EWOULDBLOCK;
  close(fd);
  return !held;
}

bool HostFile::LockHere() const {
  const int result = Retried([this] { return flock(Fd(handle_), LOCK_EX | LOCK_NB); });
  return result == 0 || errno != EWOULDBLOCK;
}

void HostFile::Sync(FileOp op) const {
  if (Retried([this] { return fsync(Fd(handle_)); }) != 0) Fail(op, errno);
}

bool HostFile::LockAsWriter(HostHandle& lock) const {
  // An open file's own write lock (not flock, which any reader may take): it needs the file
  // open for writing, and it stays held by the descriptor of its own until that is closed.
  const int fd = fcntl(Fd(handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) Fail(FileOp::kLock, errno);
  // A few tries: a lock in the way may go between the try and the look at it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (Retried([&] { return fcntl(fd, F_OFD_SETLK, &whole); }) == 0) {
      lock = fd;
      return true;
    }
    if (errno != EAGAIN && errno != EACCES) break;  // no such locks here
    struct flock in_the_way {};
    in_the_way.l_type = F_WRLCK;
    in_the_way.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &in_the_way) != 0) break;
    if (in_the_way.l_type == F_WRLCK) {
      close(fd);
      return false;
    }
    // A reader's lock: nothing is held, and nobody who may only read keeps the run off.
    if (in_the_way.l_type == F_RDLCK) break;
  }
  close(fd);
  return true;
}

void HostFile::Close() {
  if (sync_on_close_) Sync(FileOp::kSync);
  const int fd = Fd(std::exchange(handle_, kNoHandle));
  if (close(fd) != 0 && errno != EINTR) Fail(close_op_, errno);
}

std::uint32_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<std::uint32_t>(mask);
}

void Unlock(HostHandle& lock) {
  if (lock != kNoHandle) close(Fd(std::exchange(lock, kNoHandle)));
}

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A folder whose entries take at least this much room is not listed to find a spelling:
// the spellings are looked at one by one instead, which costs the same however many files
// the folder holds. (For a small folder, listing it is cheaper.)
constexpr off_t kLargeFolder = off_t{64} << 10;
// Names of more letters than this have too many spellings to look at one by one.
constexpr std::size_t kMostLettersTried = 12;

// Every spelling of `name`, in byte order, that is an entry of the open folder `dir`, when
// ASCII letters may be either case: the ones a listing would find (without `every`, only
// the first). Upper-case letters come
// before lower-case ones, so counting up with a bit per letter, the leftmost letter's the
// highest and 1 for lower case, goes through the spellings in byte order.
std::vector<std::string> Spellings(int dir, std::string_view name,
                                   const std::vector<std::size_t>& letters, bool every) {
  std::vector<std::string> found;
  std::string spelling(name);
  const std::size_t count = letters.size();
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << count); ++bits) {
    for (std::size_t i = 0; i < count; ++i) {
      const char c = name[letters[i]];
      spelling[letters[i]] = (bits >> (count - 1 - i)) & 1 ? AsciiLower(c) : AsciiUpper(c);
    }
    struct stat st;
    if (fstatat(dir, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    found.push_back(spelling);
    if (!every) break;
  }
  return found;
}

}  // namespace

DirectoryListings::Listing DirectoryListings::List(const HostFolder& folder, std::string_view name,
                                                   FileRole role, bool every) {
  const int fd =
      Retried([&] { return openat(Fd(folder.handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
  if (listing == nullptr) {
    const int error_number = errno;
    if (fd >= 0) close(fd);
    // A folder that may be searched but not listed holds no other spelling we could find.
    if (error_number == EACCES) return {};
    Throw(error_number, role, FileOp::kName);
  }
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (AsciiUpper(name[i]) != AsciiLower(name[i])) letters.push_back(i);
  }
  struct stat st;
  if (letters.size() <= kMostLettersTried && fstat(dirfd(listing), &st) == 0 &&
      st.st_size >= kLargeFolder) {
    std::vector<std::string> found = Spellings(dirfd(listing), name, letters, every);
    closedir(listing);
    return {.names = std::move(found), .whole = false};
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
  const int error_number = errno;
  closedir(listing);
  if (error_number != 0) Throw(error_number, role, FileOp::kName);
  return {.names = std::move(names), .whole = true};
}

// ---------------------------------------------------------------------------------------
// Folders.

HostFolder HostFolder::OpenCurrent(FileRole role, FileOp op) {
  int fd = Retried([] { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  // A folder the run may search but not list still holds the run's files; it cannot be
  // locked, as a file system without locks cannot.
  if (fd < 0 && errno == EACCES) {
    fd = Retried([] { return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC); });
  }
  if (fd < 0) Throw(errno, role, op);
  return HostFolder(fd);
}

HostFolder HostFolder::OpenRoot(FileRole role, FileOp op) {
  const int fd = Retried([] { return open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) Throw(errno, role, op);
  return HostFolder(fd);
}

std::string HostFolder::RootPath() { return "/"; }

std::string HostFolder::DrivePath(char /*letter*/) { return RootPath(); }

HostFolder HostFolder::OpenDrive(char /*letter*/, FileRole role, FileOp op) {
  return OpenRoot(role, op);
}

std::string HostFolder::SharePath(const std::string& server, const std::string& share) {
  return "//" + server + "/" + share + "/";
}

HostFolder HostFolder::OpenShare(const std::string& /*server*/, const std::string& /*share*/,
                                 FileRole role, FileOp op) {
  // No name leads to a share here: the DOS rules refuse \\server\share names.
  throw RunError{error_text::kDeviceUnavailable, {role, op}};
}

HostFolder::HostFolder(HostFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), owned_(other.owned_) {}

HostFolder& HostFolder::operator=(HostFolder&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle && owned_) close(Fd(handle_));
    handle_ = std::exchange(other.handle_, kNoHandle);
    owned_ = other.owned_;
  }
  return *this;
}

HostFolder::~HostFolder() {
  if (handle_ != kNoHandle && owned_) close(Fd(handle_));
}

PathInfo HostFolder::Info(FileRole role, FileOp op) const {
  struct stat st;
  if (fstat(Fd(handle_), &st) != 0) Throw(errno, role, op);
  return InfoOf(st);
}

PathInfo HostFolder::Look(const std::string& entry, FileRole role, FileOp op) const {
  struct stat st;
  if (fstatat(Fd(handle_), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return InfoOf(st);
  if (errno == ENOENT) return PathInfo{};
  Throw(errno, role, op);
}

PathInfo HostFolder::LookThrough(const std::string& entry) const {
  struct stat st;
  if (fstatat(Fd(handle_), entry.c_str(), &st, 0) == 0) return InfoOf(st);
  return PathInfo{};
}

std::optional<HostFolder> HostFolder::Enter(const std::string& entry, std::string& link,
                                            std::uint32_t& link_owner, FileRole role,
                                            FileOp op) const {
  // O_PATH with O_NOFOLLOW holds whatever the entry is, a link itself included, so that
  // what is looked at below is what was opened, whatever happens to the name meanwhile.
  const int fd =
      Retried([&] { return openat(Fd(handle_), entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) Throw(errno, role, op);
  HostFolder step(fd);
  struct stat st;
  if (fstat(fd, &st) != 0) Throw(errno, role, op);
  if (S_ISDIR(st.st_mode)) return step;
  if (!S_ISLNK(st.st_mode)) Throw(ENOTDIR, role, op);
  char target[PATH_MAX];
  const ssize_t size = readlinkat(fd, "", target, sizeof target);
  if (size < 0) Throw(errno, role, op);
  if (static_cast<std::size_t>(size) == sizeof target) Throw(ENAMETOOLONG, role, op);
  link.assign(target, static_cast<std::size_t>(size));
  link_owner = st.st_uid;
  return std::nullopt;
}

std::vector<std::string> HostFolder::List(FileRole role, FileOp op) const {
  const int fd =
      Retried([&] { return openat(Fd(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
  if (listing == nullptr) {
    const int error_number = errno;
    if (fd >= 0) close(fd);
    Throw(error_number, role, op);
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error_number = errno;
  closedir(listing);
  if (error_number != 0) Throw(error_number, role, op);
  return names;
}

void HostFolder::MakeFolder(const std::string& entry, FileRole role, FileOp op) const {
  constexpr mode_t kFolderMode = 0777;  // less the umask, as mkdir(1) makes one
  if (mkdirat(Fd(handle_), entry.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    Throw(errno, role, op);
  }
}

HostFile HostFolder::OpenFile(const std::string& entry, HostFile::Access access, FileRole role,
                              FileOp op) const {
  // O_NONBLOCK: a FIFO or a device must not stop the run before it is seen for what it is;
  // on a regular file the flag changes nothing.
  const int flags = OpenFlags(access, {.create = false, .truncate = false, .follow_links = false}) |
                    O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  const int fd = Retried([&] { return openat(Fd(handle_), entry.c_str(), flags); });
  if (fd < 0) Throw(errno, role, op);
  HostFile file(fd, role);
  struct stat st;
  if (fstat(fd, &st) != 0) Throw(errno, role, op);
  RequireRegularFile(KindOf(st.st_mode), role, op);
  return file;
}

std::optional<HostFile> HostFolder::CreateFile(const std::string& entry, HostFile::Access access,
                                               std::uint32_t mode, FileRole role,
                                               int& error_number) const {
  const int flags = (access == HostFile::Access::kReadWrite ? O_RDWR : O_WRONLY) | O_CREAT |
                    O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  const int fd = Retried([&] { return openat(Fd(handle_), entry.c_str(), flags, mode); });
  if (fd < 0) {
    error_number = errno;
    return std::nullopt;
  }
  HostFile file(fd, role);
  // The umask may have taken bits away: the file gets exactly the ones asked for, where
  // the file system keeps permission bits at all.
  file.SetMode(mode);
  return file;
}

int HostFolder::Remove(const std::string& entry) const {
  return unlinkat(Fd(handle_), entry.c_str(), 0) == 0 ? 0 : errno;
}

void HostFolder::Rename(const std::string& from, const std::string& to, FileRole role,
                        FileOp op) const {
  if (renameat(Fd(handle_), from.c_str(), Fd(handle_), to.c_str()) != 0) Throw(errno, role, op);
}

HostFolder::LockResult HostFolder::Lock() const {
  // Any user who may open the folder could flock() it as well and so keep runs off.
  return LockResult::kLockFile;
}

HostFolder::LockResult HostFolder::LookAtLock() const { return LockResult::kLockFile; }

void HostFolder::Sync(FileRole role, FileOp op) const {
  // The folder's own descriptor may be one that only finds names (O_PATH, for a folder the
  // run may search but not read), which fsync refuses: a descriptor for reading it, where
  // the run may.
  const int fd =
      Retried([this] { return openat(Fd(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) {
    if (errno == EACCES) return;
    Throw(errno, role, op);
  }
  const int result = Retried([fd] { return fsync(fd); });
  const int error_number = errno;
  close(fd);
  // EINVAL: a file system that keeps no folder to flush (some network and FUSE ones).
  if (result != 0 && error_number != EINVAL) Throw(error_number, role, op);
}

}  // namespace pelmar
