// What pelmar-check and pelmar-view take from the host besides files, on Windows: wide
// calls on the UTF-8 paths as typed, and the system's own message for a failure.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

#include "host/host_file.h"
#include "host/user_files.h"
#include "host/wide_text_win32.h"

namespace pelmar {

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

std::string EnterFolder(const std::string& path) {
  // NUL, CON, COM1 and the like are told by their name, never opened: a serial line may
  // keep an open waiting. Any other name that leads to no file or folder of a disk (a
  // device's own \\.\ name) is looked at for what it is.
  constexpr const char* kNotAFolder = "it is a device, not a folder";
  const std::size_t part = path.find_last_of("\\/:");
  if (IsDeviceName(part == std::string::npos ? path : path.substr(part + 1))) return kNotAFolder;
  const HANDLE look = CreateFileW(WideText(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (look != INVALID_HANDLE_VALUE) {
    const bool disk = GetFileType(look) == FILE_TYPE_DISK;
    CloseHandle(look);
    if (!disk) return kNotAFolder;
  }
  if (SetCurrentDirectoryW(WideText(path).c_str())) return {};
  return HostErrorMessage(static_cast<int>(GetLastError()));
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  const bool ends = last == '\\' || last == '/' || (folder.size() == 2 && folder[1] == ':');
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

}  // namespace pelmar
