/*
 * Runs LineReader over real files in a temporary folder. The tests write raw bytes, open them
 * through RunFiles, and compare the lines, or the RunError thrown, with what the line rules call
 * for. ReadAll drives the table of cases and the buffer-boundary test, while the other tests call
 * AtEnd and ReadLine themselves to check look-ahead and failures.
 */
#include "textio/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "textio/run_files.h"

namespace pelmar {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

// Reads the whole file the way every phase does, checking at_end before every read.
std::vector<std::string> ReadAll(const std::string& name) {
  // Declared before the reader, so it is destroyed after it.
  RunFiles files;
  LineReader reader(files.OpenInput(name, FileRole::kBoardList));
  // Holds strings, not views: a view from ReadLine may point into the read buffer, which the next
  // AtEnd can refill, so each line is copied first.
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
  // Ctrl-Z and NUL are built by count: a NUL written in a plain literal would end the string
  // there.
  const std::string z(1, '\x1a');
  const std::string nul(1, '\0');
  // The LF cases turn on what precedes a CR. In "A\n\r\rB" the LF is kept, the first CR follows it
  // and is kept too, and the second CR then ends the line, giving "A\n\r" and "B".
  const ReadCase cases[] = {
      {"CR LF ends lines", "A\r\nB\r\n", {"A", "B"}},
      {"an empty last line", "A\r\nB\r\n\r\n", {"A", "B", ""}},
      {"Ctrl-Z after the last line", "A\r\nB\r\n" + z, {"A", "B"}},
      {"Ctrl-Z inside a line ends the file", "A\r\nBC" + z + "D\r\nE\r\n", {"A", "BC"}},
      {"a lone CR ends a line", "A\rB\r\n", {"A", "B"}},
      {"CR CR gives an empty line", "A\r\rB", {"A", "", "B"}},
      {"LF alone is data", "A\nB\nC\r\n", {"A\nB\nC"}},
      {"a CR right after a data LF is data too", "A\n\rB\r\nC", {"A\n\rB", "C"}},
      {"only the first CR after a data LF is data", "A\n\r\rB", {"A\n\r", "B"}},
      {"LF after a line end starts the next line", "A\r\n\nB\r\n", {"A", "\nB"}},
      {"NUL bytes are dropped", "A" + nul + "B" + nul + "\r\n" + nul + "C", {"AB", "C"}},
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
    // Each case replaces the bytes of the one before under the same name.
    WriteFile("IN.TXT", c.bytes);
    EXPECT_EQ(ReadAll("IN.TXT"), c.lines);
  }
}

TEST(LineReaderTest, LineEndSplitAcrossReadBuffers) {
  // The CR is the last byte of the first 64 KiB read and its LF the first of the next.
  ScopedTempDir dir;
  // 65535 bytes and the CR fill the 65536-byte buffer exactly. ReadLine cannot see the byte after
  // the CR, so it refills before returning and skips the LF found there; otherwise the second line
  // would come back as "\nB".
  std::string first(65535, 'a');
  WriteFile("IN.TXT", first + "\r\nB\r\n");
  EXPECT_EQ(ReadAll("IN.TXT"), (std::vector<std::string>{first, "B"}));
}

TEST(LineReaderTest, AtEndLooksAheadWithoutConsuming) {
  ScopedTempDir dir;
  WriteFile("IN.TXT", "A\r\nB\r\n\x1a");
  RunFiles files;
  LineReader reader(files.OpenInput("IN.TXT", FileRole::kConfig));
  EXPECT_FALSE(reader.AtEnd());
  // Asked twice on purpose: a repeated look must not use up a byte of "A".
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
  try {
    // The first line was returned normally; only this call finds nothing left and throws.
    reader.ReadLine();
    ADD_FAILURE() << "read past the end did not fail";
  } catch (const RunError& error) {
    EXPECT_EQ(error.text, error_text::kInputPastEnd);
    EXPECT_EQ(error.place.file, FileRole::kConfig);
  }
}

TEST(LineReaderTest, MissingFileIsNotFound) {
  ScopedTempDir dir;
  try {
    RunFiles files;
    // The throw comes from OpenInput, so no reader is ever constructed.
    LineReader reader(files.OpenInput("NONE.TXT", FileRole::kBoardList));
    ADD_FAILURE() << "opening a missing file did not fail";
  } catch (const RunError& error) {
    EXPECT_EQ(error.text, error_text::kFileNotFound);
    EXPECT_EQ(error.place.op, FileOp::kOpen);
  }
}

}  // namespace
}  // namespace pelmar
