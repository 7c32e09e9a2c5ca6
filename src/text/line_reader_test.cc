#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/run_files.h"
#include "testing/run_error_check.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

// Reads the whole file the way every phase does, checking at_end before every read.
std::vector<std::string> ReadAll(const std::string& name) {
  RunFiles files;
  LineReader reader(files.OpenInput(name, FileRole::kBoardList));
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  EXPECT_TRUE(reader.AtEnd()) << "at_end stays true";
  return lines;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(LineReaderTest, SplitsLinesByTheDosRules) {
  const std::string z(1, '\x1a');
  const std::string nul(1, '\0');
  const ReadCase cases[] = {
      {"CR LF ends lines", "A\r\nB\r\n", {"A", "B"}},
      {"an empty last line", "A\r\nB\r\n\r\n", {"A", "B", ""}},
      {"Ctrl-Z after the last line", "A\r\nB\r\n" + z, {"A", "B"}},
      {"Ctrl-Z inside a line ends the file", "A\r\nBC" + z + "D\r\nE\r\n", {"A", "BC"}},
      {"a lone CR ends a line", "A\rB\r\n", {"A", "B"}},
      {"a lone CR at the end of the file ends the last line", "A\r\nB\r", {"A", "B"}},
      {"a tab and other control bytes are data",
       "A\tB\x01\x1b\x7f\x0c\r\n",
       {"A\tB\x01\x1b\x7f\x0c"}},
      {"CR CR gives an empty line", "A\r\rB", {"A", "", "B"}},
      {"LF alone is data", "A\nB\nC\r\n", {"A\nB\nC"}},
      {"a CR right after a data LF is data too", "A\n\rB\r\nC", {"A\n\rB", "C"}},
      {"only the first CR after a data LF is data", "A\n\r\rB", {"A\n\r", "B"}},
      {"LF after a line end starts the next line", "A\r\n\nB\r\n", {"A", "\nB"}},
      {"LF NUL CR: the CR is not right after the LF and ends the line",
       "A\n" + nul + "\rB\r\n",
       {"A\n", "B"}},
      {"CR NUL LF: the LF is not right after the CR and starts the next line",
       "A\r" + nul + "\nB\r\n",
       {"A", "\nB"}},
      {"NUL bytes are dropped", "A" + nul + "B" + nul + "\r\n" + nul + "C", {"AB", "C"}},
      {"a long run of NUL bytes, across read blocks, is dropped",
       "A" + std::string(3 * LineReader::kBufferSize + 5, '\0') + "B\r\nC",
       {"AB", "C"}},
      {"a file padded with NUL bytes after its last line end",
       "A\r\n" + std::string(LineReader::kBufferSize + 3, '\0'),
       {"A", ""}},
      {"a last line without a line end", "A\r\nlast", {"A", "last"}},
      {"bytes above 127 pass unchanged", "\x82\xb3\xdb\xff\r\n", {"\x82\xb3\xdb\xff"}},
      {"an empty file", "", {}},
      {"only Ctrl-Z", z + "A\r\n", {}},
      {"a line of 300 bytes", std::string(300, 'x') + "\r\n", {std::string(300, 'x')}},
      {"a line longer than the read buffer",
       std::string(200000, 'y') + "\r\nZ",
       {std::string(200000, 'y'), "Z"}},
  };
  ScopedTempDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("IN.TXT", c.bytes);
    EXPECT_EQ(ReadAll("IN.TXT"), c.lines);
  }
}

TEST(LineReaderTest, FileWithoutACrBeforeItsEndSplitsAtEachLf) {
  const std::string z(1, '\x1a');
  const std::string nul(1, '\0');
  std::string many_lines;  // more than one read buffer of short lines
  std::vector<std::string> many;
  for (int i = 0; i < 20000; ++i) {
    many.push_back("line " + std::to_string(i));
    many_lines += many.back() + "\n";
  }
  const ReadCase cases[] = {
      {"LF-only", "A\nB\n", {"A", "B"}},
      {"LF-only without a final LF", "A\nB", {"A", "B"}},
      {"LF-only with an empty line", "A\n\nB\n", {"A", "", "B"}},
      {"LF-only with NUL bytes", "A" + nul + "B\n" + nul + "\n" + nul + "C" + nul, {"AB", "", "C"}},
      {"LF-only then Ctrl-Z then a CR (still Unix)", "A\nB\n" + z + "C\r\n", {"A", "B"}},
      {"a Ctrl-Z inside a line ends it", "A\nBC" + z + "\r\n", {"A", "BC"}},
      {"only an LF", "\n", {""}},
      {"one CR anywhere: DOS rules, LFs are data", "A\nB\nC\rD\n", {"A\nB\nC", "D\n"}},
      {"one CR, the last byte", "A\nB\r", {"A\nB"}},
      {"LF-only, longer than the read buffer", many_lines, many},
      {"LF-only, then Ctrl-Z and a CR beyond the first read buffer", many_lines + z + "\r\n", many},
      {"the first CR beyond the first read buffer",
       many_lines + "end\r\nnext",
       {many_lines + "end", "next"}},
  };
  ScopedTempDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("IN.TXT", c.bytes);
    EXPECT_EQ(ReadAll("IN.TXT"), c.lines);
  }
}

TEST(LineReaderTest, TellsHowTheLinesEnd) {
  const struct {
    const char* name;
    std::string bytes;
    LineReader::LineEnds line_ends;
  } cases[] = {
      {"CR LF", "A\r\nB\r\n", LineReader::LineEnds::kDos},
      {"LF", "A\nB\n", LineReader::LineEnds::kUnix},
      {"an empty file", "", LineReader::LineEnds::kUnix},
      {"a CR only after Ctrl-Z", "A\n\x1a\r", LineReader::LineEnds::kUnix},
      {"a CR after 70000 bytes", std::string(70000, 'x') + "\r", LineReader::LineEnds::kDos},
  };
  ScopedTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("IN.TXT", c.bytes);
    RunFiles files;
    LineReader reader(files.OpenInput("IN.TXT", FileRole::kBoardList));
    EXPECT_EQ(reader.line_ends(), c.line_ends);
    // Asking first changes nothing about the lines.
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
    EXPECT_EQ(lines, ReadAll("IN.TXT"));
  }
}

TEST(LineReaderTest, LineEndSplitAcrossReadBuffers) {
  // The CR is the last byte of the first 64 KiB read and its LF the first of the next.
  ScopedTempDir dir;
  std::string first(65535, 'a');
  WriteFile("IN.TXT", first + "\r\nB\r\n");
  EXPECT_EQ(ReadAll("IN.TXT"), (std::vector<std::string>{first, "B"}));
}

TEST(LineReaderTest, UnixLineSplitAcrossReadBuffers) {
  // A Unix text file of more than one block: its first block is read again after the
  // search for a CR, and the line that straddles the blocks comes out whole.
  ScopedTempDir dir;
  std::string first(65530, 'a');
  std::string second(20, 'b');
  WriteFile("IN.TXT", first + "\n" + second + "\n" + std::string(70000, 'c'));
  EXPECT_EQ(ReadAll("IN.TXT"), (std::vector<std::string>{first, second, std::string(70000, 'c')}));
}

TEST(LineReaderTest, AtEndLooksAheadWithoutConsuming) {
  ScopedTempDir dir;
  WriteFile("IN.TXT", "A\r\nB\r\n\x1a");
  RunFiles files;
  LineReader reader(files.OpenInput("IN.TXT", FileRole::kConfig));
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "A");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "B");
  EXPECT_TRUE(reader.AtEnd()) << "a Ctrl-Z comes next";
}

TEST(LineReaderTest, ReadingPastTheEndFails) {
  ScopedTempDir dir;
  WriteFile("IN.TXT", "A\r\n");
  RunFiles files;
  LineReader reader(files.OpenInput("IN.TXT", FileRole::kConfig));
  EXPECT_EQ(reader.ReadLine(), "A");
  EXPECT_EQ(testing::FailureOf([&reader] { reader.ReadLine(); }),
            testing::Failure(error_text::kInputPastEnd, FileRole::kConfig, FileOp::kRead));
}

TEST(LineReaderTest, MissingFileIsNotFound) {
  ScopedTempDir dir;
  EXPECT_EQ(testing::FailureOf([] {
              RunFiles files;
              LineReader reader(files.OpenInput("NONE.TXT", FileRole::kBoardList));
            }),
            testing::Failure(error_text::kFileNotFound, FileRole::kBoardList, FileOp::kOpen));
}

}  // namespace
}  // namespace pelmar
