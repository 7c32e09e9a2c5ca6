// The host's file calls, behind one small type. Every failure becomes a RunError.
#ifndef PELMAR_TEXTIO_HOST_FILE_H_
#define PELMAR_TEXTIO_HOST_FILE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "textio/run_error.h"

namespace pelmar {

// The error text for host error `error_number` met while doing `op`; the one place where
// errno meets the system. Creating a file (kOpen) without a free directory entry is
// "Too many files"; a folder missing while a name is looked up (kName) is "Path not found".
ErrorText HostErrorText(int error_number, FileOp op);

// A file's identity on the host, the same through every name and link.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What is at a path, following links.
struct PathInfo {
  enum class Kind { kMissing, kRegular, kDirectory, kOther };
  Kind kind = Kind::kMissing;
  FileId id;
  std::uint64_t links = 0;  // hard links of a regular file
  std::uint64_t size = 0;   // its length in bytes
  std::uint32_t mode = 0;   // permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// Looks at `path` (following links). Throws RunError {role, op} for any failure but the
// path's absence.
PathInfo LookAt(const std::string& path, FileRole role, FileOp op);

// Refuses a file of a kind no run works with, at {role, op}: "Path/File access error" for a
// directory, "Device unavailable" for a FIFO, a device or a socket. A missing file passes.
void RequireRegularFile(PathInfo::Kind kind, FileRole role, FileOp op);

// How an output is opened; inputs are only ever read.
struct OpenOptions {
  bool create = true;        // create the file when it does not exist
  bool truncate = true;      // empty it when it does
  bool follow_links = true;  // false: a symbolic link in the last place is refused
};

// An open host file. Closing in the destructor ignores failures: it only runs when the file
// was not closed on purpose, that is while a failure is already ending the run.
class HostFile {
 public:
  enum class Access {
    kRead,       // an existing file, read only
    kWrite,      // created, or emptied; write only
    kReadWrite,  // created, or emptied; read and write
  };

  // Opens `path` as a regular file, never blocking on another kind. Throws RunError at
  // {role, op}: the host's error, "Path/File access error" for a directory, "Device
  // unavailable" for a FIFO, a device or a socket.
  static HostFile Open(const std::string& path, Access access, FileRole role, FileOp op,
                       OpenOptions options = {});

  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&&) = delete;
  ~HostFile();

  FileRole role() const { return role_; }
  // A second descriptor of the same open file, at `offset`. Throws RunError at
  // {role, kRead}.
  HostFile DuplicateAt(std::uint64_t offset) const;
  FileId Id() const;
  // Makes a failing Close() report `op` (closing an output after reading it back, say).
  void SetCloseOp(FileOp op) { close_op_ = op; }

  // Reads up to `size` bytes; returns 0 at the end of the file.
  std::size_t Read(char* data, std::size_t size);
  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  std::size_t ReadAt(char* data, std::size_t size, std::uint64_t offset);
  // Writes all `size` bytes, or throws ("Disk full" when they do not fit).
  void Write(const char* data, std::size_t size);
  void WriteAt(const char* data, std::size_t size, std::uint64_t offset);
  std::uint64_t Length();
  // Empties the file; throws RunError at {role, kEmpty}.
  void Truncate();
  // Gives the file the owner and group of another, where the run may (a run of an ordinary
  // user keeps its own), and then permission bits `mode`.
  void SetOwner(std::uint32_t owner, std::uint32_t group);
  void SetMode(std::uint32_t mode);
  // Takes an exclusive lock without waiting, on a descriptor of its own that stays open
  // until `Unlock`. Returns false when another process holds the lock; true when locked, or
  // when the file system has no locks (then nothing is held). Throws RunError at
  // {role, kLock} when no descriptor is free.
  bool Lock(int& lock_fd) const;
  // Closes the file; a failure that shows only now (data not reaching the disk) throws.
  void Close();

 private:
  HostFile(int fd, FileRole role) : fd_(fd), role_(role) {}
  [[noreturn]] void Fail(FileOp op, int error_number) const;

  int fd_ = -1;
  FileRole role_;
  FileOp close_op_ = FileOp::kClose;
};

// The permission bits a file created now gets: 0666 less the process's umask.
std::uint32_t NewFileMode();

// Releases a lock taken by HostFile::Lock.
void Unlock(int& lock_fd);

// Renames `from` over `to`; throws RunError at {role, kReplace}.
void ReplaceHostFile(const std::string& from, const std::string& to, FileRole role);

// Deletes a file if it can; a delete that fails (the file is absent, say) leaves it.
void DeleteHostFile(const std::string& path);

// The path a symbolic link `path` finally leads to, or `path` itself when it is no link.
// A dangling link gives the path it names. Throws RunError ("Path not found" for a loop).
std::string FollowLinks(const std::string& path, FileRole role);

// The folders a run has listed to look names up in, each listed once: the names a run
// creates itself are found under their own spelling before any listing is asked.
class DirectoryListings {
 public:
  // The entry of `dir` that matches `name` when ASCII letters are taken as upper case, the
  // first in byte order; nothing when there is none, or when `dir` may not be listed.
  std::optional<std::string> Find(const std::string& dir, std::string_view name, FileRole role);

 private:
  // By folder: every entry's name in upper case, and the entry.
  std::map<std::string, std::unordered_map<std::string, std::string>> folders_;
};

// Looks up `name` in directory `dir`: the entry spelled exactly so when there is one,
// otherwise the first in byte order that matches when ASCII letters are taken as upper case.
// The directory is listed only when the exact name is absent (a large one is not listed
// even then: the spellings are looked at one by one, with the same outcome), and a
// directory that may be searched but not listed has no other spelling. Returns nothing when there
// is no entry. Throws RunError ("Path not found", ...) at {role, kName} when `dir` cannot be
// searched. With `listings`, a folder is listed once for every lookup made through them.
std::optional<std::string> FindDirectoryEntry(const std::string& dir, std::string_view name,
                                              FileRole role, DirectoryListings* listings = nullptr);

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_HOST_FILE_H_
