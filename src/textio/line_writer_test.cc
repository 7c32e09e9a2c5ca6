#include "textio/line_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testing/temp_dir.h"
#include "textio/line_reader.h"

namespace pelmar {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

TEST(LineWriterTest, WritesBytesUnchangedAndCrLfLineEnds) {
  ScopedTempDir dir;
  WriteFile("OUT.TXT", "an older and much longer content that must go away");
  const std::string long_line(70000, '\xdb');  // longer than the buffer, never wrapped
  {
    LineWriter out("out.txt", FileRole::kDisplayFile);
    out.Write("A");
    out.Write(
        "\xb3"
        "B");
    out.EndLine();
    out.EndLine();
    out.Write(long_line);
    out.EndLine();
    out.Close();
  }
  EXPECT_EQ(ReadFile("OUT.TXT"),
            "A\xb3"
            "B\r\n\r\n" +
                long_line + "\r\n");
  EXPECT_EQ(testing::ListFiles(), std::vector<std::string>{"OUT.TXT"})
      << "an existing file is rewritten under its own name";
}

TEST(LineWriterTest, NewFileGetsTheUpperCaseName) {
  ScopedTempDir dir;
  LineWriter out("support.bbs", FileRole::kDisplayFile);
  out.Close();
  EXPECT_EQ(testing::ListFiles(), std::vector<std::string>{"SUPPORT.BBS"});
}

TEST(LineWriterTest, WriterLeftOpenByAFailureKeepsWhatWasWritten) {
  ScopedTempDir dir;
  {
    LineWriter out("OUT.TXT", FileRole::kDisplayFile);
    out.Write("finished line");
    out.EndLine();
    out.Write("half");
  }
  EXPECT_EQ(ReadFile("OUT.TXT"), "finished line\r\nhalf");
}

TEST(LineWriterTest, FileHeldOpenCannotBeOpenedForWriting) {
  ScopedTempDir dir;
  WriteFile("OUTPLM.BAK", "board\r\n");
  ASSERT_EQ(link("OUTPLM.BAK", "LINK.BAK"), 0);
  for (const char* name : {"outplm.bak", "LINK.BAK"}) {
    SCOPED_TRACE(name);
    LineReader in(name, FileRole::kBoardList);
    try {
      LineWriter out("OUTPLM.BAK", FileRole::kWorkFile);
      ADD_FAILURE() << "the open file was opened for writing";
    } catch (const RunError& error) {
      EXPECT_EQ(error.text, error_text::kFileAlreadyOpen);
      EXPECT_EQ(error.place.file, FileRole::kWorkFile);
    }
    EXPECT_EQ(ReadFile("OUTPLM.BAK"), "board\r\n") << "the file was not emptied";
  }
  // Once closed, the file may be rewritten.
  LineWriter out("OUTPLM.BAK", FileRole::kWorkFile);
  out.Close();
  EXPECT_EQ(ReadFile("OUTPLM.BAK"), "");
}

}  // namespace
}  // namespace pelmar
