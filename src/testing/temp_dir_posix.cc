// Test support on POSIX: the temporary folder from mkdtemp, runs through fork and exec.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testing/temp_dir.h"

namespace pelmar::testing {

ScopedTempDir::ScopedTempDir() {
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "pelmar-XXXXXX").string();
  // mkdtemp() replaces the X characters in place, so `pattern` holds the real path afterwards. On
  // failure path_ stays empty, which tells the destructor that there is nothing to remove.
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

namespace {

// Standard input from /dev/null, standard output through a pipe; standard error into a
// memory file when `errors` is set, where a full pipe cannot stop the program.
RunResult Spawn(const std::string& binary, std::vector<std::string> argv_text,
                const std::function<void()>& in_child, bool errors) {
  RunResult result;
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  const int err = errors ? memfd_create("errors", 0) : -1;
  std::vector<char*> argv;
  // The pointers lead into argv_text, which must stay unchanged until execv(); the null pointer
  // after them ends the array.
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(null_in);
    // Runs after the redirections, so whatever it prints is captured too, and a limit or user it
    // sets cannot hinder them.
    if (in_child) in_child();
    execv(binary.c_str(), argv.data());
    // Reached when execv() fails. _exit() skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  // While this process holds a write end, read() would never report the end of the output.
  close(out[1]);
  char buffer[4096];
  ssize_t got;
  // Reads to the end before waiting: a child blocked on a full pipe would not exit, and waitpid()
  // would not return.
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (err >= 0) {
    off_t at = 0;
    // The child shares this file's offset and has left it behind its last byte, so the reading
    // passes its own offset, from 0.
    while ((got = pread(err, buffer, sizeof buffer, at)) > 0) {
      result.errors.append(buffer, static_cast<std::size_t>(got));
      at += got;
    }
    close(err);
  }
  return result;
}

}  // namespace

RunResult RunProgram(const std::string& binary, const std::function<void()>& in_child) {
  return Spawn(binary, {"pelmar"}, in_child, false);
}

RunResult RunCommandLine(const std::string& binary, const std::vector<std::string>& args) {
  // The program's own name goes first, as a shell passes it: "/build/tool" gives "tool". Without a
  // slash, npos + 1 wraps to 0 and the whole text is kept.
  std::vector<std::string> argv_text = {binary.substr(binary.rfind('/') + 1)};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  return Spawn(binary, std::move(argv_text), {}, true);
}

RunResult RunPelmar(const std::function<void()>& in_child) {
  return RunProgram(PELMAR_BINARY, in_child);
}

}  // namespace pelmar::testing
