// Test support on POSIX: the temporary folder from mkdtemp, runs as child programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testing/child_program.h"
#include "testing/temp_dir.h"

namespace pelmar::testing {

ScopedTempDir::ScopedTempDir() {
  // Saved before anything can fail, since the destructor goes back there even when no folder was
  // made.
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "pelmar-XXXXXX").string();
  // mkdtemp() writes the name it chose over the X's in `pattern`, which is why the string must be
  // writable and is what path_ takes afterwards. On failure path_ stays empty, which tells the
  // destructor to remove nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
    return;
  }
  path_ = pattern;
  std::filesystem::current_path(path_);
}

std::string SourceFile(std::string_view relative) {
  return std::string(PELMAR_SOURCE_DIR) + "/" + std::string(relative);
}

RunResult RunProgram(const std::string& binary, const std::function<void()>& in_child) {
  ProgramSetup setup;
  setup.name = "pelmar";
  setup.in_child = in_child;
  return RunChild(binary, setup);
}

RunResult RunCommandLine(const std::string& binary, const std::vector<std::string>& args) {
  ProgramSetup setup;
  setup.args = args;
  // RunProgram() leaves this at its default; here it is set so that RunResult::errors gets filled.
  setup.errors = Stream::kCaptured;
  return RunChild(binary, setup);
}

RunResult RunPelmar(const std::function<void()>& in_child) {
  return RunProgram(PELMAR_BINARY, in_child);
}

}  // namespace pelmar::testing
