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
#include <memory>
#include <optional>
#include <string_view>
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

// The flags that open an existing file for `access`.
int OpenFlags(HostFile::Access access) {
  switch (access) {
    case HostFile::Access::kRead:
    case HostFile::Access::kReadShared:
      return O_RDONLY;
    case HostFile::Access::kWrite:
    case HostFile::Access::kWriteCheck:
      // Opening for writing is also what tells whether the run may write the file.
      return O_WRONLY;
    case HostFile::Access::kReadWrite:
      return O_RDWR;
  }
  return O_RDONLY;
}

// A descriptor for listing the folder `dir` (which may itself be one that only finds
// names), or -1 with errno set.
int OpenForListing(int dir) {
  return Retried([&] { return openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

// The names of the entries of `listing`, which it closes; "." and ".." with `dots`.
HostResult<std::vector<std::string>> ReadNames(DIR* listing, bool dots) {
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (dots || (name != "." && name != "..")) names.emplace_back(name);
  }
  const int error_number = errno;
  closedir(listing);
  if (error_number != 0) return HostError{error_number};
  return names;
}

// `fd` opened for listing as a DIR, or the host's error (closing `fd`).
HostResult<DIR*> AsListing(int fd) {
  DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
  if (listing != nullptr) return listing;
  const int error_number = errno;
  if (fd >= 0) close(fd);
  return HostError{error_number};
}

// What an open file no run works with is refused as: a folder as the host refuses one
// opened for writing, anything but a regular file as a device that is not there. The
// refusal is the file layer's own, not the host's.
std::optional<HostError> KindRefusal(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  return HostError{S_ISDIR(mode) ? EISDIR : ENODEV, /*from_host=*/false};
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

HostFile::~HostFile() {
  if (handle_ != kNoHandle) close(Fd(handle_));
}

void HostFile::Fail(FileOp op, int error_number) const {
  ThrowHostError({error_number}, role_, op);
}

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

HostResult<FolderListing> HostFolder::ListMatching(std::string_view name, bool every) const {
  HostResult<DIR*> listing = AsListing(OpenForListing(Fd(handle_)));
  if (!listing) {
    // A folder that may be searched but not listed holds no other spelling we could find.
    if (listing.error() == EACCES) return FolderListing{};
    return listing.failure();
  }
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (AsciiUpper(name[i]) != AsciiLower(name[i])) letters.push_back(i);
  }
  struct stat st;
  if (letters.size() <= kMostLettersTried && fstat(dirfd(*listing), &st) == 0 &&
      st.st_size >= kLargeFolder) {
    std::vector<std::string> found = Spellings(dirfd(*listing), name, letters, every);
    closedir(*listing);
    return FolderListing{.names = std::move(found), .whole = false};
  }
  HostResult<std::vector<std::string>> names = ReadNames(*listing, /*dots=*/true);
  if (!names) return names.failure();
  return FolderListing{.names = std::move(*names), .whole = true};
}

// ---------------------------------------------------------------------------------------
// Folders.

// Nothing beside the descriptor: every call is relative to it.
struct HostFolder::PlatformState {};

HostFolder::HostFolder(HostHandle handle, bool owned, std::unique_ptr<PlatformState> state)
    : handle_(handle), owned_(owned), state_(std::move(state)) {}

HostResult<HostFolder> HostFolder::OpenCurrent() {
  int fd = Retried([] { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  // A folder the run may search but not list still holds the run's files; it cannot be
  // locked, as a file system without locks cannot.
  if (fd < 0 && errno == EACCES) {
    fd = Retried([] { return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC); });
  }
  if (fd < 0) return HostError{errno};
  return HostFolder(fd, true, nullptr);
}

HostResult<HostFolder> HostFolder::OpenRoot() {
  const int fd = Retried([] { return open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return HostError{errno};
  return HostFolder(fd, true, nullptr);
}

std::string HostFolder::RootPath() { return "/"; }

std::string HostFolder::DrivePath(char /*letter*/) { return RootPath(); }

HostResult<HostFolder> HostFolder::OpenDrive(char /*letter*/) { return OpenRoot(); }

std::string HostFolder::SharePath(const std::string& server, const std::string& share) {
  return "//" + server + "/" + share + "/";
}

HostResult<HostFolder> HostFolder::OpenShare(const std::string& /*server*/,
                                             const std::string& /*share*/) {
  // No name leads to a share here: the DOS rules refuse \\server\share names.
  return HostError{ENODEV, /*from_host=*/false};
}

HostFolder::HostFolder(HostFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      owned_(other.owned_),
      state_(std::move(other.state_)) {}

HostFolder& HostFolder::operator=(HostFolder&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle && owned_) close(Fd(handle_));
    handle_ = std::exchange(other.handle_, kNoHandle);
    owned_ = other.owned_;
    state_ = std::move(other.state_);
  }
  return *this;
}

HostFolder::~HostFolder() {
  if (handle_ != kNoHandle && owned_) close(Fd(handle_));
}

HostFolder HostFolder::Borrow() const { return HostFolder(handle_, false, nullptr); }

HostResult<PathInfo> HostFolder::Info() const {
  struct stat st;
  if (fstat(Fd(handle_), &st) != 0) return HostError{errno};
  return InfoOf(st);
}

HostResult<PathInfo> HostFolder::Look(const std::string& entry) const {
  struct stat st;
  if (fstatat(Fd(handle_), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return InfoOf(st);
  if (errno == ENOENT) return PathInfo{};
  return HostError{errno};
}

HostResult<PathInfo> HostFolder::LookThrough(const std::string& entry) const {
  struct stat st;
  if (fstatat(Fd(handle_), entry.c_str(), &st, 0) == 0) return InfoOf(st);
  if (errno == ENOENT) return PathInfo{};
  return HostError{errno};
}

HostResult<FolderStep> HostFolder::Enter(const std::string& entry) const {
  // O_PATH with O_NOFOLLOW holds whatever the entry is, a link itself included, so that
  // what is looked at below is what was opened, whatever happens to the name meanwhile.
  const int fd =
      Retried([&] { return openat(Fd(handle_), entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return HostError{errno};
  HostFolder step(fd, true, nullptr);
  struct stat st;
  if (fstat(fd, &st) != 0) return HostError{errno};
  if (S_ISDIR(st.st_mode))
    return FolderStep{.folder = std::move(step), .link = {}, .link_owner = 0};
  if (!S_ISLNK(st.st_mode)) return HostError{ENOTDIR};
  char target[PATH_MAX];
  const ssize_t size = readlinkat(fd, "", target, sizeof target);
  if (size < 0) return HostError{errno};
  if (static_cast<std::size_t>(size) == sizeof target) return HostError{ENAMETOOLONG};
  return FolderStep{.folder = std::nullopt,
                    .link = std::string(target, static_cast<std::size_t>(size)),
                    .link_owner = st.st_uid};
}

HostResult<std::vector<std::string>> HostFolder::List() const {
  HostResult<DIR*> listing = AsListing(OpenForListing(Fd(handle_)));
  if (!listing) return listing.failure();
  return ReadNames(*listing, /*dots=*/false);
}

HostResult<void> HostFolder::MakeFolder(const std::string& entry) const {
  constexpr mode_t kFolderMode = 0777;  // less the umask, as mkdir(1) makes one
  if (mkdirat(Fd(handle_), entry.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    return HostError{errno};
  }
  return {};
}

HostResult<HostFile> HostFolder::OpenFile(const std::string& entry, HostFile::Access access,
                                          FileRole role) const {
  // O_NONBLOCK: a FIFO or a device must not stop the run before it is seen for what it is;
  // on a regular file the flag changes nothing.
  const int flags = OpenFlags(access) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  const int fd = Retried([&] { return openat(Fd(handle_), entry.c_str(), flags); });
  if (fd < 0) return HostError{errno};
  HostFile file(fd, role);
  struct stat st;
  if (fstat(fd, &st) != 0) return HostError{errno};
  if (const std::optional<HostError> refused = KindRefusal(st.st_mode)) return *refused;
  return file;
}

HostResult<HostFile> HostFolder::CreateFile(const std::string& entry, HostFile::Access access,
                                            std::uint32_t mode, FileRole role) const {
  const int flags = (access == HostFile::Access::kReadWrite ? O_RDWR : O_WRONLY) | O_CREAT |
                    O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  const int fd = Retried([&] { return openat(Fd(handle_), entry.c_str(), flags, mode); });
  if (fd < 0) return HostError{errno};
  HostFile file(fd, role);
  // The umask may have taken bits away: the file gets exactly the ones asked for, where
  // the file system keeps permission bits at all.
  file.SetMode(mode);
  return file;
}

HostResult<void> HostFolder::Remove(const std::string& entry) const {
  if (unlinkat(Fd(handle_), entry.c_str(), 0) != 0) return HostError{errno};
  return {};
}

HostResult<void> HostFolder::Rename(const std::string& from, const std::string& to) const {
  if (renameat(Fd(handle_), from.c_str(), Fd(handle_), to.c_str()) != 0) return HostError{errno};
  return {};
}

HostResult<HostFolder::LockResult> HostFolder::Lock() const {
  // Any user who may open the folder could flock() it as well and so keep runs off.
  return LockResult::kLockFile;
}

HostResult<HostFolder::LockResult> HostFolder::LookAtLock() const { return LockResult::kLockFile; }

HostResult<void> HostFolder::Sync() const {
  // The folder's own descriptor may be one that only finds names (O_PATH, for a folder the
  // run may search but not read), which fsync refuses: a descriptor for reading it, where
  // the run may.
  const int fd = OpenForListing(Fd(handle_));
  if (fd < 0) {
    if (errno == EACCES) return {};
    return HostError{errno};
  }
  const int result = Retried([fd] { return fsync(fd); });
  const int error_number = errno;
  close(fd);
  // EINVAL: a file system that keeps no folder to flush (some network and FUSE ones).
  if (result != 0 && error_number != EINVAL) return HostError{error_number};
  return {};
}

}  // namespace pelmar
