// Runs of the real program in a fresh folder, checked byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/boards.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::DosLines;
using testing::kPlainTitle;
using testing::ListFiles;
using testing::ReadFile;
using testing::RunPelmar;
using testing::ScopedTempDir;
using testing::WriteFile;

// The slash at the end lets the tests append a bare file name. The inputs are read through this
// path while the run's own files are named relative to its fresh folder.
const std::string kExample = std::string(PELMAR_SOURCE_DIR) + "/example/";

// A flagged board in the board list's fixed columns.
std::string Board(const std::string& name, const std::string& reg, const std::string& tel) {
  // Only the name, registration and telephone number vary between tests; the flag and the speed
  // stay fixed. With area "415" a board at 212-555-0101 is left out, with "0" it is listed.
  return testing::BoardListLine(name, reg, tel, "*", "9600");
}

// The inputs are held in strings so that they can be compared once more after the run, which must
// only read them.
TEST(RunTest, ExampleGivesTheExpectedDisplayFileAndLeavesNothingElse) {
  ScopedTempDir dir;
  const std::string config = *ReadFile(kExample + "PELMAR.CFG");
  const std::string boards = *ReadFile(kExample + "BOARDS.LST");
  WriteFile("PELMAR.CFG", config);
  WriteFile("BOARDS.LST", boards);

  testing::RunResult run = RunPelmar();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kPlainTitle);
  EXPECT_EQ(ReadFile("SUPPORT.BBS"),
            ReadFile(std::string(PELMAR_SOURCE_DIR) + "/src/run/testdata/SUPPORT.BBS"));
  // The exact list of names catches a scratch file left behind as well as a missing display file.
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
  EXPECT_EQ(ReadFile("PELMAR.CFG"), config);
  EXPECT_EQ(ReadFile("BOARDS.LST"), boards);
}

// The example's files as a Unix editor saves them.
std::string WithLfLineEnds(std::string text) {
  // Every CR goes, not only one before an LF. The text is taken by value, so the caller's DOS copy
  // stays as it was for the other cases.
  std::erase(text, '\r');
  return text;
}

// The example's files with lines from `from` on in Unix text: lines added by `echo >>` to
// the file a DOS editor saved.
std::string WithLinesAdded(const std::string& text, int from) {
  std::size_t at = 0;
  // Lines count from 1, and each step moves past one CR LF. For "a\r\nb\r\n" and `from` 2, `at`
  // becomes 1 + 2 = 3, which gives "a\r\n" and then "b\n". The text must hold at least `from` - 1
  // CR LF line ends, since a search that finds none does not give a usable offset.
  for (int line = 1; line < from; ++line) at = text.find("\r\n", at) + 2;
  return text.substr(0, at) + WithLfLineEnds(text.substr(at));
}

// The example's board list as a Unix editor saves it, with lines `from` to `to` pasted in from
// the DOS one.
std::string WithDosLinesPasted(const std::string& dos, int from, int to) {
  std::string text;
  std::size_t at = 0;
  // The loop ends when `at` reaches the size exactly, so `dos` must end in CR LF: with a tail that
  // has none, `find` gives npos, npos + 2 wraps to 1, and the walk would start over near the
  // beginning.
  for (int line = 1; at < dos.size(); ++line) {
    const std::size_t end = dos.find("\r\n", at) + 2;
    text += line >= from && line <= to ? dos.substr(at, end - at)
                                       : WithLfLineEnds(dos.substr(at, end - at));
    at = end;
  }
  return text;
}

TEST(RunTest, UnixAndMixedTextFilesGiveTheSameDisplayFileAsDosOnes) {
  const std::string config = *ReadFile(kExample + "PELMAR.CFG");
  const std::string boards = *ReadFile(kExample + "BOARDS.LST");
  const std::string expected =
      *ReadFile(std::string(PELMAR_SOURCE_DIR) + "/src/run/testdata/SUPPORT.BBS");
  // All cases share one expected file, the one the plain DOS example must give too. In the Ctrl-Z
  // case the board list's only CR LF stands after the Ctrl-Z, so a reader that let the text there
  // decide anything would show it here.
  const struct {
    const char* name;
    std::string config;
    std::string boards;
  } cases[] = {
      {"both with LF line ends", WithLfLineEnds(config), WithLfLineEnds(boards)},
      {"PELMAR.CFG with LF, the board list with CR LF", WithLfLineEnds(config), boards},
      {"PELMAR.CFG with CR LF, the board list with LF", config, WithLfLineEnds(boards)},
      {"the board list with LF and a Ctrl-Z then CR LF text after it", config,
       WithLfLineEnds(boards) + "\x1a" + "ignored\r\n"},
      {"the board list's last two boards added by echo >>", config, WithLinesAdded(boards, 39)},
      {"the board list's last ten lines added by echo >>", config, WithLinesAdded(boards, 31)},
      {"a Unix board list with two DOS lines pasted in", config, WithDosLinesPasted(boards, 3, 4)},
      {"PELMAR.CFG's lines after the first added by echo >>", WithLinesAdded(config, 2), boards},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that the display file of the case before cannot pass for this
    // one's.
    ScopedTempDir dir;
    WriteFile("PELMAR.CFG", c.config);
    WriteFile("BOARDS.LST", c.boards);

    testing::RunResult run = RunPelmar();

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, kPlainTitle);
    EXPECT_EQ(ReadFile("SUPPORT.BBS"), expected);
    EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
  }
}

TEST(RunTest, HelpAndVersionAloneAnswerAndTouchNoFile) {
  const struct {
    const char* arg;
    std::string output_start;
  } cases[] = {
      {"--help", "usage: pelmar\n\nWrites the support-board bulletin"},
      {"--version", "pelmar 1.0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    ScopedTempDir dir;
    // With valid inputs in place, a run started by mistake would succeed and leave SUPPORT.BBS,
    // which the list of files below would show.
    WriteFile("PELMAR.CFG", *ReadFile(kExample + "PELMAR.CFG"));
    WriteFile("BOARDS.LST", *ReadFile(kExample + "BOARDS.LST"));

    testing::RunResult run = testing::RunCommandLine(PELMAR_BINARY, {c.arg});

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.output.starts_with(c.output_start)) << run.output;
    EXPECT_EQ(run.output.find(kPlainTitle), std::string::npos) << "no run, no title";
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG"}));
  }
  // This folder has no PELMAR.CFG, so the help must come without any input to read.
  ScopedTempDir dir;
  testing::RunResult help = testing::RunCommandLine(PELMAR_BINARY, {"--help"});
  EXPECT_NE(help.output.find("PELMAR.CFG"), std::string::npos) << "where it runs";
  EXPECT_NE(help.output.find("man pelmar"), std::string::npos) << "where the manual is";
}

TEST(RunTest, AnyOtherCommandLineIsARunThatIgnoresIt) {
  // Each list misses being exactly one "--help" or "--version": by a second argument, even an
  // empty one, by case, by spelling or by a suffix. "SUPPORT" is a plain word.
  const std::vector<std::string> command_lines[] = {
      {"--help", "--version"}, {"--HELP"}, {"-h"}, {"--version=1"}, {"--help", ""}, {"SUPPORT"},
  };
  for (const std::vector<std::string>& args : command_lines) {
    // The leading :: is needed, because inside this namespace a bare `testing` finds
    // pelmar::testing before GoogleTest's.
    SCOPED_TRACE(::testing::PrintToString(args));
    ScopedTempDir dir;
    WriteFile("PELMAR.CFG", *ReadFile(kExample + "PELMAR.CFG"));
    WriteFile("BOARDS.LST", *ReadFile(kExample + "BOARDS.LST"));

    testing::RunResult run = testing::RunCommandLine(PELMAR_BINARY, args);

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, kPlainTitle);
    EXPECT_EQ(ReadFile("SUPPORT.BBS"),
              ReadFile(std::string(PELMAR_SOURCE_DIR) + "/src/run/testdata/SUPPORT.BBS"));
  }
}

// The expected display file has a second, independent producer: the shell pipeline of the
// benchmarks (mawk, sort, mawk), written from the same description of the format. A change
// of the frame must be made in both, or this fails.
TEST(RunTest, TheExpectedDisplayFileIsWhatTheShellPipelineWrites) {
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", *ReadFile(kExample + "PELMAR.CFG"));
  WriteFile("BOARDS.LST", *ReadFile(kExample + "BOARDS.LST"));

  testing::RunResult run =
      testing::RunCommandLine("/bin/sh", {std::string(PELMAR_SOURCE_DIR) + "/bench/pipeline.sh"});

  // Stops the test here, as comparing the display file says nothing once the pipeline has failed.
  ASSERT_EQ(run.exit_code, 0) << "the pipeline (it needs mawk) failed: " << run.errors;
  EXPECT_EQ(ReadFile("SUPPORT.BBS"),
            ReadFile(std::string(PELMAR_SOURCE_DIR) + "/src/run/testdata/SUPPORT.BBS"));
}

TEST(RunTest, ScratchFilesOfAnEarlierRunAreReplacedAndRemoved) {
  ScopedTempDir dir;
  // The names are in lower case on purpose: they must still reach BOARDS.LST and give SUPPORT.BBS.
  WriteFile("PELMAR.CFG", DosLines({"boards.lst", "support", "0"}));
  WriteFile("BOARDS.LST", DosLines({Board("Only Board", "0001", "212-555-0101")}));
  // What an interrupted run left: a staging file of 40 records and stale work files.
  WriteFile("OUTPLM.BIN", std::string(std::size_t{40} * 128, 'x'));
  // A leftover in lower case must go as well, also where the host tells case apart.
  WriteFile("outplm.bak", "stale\r\n");
  WriteFile("OUTPLM.DAT", "stale\r\n");

  testing::RunResult run = RunPelmar();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kPlainTitle);
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
  std::string display = *ReadFile("SUPPORT.BBS");
  EXPECT_NE(display.find("Only Board"), std::string::npos);
  // The stale staging file is 40 * 128 = 5120 bytes of 'x', far more than one board needs, so
  // records that outlived the new run would show up as x's.
  EXPECT_EQ(display.find("xxxx"), std::string::npos) << "no stale record is listed";
  EXPECT_EQ(display.find("Page"), std::string::npos) << "one board, one page, no page number";
}

TEST(RunTest, NoSupportBoardGivesAnEmptyDisplayFile) {
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", DosLines({"BOARDS.LST", "SUPPORT", "415"}));
  WriteFile("BOARDS.LST", DosLines({Board("Elsewhere", "0001", "212-555-0101")}));
  testing::RunResult run = RunPelmar();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kPlainTitle);
  // An empty file, not a missing one: having nothing to list is a success.
  EXPECT_EQ(ReadFile("SUPPORT.BBS"), "");
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
}

// Besides the report on standard output, a failure names what failed on standard error,
// so that a job that keeps only errors still tells which file it was and where.
TEST(RunTest, AFailureNamesItsFileOnStandardError) {
  const struct {
    const char* label;
    std::vector<std::string> config;  // nothing: no PELMAR.CFG
    std::string expected;             // "@" stands for the run's folder
  } cases[] = {
      {"no PELMAR.CFG", {}, "pelmar: PELMAR.CFG (@/PELMAR.CFG): File not found\n"},
      {"no board list",
       {"BOARDS.LST", "SUPPORT", "0"},
       "pelmar: BOARDS.LST (@/BOARDS.LST): File not found\n"},
      {"a folder fitted to 8.3",
       {"bulletin-lists\\BOARDS.LST", "SUPPORT", "0"},
       "pelmar: bulletin-lists\\BOARDS.LST: Path not found (\"bulletin-lists\" is not an 8.3 "
       "name and is read as \"BULLETIN.-LI\")\n"},
      {"a name the rules refuse",
       {"my-boards.txt", "SUPPORT", "0"},
       "pelmar: my-boards.txt: Bad file name (\"my-boards.txt\" is not an 8.3 name: its first "
       "eight letters and the rest give a name with two \".\")\n"},
      {"a display file that is a folder",
       {"LIST.TXT", "SUPPORT", "0"},
       "pelmar: SUPPORT.BBS (@/SUPPORT.BBS): Path/File access error\n"},
      // A name of megabytes is shown as far as a name may go, not echoed whole.
      {"a name of 10 MB",
       {std::string(10 << 20, 'N'), "SUPPORT", "0"},
       "pelmar: " + std::string(129, 'N') +
           "\u2026: Bad file name (the name is longer than 129 characters)\n"},
      {"a name of 130 characters, cut",
       {std::string(130, 'N'), "SUPPORT", "0"},
       "pelmar: " + std::string(129, 'N') +
           "\u2026: Bad file name (the name is longer than 129 characters)\n"},
  };
  // The cases fail at different phases on the same set of files, so each one depends on what its
  // configuration names.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    if (!c.config.empty()) WriteFile("PELMAR.CFG", DosLines(c.config));
    // LIST.TXT holds a board that is selected, so the case that names it gets through to the
    // display file. BOARDS.LST is never written, which is what the second case needs.
    WriteFile("LIST.TXT", DosLines({Board("Only Board", "0001", "212-555-0101")}));
    // The folder takes the display file's name in every case, but only the case that gets as far
    // as writing it meets it.
    std::filesystem::create_directory("SUPPORT.BBS");
    testing::RunResult run = testing::RunCommandLine(PELMAR_BINARY, {});
    std::string expected = c.expected;
    // Puts the run's folder in for each "@", so "(@/BOARDS.LST)" in /tmp/r becomes
    // "(/tmp/r/BOARDS.LST)". The search begins again from the start each time, so the folder's own
    // path must hold no "@".
    for (std::size_t at; (at = expected.find('@')) != std::string::npos;) {
      expected.replace(at, 1, std::filesystem::current_path().string());
    }
    EXPECT_EQ(run.exit_code, 1) << run.output;
    // The whole of standard error is compared, so a second message or a missing line end fails
    // too.
    EXPECT_EQ(run.errors, expected);
  }
}

}  // namespace
}  // namespace pelmar
