#include "stage/stage.h"

#include <gtest/gtest.h>

#include <string>

#include "stage/record_file.h"
#include "stage/staging_format.h"
#include "testing/run_error_check.h"
#include "testing/temp_dir.h"
#include "textio/run_files.h"

namespace pelmar {
namespace {

using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

const std::string kName33 = "Metropolitan Modem Society Annex!";  // 33 characters
// A SortLine of 54 characters.
const std::string kFull = "2120500" + kName33 + "-555-013314400";

TEST(StageTest, RowTextFromSortLines) {
  const struct {
    const char* name;
    std::string sort_line;
    std::string row_text;
  } cases[] = {
      {"54 characters", kFull, " " + kName33 + " 0500 212-555-0133 14400 "},
      {"53: a baud of four", kFull.substr(0, 53), " " + kName33 + " 0500 212-555-0133 1440  "},
      {"50: a baud of one", kFull.substr(0, 50), " " + kName33 + " 0500 212-555-0133 1     "},
      // The baud column shows the baud: nothing, not the end of the telephone number.
      {"49: no baud", kFull.substr(0, 49), " " + kName33 + " 0500 212-555-0133       "},
      {"longer than 54: the rest is not shown", kFull + "99",
       " " + kName33 + " 0500 212-555-0133 14400 "},
      {"short: later pieces shorter, blanks fill", "2120500Tiny",
       " Tiny 0500 212  " + std::string(43, ' ')},
      {"an empty line: 59 blanks", "", std::string(59, ' ')},
  };
  for (const auto& c : cases) {
    std::string row_text = "left over";
    MakeRowText(c.sort_line, row_text);
    EXPECT_EQ(row_text, c.row_text) << c.name;
    EXPECT_EQ(row_text.size(), kRowTextSize) << c.name;
  }
}

TEST(StageTest, WritesOneRecordPerLineAndEmptiesAStaleFile) {
  ScopedTempDir dir;
  // A staging file of 40 records left by an interrupted run.
  {
    RunFiles earlier_run;
    RecordFile stale(earlier_run.CreateOutput("OUTPLM.BIN", FileRole::kStagingFile,
                                              HostFile::Access::kReadWrite));
    for (std::uint64_t n = 1; n <= 40; ++n) stale.Write(n, "stale board " + std::to_string(n));
    stale.Close();
  }
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i)
    lines.push_back("212000" + std::to_string(i) + "Board " + std::to_string(i));
  lines.push_back("");
  WriteFile("OUTPLM.DAT", DosLines(lines));

  RunFiles files;
  StageBoards(files);

  std::string bin = *ReadFile("OUTPLM.BIN");
  ASSERT_EQ(bin.size(), 11 * kRecordSize) << "the stale records are gone";
  RecordFile staging(files.ReopenOutput("OUTPLM.BIN", FileRole::kStagingFile));
  EXPECT_EQ(staging.Count(), 11u);
  for (std::uint64_t n = 1; n <= 11; ++n) {
    // Lines of 14 characters: the name, registration and area code, then blanks.
    std::string expected = n <= 10 ? " Board " + std::to_string(n - 1) + " 000" +
                                         std::to_string(n - 1) + " 212  " + std::string(40, ' ')
                                   : std::string(59, ' ');
    EXPECT_EQ(staging.Read(n), expected) << "record " << n;
    EXPECT_EQ(bin.substr((n - 1) * kRecordSize, kRowTextSize), expected) << "record " << n;
    EXPECT_EQ(bin.substr((n - 1) * kRecordSize + kRowTextSize, kRecordSize - kRowTextSize),
              std::string(kRecordSize - kRowTextSize, '\0'))
        << "record " << n << " ends in zero bytes";
  }
}

TEST(StageTest, EmptySortedFileGivesEmptyStagingFile) {
  ScopedTempDir dir;
  WriteFile("OUTPLM.DAT", "");
  RunFiles files;
  StageBoards(files);
  EXPECT_EQ(ReadFile("OUTPLM.BIN"), "");
}

TEST(StageTest, MissingSortedFileIsNotFound) {
  ScopedTempDir dir;
  EXPECT_EQ(testing::FailureOf([] {
              RunFiles files;
              StageBoards(files);
            }),
            testing::Failure(error_text::kFileNotFound, FileRole::kSortedFile, FileOp::kReopen));
}

TEST(StageTest, RecordCountIgnoresAPartialRecord) {
  ScopedTempDir dir;
  WriteFile("OUTPLM.BIN", std::string(3 * kRecordSize + 100, ' '));
  RunFiles files;
  RecordFile staging(files.ReopenOutput("OUTPLM.BIN", FileRole::kStagingFile));
  EXPECT_EQ(staging.Count(), 3u);
}

}  // namespace
}  // namespace pelmar
