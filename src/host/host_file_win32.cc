// The host file layer on Windows: wide calls on handles, every name converted from code
// page 437. Windows has no call relative to an open folder, so a folder keeps its full path
// and names are opened under it (with the \\?\ prefix, which also turns off the DOS devices
// of every folder: those names are refused before any call). Links and junctions are
// followed the way Windows follows them: making one takes rights beyond an ordinary user's.
#include <windows.h>
// The Windows headers name the A or W call so; here it is this program's own.
#undef CreateFile

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/host_file.h"
#include "host/wide_text_win32.h"

namespace pelmar {

ErrorText HostErrorText(int error_number, FileOp op) {
  switch (static_cast<DWORD>(error_number)) {
    case ERROR_FILE_NOT_FOUND:
      return op == FileOp::kName ? error_text::kPathNotFound : error_text::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return error_text::kPathNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
      return error_text::kBadFileName;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_BUSY:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return error_text::kPermissionDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return error_text::kTooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      // As on every host: creating a file that finds no room is out of directory entries.
      return op == FileOp::kOpen ? error_text::kTooManyFiles : error_text::kDiskFull;
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_FILE_TOO_LARGE:
      return error_text::kDiskFull;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return error_text::kDeviceIoError;
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return error_text::kDeviceUnavailable;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return error_text::kOutOfMemory;
    default:  // ERROR_ACCESS_DENIED and every other refusal
      return error_text::kAccessError;
  }
}

bool IsNameTakenError(int error_number) {
  return error_number == ERROR_FILE_EXISTS || error_number == ERROR_ALREADY_EXISTS;
}

bool IsRefusalError(int error_number) { return error_number == ERROR_ACCESS_DENIED; }

std::string HostErrorMessage(int error_number) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_number), 0, reinterpret_cast<wchar_t*>(&message), 0,
      nullptr);
  std::string text;
  if (length != 0 && message != nullptr) text = Utf8Text(std::wstring_view(message, length));
  LocalFree(message);
  // The system's messages end with a full stop and CR LF; the caller's line goes on.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

namespace {
// Whether the names given to the calls are UTF-8 (pelmar-view's paths) rather than code
// page 437 (a run's DOS names); set once, before any file is opened.
bool utf8_names = false;
}  // namespace

void UseUtf8HostNames() { utf8_names = true; }

int NameTakenError() { return ERROR_FILE_EXISTS; }

char HostPathSeparator() { return '\\'; }

bool HostHasDrives() { return true; }

bool HostHasOwners() { return false; }

bool DriveExists(char letter) {
  const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
  // A letter with nothing behind it has no root folder; a drive without its medium (an
  // empty card reader) is there, and fails when it is opened.
  return letter >= 'A' && letter <= 'Z' && GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR;
}

bool IsAbsoluteHostPath(std::string_view path) {
  return path.starts_with("\\\\") || (path.size() >= 3 && path[1] == ':' && path[2] == '\\');
}

namespace {

int LastError() { return static_cast<int>(GetLastError()); }

// A HANDLE is kept above the seam as the integer of its bits.
HANDLE Native(HostHandle handle) { return std::bit_cast<HANDLE>(handle); }
HostHandle Neutral(HANDLE handle) { return std::bit_cast<HostHandle>(handle); }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The refusal of a DOS device name (NUL, COM1, ...) as an entry, which no call is given:
// the file layer's own, read as a device that is not there.
std::optional<HostError> DeviceRefusal(std::string_view entry) {
  if (!IsDeviceName(entry)) return std::nullopt;
  return HostError{ERROR_DEV_NOT_EXIST, /*from_host=*/false};
}

// The last component of a host path.
std::string_view LastComponent(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// `path` in the form that takes no name apart: \\?\C:\..., \\?\UNC\server\share\...
// The UTF-16 of a name given to the calls, and the way back.
std::wstring HostWide(std::string_view name) {
  return utf8_names ? WideText(name) : WideName(name);
}
std::string HostNarrow(std::wstring_view name) {
  return utf8_names ? Utf8Text(name) : NarrowName(name);
}

std::wstring LongPath(const std::string& path) {
  std::wstring wide = HostWide(path);
  if (wide.starts_with(L"\\\\?\\")) return wide;
  if (wide.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + wide.substr(2);
  return L"\\\\?\\" + wide;
}

// `folder` and its entry `entry`. Names starting with \\?\ are taken as written, so "."
// and ".." are resolved here: ".." of a drive's or a share's root is that root.
std::string Join(const std::string& folder, std::string_view entry) {
  std::string path = folder;
  if (entry == ".") return path;
  if (entry == "..") {
    // The root: C: of C:\BBS, \\SERVER\SHARE of a share's folder.
    std::size_t root = 0;
    if (path.starts_with("\\\\")) {
      root = std::min(path.size(), path.find('\\', std::min(path.size(), path.find('\\', 2) + 1)));
    } else if (path.size() >= 2 && path[1] == ':') {
      root = 2;
    }
    while (path.size() > root && path.back() == '\\') path.pop_back();
    const std::size_t last = path.rfind('\\');
    if (path.size() <= root || last == std::string::npos || last < root) {
      return path.substr(0, root) + '\\';
    }
    return path.substr(0, last + 1);
  }
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path.append(entry);
}

constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000;

PathInfo InfoOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
  PathInfo path;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    path.kind = PathInfo::Kind::kDirectory;
  } else {
    path.kind =
        GetFileType(handle) == FILE_TYPE_DISK ? PathInfo::Kind::kRegular : PathInfo::Kind::kOther;
  }
  path.id = {info.dwVolumeSerialNumber,
             (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  path.links = info.nNumberOfLinks;
  path.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  path.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0666u;
  const std::int64_t written =
      static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
  path.modified_ns = (written - kUnixEpochIn100ns) * 100;
  return path;
}

// What the open `handle` is; false with the host's error when it cannot be told.
bool Describe(HANDLE handle, PathInfo& path, int& error_number) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    error_number = LastError();
    return false;
  }
  path = InfoOf(handle, info);
  return true;
}

// Opens `path` to look at it alone: opening for its attributes only never meets another
// process's share mode. Returns INVALID_HANDLE_VALUE with GetLastError() set on failure.
HANDLE OpenToLook(const std::string& path) {
  return CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What is at `path`: kMissing when there is nothing, a device for a DOS device name.
HostResult<PathInfo> LookAtPath(const std::string& path) {
  PathInfo info;
  if (IsDeviceName(LastComponent(path))) {
    info.kind = PathInfo::Kind::kOther;
    return info;
  }
  const HANDLE handle = OpenToLook(path);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error_number = LastError();
    if (error_number == ERROR_FILE_NOT_FOUND || error_number == ERROR_PATH_NOT_FOUND) return info;
    return HostError{error_number};
  }
  int error_number = 0;
  const bool known = Describe(handle, info, error_number);
  CloseHandle(handle);
  if (!known) return HostError{error_number};
  return info;
}

// The access and sharing of a file opened as `access`. An input is read with others
// allowed to read alone: one that another process holds open for writing is refused
// ("Permission denied"), and nobody changes it, renames or deletes it while the run reads
// it. An output is shared with readers and renames alone, so one that another process
// holds open for writing is refused in the same way. A file opened to be checked before it
// is replaced asks for no more than reading and its attributes (see OpenToReplace()).
struct Sharing {
  DWORD access;
  DWORD share;
};
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
Sharing SharingOf(HostFile::Access access) {
  switch (access) {
    case HostFile::Access::kRead:
      return {GENERIC_READ, FILE_SHARE_READ};
    case HostFile::Access::kReadShared:
      return {GENERIC_READ, kShareAll};
    case HostFile::Access::kWrite:
      return {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE};
    case HostFile::Access::kReadWrite:
      return {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE};
    case HostFile::Access::kWriteCheck:
      return {GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE};
  }
  return {GENERIC_READ, FILE_SHARE_READ};
}

// Opens the existing file `path` that is to be replaced. A reader of the file costs the run
// nothing here, whatever it shares (the replace waits for it), but a writer is refused, as
// opening the file for writing would refuse it; so is a read-only file. Sharing all but
// writing, the open fails only for a writer or for a reader that shares no reading; a
// second open that shares writing too tells the two apart; a reader that shares no reading
// leaves only the file's attributes to be had. FILE_WRITE_ATTRIBUTES, which no share mode
// refuses, has the file's ACL say whether the run may change it. Returns
// INVALID_HANDLE_VALUE with GetLastError() set on failure.
HANDLE OpenToReplace(const std::wstring& path) {
  const Sharing sharing = SharingOf(HostFile::Access::kWriteCheck);
  HANDLE handle = CreateFileW(path.c_str(), sharing.access, sharing.share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
    const HANDLE past_a_writer = CreateFileW(path.c_str(), sharing.access, kShareAll, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (past_a_writer != INVALID_HANDLE_VALUE) {
      CloseHandle(past_a_writer);
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
    handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    CloseHandle(handle);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// The byte the locks are on: far past the end of any file, where no read or write meets
// it, since a Windows lock stops every other handle's access to what it covers.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFF0;

bool LockByte(HANDLE handle, int& error_number) {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return true;
  }
  error_number = LastError();
  return false;
}

}  // namespace

std::uint32_t RunUser() { return 0; }

std::string UserName(std::uint32_t user) { return "user " + std::to_string(user); }

std::string CurrentFolderPath() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring path(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, path.data());
  if (length == 0 || length >= size) return {};
  path.resize(length);
  return HostNarrow(path);
}

namespace {

// The final path of the open `handle`, every link on the way resolved; empty when the host
// cannot tell it.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
  return {};
}

// Whether the long path `path`, open as `handle`, is a symbolic link (or another reparse
// point that leads elsewhere) in its last place: the file it leads to is not the entry
// itself. Windows marks such an entry as a reparse point; a link that the host follows
// without saying so (a Unix link under wine, a link a server resolves) shows in the final
// path, which is then not the final path of the folder with the entry's name.
bool LeadsElsewhere(HANDLE handle, const std::wstring& path) {
  const HANDLE entry =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (entry != INVALID_HANDLE_VALUE) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool known = GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag);
    CloseHandle(entry);
    constexpr DWORD kWslLink = 0xA000001D;  // IO_REPARSE_TAG_LX_SYMLINK
    if (known && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT ||
         tag.ReparseTag == kWslLink)) {
      return true;
    }
  }
  const std::size_t cut = path.find_last_of(L'\\');
  if (cut == std::wstring::npos) return false;
  std::wstring folder_path = path.substr(0, cut);
  if (folder_path.ends_with(L':')) folder_path += L'\\';  // a drive's root, not the drive
  const HANDLE folder = CreateFileW(folder_path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  std::wstring expected = FinalPath(folder);
  CloseHandle(folder);
  const std::wstring found = FinalPath(handle);
  if (expected.empty() || found.empty()) return false;
  if (!expected.ends_with(L'\\')) expected += L'\\';
  expected += path.substr(cut + 1);
  return CompareStringOrdinal(expected.data(), static_cast<int>(expected.size()), found.data(),
                              static_cast<int>(found.size()), TRUE) != CSTR_EQUAL;
}

}  // namespace

HostFile::~HostFile() {
  if (handle_ != kNoHandle) CloseHandle(Native(handle_));
}

void HostFile::Fail(FileOp op, int error_number) const {
  ThrowHostError({error_number}, role_, op);
}

namespace {

HANDLE Duplicate(HANDLE handle) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  const HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return INVALID_HANDLE_VALUE;
  }
  return copy;
}

bool Seek(HANDLE handle, std::uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
}

// At most this much in one ReadFile or WriteFile, whose sizes are 32-bit.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

}  // namespace

HostFile HostFile::DuplicateAt(std::uint64_t offset, FileOp op) const {
  const HANDLE copy_handle = Duplicate(Native(handle_));
  if (copy_handle == INVALID_HANDLE_VALUE) Fail(op, LastError());
  HostFile copy(Neutral(copy_handle), role_);
  copy.close_op_ = close_op_;
  copy.kept_ = kept_;
  if (!Seek(copy_handle, offset)) Fail(op, LastError());
  copy.position_ = offset;
  return copy;
}

FileId HostFile::Id() const {
  PathInfo info;
  int error_number = 0;
  return Describe(Native(handle_), info, error_number) ? info.id : FileId{};
}

PathInfo HostFile::Info(FileOp op) const {
  PathInfo info;
  int error_number = 0;
  if (!Describe(Native(handle_), info, error_number)) Fail(op, error_number);
  return info;
}

void HostFile::KeepToCurrentLength() {
  kept_ = Info(FileOp::kLength);
  LARGE_INTEGER at{};
  LARGE_INTEGER none{};
  position_ = SetFilePointerEx(Native(handle_), none, &at, FILE_CURRENT)
                  ? static_cast<std::uint64_t>(at.QuadPart)
                  : 0;
}

std::size_t HostFile::Read(char* data, std::size_t size) {
  size = KeptPart(size, position_);
  if (size == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(Native(handle_), data, static_cast<DWORD>(std::min(size, kMostPerCall)), &got,
                nullptr)) {
    Fail(FileOp::kRead, LastError());
  }
  position_ += got;
  return got;
}

std::size_t HostFile::ReadAt(char* data, std::size_t size, std::uint64_t offset) {
  size = KeptPart(size, offset);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t from = offset + done;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    if (!ReadFile(Native(handle_), data + done,
                  static_cast<DWORD>(std::min(size - done, kMostPerCall)), &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      Fail(FileOp::kRead, LastError());
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void HostFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    if (!WriteFile(Native(handle_), data, static_cast<DWORD>(std::min(size, kMostPerCall)), &put,
                   nullptr)) {
      Fail(FileOp::kWrite, LastError());
    }
    if (put == 0) Fail(FileOp::kWrite, ERROR_DISK_FULL);
    data += put;
    size -= put;
  }
}

void HostFile::WriteGathered(const std::vector<std::string_view>& pieces) {
  // One call for each piece: the cost of a call is small here beside what the bytes cost.
  for (const std::string_view piece : pieces) Write(piece.data(), piece.size());
}

void HostFile::WriteAt(const char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD put = 0;
    if (!WriteFile(Native(handle_), data, static_cast<DWORD>(std::min(size, kMostPerCall)), &put,
                   &at)) {
      Fail(FileOp::kWrite, LastError());
    }
    if (put == 0) Fail(FileOp::kWrite, ERROR_DISK_FULL);
    data += put;
    size -= put;
    offset += put;
  }
}

std::uint64_t HostFile::Length() {
  if (kept_) return kept_->size;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Native(handle_), &size)) Fail(FileOp::kLength, LastError());
  return static_cast<std::uint64_t>(size.QuadPart);
}

void HostFile::Truncate() {
  // The end of the file moves, its position does not, as with ftruncate.
  FILE_END_OF_FILE_INFO end{};
  if (!SetFileInformationByHandle(Native(handle_), FileEndOfFileInfo, &end, sizeof end)) {
    Fail(FileOp::kEmpty, LastError());
  }
}

void HostFile::SetOwner(std::uint32_t /*owner*/, std::uint32_t /*group*/) {
  // A new file takes the folder's ACL; the replace call keeps the old file's.
}

void HostFile::SetMode(std::uint32_t /*mode*/) {
  // Windows has no permission bits; the replace call keeps the old file's attributes.
}

bool HostFile::Lock(HostHandle& lock) const {
  // A handle of its own: the lock stays held when the file itself is closed.
  const HANDLE handle = Duplicate(Native(handle_));
  if (handle == INVALID_HANDLE_VALUE) Fail(FileOp::kLock, LastError());
  int error_number = 0;
  if (LockByte(handle, error_number)) {
    lock = Neutral(handle);
    return true;
  }
  CloseHandle(handle);
  return error_number != ERROR_LOCK_VIOLATION;
}

bool HostFile::LockHere() const {
  int error_number = 0;
  return LockByte(Native(handle_), error_number) || error_number != ERROR_LOCK_VIOLATION;
}

void HostFile::Sync(FileOp op) const {
  if (!FlushFileBuffers(Native(handle_))) Fail(op, LastError());
}

bool HostFile::LockAsWriter(HostHandle& lock) const { return Lock(lock); }

void HostFile::Close() {
  if (sync_on_close_) Sync(FileOp::kSync);
  const HANDLE handle = Native(std::exchange(handle_, kNoHandle));
  if (!CloseHandle(handle)) Fail(close_op_, LastError());
}

std::uint32_t NewFileMode() { return 0666; }

void Unlock(HostHandle& lock) {
  if (lock == kNoHandle) return;
  const HANDLE handle = Native(std::exchange(lock, kNoHandle));
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(handle, 0, 1, 0, &at);
  CloseHandle(handle);
}

// ---------------------------------------------------------------------------------------
// Folders.

// What a folder keeps beside its handle: Windows opens names by path alone, with no call
// relative to an open folder.
struct HostFolder::PlatformState {
  PlatformState() = default;
  PlatformState(const PlatformState&) = delete;
  PlatformState& operator=(const PlatformState&) = delete;
  ~PlatformState() {
    if (lock != kNoHandle) CloseHandle(Native(lock));
  }

  // The folder at `path`.
  static HostResult<HostFolder> Open(const std::string& path);

  std::string path;  // the folder's full host path
  // What Lock() holds: a named mutex.
  HostHandle lock = kNoHandle;
};

HostFolder::HostFolder(HostHandle handle, bool owned, std::unique_ptr<PlatformState> state)
    : handle_(handle), owned_(owned), state_(std::move(state)) {}

namespace {

// A handle on the folder at `path`, or INVALID_HANDLE_VALUE with the host's error.
HANDLE OpenFolderHandle(const std::string& path) {
  return CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The names of the entries of the folder at `path`; "." and ".." with `dots`.
HostResult<std::vector<std::string>> ListNames(const std::string& path, bool dots) {
  WIN32_FIND_DATAW found;
  const HANDLE listing = FindFirstFileExW(LongPath(Join(path, "*")).c_str(), FindExInfoBasic,
                                          &found, FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) return HostError{LastError()};
  std::vector<std::string> names;
  do {
    const std::wstring_view name = found.cFileName;
    if (dots || (name != L"." && name != L"..")) names.push_back(HostNarrow(name));
  } while (FindNextFileW(listing, &found));
  const int error_number = LastError();
  FindClose(listing);
  if (error_number != ERROR_NO_MORE_FILES) return HostError{error_number};
  return names;
}

}  // namespace

HostResult<HostFolder> HostFolder::PlatformState::Open(const std::string& path) {
  const HANDLE handle = OpenFolderHandle(path);
  if (handle == INVALID_HANDLE_VALUE) return HostError{LastError()};
  auto state = std::make_unique<PlatformState>();
  state->path = path;
  return HostFolder(Neutral(handle), true, std::move(state));
}

HostResult<FolderListing> HostFolder::ListMatching(std::string_view /*name*/,
                                                   bool /*every*/) const {
  HostResult<std::vector<std::string>> names = ListNames(state_->path, /*dots=*/true);
  if (!names) {
    // A folder that may be searched but not listed holds no other spelling we could find.
    if (names.error() == ERROR_ACCESS_DENIED) return FolderListing{};
    return names.failure();
  }
  return FolderListing{.names = std::move(*names), .whole = true};
}

HostResult<HostFolder> HostFolder::OpenCurrent() {
  const std::string path = CurrentFolderPath();
  if (path.empty()) return HostError{LastError()};
  return PlatformState::Open(path);
}

std::string HostFolder::RootPath() {
  const std::string current = CurrentFolderPath();
  if (current.starts_with("\\\\")) {
    // \\server\share\ is the root of a share.
    std::size_t end = current.find('\\', 2);
    if (end != std::string::npos) end = current.find('\\', end + 1);
    return end == std::string::npos ? current + "\\" : current.substr(0, end + 1);
  }
  return current.substr(0, 3);
}

char CurrentDrive() {
  const std::string current = CurrentFolderPath();
  return current.size() >= 2 && current[1] == ':' ? AsciiUpper(current[0]) : 0;
}

HostResult<HostFolder> HostFolder::OpenRoot() { return PlatformState::Open(RootPath()); }

std::string HostFolder::DrivePath(char letter) { return std::string(1, letter) + ":\\"; }

HostResult<HostFolder> HostFolder::OpenDrive(char letter) {
  if (!DriveExists(letter)) return HostError{ERROR_INVALID_DRIVE, /*from_host=*/false};
  return PlatformState::Open(DrivePath(letter));
}

std::string HostFolder::SharePath(const std::string& server, const std::string& share) {
  return "\\\\" + server + "\\" + share + "\\";
}

HostResult<HostFolder> HostFolder::OpenShare(const std::string& server, const std::string& share) {
  return PlatformState::Open(SharePath(server, share));
}

HostFolder::HostFolder(HostFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      owned_(other.owned_),
      state_(std::move(other.state_)) {}

HostFolder& HostFolder::operator=(HostFolder&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle && owned_) CloseHandle(Native(handle_));
    handle_ = std::exchange(other.handle_, kNoHandle);
    owned_ = other.owned_;
    state_ = std::move(other.state_);
  }
  return *this;
}

HostFolder::~HostFolder() {
  if (handle_ != kNoHandle && owned_) CloseHandle(Native(handle_));
}

HostFolder HostFolder::Borrow() const {
  auto state = std::make_unique<PlatformState>();
  state->path = state_->path;
  return HostFolder(handle_, false, std::move(state));
}

HostResult<PathInfo> HostFolder::Info() const {
  PathInfo info;
  int error_number = 0;
  if (!Describe(Native(handle_), info, error_number)) return HostError{error_number};
  return info;
}

HostResult<PathInfo> HostFolder::Look(const std::string& entry) const {
  return LookAtPath(Join(state_->path, entry));
}

HostResult<PathInfo> HostFolder::LookThrough(const std::string& entry) const {
  return LookAtPath(Join(state_->path, entry));
}

HostResult<FolderStep> HostFolder::Enter(const std::string& entry) const {
  if (const std::optional<HostError> refused = DeviceRefusal(entry)) return *refused;
  HostResult<HostFolder> step = PlatformState::Open(Join(state_->path, entry));
  if (!step) return step.failure();
  const HostResult<PathInfo> info = step->Info();
  if (!info) return info.failure();
  if (info->kind != PathInfo::Kind::kDirectory) return HostError{ERROR_DIRECTORY};
  return FolderStep{.folder = std::move(*step), .link = {}, .link_owner = 0};
}

HostResult<std::vector<std::string>> HostFolder::List() const {
  return ListNames(state_->path, /*dots=*/false);
}

HostResult<void> HostFolder::MakeFolder(const std::string& entry) const {
  if (const std::optional<HostError> refused = DeviceRefusal(entry)) return *refused;
  if (!CreateDirectoryW(LongPath(Join(state_->path, entry)).c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return HostError{LastError()};
  }
  return {};
}

HostResult<HostFile> HostFolder::OpenFile(const std::string& entry, HostFile::Access access,
                                          FileRole role) const {
  const std::string full_path = Join(state_->path, entry);
  if (const std::optional<HostError> refused = DeviceRefusal(LastComponent(full_path))) {
    return *refused;
  }
  const std::wstring path = LongPath(full_path);
  const Sharing sharing = SharingOf(access);
  // Opening a folder this way fails with "access denied", the folder's text.
  const HANDLE handle = access == HostFile::Access::kWriteCheck
                            ? OpenToReplace(path)
                            : CreateFileW(path.c_str(), sharing.access, sharing.share, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return HostError{LastError()};
  HostFile file(Neutral(handle), role);
  PathInfo info;
  int error_number = 0;
  if (!Describe(handle, info, error_number)) return HostError{error_number};
  // A file no run works with is refused as the file layer's own: a folder as the host
  // refuses one opened for writing, anything else as a device that is not there.
  if (info.kind == PathInfo::Kind::kDirectory) {
    return HostError{ERROR_ACCESS_DENIED, /*from_host=*/false};
  }
  if (info.kind == PathInfo::Kind::kOther) {
    return HostError{ERROR_DEV_NOT_EXIST, /*from_host=*/false};
  }
  // A file replaced through a link would be the link's new file, and what it led to would
  // keep the old one: a display file that is a link is refused, as a link the run does not
  // follow is elsewhere, with the text of a file another program holds.
  if (access == HostFile::Access::kWriteCheck && LeadsElsewhere(handle, path)) {
    return HostError{ERROR_SHARING_VIOLATION, /*from_host=*/false};
  }
  return file;
}

HostResult<HostFile> HostFolder::CreateFile(const std::string& entry, HostFile::Access access,
                                            std::uint32_t /*mode*/, FileRole role) const {
  if (IsDeviceName(entry)) return HostError{ERROR_DEV_NOT_EXIST};
  // The run's own new files (scratch files, the display file's copy) share everything: the
  // replace call opens the copy for writing while the run still holds its lock on it, and
  // deletes go through while a handle is open. What guards them is the folder's ACL.
  const HANDLE handle =
      CreateFileW(LongPath(Join(state_->path, entry)).c_str(), SharingOf(access).access, kShareAll,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return HostError{LastError()};
  return HostFile(Neutral(handle), role);
}

HostResult<void> HostFolder::Remove(const std::string& entry) const {
  if (IsDeviceName(entry)) return HostError{ERROR_DEV_NOT_EXIST};
  if (!DeleteFileW(LongPath(Join(state_->path, entry)).c_str())) return HostError{LastError()};
  return {};
}

namespace {

// How long a replacement is tried again while another process holds the file open.
constexpr auto kReplaceRetry = std::chrono::seconds(60);
constexpr auto kReplacePause = std::chrono::milliseconds(250);

bool Refused(int error_number) {
  return error_number == ERROR_SHARING_VIOLATION || error_number == ERROR_ACCESS_DENIED ||
         error_number == ERROR_LOCK_VIOLATION || error_number == ERROR_UNABLE_TO_REMOVE_REPLACED ||
         error_number == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
         error_number == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

// Whether the host renames with POSIX semantics; cleared once it shows that it does not.
std::atomic<bool> posix_rename_offered{true};

// Renames `source` over `target` the way POSIX does, where Windows offers it (Windows 10
// 1607 and later, on NTFS): the old file's name goes at once, even while a process holds
// it open sharing delete, whose reads go on in the old file. Returns 0, the host's error,
// or -1 where the host has no such rename.
int RenameAsPosix(const std::wstring& source, const std::wstring& target) {
  if (!posix_rename_offered.load(std::memory_order_relaxed)) return -1;
  // Write-through, as MoveFileExW's MOVEFILE_WRITE_THROUGH opens the file it moves: the
  // rename is on the disk when the call returns.
  const HANDLE file = CreateFileW(
      source.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  constexpr DWORD kReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
  constexpr DWORD kPosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);  // FileRenameInfoEx
  const std::size_t name_bytes = target.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = kReplaceIfExists | kPosixSemantics;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::copy(target.begin(), target.end(), info->FileName);
  const bool done =
      SetFileInformationByHandle(file, kRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
  const int error_number = done ? 0 : LastError();
  CloseHandle(file);
  if (error_number == ERROR_INVALID_PARAMETER || error_number == ERROR_NOT_SUPPORTED ||
      error_number == ERROR_INVALID_FUNCTION) {
    posix_rename_offered.store(false, std::memory_order_relaxed);
    return -1;
  }
  return error_number;
}

}  // namespace

HostResult<void> HostFolder::Rename(const std::string& from, const std::string& to) const {
  if (const std::optional<HostError> refused = DeviceRefusal(to)) return *refused;
  const std::wstring source = LongPath(Join(state_->path, from));
  const std::wstring target = LongPath(Join(state_->path, to));
  const auto until = std::chrono::steady_clock::now() + kReplaceRetry;
  for (;;) {
    // A POSIX rename where the host has one, else a rename over the old file (ReplaceFileW,
    // which would keep the old file's ACL, opens the copy in a way that the run's own lock
    // on it refuses).
    int error_number = RenameAsPosix(source, target);
    if (error_number < 0) {
      error_number = MoveFileExW(source.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                         ? 0
                         : LastError();
    }
    if (error_number == 0) return {};
    // A host that holds the file open keeps it from being replaced, for a while: the run
    // tries again, and in the end leaves the old file whole.
    if (!Refused(error_number) || std::chrono::steady_clock::now() >= until) {
      return HostError{Refused(error_number) ? ERROR_SHARING_VIOLATION : error_number};
    }
    std::this_thread::sleep_for(kReplacePause);
  }
}

namespace {

// The name of the folder's run lock, by the folder's volume and index.
HostResult<std::wstring> RunLockName(HANDLE folder) {
  PathInfo info;
  int error_number = 0;
  if (!Describe(folder, info, error_number)) return HostError{error_number};
  char name[96];
  std::snprintf(name, sizeof name, "pelmar-run-%08llX-%016llX",
                static_cast<unsigned long long>(info.id.device),
                static_cast<unsigned long long>(info.id.inode));
  return WideName(name);
}

}  // namespace

HostResult<HostFolder::LockResult> HostFolder::Lock() const {
  // A named mutex for the folder, by its volume and index: it stops no reader of the folder
  // or its files, and goes with the process however that ends. It is in the global
  // namespace where the run may make one there, so that a run of the Task Scheduler and one
  // at the console see each other.
  const HostResult<std::wstring> name = RunLockName(Native(handle_));
  if (!name) return name.failure();
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Global\\" + *name).c_str());
  if (mutex == nullptr) mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + *name).c_str());
  if (mutex == nullptr) return HostError{LastError()};
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    state_->lock = Neutral(mutex);
    return LockResult::kLocked;
  }
  CloseHandle(mutex);
  return LockResult::kHeld;
}

HostResult<HostFolder::LockResult> HostFolder::LookAtLock() const {
  // The mutex is there only while a process has it open: a run holds it from its lock to
  // its end. Opened only to see that it is there, it is never taken.
  const HostResult<std::wstring> name = RunLockName(Native(handle_));
  if (!name) return name.failure();
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    if (HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, (space + *name).c_str())) {
      CloseHandle(mutex);
      return LockResult::kHeld;
    }
  }
  return LockResult::kLocked;
}

HostResult<void> HostFolder::Sync() const {
  // Windows flushes a folder only through a handle of its whole volume, which needs an
  // administrator: Rename writes the move through to the disk instead.
  return {};
}

}  // namespace pelmar
