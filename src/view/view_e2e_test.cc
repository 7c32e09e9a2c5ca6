// Runs of the real pelmar-view on real files, each in a fresh temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "files/file_replacement.h"
#include "testing/temp_dir.h"
#include "testing/traced_calls.h"
#include "view/png_render.h"
#include "view/terminal_encoder.h"
#include "view/view_options.h"
#include "view/view_test_support.h"

namespace pelmar::view {
namespace {

using pelmar::testing::MakeExampleDisplayFile;
using pelmar::testing::ReadFile;
using pelmar::testing::ScopedTempDir;
using pelmar::testing::SplitLines;
using pelmar::testing::WriteFile;
using testing::RunViewer;

// Follows the reason on standard error when the command line is wrong.
const std::string kUsageLine = std::string(kUsage) + "\n";

// Takes out the sequences ending in "m", which set colours. Any other escape sequence stays in the
// text and makes the comparison with plain output fail.
std::string WithoutColours(const std::string& text) {
  static const std::regex kSequence("\x1b\\[[0-9;]*m");
  return std::regex_replace(text, kSequence, "");
}

// The glyphs are several bytes long in UTF-8, so the repeating constructor of std::string, which
// takes one char, cannot do this.
std::string Repeat(std::string_view glyph, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += glyph;
  return text;
}

// Counts CR LF pairs and resumes behind each one: in "a\r\nb\r\n" it finds them at 1 and 4 and
// returns 2. Text after the last pair is not counted.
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

  pelmar::testing::RunResult plain = RunViewer({"--plain", file});
  EXPECT_EQ(plain.exit_code, 0) << "plain";
  EXPECT_EQ(plain.errors, "") << "plain";
  std::vector<std::string> lines = SplitLines(plain.output);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(CountLines(bytes))) << "one line per line";
  ASSERT_GE(lines.size(), 23u);
  EXPECT_EQ(lines[0], PageSeparator(1)) << "page start line of page 1";
  EXPECT_EQ(lines[1], "█" + Repeat("▀", 24) + " Korvan Support Boards " + Repeat("▀", 25) + "█")
      << "title bar";
  const std::string first_row =
      "███│ Midnight Harbor" + std::string(17, ' ') + "││ 0007 ││ 212-555-0178 ││ 9600  │███";
  EXPECT_EQ(lines[3], first_row) << "first board row";
  EXPECT_EQ(lines[22], PageSeparator(2)) << "page start line of page 2";

  pelmar::testing::RunResult coloured = RunViewer({"--color=always", file});
  EXPECT_EQ(coloured.exit_code, 0) << "coloured";
  EXPECT_EQ(coloured.errors, "") << "coloured";
  EXPECT_EQ(WithoutColours(coloured.output), plain.output) << "colours are all that differs";
  std::vector<std::string> coloured_lines = SplitLines(coloured.output);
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
  pelmar::testing::RunResult run = RunViewer({"--plain", "NOISE.DAT"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.errors, "");
  for (char c : run.output) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 32 || c == '\n' || c == '\t') << "control byte " << int{byte};
    EXPECT_NE(byte, 127) << "DEL";
  }
  EXPECT_TRUE(run.output.ends_with("←]0;title•@X1")) << run.output;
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
  // A FIFO and a terminal (as a serial line is one) would keep a reader waiting.
  ASSERT_EQ(mkfifo("PIPE.BBS", 0666), 0);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string line = ptsname(terminal);
  const Case cases[] = {
      {"missing file",
       {"NOPE.BBS"},
       1,
       "pelmar-view: cannot open NOPE.BBS: No such file or directory\n"},
      {"folder", {"FOLDER.BBS"}, 1, "pelmar-view: cannot open FOLDER.BBS: it is a folder\n"},
      {"a FIFO", {"PIPE.BBS"}, 1, "pelmar-view: cannot open PIPE.BBS: it is not a regular file\n"},
      {"a device",
       {"/dev/null"},
       1,
       "pelmar-view: cannot open /dev/null: it is not a regular file\n"},
      {"a terminal",
       {line},
       1,
       "pelmar-view: cannot open " + line + ": it is not a regular file\n"},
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
    pelmar::testing::RunResult run = RunViewer(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(run.output, "") << c.name;
    EXPECT_EQ(run.errors, c.err) << c.name;
  }
  close(terminal);
}

TEST(ViewE2eTest, UnreadableFile) {
  // A folder is refused, whoever runs the test; a file without read permission is
  // unreadable only to a user other than root.
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("PAGES.BBS", 0777), 0);
  pelmar::testing::RunResult run = RunViewer({"PAGES.BBS"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors, "pelmar-view: cannot open PAGES.BBS: it is a folder\n");
  EXPECT_EQ(run.output, "");

  if (geteuid() == 0) return;
  WriteFile("SUPPORT.BBS", "x\r\n");
  ASSERT_EQ(chmod("SUPPORT.BBS", 0), 0);
  run = RunViewer({"SUPPORT.BBS"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors, "pelmar-view: cannot open SUPPORT.BBS: Permission denied\n");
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
    pelmar::testing::ProgramSetup setup;
    if (c.on_terminal) setup.output = pelmar::testing::Stream::kTerminal;
    setup.environment = {c.no_colour == "unset" ? "NO_COLOR" : "NO_COLOR=" + c.no_colour};
    std::vector<std::string> args = c.options;
    args.push_back("SUPPORT.BBS");
    pelmar::testing::RunResult run = RunViewer(args, setup);
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.errors, "") << c.name;
    EXPECT_EQ(WithoutColours(run.output), plain) << c.name;
    EXPECT_EQ(run.output.find("\x1b[44;96mMidnight\x1b[0m") != std::string::npos, c.colours)
        << c.name;
  }
}

// A file with nothing to show (the bulletin of a night with no board to list). On the
// terminal it gets one note, the same whatever the colours. Published, it gets no note and
// no page, and a web page that says no board is listed, framed as a bulletin's web page
// is: a job publishing every night must not leave yesterday's boards on the web.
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
  // The head of a bulletin's web page, up to its first page, which the empty one shares.
  std::string bulletin_head;
  {
    ScopedTempDir dir;
    WriteFile("ONE.BBS", "@X0F@MOREON@@BREAKON@@CLS@\r\n@X1Bx\r\n");
    ASSERT_EQ(RunViewer({"--html", "one.html", "ONE.BBS"}).exit_code, 0);
    const std::string html = ReadFile("one.html").value_or("");
    bulletin_head = html.substr(0, html.find("<h2"));
    ASSERT_TRUE(bulletin_head.ends_with("</h1>\n")) << html;
  }
  std::vector<std::vector<std::string>> terminal_modes = {{}, {"--plain"}, {"--color=always"}};
  std::vector<std::vector<std::string>> page_modes = {{"--ans", "out"}};
  if (CanRenderPng()) page_modes.push_back({"--png", "out"});
  for (const File& file : files) {
    for (const std::vector<std::string>& mode : terminal_modes) {
      ScopedTempDir dir;
      WriteFile(file.name, file.bytes);
      std::vector<std::string> args = mode;
      args.push_back(file.name);
      const std::string name = file.name + (mode.empty() ? "" : " " + mode.front());
      pelmar::testing::RunResult run = RunViewer(args);
      EXPECT_EQ(run.exit_code, 0) << name;
      EXPECT_EQ(run.output, "") << name;
      EXPECT_EQ(run.errors, "pelmar-view: " + std::string(file.name) + " holds nothing to show\n")
          << name;
      EXPECT_EQ(pelmar::testing::ListFiles(), std::vector<std::string>{file.name}) << name;
    }
    for (const std::vector<std::string>& mode : page_modes) {
      ScopedTempDir dir;
      WriteFile(file.name, file.bytes);
      const std::string name = file.name + (" " + mode.front());
      pelmar::testing::RunResult run = RunViewer({mode[0], mode[1], file.name});
      EXPECT_EQ(run.exit_code, 0) << name;
      EXPECT_EQ(run.output, "") << name;
      EXPECT_EQ(run.errors, "") << name;
      EXPECT_EQ(pelmar::testing::ListFiles(), std::vector<std::string>{file.name})
          << name << ": no folder for no page";
    }
    ScopedTempDir dir;
    WriteFile(file.name, file.bytes);
    const std::string name = file.name + std::string(" --html");
    pelmar::testing::RunResult run = RunViewer({"--html", "out.html", file.name});
    EXPECT_EQ(run.exit_code, 0) << name;
    EXPECT_EQ(run.output, "") << name;
    EXPECT_EQ(run.errors, "") << name;
    EXPECT_EQ(ReadFile("out.html"),
              bulletin_head + "<pre>\nNo board is listed.\n</pre>\n</body>\n</html>\n")
        << name;
  }
}

// A display file of `pages` pages, each with one row naming it.
std::string PagesFile(int pages) {
  // For 0 pages the result is an empty string, which is the bulletin with nothing to show.
  std::string bytes;
  for (int page = 1; page <= pages; ++page) {
    bytes += "@X0F@MOREON@@BREAKON@@CLS@\r\n@X1Bpage " + std::to_string(page) + "\r\n";
  }
  return bytes;
}

// A bulletin of more pages than the process may hold files open when it starts: every new
// page stays open and locked until all are written, so pelmar-view takes as many open
// files as the host allows it (a soft limit of 1,024 used to stop it at page 1,016).
TEST(ViewE2eTest, MorePagesThanTheOpenFilesAProcessStartsWith) {
  constexpr int kPages = 300;
  constexpr rlim_t kAtStart = 64;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 2 * kPages) {
    GTEST_SKIP() << "the hard limit of open files here is " << limit.rlim_max;
  }
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", PagesFile(kPages));
  pelmar::testing::ProgramSetup setup;
  setup.in_child = [] {
    rlimit soft{};
    getrlimit(RLIMIT_NOFILE, &soft);
    soft.rlim_cur = kAtStart;
    setrlimit(RLIMIT_NOFILE, &soft);
  };
  const pelmar::testing::RunResult run = RunViewer({"--ans", "pages", "SUPPORT.BBS"}, setup);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(pelmar::testing::ListFiles("pages").size(), std::size_t{kPages});
}

// A bulletin that shrinks from 3 pages to 2 and then to none, published every night: no
// stale page stays beside the new ones, and no file of another name is touched.
TEST(ViewE2eTest, PublishedPagesFollowTheBulletin) {
  struct Mode {
    std::string option;
    std::string extension;
  };
  std::vector<Mode> modes = {{"--ans", ".ans"}};
  if (CanRenderPng()) modes.push_back({"--png", ".png"});
  for (const Mode& mode : modes) {
    ScopedTempDir dir;
    ASSERT_EQ(mkdir("www", 0777), 0);
    // Names like the pages' that are not of the program's own naming or kind, a page
    // name that is a link, and one that is a folder: all of them stay.
    const std::string other_kind = mode.extension == ".ans" ? ".png" : ".ans";
    const std::vector<std::string> others = {"index.html",
                                             "page-003" + mode.extension,
                                             "page-3" + mode.extension,
                                             "page-04.txt",
                                             "page-04" + other_kind,
                                             "page-05" + mode.extension,
                                             "page-06" + mode.extension,
                                             "page-07" + mode.extension + ".bak"};
    for (const std::string& other : others) {
      if (other == "page-05" + mode.extension) {
        ASSERT_EQ(symlink("index.html", ("www/" + other).c_str()), 0);
      } else if (other == "page-06" + mode.extension) {
        ASSERT_EQ(mkdir(("www/" + other).c_str(), 0777), 0);
      } else {
        WriteFile("www/" + other, "not a page\n");
      }
    }
    for (int pages : {3, 2, 0}) {
      const std::string name = mode.option + ", " + std::to_string(pages) + " pages";
      WriteFile("SUPPORT.BBS", PagesFile(pages));
      pelmar::testing::RunResult run = RunViewer({mode.option, "www", "SUPPORT.BBS"});
      EXPECT_EQ(run.exit_code, 0) << name;
      EXPECT_EQ(run.output, "") << name << ": nothing printed on success";
      EXPECT_EQ(run.errors, "") << name;
      std::vector<std::string> expected = others;
      for (int page = 1; page <= pages; ++page) {
        expected.push_back("page-0" + std::to_string(page) + mode.extension);
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(pelmar::testing::ListFiles("www"), expected) << name;
    }
    for (const std::string& other : others) {
      if (other == "page-06" + mode.extension) continue;
      EXPECT_EQ(ReadFile("www/" + other), "not a page\n") << mode.option << ": " << other;
    }
  }

  ScopedTempDir dir;
  for (int pages : {3, 2, 0}) {
    const std::string name = "--html, " + std::to_string(pages) + " pages";
    WriteFile("SUPPORT.BBS", PagesFile(pages));
    pelmar::testing::RunResult run = RunViewer({"--html", "support.html", "SUPPORT.BBS"});
    EXPECT_EQ(run.exit_code, 0) << name;
    EXPECT_EQ(run.output, "") << name << ": nothing printed on success";
    EXPECT_EQ(run.errors, "") << name;
    const std::string html = ReadFile("support.html").value_or("");
    for (int page = 1; page <= 3; ++page) {
      const std::string heading = ">Page " + std::to_string(page) + "</h2>";
      EXPECT_EQ(html.find(heading) != std::string::npos, page <= pages) << name << heading;
    }
    EXPECT_EQ(html.find("No board is listed.") != std::string::npos, pages == 0) << name;
    EXPECT_EQ(pelmar::testing::ListFiles(),
              (std::vector<std::string>{"SUPPORT.BBS", "support.html"}))
        << name << ": no temporary left";
  }
}

// Each output written over an older, longer file of its name: the new file is exactly
// what a fresh folder gets, with no tail of the old one.
// What pelmar-view publishes survives a power cut soon after it: each new file is flushed
// to the disk before it takes its name, and the folder, which holds the rename, after it.
TEST(ViewE2eTest, APublishedFileReachesTheDiskBeforeItsNameAndTheFolderAfter) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string folder;  // where the file is published, in the run's folder
    std::string file;
  } cases[] = {
      {"a web page", {"--html", "support.html", "SUPPORT.BBS"}, "", "support.html"},
      {"an ANSI page", {"--ans", "www", "SUPPORT.BBS"}, "/www", "page-01.ans"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir temp;
    const std::string display_file = MakeExampleDisplayFile();
    const std::string folder = std::filesystem::canonical(temp.path()).string() + c.folder;
    const std::optional<std::vector<std::string>> calls =
        pelmar::testing::TracedFlushesAndRenames(PELMAR_VIEW_BINARY, c.args);
    if (!calls) GTEST_SKIP() << "strace is missing (tools/setup.sh tests) or may not trace here";
    // The new file has a name of its own until it is renamed: "support.html.pelmar-new".
    const std::string copy = c.file + std::string(FileReplacement::kCopySuffix);
    const std::size_t none = calls->size();
    const std::size_t rename =
        pelmar::testing::FindCall(*calls, "rename", {"\"" + copy + "\"", "\"" + c.file + "\""});
    const std::size_t flush_file =
        pelmar::testing::FindCall(*calls, "fsync(", {"<" + folder + "/" + copy + ">)"});
    const std::size_t flush_folder =
        pelmar::testing::FindCall(*calls, "fsync(", {"<" + folder + ">)"});
    ASSERT_NE(rename, none) << "no rename of the new file";
    EXPECT_LT(flush_file, rename) << "the new file was not flushed before the rename";
    EXPECT_GT(flush_folder, rename) << "the folder was not flushed after the rename";
    EXPECT_NE(flush_folder, none) << "the folder was not flushed";
    EXPECT_TRUE(ReadFile(folder + "/" + c.file).has_value()) << "nothing was published";
  }
}

TEST(ViewE2eTest, LongerOldFileLeavesNoTail) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  std::vector<Case> cases = {{{"--ans", "out"}, "out/page-01.ans"},
                             {{"--html", "out.html"}, "out.html"}};
  if (CanRenderPng()) cases.push_back({{"--png", "out"}, "out/page-01.png"});
  const std::string display_file = PagesFile(1);
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("SUPPORT.BBS");
    std::optional<std::string> fresh;
    {
      ScopedTempDir dir;
      WriteFile("SUPPORT.BBS", display_file);
      ASSERT_EQ(RunViewer(args).exit_code, 0) << c.file;
      fresh = ReadFile(c.file);
      ASSERT_TRUE(fresh) << c.file;
    }
    ScopedTempDir dir;
    WriteFile("SUPPORT.BBS", display_file);
    ASSERT_EQ(mkdir("out", 0777), 0);
    WriteFile(c.file, std::string(fresh->size() * 4 + 100000, 'x'));
    pelmar::testing::RunResult run = RunViewer(args);
    EXPECT_EQ(run.exit_code, 0) << c.file << ": " << run.errors;
    EXPECT_EQ(ReadFile(c.file), fresh) << c.file;
  }
}

// A file replaced keeps its permission bits; a new one gets those of the umask; an output
// named by a symbolic link replaces the file the link leads to, and the link stays.
TEST(ViewE2eTest, ReplacedFileKeepsItsModeAndLink) {
  auto mode_of = [](const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
  };
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", PagesFile(2));
  ASSERT_EQ(mkdir("out", 0777), 0);
  ASSERT_EQ(mkdir("site", 0777), 0);
  WriteFile("out/page-01.ans", "old");
  ASSERT_EQ(chmod("out/page-01.ans", 0604), 0);
  WriteFile("site/index.html", "old");
  ASSERT_EQ(chmod("site/index.html", 0640), 0);
  ASSERT_EQ(symlink("site/index.html", "bulletin.html"), 0);
  pelmar::testing::ProgramSetup setup;
  setup.in_child = [] { umask(027); };
  ASSERT_EQ(RunViewer({"--ans", "out", "SUPPORT.BBS"}, setup).exit_code, 0);
  ASSERT_EQ(RunViewer({"--html", "bulletin.html", "SUPPORT.BBS"}, setup).exit_code, 0);
  EXPECT_EQ(mode_of("out/page-01.ans"), 0604) << "an old page's bits";
  EXPECT_EQ(mode_of("out/page-02.ans"), 0640) << "a new page's bits, from the umask";
  EXPECT_NE(ReadFile("out/page-01.ans"), "old");
  struct stat link {};
  ASSERT_EQ(lstat("bulletin.html", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays";
  EXPECT_EQ(mode_of("site/index.html"), 0640);
  EXPECT_NE(ReadFile("site/index.html").value_or("").find(">Page 2</h2>"), std::string::npos);
  EXPECT_EQ(pelmar::testing::ListFiles("site"), std::vector<std::string>{"index.html"});
}

// A disk that fills up while a page is written, made for real on a small tmpfs: the old
// pages and the old web page stay as they were, and no temporary is left.
TEST(ViewE2eTest, FullDiskKeepsTheOldFiles) {
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("disk", 0700), 0);
  if (mount("tmpfs", "disk", "tmpfs", 0, "size=256k,huge=never,mode=0700") != 0) {
    GTEST_SKIP() << "this machine refuses to mount a tmpfs (" << std::strerror(errno)
                 << "); the full-disk case cannot be made here";
  }
  struct Unmount {
    ~Unmount() { umount2("disk", MNT_DETACH); }
  } unmount;
  ASSERT_EQ(mkdir("disk/out", 0777), 0);
  WriteFile("disk/out/page-01.ans", "old page 1");
  WriteFile("disk/out/page-02.ans", "old page 2");
  WriteFile("disk/out.html", "old web page");
  {
    // Fills every block that is left.
    const int fd = open("disk/filler", O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    ASSERT_EQ(close(fd), 0);
  }
  // Pages long enough that each needs a block of its own.
  WriteFile("SUPPORT.BBS", PagesFile(2) + "@X1B" + std::string(5000, 'x') + "\r\n");
  const std::vector<std::string> before = pelmar::testing::ListFiles("disk/out");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--ans", "disk/out", "SUPPORT.BBS"},
       "pelmar-view: cannot write disk/out/page-01.ans: No space left on device\n"},
      {{"--html", "disk/out.html", "SUPPORT.BBS"},
       "pelmar-view: cannot write disk/out.html: No space left on device\n"},
  };
  for (const Case& c : cases) {
    pelmar::testing::RunResult run = RunViewer(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.args[0];
    EXPECT_EQ(run.errors, c.err) << c.args[0];
  }
  EXPECT_EQ(ReadFile("disk/out/page-01.ans"), "old page 1");
  EXPECT_EQ(ReadFile("disk/out/page-02.ans"), "old page 2");
  EXPECT_EQ(ReadFile("disk/out.html"), "old web page");
  EXPECT_EQ(pelmar::testing::ListFiles("disk/out"), before) << "no temporary left";
  EXPECT_EQ(pelmar::testing::ListFiles("disk"),
            (std::vector<std::string>{"filler", "out", "out.html"}))
      << "no temporary left";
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
       "cannot open FOLDER.BBS: it is a folder",
       {}},
      {"display file is a folder, html",
       {"--html", "out.html", "FOLDER.BBS"},
       "cannot open FOLDER.BBS: it is a folder",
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
      {"html in a missing folder",
       {"--html", "nowhere/out.html", "SUPPORT.BBS"},
       "cannot write nowhere/out.html: No such file or directory",
       {}},
      {"html file name taken by a folder",
       {"--html", "FOLDER.BBS", "SUPPORT.BBS"},
       "cannot write FOLDER.BBS: it is a folder",
       {}},
      {"html over the display file itself",
       {"--html", "./SUPPORT.BBS", "SUPPORT.BBS"},
       "cannot write ./SUPPORT.BBS: it is the display file being shown",
       {}},
      {"html over a device, which is not replaced",
       {"--html", "/dev/full", "SUPPORT.BBS"},
       "cannot write /dev/full: it is not a regular file",
       {}},
      {"html into a FIFO, which is never waited on",
       {"--html", "PIPE", "SUPPORT.BBS"},
       "cannot write PIPE: it is not a regular file",
       {}},
      {"ans into a device",
       {"--ans", "/dev/null", "SUPPORT.BBS"},
       "cannot write /dev/null/page-01.ans: Not a directory",
       {}},
      {"ans page name taken by a folder",
       {"--ans", "pages", "SUPPORT.BBS"},
       "cannot write pages/page-01.ans: it is a folder",
       {}},
      {"html file too large",
       {"--html", "out.html", "SUPPORT.BBS"},
       "cannot write out.html: File too large",
       file_limit},
  };
  if (CanRenderPng()) {
    cases.push_back({"png file too large",
                     {"--png", "out", "SUPPORT.BBS"},
                     "cannot write out/page-01.png: File too large",
                     file_limit});
  }
  const std::string display_file =
      "@X0F@MOREON@@BREAKON@@CLS@\r\n@X1B" + std::string(200, 'x') + "\r\n";
  for (const Case& c : cases) {
    ScopedTempDir dir;
    ASSERT_EQ(mkdir("FOLDER.BBS", 0777), 0);
    ASSERT_EQ(mkdir("pages", 0777), 0);
    ASSERT_EQ(mkdir("pages/page-01.ans", 0777), 0);
    WriteFile("SUPPORT.BBS", display_file);
    WriteFile("taken", "");
    ASSERT_EQ(mkfifo("PIPE", 0666), 0);
    pelmar::testing::ProgramSetup setup;
    setup.in_child = c.in_child;
    pelmar::testing::RunResult run = RunViewer(c.args, setup);
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.errors, "pelmar-view: " + c.err + "\n") << c.name;
    EXPECT_EQ(ReadFile("SUPPORT.BBS"), display_file) << c.name << ": the display file kept";
    if (c.err.starts_with("cannot open") || c.err.starts_with("cannot read")) {
      EXPECT_EQ(pelmar::testing::ListFiles(),
                (std::vector<std::string>{"FOLDER.BBS", "PIPE", "SUPPORT.BBS", "pages", "taken"}))
          << c.name << ": nothing made";
    }
    for (const char* folder : {".", "out", "pages"}) {
      if (!std::filesystem::is_directory(folder)) continue;
      for (const std::string& name : pelmar::testing::ListFiles(folder)) {
        EXPECT_FALSE(name.starts_with(".")) << c.name << ": a temporary left: " << name;
      }
    }
  }
}

TEST(ViewE2eTest, Version) {
  ScopedTempDir dir;
  pelmar::testing::RunResult run = RunViewer({"--version"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "pelmar-view 1.0\n");
  EXPECT_EQ(run.errors, "");
}

TEST(ViewE2eTest, Help) {
  ScopedTempDir dir;
  pelmar::testing::RunResult run = RunViewer({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, HelpText(CanRenderPng()));
  EXPECT_EQ(run.errors, "");
}

TEST(ViewE2eTest, ImagesAskedOfABuildWithoutThem) {
#ifdef PELMAR_VIEW_HAVE_ANSILOVE
  ASSERT_TRUE(CanRenderPng()) << "the build found libansilove";
  GTEST_SKIP() << "this build makes images";
#else
  ASSERT_FALSE(CanRenderPng()) << "the build found no libansilove";
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", "x\r\n");
  pelmar::testing::RunResult run = RunViewer({"--png", "out", "SUPPORT.BBS"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors,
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
  pelmar::testing::RunResult run = RunViewer({"--plain", "HUGE.BBS"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, PageSeparator(1) + "\nHEAD\nTAIL\n");
  EXPECT_LT(run.max_rss_kib, kMemoryLimitKib) << "memory held for a file of " << kSize;
}

}  // namespace
}  // namespace pelmar::view
