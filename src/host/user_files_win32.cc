// Files named on the command line, on Windows: wide calls on the UTF-8 paths as typed,
// and the system's own message for a failure.
#include <windows.h>
// The Windows headers name the A or W call so; here they are this program's own.
#undef RemoveFile
#undef CreateFile

#include <shellapi.h>

#include <cstdio>
#include <random>
#include <utility>

#include "host/user_files.h"
#include "host/wide_text_win32.h"
#include "host/write_all.h"

namespace pelmar {
namespace {

// Without FILE_SHARE_DELETE, no other process could rename or delete a file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// It must come before any other system call, CloseHandle() among them, which could replace the
// last error. Windows tells a missing file from a missing folder on the way, and both count as
// missing.
UserFileError Failure() {
  UserFileError error;
  error.host_error = static_cast<int>(GetLastError());
  error.missing =
      error.host_error == ERROR_FILE_NOT_FOUND || error.host_error == ERROR_PATH_NOT_FOUND;
  return error;
}

HANDLE AsHandle(HostHandle handle) { return reinterpret_cast<HANDLE>(handle); }
HostHandle AsHostHandle(HANDLE handle) { return reinterpret_cast<HostHandle>(handle); }

std::optional<FileId> IdOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  // The index is unique within one volume only, hence the serial number beside it. Its two 32-bit
  // halves are joined: high 1 and low 2 give 0x100000002.
  return FileId{info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Opens `path` to look at it alone, which never meets another process's share mode;
// `flags` may add FILE_FLAG_OPEN_REPARSE_POINT to look at a link itself.
HANDLE OpenToLook(const std::string& path, DWORD flags = 0) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. A failure gives
  // INVALID_HANDLE_VALUE; otherwise the caller closes the handle.
  return CreateFileW(WideText(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder part of `path`, with its separator: "" for a name in the current folder.
std::string FolderOf(const std::string& path) {
  // The colon counts as an end of the folder part: "C:a.txt" gives "C:", so that a name built on
  // it stays on that drive, in its current folder.
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8Text(wide[i]));
  // The array and its strings are one block, freed by this one call, so the arguments are
  // converted before it.
  LocalFree(wide);
  return args;
}

std::string UserFileError::Text() const {
  switch (kind) {
    case Kind::kFolder:
      return "it is a folder";
    case Kind::kNotRegular:
      return "it is not a regular file";
    case Kind::kHost:
      break;
  }
  wchar_t* message = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of its own buffer in
  // `message`, hence the cast and the LocalFree() below. FORMAT_MESSAGE_IGNORE_INSERTS leaves
  // marks such as %1 in the text as they are, since no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(host_error), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (length != 0 && message != nullptr) text = Utf8Text(std::wstring_view(message, length));
  LocalFree(message);
  // The system's messages end with a full stop and CR LF; the caller's line goes on.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  // A code the system has no message for still gives a text, such as "Windows error 12345".
  if (text.empty()) text = "Windows error " + std::to_string(host_error);
  return text;
}

std::optional<InputFile> InputFile::Open(const std::string& path, UserFileError& error) {
  // Shared all ways, as a reader that takes nothing from the program that writes it.
  const HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = Failure();
    return std::nullopt;
  }
  return InputFile(AsHostHandle(handle));
}

InputFile::~InputFile() {
  if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));
}

std::optional<std::size_t> InputFile::Read(char* data, std::size_t size, UserFileError& error) {
  DWORD got = 0;
  // ReadFile counts in 32 bits, so one call asks for 1 GiB at most. Without the limit, a size of
  // exactly 4 GiB would be cut to 0 and the empty read taken for the end of the file.
  const auto most = static_cast<DWORD>(size < (DWORD{1} << 30) ? size : (DWORD{1} << 30));
  if (ReadFile(AsHandle(handle_), data, most, &got, nullptr)) return got;
  // A pipe whose writer has closed it reports ERROR_BROKEN_PIPE, which for a reader is the end of
  // the data.
  if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
  error = Failure();
  return std::nullopt;
}

std::optional<FileId> InputFile::Id() const { return IdOf(AsHandle(handle_)); }

std::optional<FileId> IdOfPath(const std::string& path) {
  const HANDLE handle = OpenToLook(path);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileId> id = IdOf(handle);
  CloseHandle(handle);
  return id;
}

std::optional<FileId> RegularFileAt(const std::string& path) {
  // The flag opens a link itself; without it the attributes would be those of the file the link
  // leads to.
  const HANDLE handle = OpenToLook(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  std::optional<FileId> id;
  constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  // The order matters: `info` is filled by the second test and read by the third. Any reparse
  // point is turned down, not symbolic links alone.
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & kNotAFile) == 0) {
    id = IdOf(handle);
  }
  CloseHandle(handle);
  return id;
}

bool MakeFolder(const std::string& path, UserFileError& error) {
  if (CreateDirectoryW(WideText(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
    return true;
  }
  error = Failure();
  return false;
}

std::optional<std::vector<std::string>> ListFolder(const std::string& path, UserFileError& error) {
  WIN32_FIND_DATAW found;
  // The search takes a pattern, so the folder "lists" is asked for as "lists\*". FindExInfoBasic
  // leaves out the short names, which nothing here uses.
  const HANDLE search = FindFirstFileExW(WideText(JoinPath(path, "*")).c_str(), FindExInfoBasic,
                                         &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    error = Failure();
    return std::nullopt;
  }
  std::vector<std::string> names;
  // The search has already delivered its first entry, so that one is handled before the next is
  // asked for.
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8Text(name));
  } while (FindNextFileW(search, &found));
  // FindNextFileW returns false both at the end and on a failure, and only the last error tells
  // them apart. It is saved because FindClose() may change it, and set again for Failure() to
  // read.
  const DWORD end = GetLastError();
  FindClose(search);
  if (end != ERROR_NO_MORE_FILES) {
    SetLastError(end);
    error = Failure();
    return std::nullopt;
  }
  return names;
}

bool RemoveFile(const std::string& path, UserFileError& error) {
  // A missing folder on the way is ERROR_PATH_NOT_FOUND, which is returned as a failure with
  // `missing` set.
  if (DeleteFileW(WideText(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
  error = Failure();
  return false;
}

bool EnterFolder(const std::string& path, UserFileError& error) {
  if (SetCurrentDirectoryW(WideText(path).c_str())) return true;
  error = Failure();
  return false;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // "C:" means the current folder of that drive, and a "\" after it would mean the root instead:
  // "C:" and "a.txt" give "C:a.txt", while "out" gives "out\a.txt".
  const bool ends = IsSeparator(folder.back()) || (folder.size() == 2 && folder[1] == ':');
  return folder + (ends ? "" : "\\") + name;
}

std::string LocalDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return date;
}

bool StandardOutputTakesColours() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // The call fails for a file or a pipe, which thus gets no colour sequences.
  if (!GetConsoleMode(out, &mode)) return false;
  // The other mode bits are kept. A console that can't process the sequences refuses the new mode,
  // and the answer is then false.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool PublishedFile::Create(const std::string& path, UserFileError& error) {
  Discard();
  target_ = path;
  // The look follows links, so the tests below concern what `path` leads to, while `target_` stays
  // the path as given.
  if (const HANDLE old = OpenToLook(path); old != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    const bool disk = GetFileType(old) == FILE_TYPE_DISK;
    const bool known = GetFileInformationByHandle(old, &info) != 0;
    CloseHandle(old);
    // The folder test comes first and looks at the attributes, because a folder's handle is of
    // type FILE_TYPE_DISK too.
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = {UserFileError::Kind::kFolder};
      return false;
    }
    if (!disk) {
      error = {UserFileError::Kind::kNotRegular};
      return false;
    }
  }
  // Created new (CREATE_NEW): a name planted meanwhile is never opened.
  const std::string folder = FolderOf(target_);
  std::random_device random;
  // A name already taken is worth another random suffix, up to 16 times. Any other error, such as
  // a denied access, would meet every name alike and ends the loop.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[16];
    // "www\index.html" gets a name like "www\.index.html.0012ab34"; the dot, eight digits and
    // closing null take 10 of the 16 characters.
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    std::string name = folder + "." + target_.substr(folder.size()) + suffix;
    const HANDLE handle = CreateFileW(WideText(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      handle_ = AsHostHandle(handle);
      temporary_ = std::move(name);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = Failure();
  return false;
}

bool PublishedFile::Write(std::string_view bytes, UserFileError& error) {
  if (WriteAllToHandle(handle_, bytes)) return true;
  error = Failure();
  return false;
}

bool PublishedFile::Close(UserFileError& error) {
  if (handle_ == kNoHandle) return true;
  // The handle is given up before the call, so that Discard() can't close it a second time.
  if (CloseHandle(AsHandle(std::exchange(handle_, kNoHandle)))) return true;
  error = Failure();
  return false;
}

bool PublishedFile::Commit(UserFileError& error) {
  // The temporary was opened without FILE_SHARE_DELETE, so Windows would refuse to rename it while
  // this handle is open.
  if (!Close(error)) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
  if (!MoveFileExW(WideText(temporary_).c_str(), WideText(target_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = Failure();
    return false;
  }
  // Nothing is left for Discard() to delete; after a failed move the name is kept, so that it
  // still can.
  temporary_.clear();
  return true;
}

void PublishedFile::Discard() {
  // Closing comes first, since DeleteFileW fails on a file held open without FILE_SHARE_DELETE.
  // Both members end up empty, so a second call does nothing.
  if (handle_ != kNoHandle) CloseHandle(AsHandle(std::exchange(handle_, kNoHandle)));
  if (!temporary_.empty()) DeleteFileW(WideText(std::exchange(temporary_, {})).c_str());
}

}  // namespace pelmar
