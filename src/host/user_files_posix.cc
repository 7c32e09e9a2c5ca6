// What pelmar-check and pelmar-view take from the host besides files, on POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/user_files.h"

namespace pelmar {
namespace {

constexpr const char* kNotAFolder = "it is a device, not a folder";

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string EnterFolder(const std::string& path) {
  // Looked at, never opened: opening a FIFO or a serial line may wait.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ||
                                         S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
    return kNotAFolder;
  }
  if (chdir(path.c_str()) == 0) return {};
  return std::strerror(errno);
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

}  // namespace pelmar
