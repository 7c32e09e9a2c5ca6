/*
 * Tests staging at two levels. The first test compares the RowText and the record made from single
 * lines with literal text; the others put a sorted file in a folder of their own, run StageBoards
 * or open a RecordFile, and look at the outcome. RecordsOf builds its expected bytes with
 * MakeRowText itself, so the test that uses it checks how lines are split, ordered and written in
 * blocks, while the layout of a row rests on the literals elsewhere.
 */
#include "stage/stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/run_files.h"
#include "stage/record_file.h"
#include "stage/staging_format.h"
#include "testing/run_error_check.h"
#include "testing/scratch.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;

const std::string kName33 = "Metropolitan Modem Society Annex!";  // 33 characters
// A SortLine of 54 characters.
const std::string kFull = "2120500" + kName33 + "-555-013314400";

// The lengths lie around the two that MakeStagingRecord branches on: 49 (area code 3, registration
// 4, name 33, rest of the telephone 9) and 54, with the baud. From 49 on the pieces go to fixed
// places, below it they are joined at a running position.
TEST(StageTest, RowTextFromSortLines) {
  const struct {
    const char* name;
    std::string sort_line;
    // All 59 characters, blanks included. "2120500Tiny" puts the name at offsets 1-4, 0500 at 6-9
    // and 212 at 11-13, so 45 blanks follow: two in the literal and 43 added.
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
    // Old contents show that the text is replaced, not added to.
    std::string row_text = "left over";
    MakeRowText(c.sort_line, row_text);
    EXPECT_EQ(row_text, c.row_text) << c.name;
    EXPECT_EQ(row_text.size(), kRowTextSize) << c.name;
    // The record is made in place over whatever the block held before.
    std::string record(kRecordSize, 'x');
    MakeStagingRecord(c.sort_line, record.data());
    // The strings compare by size, NULs included, so each of the 69 bytes after the RowText must
    // be zero.
    EXPECT_EQ(record, c.row_text + std::string(kRecordSize - kRowTextSize, '\0')) << c.name;
  }
}

// The records a staging file holds for `lines`, one after the other.
std::string RecordsOf(const std::vector<std::string>& lines) {
  std::string records;
  std::string row_text;
  for (const std::string& line : lines) {
    MakeRowText(line, row_text);
    records += row_text;
    // Fills up to 128 bytes, so that line i, counted from 0, begins at i x 128.
    records.append(kRecordSize - kRowTextSize, '\0');
  }
  return records;
}

// `count` SortLines of 53 characters that differ from each other, so a record out of place
// shows.
std::vector<std::string> SortLines(std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "212%04zu%s-555-%04zu2400", i % 10000, kName33.c_str(),
                  i / 10000 % 10000);
    lines.push_back(line);
  }
  return lines;
}

// The first cases are about where lines end, the last four about block edges. With 2049 lines
// NewRecord finds its block full and hands it over; 10247 lines make five full blocks and one of 7
// records, more than the four filled ahead.
TEST(StageTest, StagesTheLinesOfTheSortedFileByTheTextFileRules) {
  const std::vector<std::string> some = SortLines(3);
  const struct {
    const char* name;
    std::string sorted_file;
    std::vector<std::string> lines;
  } cases[] = {
      {"a last line without CR LF", some[0] + "\r\n" + some[1], {some[0], some[1]}},
      {"a lone CR ends a line", some[0] + "\r" + some[1] + "\r\n", {some[0], some[1]}},
      {"an LF alone ends a line among CR LF lines",
       some[0] + "\n" + some[1] + "\r\n",
       {some[0], some[1]}},
      {"LF CR: two line ends", "212\n\r0500\r\n", {"212", "", "0500"}},
      {"NUL bytes are dropped", "21" + std::string(1, '\0') + some[0] + "\r\n", {"21" + some[0]}},
      {"Ctrl-Z ends the file", some[0] + "\r\n\x1a" + some[1] + "\r\n", {some[0]}},
      {"empty lines are records of blanks", "\r\n\r\n", {"", ""}},
      {"Unix line ends", some[0] + "\n" + some[1] + "\n", {some[0], some[1]}},
      // The records of a block are written at once; the file is the same at its edges.
      {"one record less than a block", DosLines(SortLines(kRecordWriteBlock - 1)),
       SortLines(kRecordWriteBlock - 1)},
      {"exactly one block", DosLines(SortLines(kRecordWriteBlock)), SortLines(kRecordWriteBlock)},
      {"one record into a second block, written by a thread",
       DosLines(SortLines(kRecordWriteBlock + 1)), SortLines(kRecordWriteBlock + 1)},
      {"several blocks, the last one short", DosLines(SortLines(5 * kRecordWriteBlock + 7)),
       SortLines(5 * kRecordWriteBlock + 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    RunFiles files;
    testing::WriteScratch(files, "OUTPLM.DAT", FileRole::kSortedFile, c.sorted_file);
    StageBoards(files);
    // A missing file becomes a text that cannot match, so the case fails with a message instead of
    // reading an empty optional.
    const std::string bin = ReadFile("OUTPLM.BIN").value_or("(missing)");
    const std::string expected = RecordsOf(c.lines);
    EXPECT_EQ(bin.size(), expected.size());
    // Stops at the end of the shorter string, so a file with extra bytes after the right ones
    // passes here and is caught only by the size check above.
    const auto same = static_cast<std::size_t>(
        std::mismatch(bin.begin(), bin.end(), expected.begin(), expected.end()).first -
        bin.begin());
    // Reports a place, not the contents, which reach 1.3 MB in the largest case. A difference at
    // byte 300 is in record 300 / 128 + 1 = 3.
    EXPECT_EQ(same, expected.size()) << "first difference in record " << same / kRecordSize + 1;
  }
}

TEST(StageTest, WritesOneRecordPerLineAndEmptiesAStaleFile) {
  ScopedTempDir dir;
  // A staging file of 40 records left by an interrupted run.
  {
    // The block ends the earlier run's objects before the new run begins.
    RunFiles earlier_run;
    RecordFile stale(earlier_run.CreateOutput("OUTPLM.BIN", FileRole::kStagingFile));
    for (std::uint64_t n = 1; n <= 40; ++n) stale.Write(n, "stale board " + std::to_string(n));
    stale.Close();
  }
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i)
    lines.push_back("212000" + std::to_string(i) + "Board " + std::to_string(i));
  // An empty last line still has to give a record, the eleventh.
  lines.push_back("");
  RunFiles files;
  testing::WriteScratch(files, "OUTPLM.DAT", FileRole::kSortedFile, DosLines(lines));
  StageBoards(files);

  std::string bin = *ReadFile("OUTPLM.BIN");
  // Records 12 to 40 would survive if the file were only written over. The test stops here on a
  // wrong size, because the loop below takes 11 records out of `bin`.
  ASSERT_EQ(bin.size(), 11 * kRecordSize) << "the stale records are gone";
  RecordFile staging(files.ReopenOutput("OUTPLM.BIN", FileRole::kStagingFile));
  EXPECT_EQ(staging.Count(), 11u);
  char records[11 * kRecordSize];
  ASSERT_EQ(staging.ReadRecords(1, 11, records), 11u);
  // Checks each record twice, as ReadRecords returns it and in the raw bytes of the file, so a
  // fault in the reading cannot hide one in the writing.
  for (std::size_t n = 1; n <= 11; ++n) {
    // Lines of 14 characters: the name, registration and area code, then blanks.
    std::string expected = n <= 10 ? " Board " + std::to_string(n - 1) + " 000" +
                                         std::to_string(n - 1) + " 212  " + std::string(40, ' ')
                                   : std::string(59, ' ');
    EXPECT_EQ(std::string_view(records + (n - 1) * kRecordSize, kRowTextSize), expected)
        << "record " << n;
    EXPECT_EQ(bin.substr((n - 1) * kRecordSize, kRowTextSize), expected) << "record " << n;
    EXPECT_EQ(bin.substr((n - 1) * kRecordSize + kRowTextSize, kRecordSize - kRowTextSize),
              std::string(kRecordSize - kRowTextSize, '\0'))
        << "record " << n << " ends in zero bytes";
  }
}

TEST(StageTest, EmptySortedFileGivesEmptyStagingFile) {
  ScopedTempDir dir;
  RunFiles files;
  testing::WriteScratch(files, "OUTPLM.DAT", FileRole::kSortedFile, "");
  StageBoards(files);
  // Compares with an optional, so the file must exist and be empty: it is created even though no
  // record is ever asked for.
  EXPECT_EQ(ReadFile("OUTPLM.BIN"), "");
}

TEST(StageTest, MissingSortedFileIsNotFound) {
  ScopedTempDir dir;
  // The failure names the sorted file because StageBoards reopens it before it creates the staging
  // file.
  EXPECT_EQ(testing::FailureOf([] {
              RunFiles files;
              StageBoards(files);
            }),
            testing::Failure(error_text::kFileNotFound, FileRole::kSortedFile, FileOp::kReopen));
}

TEST(StageTest, RecordCountIgnoresAPartialRecord) {
  ScopedTempDir dir;
  RunFiles files;
  testing::WriteScratch(files, "OUTPLM.BIN", FileRole::kStagingFile,
                        std::string(3 * kRecordSize + 100, ' '));
  RecordFile staging(files.ReopenOutput("OUTPLM.BIN", FileRole::kStagingFile));
  // 484 bytes / 128 = 3, with 100 bytes left over that are not counted.
  EXPECT_EQ(staging.Count(), 3u);
}

}  // namespace
}  // namespace pelmar
