// Runs of the real pelmar-view on real files, each in a fresh temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "view/png_render.h"
#include "view/terminal_encoder.h"
#include "view/view_options.h"
#include "view/view_test_support.h"

namespace pelmar::view {
namespace {

using pelmar::testing::ReadFile;
using pelmar::testing::ScopedTempDir;
using pelmar::testing::WriteFile;
using testing::MakeExampleDisplayFile;
using testing::RunViewer;
using testing::SplitLines;

const std::string kUsageLine = std::string(kUsage) + "\n";

std::string WithoutColours(const std::string& text) {
  static const std::regex kSequence("\x1b\\[[0-9;]*m");
  return std::regex_replace(text, kSequence, "");
}

std::string Repeat(std::string_view glyph, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += glyph;
  return text;
}

int CountLines(const std::string& display_file) {
  int lines = 0;
  for (std::size_t at = 0; (at = display_file.find("\r\n", at)) != std::string::npos; at += 2) {
    ++lines;
  }
  return lines;
}

TEST(ViewE2eTest, ExampleOnTheTerminal) {
  ScopedTempDir dir;
  const std::string file = MakeExampleDisplayFile();
  const std::string bytes = pelmar::testing::ReadFile(file).value_or("");
  ASSERT_FALSE(bytes.empty());

  testing::ViewRun plain = RunViewer({"--plain", file});
  EXPECT_EQ(plain.exit_code, 0) << "plain";
  EXPECT_EQ(plain.err, "") << "plain";
  std::vector<std::string> lines = SplitLines(plain.out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(CountLines(bytes))) << "one line per line";
  ASSERT_GE(lines.size(), 23u);
  EXPECT_EQ(lines[0], PageSeparator(1)) << "page start line of page 1";
  EXPECT_EQ(lines[1], "█" + Repeat("▀", 24) + " Korvan Support Boards " + Repeat("▀", 25) + "█")
      << "title bar";
  const std::string first_row =
      "███│ Midnight Harbor" + std::string(17, ' ') + "││ 0007 ││ 212-555-0178 ││ 9600  │███";
  EXPECT_EQ(lines[3], first_row) << "first board row";
  EXPECT_EQ(lines[22], PageSeparator(2)) << "page start line of page 2";

  testing::ViewRun coloured = RunViewer({"--color=always", file});
  EXPECT_EQ(coloured.exit_code, 0) << "coloured";
  EXPECT_EQ(coloured.err, "") << "coloured";
  EXPECT_EQ(WithoutColours(coloured.out), plain.out) << "colours are all that differs";
  std::vector<std::string> coloured_lines = SplitLines(coloured.out);
  ASSERT_EQ(coloured_lines.size(), lines.size());
  const std::string edge = "\x1b[40;97m█\x1b[40;37m█\x1b[40;34m█";
  const std::string open = "\x1b[44;30m│\x1b[44;96m";
  const std::string close = "\x1b[44;94m│";
  EXPECT_EQ(coloured_lines[3], edge + open + " Midnight Harbor" + std::string(17, ' ') + close +
                                   open + " 0007 " + close + open + " 212-555-0178 " + close +
                                   open + " 9600  " + close +
                                   "\x1b[40;34m█\x1b[40;37m█\x1b[40;90m█\x1b[0m")
      << "first board row in colour";
  for (std::size_t i = 0; i < coloured_lines.size(); ++i) {
    if (coloured_lines[i].find('\x1b') == std::string::npos) continue;
    EXPECT_TRUE(coloured_lines[i].ends_with("\x1b[0m")) << "line " << i + 1 << " resets";
  }
}

TEST(ViewE2eTest, AnyFileShownAsSafeText) {
  ScopedTempDir dir;
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != 26) bytes += static_cast<char>(byte);  // Ctrl-Z would end the file
  }
  bytes += "\x1b]0;title\x07@X1";
  WriteFile("NOISE.DAT", bytes);
  testing::ViewRun run = RunViewer({"--plain", "NOISE.DAT"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  for (char c : run.out) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 32 || c == '\n' || c == '\t') << "control byte " << int{byte};
    EXPECT_NE(byte, 127) << "DEL";
  }
  EXPECT_TRUE(run.out.ends_with("←]0;title•@X1")) << run.out;
}

TEST(ViewE2eTest, BadInput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("FOLDER.BBS", 0777), 0);
  WriteFile("SUPPORT.BBS", "@X1Bx\r\n");
  const Case cases[] = {
      {"missing file",
       {"NOPE.BBS"},
       1,
       "pelmar-view: cannot open NOPE.BBS: No such file or directory\n"},
      {"folder", {"FOLDER.BBS"}, 1, "pelmar-view: cannot read FOLDER.BBS: Is a directory\n"},
      {"unknown option",
       {"--colour", "SUPPORT.BBS"},
       2,
       "pelmar-view: unknown option '--colour'\n" + kUsageLine},
      {"no file", {}, 2, "pelmar-view: no display file given\n" + kUsageLine},
      {"two files",
       {"SUPPORT.BBS", "SUPPORT.BBS"},
       2,
       "pelmar-view: one display file at a time; 'SUPPORT.BBS' is one too many\n" + kUsageLine},
  };
  for (const Case& c : cases) {
    testing::ViewRun run = RunViewer(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
}

TEST(ViewE2eTest, UnreadableFile) {
  // A folder opens but cannot be read, whoever runs the test; a file without read
  // permission is unreadable only to a user other than root.
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("PAGES.BBS", 0777), 0);
  testing::ViewRun run = RunViewer({"PAGES.BBS"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "pelmar-view: cannot read PAGES.BBS: Is a directory\n");
  EXPECT_EQ(run.out, "");

  if (geteuid() == 0) return;
  WriteFile("SUPPORT.BBS", "x\r\n");
  ASSERT_EQ(chmod("SUPPORT.BBS", 0), 0);
  run = RunViewer({"SUPPORT.BBS"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "pelmar-view: cannot open SUPPORT.BBS: Permission denied\n");
}

// Colours go to a terminal unless NO_COLOR says otherwise, and never into a file or a pipe,
// unless asked for.
TEST(ViewE2eTest, ColourChoice) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool on_terminal;
    std::string no_colour;  // "unset", or NO_COLOR's value
    bool colours;
  };
  const Case cases[] = {
      {"auto on a terminal", {}, true, "unset", true},
      {"auto on a terminal, NO_COLOR set", {}, true, "1", false},
      {"auto on a terminal, NO_COLOR empty", {}, true, "", true},
      {"auto into a file", {}, false, "unset", false},
      {"auto named, on a terminal", {"--color=auto"}, true, "unset", true},
      {"auto named, into a file", {"--color=auto"}, false, "unset", false},
      {"always into a file", {"--color=always"}, false, "unset", true},
      {"always, NO_COLOR set", {"--color=always"}, true, "1", true},
      {"never on a terminal", {"--color=never"}, true, "unset", false},
      {"plain on a terminal", {"--plain"}, true, "unset", false},
  };
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", "@X0F@MOREON@@BREAKON@@CLS@\r\n@X1BMidnight\r\n");
  const std::string plain = PageSeparator(1) + "\nMidnight\n";
  for (const Case& c : cases) {
    testing::RunSetup setup;
    setup.on_terminal = c.on_terminal;
    setup.environment = {c.no_colour == "unset" ? "NO_COLOR" : "NO_COLOR=" + c.no_colour};
    std::vector<std::string> args = c.options;
    args.push_back("SUPPORT.BBS");
    testing::ViewRun run = RunViewer(args, setup);
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(WithoutColours(run.out), plain) << c.name;
    EXPECT_EQ(run.out.find("\x1b[44;96mMidnight\x1b[0m") != std::string::npos, c.colours) << c.name;
  }
}

// A file with nothing to show gets one note, the same whatever is asked of it, and no
// folder or file is made for it.
TEST(ViewE2eTest, NothingToShow) {
  struct File {
    const char* name;
    std::string bytes;
  };
  const File files[] = {
      {"EMPTY.BBS", ""},
      {"NULS.BBS", std::string(10, '\0')},
      {"EOF.BBS", "\x1a@CLS@text after the end\r\n"},
      {"CODES.BBS", "@X1F@MOREON@@BREAKON@@X0E"},
  };
  std::vector<std::vector<std::string>> modes = {
      {}, {"--plain"}, {"--color=always"}, {"--ans", "out"}, {"--html", "out.html"}};
  if (CanRenderPng()) modes.push_back({"--png", "out"});
  for (const File& file : files) {
    for (const std::vector<std::string>& mode : modes) {
      ScopedTempDir dir;
      WriteFile(file.name, file.bytes);
      std::vector<std::string> args = mode;
      args.push_back(file.name);
      const std::string name = file.name + (mode.empty() ? "" : " " + mode.front());
      testing::ViewRun run = RunViewer(args);
      EXPECT_EQ(run.exit_code, 0) << name;
      EXPECT_EQ(run.out, "") << name;
      EXPECT_EQ(run.err, "pelmar-view: " + std::string(file.name) + " holds nothing to show\n")
          << name;
      EXPECT_EQ(pelmar::testing::ListFiles(), std::vector<std::string>{file.name}) << name;
    }
  }
}

// Every way the ANSI art files and the web page can fail to be written, made for real,
// and the one line that says so. What cannot be read is refused before anything is made.
TEST(ViewE2eTest, FileOutputFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    std::function<void()> in_child;
  };
  const auto file_limit = [] {
    // Writes past 100 bytes fail instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  const auto output_full = [] { dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO); };
  std::vector<Case> cases = {
      {"missing display file, ans",
       {"--ans", "out", "NOPE.BBS"},
       "cannot open NOPE.BBS: No such file or directory",
       {}},
      {"missing display file, html",
       {"--html", "out.html", "NOPE.BBS"},
       "cannot open NOPE.BBS: No such file or directory",
       {}},
      {"display file is a folder, ans",
       {"--ans", "out", "FOLDER.BBS"},
       "cannot read FOLDER.BBS: Is a directory",
       {}},
      {"display file is a folder, html",
       {"--html", "out.html", "FOLDER.BBS"},
       "cannot read FOLDER.BBS: Is a directory",
       {}},
      {"ans folder inside a file",
       {"--ans", "SUPPORT.BBS/out", "SUPPORT.BBS"},
       "cannot make the folder SUPPORT.BBS/out: Not a directory",
       {}},
      {"ans folder name taken by a file",
       {"--ans", "taken", "SUPPORT.BBS"},
       "cannot write taken/page-01.ans: Not a directory",
       {}},
      {"ans file too large",
       {"--ans", "out", "SUPPORT.BBS"},
       "cannot write out/page-01.ans: File too large",
       file_limit},
      {"ans names to a full standard output",
       {"--ans", "out", "SUPPORT.BBS"},
       "cannot write to standard output: No space left on device",
       output_full},
      {"html in a missing folder",
       {"--html", "nowhere/out.html", "SUPPORT.BBS"},
       "cannot write nowhere/out.html: No such file or directory",
       {}},
      {"html file name taken by a folder",
       {"--html", "FOLDER.BBS", "SUPPORT.BBS"},
       "cannot write FOLDER.BBS: Is a directory",
       {}},
      {"html over the display file itself",
       {"--html", "./SUPPORT.BBS", "SUPPORT.BBS"},
       "cannot write ./SUPPORT.BBS: it is the display file being shown",
       {}},
      {"html on a full disk",
       {"--html", "/dev/full", "SUPPORT.BBS"},
       "cannot write /dev/full: No space left on device",
       {}},
      {"html file too large",
       {"--html", "out.html", "SUPPORT.BBS"},
       "cannot write out.html: File too large",
       file_limit},
      {"html name to a full standard output",
       {"--html", "out.html", "SUPPORT.BBS"},
       "cannot write to standard output: No space left on device",
       output_full},
  };
  if (CanRenderPng()) {
    cases.push_back({"png file too large",
                     {"--png", "out", "SUPPORT.BBS"},
                     "cannot write out/page-01.png: File too large",
                     file_limit});
    cases.push_back({"png names to a full standard output",
                     {"--png", "out", "SUPPORT.BBS"},
                     "cannot write to standard output: No space left on device",
                     output_full});
  }
  const std::string display_file =
      "@X0F@MOREON@@BREAKON@@CLS@\r\n@X1B" + std::string(200, 'x') + "\r\n";
  for (const Case& c : cases) {
    ScopedTempDir dir;
    ASSERT_EQ(mkdir("FOLDER.BBS", 0777), 0);
    WriteFile("SUPPORT.BBS", display_file);
    WriteFile("taken", "");
    testing::RunSetup setup;
    setup.in_child = c.in_child;
    testing::ViewRun run = RunViewer(c.args, setup);
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, "pelmar-view: " + c.err + "\n") << c.name;
    EXPECT_EQ(ReadFile("SUPPORT.BBS"), display_file) << c.name << ": the display file kept";
    if (c.err.starts_with("cannot open") || c.err.starts_with("cannot read")) {
      EXPECT_EQ(pelmar::testing::ListFiles(),
                (std::vector<std::string>{"FOLDER.BBS", "SUPPORT.BBS", "taken"}))
          << c.name << ": nothing made";
    }
  }
}

TEST(ViewE2eTest, Version) {
  ScopedTempDir dir;
  testing::ViewRun run = RunViewer({"--version"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "pelmar-view 1.0\n");
  EXPECT_EQ(run.err, "");
}

TEST(ViewE2eTest, Help) {
  ScopedTempDir dir;
  testing::ViewRun run = RunViewer({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, HelpText(CanRenderPng()));
  EXPECT_EQ(run.err, "");
}

TEST(ViewE2eTest, ImagesAskedOfABuildWithoutThem) {
#ifdef PELMAR_VIEW_HAVE_ANSILOVE
  ASSERT_TRUE(CanRenderPng()) << "the build found libansilove";
  GTEST_SKIP() << "this build makes images";
#else
  ASSERT_FALSE(CanRenderPng()) << "the build found no libansilove";
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", "x\r\n");
  testing::ViewRun run = RunViewer({"--png", "out", "SUPPORT.BBS"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "pelmar-view: --png is not available: this pelmar-view was built without "
            "libansilove; install libansilove-dev and build it again\n");
  EXPECT_EQ(pelmar::testing::ListFiles(), std::vector<std::string>{"SUPPORT.BBS"});
#endif
}

// A file far larger than the memory the program may take passes through: it is read and
// shown piece by piece. Its middle is a hole of NUL bytes, which the program drops, so the
// file costs no disk space.
TEST(ViewE2eTest, HugeFileStreamed) {
  constexpr off_t kSize = 256 << 20;
  constexpr long kMemoryLimitKib = 96 << 10;
  ScopedTempDir dir;
  const std::string head = "@X0F@MOREON@@BREAKON@@CLS@\r\n@X1BHEAD\r\n";
  const std::string tail = "@X1BTAIL\r\n";
  {
    int fd = open("HUGE.BBS", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), kSize - static_cast<off_t>(tail.size())),
              static_cast<ssize_t>(tail.size()));
    ASSERT_EQ(close(fd), 0);
  }
  testing::ViewRun run = RunViewer({"--plain", "HUGE.BBS"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, PageSeparator(1) + "\nHEAD\nTAIL\n");
  EXPECT_LT(run.max_rss_kib, kMemoryLimitKib) << "memory held for a file of " << kSize;
}

}  // namespace
}  // namespace pelmar::view
