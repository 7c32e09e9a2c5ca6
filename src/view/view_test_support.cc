#include "view/view_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  std::string Text() const { return pelmar::testing::ReadFile(path_).value_or(""); }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace

ViewRun RunViewer(const std::vector<std::string>& args) {
  ViewRun run;
  CaptureFile out;
  CaptureFile err;
  if (out.fd() < 0 || err.fd() < 0) {
    ADD_FAILURE() << "cannot make files for the program's output";
    return run;
  }
  std::vector<char*> argv;
  std::string name = "pelmar-view";
  argv.push_back(name.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(out.fd(), STDOUT_FILENO);
    dup2(err.fd(), STDERR_FILENO);
    execv(PELMAR_VIEW_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.max_rss_kib = usage.ru_maxrss;
  run.out = out.Text();
  run.err = err.Text();
  return run;
}

std::string MakeExampleDisplayFile() {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(PELMAR_SOURCE_DIR) / "example")) {
    std::filesystem::copy_file(entry.path(), entry.path().filename());
  }
  pelmar::testing::RunResult result = pelmar::testing::RunPelmar();
  EXPECT_EQ(result.exit_code, 0) << "pelmar on the example wrote:\n" << result.output;
  const std::string name = "SUPPORT.BBS";
  EXPECT_TRUE(std::filesystem::exists(name)) << "pelmar wrote no " << name;
  return name;
}

std::string ToTerminal(std::string_view bytes, bool colours, std::size_t piece_size) {
  DisplayDecoder decoder;
  TerminalEncoder encoder(colours);
  std::vector<Token> tokens;
  std::string text;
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
  if (std::optional<ScreenPage> page = builder.Finish()) pages.push_back(*page);
  return pages;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace pelmar::view::testing
