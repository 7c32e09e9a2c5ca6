/*
 * Checks LineWriter by reading back the files it leaves: their bytes, their names on disk, and
 * what remains when Close is never called.
 */
#include "textio/line_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testing/temp_dir.h"
#include "textio/line_reader.h"
#include "textio/run_files.h"

namespace pelmar {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

TEST(LineWriterTest, WritesBytesUnchangedAndCrLfLineEnds) {
  ScopedTempDir dir;
  WriteFile("OUT.TXT", "an older and much longer content that must go away");
  // Longer than the buffer, so it is written past it, and never wrapped.
  const std::string long_line(LineWriter::kBufferSize + 1000, '\xdb');
  {
    RunFiles files;
    // The lower-case name must find the existing OUT.TXT and empty it, not create a second file.
    LineWriter out(files.CreateOutput("out.txt", FileRole::kDisplayFile, HostFile::Access::kWrite));
    out.Write("A");
    out.Write(
        "\xb3"
        "B");
    out.EndLine();
    out.EndLine();
    // Seven bytes are waiting here; they must be flushed before the long line goes straight to the
    // file.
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
  RunFiles files;
  LineWriter out(
      files.CreateOutput("support.bbs", FileRole::kDisplayFile, HostFile::Access::kWrite));
  // Nothing was written, yet the file exists under its upper-case name.
  out.Close();
  EXPECT_EQ(testing::ListFiles(), std::vector<std::string>{"SUPPORT.BBS"});
}

TEST(LineWriterTest, WriterLeftOpenByAFailureKeepsWhatWasWritten) {
  ScopedTempDir dir;
  {
    RunFiles files;
    LineWriter out(files.CreateOutput("OUT.TXT", FileRole::kDisplayFile, HostFile::Access::kWrite));
    out.Write("finished line");
    out.EndLine();
    // Neither ended nor closed: the destructor flushes these bytes at the end of the block and
    // adds no line end.
    out.Write("half");
  }
  EXPECT_EQ(ReadFile("OUT.TXT"), "finished line\r\nhalf");
}

}  // namespace
}  // namespace pelmar
