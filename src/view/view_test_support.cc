/*
 * Starts programs as child processes and gathers what they write, and turns display file bytes
 * into terminal text, pages or line lists that tests can compare. A run goes through fork and
 * execv, with its output caught in temporary files or on a pseudo-terminal, and ends as a ViewRun
 * holding the exit code, both streams and peak memory. Setup trouble is recorded as a test failure
 * and a default value is returned, so the calling test goes on. The byte helpers push their input
 * through the decoder first and finish it before using the last tokens.
 */
#include "view/view_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "testing/temp_dir.h"
#include "view/terminal_encoder.h"

namespace pelmar::view::testing {
namespace {

// A file outside the current directory to catch one output stream; removed when done.
class CaptureFile {
 public:
  CaptureFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pelmar-view-out-XXXXXX").string();
    // mkstemp writes the chosen name over the X's in `pattern`, so the path can be kept only after
    // this call.
    fd_ = mkstemp(pattern.data());
    path_ = pattern;
  }
  ~CaptureFile() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  int fd() const { return fd_; }
  // Reads by path through a fresh open, so the offset the child's writes left on `fd_` does not
  // matter.
  std::string Text() const { return pelmar::testing::ReadFile(path_).value_or(""); }

 private:
  int fd_ = -1;
  std::string path_;
};

// Everything the master side of `master` gets until the last slave side closes. A guard
// gives up on a program that hangs, not a measure of anything: no run takes this long.
std::string ReadTerminal(int master) {
  constexpr int kGiveUpMs = 60'000;
  std::string text;
  char buffer[4096];
  while (true) {
    pollfd ready{master, POLLIN, 0};
    // The limit starts afresh with each wait: it bounds a silence, not the length of the whole
    // run.
    if (poll(&ready, 1, kGiveUpMs) <= 0) {
      ADD_FAILURE() << "the program wrote nothing to its terminal for a minute";
      return text;
    }
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;  // EIO: the program has closed its side
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

ViewRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                   const RunSetup& setup) {
  ViewRun run;
  CaptureFile out;
  CaptureFile err;
  if (out.fd() < 0 || err.fd() < 0) {
    ADD_FAILURE() << "cannot make files for the program's output";
    return run;
  }
  int master = -1;
  int slave = -1;
  if (setup.on_terminal) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
      return run;
    }
    // The bytes as the program writes them, without the terminal's own line ends.
    termios modes;
    tcgetattr(slave, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &modes);
  }
  std::vector<char*> argv;
  std::string name = std::filesystem::path(path).filename().string();
  argv.push_back(name.data());
  // execv wants writable char pointers and `args` is const. `argv` points into these strings, so
  // `copies` must not change or go away before the exec.
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(setup.on_terminal ? slave : out.fd(), STDOUT_FILENO);
    dup2(err.fd(), STDERR_FILENO);
    if (setup.on_terminal) {
      close(master);
      close(slave);
    }
    for (const std::string& variable : setup.environment) {
      // Splits at the first '=' only: "A=b=c" sets A to "b=c", and "A=" sets A to an empty value
      // instead of removing it.
      const std::size_t equals = variable.find('=');
      if (equals == std::string::npos) {
        unsetenv(variable.c_str());
      } else {
        setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
      }
    }
    // Comes after the fork, so a limit lowered here binds the child and leaves the test process as
    // it was.
    if (setup.in_child) setup.in_child();
    execv(path.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, which exit would run and flush a second time.
    _exit(127);
  }
  if (setup.on_terminal) {
    // While the parent holds its own slave side, the master never reports the end, and
    // ReadTerminal would wait until its guard gives up.
    close(slave);
    // Drained before waiting for the child: a terminal buffers little, and a child blocked on a
    // full one would never exit.
    run.out = ReadTerminal(master);
    close(master);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage would mix in earlier runs.
  wait4(child, &status, 0, &usage);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.max_rss_kib = usage.ru_maxrss;
  if (!setup.on_terminal) run.out = out.Text();
  run.err = err.Text();
  return run;
}

ViewRun RunViewer(const std::vector<std::string>& args, const RunSetup& setup) {
  return RunProgram(PELMAR_VIEW_BINARY, args, setup);
}

std::string RequireProgram(std::string_view name, std::string_view package) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    // With "/usr/bin:/bin", `end` is 8 and nine characters go, leaving "/bin"; then `end` is 4,
    // the size, and the clamp below leaves nothing.
    const std::size_t end = std::min(dirs.find(':'), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, end)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    dirs.remove_prefix(std::min(end + 1, dirs.size()));
  }
  ADD_FAILURE() << name << " is missing: install the Debian package " << package;
  return "";
}

std::string MakeExampleDisplayFile() {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(PELMAR_SOURCE_DIR) / "example")) {
    // copy_file throws when the target exists, so the current directory must not yet hold these
    // names.
    std::filesystem::copy_file(entry.path(), entry.path().filename());
  }
  pelmar::testing::RunResult result = pelmar::testing::RunPelmar();
  EXPECT_EQ(result.exit_code, 0) << "pelmar on the example wrote:\n" << result.output;
  std::string name = "SUPPORT.BBS";
  EXPECT_TRUE(std::filesystem::exists(name)) << "pelmar wrote no " << name;
  return name;
}

std::vector<int> LinesPerPage(const std::string& display_file) {
  std::vector<int> pages;
  // Only lines ended by "\r\n" count, and those before the first page start are dropped: one line,
  // a page start and two more lines give {2}.
  for (std::size_t at = 0, end; (end = display_file.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    if (display_file.compare(at, end - at, "@X0F@MOREON@@BREAKON@@CLS@") == 0) {
      pages.push_back(0);
    } else if (!pages.empty()) {
      ++pages.back();
    }
  }
  return pages;
}

std::string ToTerminal(std::string_view bytes, bool colours, std::size_t piece_size) {
  DisplayDecoder decoder;
  TerminalEncoder encoder(colours);
  std::vector<Token> tokens;
  std::string text;
  // `piece_size` must be above zero or the loop never advances. substr shortens the last piece: 10
  // bytes by 4 go in as 4, 4 and 2.
  for (std::size_t at = 0; at < bytes.size(); at += piece_size) {
    decoder.Feed(bytes.substr(at, piece_size), tokens);
  }
  decoder.Finish(tokens);
  for (const Token& token : tokens) encoder.Add(token, text);
  encoder.Finish(text);
  return text;
}

std::vector<ScreenPage> Pages(std::string_view bytes) {
  DisplayDecoder decoder;
  std::vector<Token> tokens;
  decoder.Feed(bytes, tokens);
  decoder.Finish(tokens);
  ScreenPageBuilder builder;
  std::vector<ScreenPage> pages;
  for (const Token& token : tokens) {
    if (std::optional<ScreenPage> page = builder.Add(token)) pages.push_back(*page);
  }
  // Add hands over a page only once a later token completes it, so the last one has to be fetched
  // here.
  if (std::optional<ScreenPage> page = builder.Finish()) pages.push_back(*page);
  return pages;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    // "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", and empty text gives no lines. A "\r"
    // before the "\n" stays in the line.
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace pelmar::view::testing
