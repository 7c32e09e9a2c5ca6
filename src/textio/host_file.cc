/*
 * Wraps host file descriptors so that a failed call surfaces as a RunError, its errno turned into
 * text by HostErrorText and tagged with the file's role and the operation. A HostFile opens in its
 * constructor and ends either in Close, which reports a failure, or in its destructor, which stays
 * silent. All HostFile objects share the open_files table: opening enters the file's device and
 * inode, closing clears them, and an open for writing consults it first.
 */
#include "textio/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace pelmar {

// ENOENT means a missing file here; FindDirectoryEntry turns it into a missing path for folders,
// and the constructor rereads ENOSPC when creating.
std::string_view HostErrorText(int error_number) {
  switch (error_number) {
    case ENOENT:
      return error_text::kFileNotFound;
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

// The files the run holds open, by identity, so that opening one of them again for
// writing (under its own name or through a link) is refused instead of destroying it.
struct OpenFile {
  dev_t device = 0;
  ino_t inode = 0;
  // Negative marks a free slot, which Remember looks for and Forget restores.
  int fd = -1;
};
std::array<OpenFile, 8> open_files;

void Remember(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  for (OpenFile& entry : open_files) {
    if (entry.fd < 0) {
      entry = {st.st_dev, st.st_ino, fd};
      return;
    }
  }
}

void Forget(int fd) {
  for (OpenFile& entry : open_files) {
    if (entry.fd == fd) entry = OpenFile{};
  }
}

// stat follows links, so a link matches the file it leads to. A path it cannot reach counts as not
// open, which lets a new file through.
bool IsOpen(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  for (const OpenFile& entry : open_files) {
    if (entry.fd >= 0 && entry.device == st.st_dev && entry.inode == st.st_ino) return true;
  }
  return false;
}

int OpenFlags(HostFile::Mode mode) {
  switch (mode) {
    case HostFile::Mode::kRead:
      return O_RDONLY;
    case HostFile::Mode::kWrite:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case HostFile::Mode::kReadWrite:
      return O_RDWR | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

}  // namespace

HostFile::HostFile(const std::string& path, Mode mode, FileRole role) : role_(role) {
  // Checked before the open because O_TRUNC would already have emptied the file. Opening for
  // reading is not checked.
  if (mode != Mode::kRead && IsOpen(path)) {
    throw RunError{error_text::kFileAlreadyOpen, {role_, FileOp::kOpen}};
  }
  do {
    fd_ = open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    // Creating a file needs a free directory entry; without one the file system says
    // it is out of space, though the data would still fit.
    if (errno == ENOSPC && mode != Mode::kRead) {
      throw RunError{error_text::kTooManyFiles, {role_, FileOp::kOpen}};
    }
    Fail(FileOp::kOpen, errno);
  }
  Remember(fd_);
}

// The source is left at -1, so its destructor closes nothing; the table entry goes by descriptor
// number and stays valid.
HostFile::HostFile(HostFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), role_(other.role_) {}

HostFile::~HostFile() {
  if (fd_ >= 0) {
    Forget(fd_);
    close(fd_);
  }
}

void HostFile::Fail(FileOp op, int error_number) const {
  throw RunError{HostErrorText(error_number), {role_, op}};
}

// Makes one successful read, which may return fewer bytes than asked; 0 means the end of the file.
std::size_t HostFile::Read(char* data, std::size_t size) {
  for (;;) {
    ssize_t got = read(fd_, data, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail(FileOp::kRead, errno);
  }
}

// Unlike Read, keeps going until size bytes are in, so a short count means the file ended. The
// file position does not move.
std::size_t HostFile::ReadAt(char* data, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd_, data + done, size - done, static_cast<off_t>(offset + done));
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
    ssize_t put = write(fd_, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(FileOp::kWrite, errno);
    }
    // No progress without an error would loop forever, so it is reported as a full disk.
    if (put == 0) Fail(FileOp::kWrite, ENOSPC);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void HostFile::WriteAt(const char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    ssize_t put = pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(FileOp::kWrite, errno);
    }
    if (put == 0) Fail(FileOp::kWrite, ENOSPC);
    data += put;
    size -= static_cast<std::size_t>(put);
    // After 60 of 100 bytes at offset 500, the next pass writes 40 at 560.
    offset += static_cast<std::uint64_t>(put);
  }
}

std::uint64_t HostFile::Length() {
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(FileOp::kLength, errno);
  return static_cast<std::uint64_t>(st.st_size);
}

void HostFile::Close() {
  // Cleared first, so that the destructor does not close the number again when Fail throws.
  int fd = std::exchange(fd_, -1);
  Forget(fd);
  if (close(fd) != 0 && errno != EINTR) Fail(FileOp::kClose, errno);
}

void DeleteHostFile(const std::string& path, FileRole role) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw RunError{HostErrorText(errno), {role, FileOp::kDelete}};
  }
}

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (AsciiUpper(entry[i]) != AsciiUpper(name[i])) return false;
  }
  return true;
}

}  // namespace

// An exact match ends the scan; else the smallest match in byte order wins, whatever order the
// folder lists: for README.TXT, Readme.txt beats readme.txt.
std::optional<std::string> FindDirectoryEntry(const std::string& dir, std::string_view name,
                                              FileRole role) {
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) {
    int error_number = errno;
    std::string_view text =
        error_number == ENOENT ? error_text::kPathNotFound : HostErrorText(error_number);
    throw RunError{text, {role, FileOp::kName}};
  }
  std::optional<std::string> found;
  // readdir returns null both at the end and on failure; only errno tells them apart.
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    std::string_view entry_name(entry->d_name);
    if (entry_name == name) {
      found = entry_name;
      break;
    }
    if (SameIgnoringCase(entry_name, name) && (!found || entry_name < *found)) {
      found = entry_name;
    }
  }
  int error_number = found ? 0 : errno;
  closedir(listing);
  if (error_number != 0) throw RunError{HostErrorText(error_number), {role, FileOp::kName}};
  return found;
}

}  // namespace pelmar
