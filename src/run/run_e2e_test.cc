// Runs of the real program in a fresh folder, checked byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

const std::string kExample = std::string(PELMAR_SOURCE_DIR) + "/example/";

std::string Report(const std::string& text, const std::string& place) {
  return std::string(kPlainTitle) + "\r\n" + text + " in module PELMAR10 at address " + place +
         "\r\n";
}

// A flagged board in the board list's fixed columns.
std::string Board(std::string name, const std::string& reg, const std::string& tel) {
  name.resize(33, ' ');
  return name + " " + reg + "  " + tel + " *      9600";
}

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
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
  EXPECT_EQ(ReadFile("PELMAR.CFG"), config);
  EXPECT_EQ(ReadFile("BOARDS.LST"), boards);
}

TEST(RunTest, ScratchFilesOfAnEarlierRunAreReplacedAndRemoved) {
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", DosLines({"boards.lst", "support", "0"}));
  WriteFile("BOARDS.LST", DosLines({Board("Only Board", "0001", "212-555-0101")}));
  // What an interrupted run left: a staging file of 40 records and stale work files.
  WriteFile("OUTPLM.BIN", std::string(40 * 128, 'x'));
  WriteFile("outplm.bak", "stale\r\n");
  WriteFile("OUTPLM.DAT", "stale\r\n");

  testing::RunResult run = RunPelmar();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kPlainTitle);
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
  std::string display = *ReadFile("SUPPORT.BBS");
  EXPECT_NE(display.find("Only Board"), std::string::npos);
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
  EXPECT_EQ(ReadFile("SUPPORT.BBS"), "");
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
}

TEST(RunTest, FailuresEndWithTheReportAndLeaveFilesAsFarAsTheyGot) {
  const std::string board = Board("Only Board", "0001", "212-555-0101");
  const std::string sort_line = "2120001Only Board                       -555-01019600";
  const struct {
    const char* name;
    std::optional<std::string> config;
    std::string report;
    std::vector<std::string> files_after;  // besides PELMAR.CFG and BOARDS.LST
  } cases[] = {
      {"no PELMAR.CFG", std::nullopt, Report("File not found", "0001:0002"), {}},
      {"PELMAR.CFG of one line",
       DosLines({"BOARDS.LST"}),
       Report("Input past end of file", "0001:0003"),
       {}},
      {"empty board-list path",
       DosLines({"", "SUPPORT"}),
       Report("Bad file name or number", "0002:0001"),
       {}},
      {"no board list",
       DosLines({"NONE.LST", "SUPPORT"}),
       Report("File not found", "0002:0002"),
       {}},
      {"board list in a missing folder",
       DosLines({"NONE\\BOARDS.LST", "SUPPORT"}),
       Report("Path not found", "0002:0001"),
       {}},
      {"drive other than C:",
       DosLines({"D:\\BOARDS.LST", "SUPPORT"}),
       Report("Device unavailable", "0002:0001"),
       {}},
      {"base name with an extension",
       DosLines({"BOARDS.LST", "SUPPORT.TXT", "0"}),
       Report("Bad file name", "0006:0001"),
       {"OUTPLM.BAK", "OUTPLM.BIN", "OUTPLM.DAT"}},
      {"base name of ten letters",
       DosLines({"BOARDS.LST", "SUPPORTERS", "0"}),
       Report("Bad file name", "0006:0001"),
       {"OUTPLM.BAK", "OUTPLM.BIN", "OUTPLM.DAT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.config) WriteFile("PELMAR.CFG", *c.config);
    WriteFile("BOARDS.LST", DosLines({board}));

    testing::RunResult run = RunPelmar();

    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, c.report);
    std::vector<std::string> expected = {"BOARDS.LST"};
    if (c.config) expected.push_back("PELMAR.CFG");
    expected.insert(expected.end(), c.files_after.begin(), c.files_after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFiles(), expected);
    EXPECT_EQ(ReadFile("BOARDS.LST"), DosLines({board}));
    if (c.config) {
      EXPECT_EQ(ReadFile("PELMAR.CFG"), *c.config);
    }
    if (!c.files_after.empty()) {
      EXPECT_EQ(ReadFile("OUTPLM.BAK"), DosLines({sort_line}));
      EXPECT_EQ(ReadFile("OUTPLM.DAT"), DosLines({sort_line}));
      std::string record = " Only Board                        0001 212-555-0101 9600  ";
      record.resize(128, '\0');
      EXPECT_EQ(ReadFile("OUTPLM.BIN"), record);
    }
  }
}

}  // namespace
}  // namespace pelmar
