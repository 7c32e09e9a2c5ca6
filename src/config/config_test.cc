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
    RunFiles files;
    Configuration config = ReadConfiguration(files);
    EXPECT_EQ(config.board_list, c.lines[0]);
    EXPECT_EQ(config.base_name, c.lines[1]);
    EXPECT_EQ(config.area_list, c.area_list);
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
    EXPECT_EQ(testing::FailureOf([] {
                RunFiles files;
                ReadConfiguration(files);
              }),
              testing::Failure(c.error, FileRole::kConfig, c.op));
  }
}

}  // namespace
}  // namespace pelmar
