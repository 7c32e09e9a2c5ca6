/*
 * Runs ReadConfiguration on a PELMAR.CFG written for each case in a temporary directory, and
 * compares the three fields or the error it throws. Every call gets a fresh RunFiles, because that
 * object keeps the run's lock on the file. Successful reads cover the area list, overlong lines
 * and names with blanks; the last test covers failures.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/run_files.h"
#include "host/run_error.h"
#include "testing/run_error_check.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::DosLines;
using testing::ScopedTempDir;
using testing::WriteFile;

TEST(ConfigTest, ReadsPathBaseNameAndAreaList) {
  const struct {
    const char* name;
    // The first two entries double as the expected board list and base name, so a case needs at
    // least two lines.
    std::vector<std::string> lines;
    const char* area_list;
  } cases[] = {
      {"two entries", {"BOARDS.LST", "SUPPORT", "212", "415"}, "212,415,"},
      {"exactly two lines", {"BOARDS.LST", "SUPPORT"}, ""},
      {"0 means all areas and ends the list", {"B", "S", "212", "0", "415"}, "0"},
      {"0 as the only entry", {"B", "S", "0"}, "0"},
      {"an empty entry adds a lone comma", {"B", "S", "212", ""}, "212,,"},
      {"entries are taken as written", {"B", "S", "2121", " 0", "0 ", "00"}, "2121, 0,0 ,00,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFile("PELMAR.CFG", DosLines(c.lines));
    // Declared after the directory and so destroyed before it, which ends the hold on PELMAR.CFG
    // first.
    RunFiles files;
    Configuration config = ReadConfiguration(files);
    EXPECT_EQ(config.board_list, c.lines[0]);
    EXPECT_EQ(config.base_name, c.lines[1]);
    EXPECT_EQ(config.area_list, c.area_list);
  }
}

// A name is at most 129 characters: of a longer line one character more is kept, enough
// for the name to be refused as too long when it is used, and never the whole line.
TEST(ConfigTest, LinesLongerThanAnyNameAreKeptToOneCharacterMore) {
  const std::string longest(129, 'L');
  // Far past the 130 characters kept: the reader must skip the other 1,048,446 up to the line end,
  // or they would turn up as the next line.
  const std::string huge(1 << 20, 'H');
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string board_list;
    std::string base_name;
  } cases[] = {
      {"names of 129 characters, whole", {longest, longest, "212"}, longest, longest},
      {"a line 1 of 130 characters", {longest + "X", "SUPPORT", "212"}, longest + "X", "SUPPORT"},
      {"a line 1 of 1 MiB", {huge, "SUPPORT", "212"}, huge.substr(0, 130), "SUPPORT"},
      {"a line 2 of 1 MiB", {"BOARDS.LST", huge, "212"}, "BOARDS.LST", huge.substr(0, 130)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFile("PELMAR.CFG", DosLines(c.lines));
    RunFiles files;
    Configuration config = ReadConfiguration(files);
    EXPECT_EQ(config.board_list, c.board_list);
    EXPECT_EQ(config.base_name, c.base_name);
    EXPECT_EQ(config.area_list, "212,") << "the lines after a long one are read as ever";
  }
}

TEST(ConfigTest, BlanksArePartOfThePathAndLowerCaseFileNameIsFound) {
  ScopedTempDir dir;
  WriteFile("pelmar.cfg", " MY LIST.TXT \r\nSUPPORT");
  RunFiles files;
  Configuration config = ReadConfiguration(files);
  EXPECT_EQ(config.board_list, " MY LIST.TXT ");
  EXPECT_EQ(config.base_name, "SUPPORT");
  EXPECT_EQ(config.area_list, "");
}

TEST(ConfigTest, MissingOrShortFileFails) {
  const struct {
    const char* name;
    std::optional<std::string> content;
    ErrorText error;
    FileOp op;
  } cases[] = {
      {"no file", std::nullopt, error_text::kFileNotFound, FileOp::kOpen},
      {"empty file", "", error_text::kInputPastEnd, FileOp::kRead},
      {"one line", "BOARDS.LST\r\n", error_text::kInputPastEnd, FileOp::kRead},
      {"Ctrl-Z before line 2", "BOARDS.LST\r\n\x1aSUPPORT\r\n", error_text::kInputPastEnd,
       FileOp::kRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.content) WriteFile("PELMAR.CFG", *c.content);
    // RunFiles lives inside the lambda, so it is gone by the time the failure is compared. Ctrl-Z
    // ends the text, which leaves that case with one line, like the one before it.
    EXPECT_EQ(testing::FailureOf([] {
                RunFiles files;
                ReadConfiguration(files);
              }),
              testing::Failure(c.error, FileRole::kConfig, c.op));
  }
}

}  // namespace
}  // namespace pelmar
