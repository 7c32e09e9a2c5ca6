// Test support: the flushes and renames a program makes, as strace records them, for the
// tests of the order in which a new file reaches the disk and takes its name.
#ifndef PELMAR_TESTING_TRACED_CALLS_H_
#define PELMAR_TESTING_TRACED_CALLS_H_

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_dir.h"

namespace pelmar::testing {

// Runs `binary` with `args` in the current directory under strace and returns the calls
// whose names match the regular expression `calls` (execve is always among them), in the
// order made, one a line, each descriptor shown with its path
// (`fsync(4</tmp/run/SUPPORT.BBS.pelmar-new>) = 0`). Nothing when strace is missing
// (Debian: strace) or may not trace here.
inline std::optional<std::vector<std::string>> TracedCalls(const std::string& binary,
                                                           const std::vector<std::string>& args,
                                                           const std::string& calls) {
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) return std::nullopt;
  const std::string log = (std::filesystem::temp_directory_path() /
                           ("pelmar-strace-" + std::to_string(getpid()) + ".log"))
                              .string();
  // LeakSanitizer, where the program has it, cannot work under a tracer.
  std::vector<std::string> command = {
      "-f", "-qq", "-y",  "-e", "trace=/^execve$|" + calls, "-E", "ASAN_OPTIONS=detect_leaks=0",
      "-o", log,   binary};
  command.insert(command.end(), args.begin(), args.end());
  RunCommandLine(strace, command);
  const std::optional<std::string> text = ReadFile(log);
  unlink(log.c_str());
  // A trace that works shows the program started.
  if (!text || text->find("execve(") == std::string::npos) return std::nullopt;
  std::vector<std::string> made;
  std::size_t at = 0;
  while (at < text->size()) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    std::string_view line(text->data() + at, end - at);
    // Each line starts with the process's number, and blanks that align the calls.
    const std::size_t call = line.find_first_not_of(' ', line.find(' '));
    if (call != std::string_view::npos) made.emplace_back(line.substr(call));
    at = end + 1;
  }
  return made;
}

// TracedCalls() of execve, fsync, fdatasync and the renames.
inline std::optional<std::vector<std::string>> TracedFlushesAndRenames(
    const std::string& binary, const std::vector<std::string>& args) {
  return TracedCalls(binary, args, "f(data)?sync$|^rename");
}

// The place in `calls` of the first call that starts with `start` and holds every one of
// `parts`; calls.size() when there is none.
inline std::size_t FindCall(const std::vector<std::string>& calls, std::string_view start,
                            const std::vector<std::string>& parts) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!calls[i].starts_with(start) || !calls[i].ends_with("= 0")) continue;
    bool all = true;
    for (const std::string& part : parts) all = all && calls[i].find(part) != std::string::npos;
    if (all) return i;
  }
  return calls.size();
}

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_TRACED_CALLS_H_
