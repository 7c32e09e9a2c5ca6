// The host's file calls: an open file's, which throw RunError, and an open folder's, which
// give the host's error back. The calls are made in host_file_posix.cc or
// host_file_win32.cc, whichever the build picks.
#ifndef PELMAR_HOST_HOST_FILE_H_
#define PELMAR_HOST_HOST_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_result.h"
#include "host/run_error.h"

namespace pelmar {

// What the host gives for an open file or folder: a descriptor on POSIX, a HANDLE's value
// on Windows. kNoHandle is neither (-1 is also INVALID_HANDLE_VALUE).
using HostHandle = std::intptr_t;
inline constexpr HostHandle kNoHandle = -1;

// The error text for host error `error_number` (errno on POSIX, GetLastError() on
// Windows) met while doing `op`; the one place where host errors meet the system. Creating
// a file (kOpen) without a free directory entry is "Too many files"; a folder missing while
// a name is looked up (kName) is "Path not found".
ErrorText HostErrorText(int error_number, FileOp op);

// The host's own text for `error_number` ("No such file or directory", ...), for the
// messages of the programs a person runs by hand.
std::string HostErrorMessage(int error_number);

// The names given to the calls below are code page 437, as a run's DOS names are, unless a
// program says at its start that they are UTF-8 as typed on its command line (pelmar-view's
// paths). Only a host whose names are not bytes (Windows) tells the two apart.
void UseUtf8HostNames();

// Host errors that the layers above tell apart from the rest.
bool IsNameTakenError(int error_number);  // an entry of that name exists
bool IsRefusalError(int error_number);    // the host refuses the run the access asked for

// The host error of a name that is taken.
int NameTakenError();

// The separator of the host's paths, for the paths the sysop reads, and whether `path` is
// one from the root (on Windows, of a drive or a share).
char HostPathSeparator();
bool IsAbsoluteHostPath(std::string_view path);

// Drives and shares. On Windows a drive letter in a name is that drive, and a
// \\server\share name that share. Elsewhere C: is the one drive, the root of the host's
// file system, and there are no shares.
bool HostHasDrives();
// Whether drive `letter` (an upper-case A to Z) is there now.
bool DriveExists(char letter);
// The drive of the current directory (upper case); 0 for a folder of a share.
char CurrentDrive();

// Whether files and folders have owners and permission bits that tell who may have made or
// changed them (POSIX). Elsewhere (Windows) every file is taken as the run's own, and the
// rules about other users' files do not apply.
bool HostHasOwners();

// A file's identity on the host, the same through every name and link: the device and the
// inode on POSIX, the volume serial number and the file index on Windows.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What is at a path or in a folder's entry.
struct PathInfo {
  // kLink only where links are not followed.
  enum class Kind { kMissing, kRegular, kDirectory, kLink, kOther };
  Kind kind = Kind::kMissing;
  FileId id;
  std::uint64_t links = 0;  // hard links of a regular file
  std::uint64_t size = 0;   // its length in bytes
  std::uint32_t mode = 0;   // permission bits (on Windows: 0444, 0666 where it may be written)
  std::uint32_t owner = 0;  // on Windows: always the run's user
  std::uint32_t group = 0;
  std::int64_t modified_ns = 0;  // the last change of its data, in ns since the epoch
  // The last change of the file at all (its data, its times, its permissions), which no
  // call can set back, in ns since the epoch; 0 where the host keeps none (Windows).
  std::int64_t changed_ns = 0;
};

// The user the run works as.
std::uint32_t RunUser();

// The name of user `user` for the sysop to read: the login name where the host knows one,
// else the number.
std::string UserName(std::uint32_t user);

// The current directory's host path; empty when the host cannot tell it.
std::string CurrentFolderPath();

// An open host file. Closing in the destructor ignores failures: it only runs when the file
// was not closed on purpose, that is while a failure is already ending the run.
class HostFile {
 public:
  enum class Access {
    kRead,       // an existing file, read only
    kWrite,      // write only
    kReadWrite,  // read and write
    // An existing file that other processes may go on reading, writing and removing (on
    // hosts with share modes), read only: to lock it, and to remove it while it is open.
    kReadShared,
    // An existing file that is to be replaced, neither read nor written through this: it
    // is refused where writing it would be (a read-only file, a read-only disk, another
    // user's) and where another process writes it, but not for a reader, however that
    // reader shares the file.
    kWriteCheck,
  };

  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&&) = delete;
  ~HostFile();

  FileRole role() const { return role_; }
  // A second descriptor of the same open file, at `offset`. Throws RunError at
  // {role, op}.
  HostFile DuplicateAt(std::uint64_t offset, FileOp op = FileOp::kRead) const;
  FileId Id() const;
  // What the open file is now; throws RunError at {role, op}.
  PathInfo Info(FileOp op) const;

  // Reads no further than the file's length as it is now, whatever is written to it later:
  // the reads and Length() then see the file as it was.
  void KeepToCurrentLength();
  // Throws "Permission denied" at {role, op} (the text for another program's access to a
  // file in use) when the file's identity, its length, its time of last change or its
  // change time differs from when KeepToCurrentLength() was called: something changed it
  // while the run read it, even where it then put the time of last change back.
  void RequireUnchanged(FileOp op) const;
  // Makes a failing Close() report `op` (closing an output after reading it back, say).
  void SetCloseOp(FileOp op) { close_op_ = op; }

  // Reads up to `size` bytes; returns 0 at the end of the file (or of what is kept).
  std::size_t Read(char* data, std::size_t size);
  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  std::size_t ReadAt(char* data, std::size_t size, std::uint64_t offset);
  // Writes all `size` bytes, or throws ("Disk full" when they do not fit).
  void Write(const char* data, std::size_t size);
  // Writes all of `pieces` one after another, as Write() would each in turn, but in as few
  // host calls as the host allows: a file takes a small cost for every call, apart from the
  // bytes. On a failure the file holds the same bytes as after the Write() calls.
  void WriteGathered(const std::vector<std::string_view>& pieces);
  void WriteAt(const char* data, std::size_t size, std::uint64_t offset);
  std::uint64_t Length();
  // Empties the file; throws RunError at {role, kEmpty}.
  void Truncate();
  // Gives the file the owner and group of another, where the run may (a run of an ordinary
  // user keeps its own), and then permission bits `mode`.
  void SetOwner(std::uint32_t owner, std::uint32_t group);
  void SetMode(std::uint32_t mode);
  // Takes an exclusive lock without waiting, on a handle of its own that stays open until
  // `Unlock`. Returns false when another process holds the lock; true when locked, or when
  // the file system has no locks (then nothing is held). Throws RunError at {role, kLock}
  // when no handle is free. On Windows the lock is on one byte far past the end of the file,
  // where it stops no reader (a Windows lock is mandatory).
  bool Lock(HostHandle& lock) const;
  // The same, held by this open file itself until it is closed.
  bool LockHere() const;
  // Flushes what was written to the file (through any of its descriptors) to the disk, so
  // that a power cut after it cannot take it back. Throws RunError at {role, op}.
  void Sync(FileOp op) const;
  // Makes Close() flush the file first (Sync at {role, kSync}): a file that is to take
  // another's name must be on the disk before the name leads to it. Where the host can,
  // what is written from then on starts on its way to the disk at once, so that the flush
  // waits less.
  void SyncOnClose() { sync_on_close_ = true; }
  // An exclusive lock that only a process that may write the file can take, on a handle
  // of its own as Lock() (on POSIX a write lock of the open file over the whole file,
  // which needs the file open for writing; elsewhere as Lock()). Returns false when
  // another writer holds it. A reader's lock in the way holds nothing up: then nothing is
  // held and true is returned, as where the file system has no locks, so that nobody who
  // may only read the file can keep the run off.
  bool LockAsWriter(HostHandle& lock) const;
  // Closes the file; a failure that shows only now (data not reaching the disk) throws.
  void Close();

 private:
  friend class HostFolder;
  HostFile(HostHandle handle, FileRole role) : handle_(handle), role_(role) {}
  [[noreturn]] void Fail(FileOp op, int error_number) const;
  // `size` cut to what is kept from `offset` on (see KeepToCurrentLength()).
  std::size_t KeptPart(std::size_t size, std::uint64_t offset) const;

  HostHandle handle_ = kNoHandle;
  FileRole role_;
  FileOp close_op_ = FileOp::kClose;
  bool sync_on_close_ = false;
  // What KeepToCurrentLength() kept, and where Read() stands when it was called.
  std::optional<PathInfo> kept_;
  std::uint64_t position_ = 0;
};

// What HostFolder::Enter() found at an entry.
struct FolderStep;

// What HostFolder::ListMatching() gives for a folder: the names of all its entries
// (`whole`), or, where it is not listed whole, only the entries that match the name.
struct FolderListing {
  std::vector<std::string> names;
  bool whole = false;
};

// An open folder: where names are looked up, and files opened, created, renamed and deleted
// relative to it, so that no path is looked up again once the folder is open. Entry names
// are names of the folder's own entries, without any "/". A call that can fail gives back
// the host's error (HostResult), which the caller looks at or throws.
class HostFolder {
 public:
  // The current directory, opened so that it can be listed and locked.
  static HostResult<HostFolder> OpenCurrent();
  // The root of the host's file system (on Windows, of the current drive), and its path.
  static HostResult<HostFolder> OpenRoot();
  static std::string RootPath();
  // The root of drive `letter` (A to Z) and its path, on a host with drives (Windows);
  // elsewhere the root of the file system. A drive that is not there fails with the error
  // of a missing device; one whose root the host does not find, with the host's error.
  static HostResult<HostFolder> OpenDrive(char letter);
  static std::string DrivePath(char letter);
  // The root of the share `share` of server `server` and its path, on a host with shares
  // (Windows); elsewhere there is none, and opening it fails as a missing device.
  static HostResult<HostFolder> OpenShare(const std::string& server, const std::string& share);
  static std::string SharePath(const std::string& server, const std::string& share);

  HostFolder(HostFolder&& other) noexcept;
  HostFolder& operator=(HostFolder&& other) noexcept;
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;
  ~HostFolder();

  // A second handle on the same folder that holds no descriptor of its own: it must not
  // outlive this one.
  HostFolder Borrow() const;
  // What the folder itself is (its owner and permission bits among it).
  HostResult<PathInfo> Info() const;

  // What the entry `entry` is, without following a link; kMissing when there is none.
  HostResult<PathInfo> Look(const std::string& entry) const;
  // What the entry leads to, following links; kMissing when it, or what it leads to, is
  // not there.
  HostResult<PathInfo> LookThrough(const std::string& entry) const;

  // One step of a path: the entry `entry`, which must be a folder or a symbolic link. A
  // link is not followed: its target and its owner are given instead. A missing entry, or
  // one of another kind, fails with the host's error for it ("Path not found" while a name
  // is looked up).
  HostResult<FolderStep> Enter(const std::string& entry) const;

  // The names of the folder's entries, "." and ".." left out.
  HostResult<std::vector<std::string>> List() const;
  // The entries of the folder that may match `name` when ASCII letters are taken as upper
  // case: every entry (`whole`); or, not whole, only matching ones, in no set order: none
  // for a folder that may be searched but not listed, and for a large folder (where the
  // host tells one) the spellings found by looking at each in turn, all of them with
  // `every`, else only the first in byte order.
  HostResult<FolderListing> ListMatching(std::string_view name, bool every) const;
  // Makes the folder `entry`; an entry of that name already there is no failure (what
  // is then opened in it finds out what it is).
  HostResult<void> MakeFolder(const std::string& entry) const;

  // Opens the existing entry `entry` as a regular file, never through a symbolic link in
  // its place, never blocking on another kind; kWrite and kReadWrite neither create nor
  // empty it. A folder fails with an error of "Path/File access error", a FIFO, a device
  // or a socket with one of "Device unavailable". The open file's own failures name
  // `role`.
  HostResult<HostFile> OpenFile(const std::string& entry, HostFile::Access access,
                                FileRole role) const;
  // Creates the new regular file `entry` for writing (and reading, with kReadWrite), with
  // permission bits `mode`; creating fails when any entry of that name exists. The file's
  // own failures name `role`.
  HostResult<HostFile> CreateFile(const std::string& entry, HostFile::Access access,
                                  std::uint32_t mode, FileRole role) const;
  // Removes the entry `entry` (a link itself, never what it leads to).
  HostResult<void> Remove(const std::string& entry) const;
  // Renames entry `from` over entry `to`.
  HostResult<void> Rename(const std::string& from, const std::string& to) const;
  // A lock on the folder of the host's own that no other user can take or hold up, without
  // waiting, held until the folder is closed (Windows: a named mutex of the folder's
  // identity). The host may have none: on POSIX any reader of a folder could flock() it
  // too, so a lock file is the lock there. A failure is a lock the host cannot take here.
  enum class LockResult {
    kLocked,    // the run holds it
    kHeld,      // another process holds it
    kLockFile,  // the host has no such lock: nothing is held, a lock file is to be used
  };
  HostResult<LockResult> Lock() const;
  // What Lock() would find, taking nothing: kHeld while another process holds the host's
  // lock, else kLocked (nothing keeps a run out), or kLockFile where the host has none. A
  // failure is a lock the host cannot look at here.
  HostResult<LockResult> LookAtLock() const;
  // Flushes the folder's entries to the disk (a file renamed in it: until then a power cut
  // may undo the rename). A folder the run may not read, and a file system that flushes no
  // folder, have nothing to flush; on Windows the rename itself is written through
  // instead.
  HostResult<void> Sync() const;

 private:
  // What a host keeps of an open folder besides its handle, in that host's file (on
  // POSIX nothing, and none is made).
  struct PlatformState;
  HostFolder(HostHandle handle, bool owned, std::unique_ptr<PlatformState> state);

  HostHandle handle_ = kNoHandle;
  bool owned_ = true;  // the handle is closed with the folder
  std::unique_ptr<PlatformState> state_;
};

struct FolderStep {
  std::optional<HostFolder> folder;  // the folder entered; nothing for a link
  std::string link;                  // a link's target
  std::uint32_t link_owner = 0;      // and its owner
};

// The permission bits a file created now gets: 0666 less the process's umask.
std::uint32_t NewFileMode();

// Releases a lock taken by HostFile::Lock.
void Unlock(HostHandle& lock);

}  // namespace pelmar

#endif  // PELMAR_HOST_HOST_FILE_H_
