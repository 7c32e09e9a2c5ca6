/*
 * Writes exact byte sequences to files and checks which lines LineReader makes of them, and which
 * error ends a read that cannot go on. The tables of cases run row by row through a file in a
 * temporary folder, with SCOPED_TRACE naming the row that fails. Inputs longer than kBufferSize
 * are there to force refills in the middle of a line, a line end or a run of NUL bytes, where
 * ReadLine() has to leave its uncopied path and gather the line in pieces.
 */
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
  // ReadLine() returns a view that the next AtEnd() may invalidate, so each line is copied into a
  // string of its own at once.
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  // The end is latched in the reader: once reached, asking again reads nothing more.
  EXPECT_TRUE(reader.AtEnd()) << "at_end stays true";
  return lines;
}

// One row of a table: `bytes` go to the file as they stand, and `lines` is what must come back. An
// empty `lines` means that AtEnd() is true before the first read.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(LineReaderTest, SplitsLinesByTheDosRules) {
  // Kept out of the literals: in "\x1aD" the D would count as one more hex digit of the escape.
  const std::string z(1, '\x1a');
  // Made by count, because a NUL inside a literal would cut the text short when it becomes a
  // std::string.
  const std::string nul(1, '\0');
  // Bytes left after the last line end make one more line, even if they are all dropped: the file
  // padded with NUL bytes gives "A", then "". The run of 3 * 65536 + 5 NUL bytes reaches into a
  // fourth buffer, so the "A" before it must be kept across the refills to join the "B" after it.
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
    // Each row replaces the file of the row before, so nothing of a longer one is left behind.
    WriteFile("IN.TXT", c.bytes);
    EXPECT_EQ(ReadAll("IN.TXT"), c.lines);
  }
}

TEST(LineReaderTest, SplitsLinesByTheUnixRules) {
  const std::string z(1, '\x1a');
  const std::string nul(1, '\0');
  std::string many_lines;  // more than one read buffer of short lines
  std::vector<std::string> many;
  for (int i = 0; i < 20000; ++i) {
    many.push_back("line " + std::to_string(i));
    many_lines += many.back() + "\n";
  }
  // Nothing behind a Ctrl-Z is looked at, so a CR there cannot change how the LFs before it were
  // read. In the row with NUL bytes, the last one still belongs to the line of "C" and makes no
  // further line.
  const ReadCase cases[] = {
      {"LF-only", "A\nB\n", {"A", "B"}},
      {"LF-only without a final LF", "A\nB", {"A", "B"}},
      {"LF-only with an empty line", "A\n\nB\n", {"A", "", "B"}},
      {"LF-only with NUL bytes", "A" + nul + "B\n" + nul + "\n" + nul + "C" + nul, {"AB", "", "C"}},
      {"LF-only then Ctrl-Z then a CR (still Unix)", "A\nB\n" + z + "C\r\n", {"A", "B"}},
      {"a Ctrl-Z inside a line ends it", "A\nBC" + z + "\r\n", {"A", "BC"}},
      {"only an LF", "\n", {""}},
      {"LF-only, longer than the read buffer", many_lines, many},
      {"LF-only, then Ctrl-Z and a CR beyond the first read buffer", many_lines + z + "\r\n", many},
  };
  ScopedTempDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("IN.TXT", c.bytes);
    EXPECT_EQ(ReadAll("IN.TXT"), c.lines);
  }
}

// A file that mixes DOS and Unix line ends reads every line: an LF alone ends a line as a
// CR or a CR LF does, wherever it stands.
TEST(LineReaderTest, MixedLineEndsEndEveryLine) {
  const std::string z(1, '\x1a');
  const std::string nul(1, '\0');
  std::string many_lines;  // more than one read buffer of short Unix lines
  std::vector<std::string> many;
  for (int i = 0; i < 20000; ++i) {
    many.push_back("line " + std::to_string(i));
    many_lines += many.back() + "\n";
  }
  std::vector<std::string> many_then_dos = many;
  // The text added after the LF lines brings the first CR only in the fourth buffer.
  many_then_dos.insert(many_then_dos.end(), {"end", "next"});
  // After a CR, ReadLine() looks at the very next byte before any NUL is dropped. In "A", CR, NUL,
  // LF that byte is the NUL, so the CR ends "A" alone, and the LF then ends a line left empty. The
  // order LF CR never pairs up either.
  const ReadCase cases[] = {
      {"a line added by echo >> to a DOS list", "A\r\nB\r\nC\n", {"A", "B", "C"}},
      {"two lines added by echo >> to a DOS list",
       "A\r\nB\n"
       "C\n",
       {"A", "B", "C"}},
      {"CR LF lines pasted into a Unix list", "A\nB\r\nC\r\nD\n", {"A", "B", "C", "D"}},
      {"an LF alone among CR LF lines", "A\nB\nC\r\n", {"A", "B", "C"}},
      {"a CR alone among LF lines", "A\nB\nC\rD\n", {"A", "B", "C", "D"}},
      {"a CR as the last byte after LF lines", "A\nB\r", {"A", "B"}},
      {"LF CR: two line ends, an empty line between", "A\n\rB\r\nC", {"A", "", "B", "C"}},
      {"LF CR CR", "A\n\r\rB", {"A", "", "", "B"}},
      {"an LF alone after a CR LF ends an empty line", "A\r\n\nB\r\n", {"A", "", "B"}},
      {"LF NUL CR: the CR ends an empty line", "A\n" + nul + "\rB\r\n", {"A", "", "B"}},
      {"CR NUL LF: the LF is not right after the CR and ends an empty line",
       "A\r" + nul + "\nB\r\n",
       {"A", "", "B"}},
      {"a Ctrl-Z in a line added by echo >>", "A\r\nB" + z + "C\n", {"A", "B"}},
      {"the first CR beyond the first read buffer", many_lines + "end\r\nnext", many_then_dos},
  };
  ScopedTempDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("IN.TXT", c.bytes);
    EXPECT_EQ(ReadAll("IN.TXT"), c.lines);
  }
}

TEST(LineReaderTest, LineEndSplitAcrossReadBuffers) {
  // The CR is the last byte of the first 64 KiB read and its LF the first of the next.
  ScopedTempDir dir;
  // 65535 bytes and the CR fill the buffer of 65536 exactly. The reader must refill to see whether
  // an LF follows; if it did not take that LF with the CR, an empty line would appear before "B".
  std::string first(65535, 'a');
  WriteFile("IN.TXT", first + "\r\nB\r\n");
  EXPECT_EQ(ReadAll("IN.TXT"), (std::vector<std::string>{first, "B"}));
}

TEST(LineReaderTest, UnixLineSplitAcrossReadBuffers) {
  // An LF line that straddles the first two read blocks comes out whole.
  ScopedTempDir dir;
  // With its LF this line takes 65531 bytes, so 5 of the 20 b's end the first buffer and 15 start
  // the next. The c's begin at offset 65552 and cross the next edge, at 131072, before the file
  // ends without a line end.
  std::string first(65530, 'a');
  std::string second(20, 'b');
  WriteFile("IN.TXT", first + "\n" + second + "\n" + std::string(70000, 'c'));
  EXPECT_EQ(ReadAll("IN.TXT"), (std::vector<std::string>{first, second, std::string(70000, 'c')}));
}

// A line read with a limit gives its first bytes; the rest of it is read and passed over,
// so the next line starts where it would have.
TEST(LineReaderTest, ALineReadWithALimitKeepsItsStartAndPassesOverTheRest) {
  const std::string nul(1, '\0');
  const std::string long_line = std::string(3 * LineReader::kBufferSize, 'x') + "TAIL";
  // The limit counts bytes kept, not bytes read: for "A", two NUL bytes and "BCDEF", one byte is
  // held when the b's part begins, so 4 more are taken and "ABCDE" results. Bytes past the limit
  // are still searched for line ends and Ctrl-Z, or the next line would start in the wrong place.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // each line read with a limit of 5
  } cases[] = {
      {"a short line whole, a longer one cut", "ABC\r\nABCDEFGH\r\nZ\r\n", {"ABC", "ABCDE", "Z"}},
      {"a line of exactly the limit", "ABCDE\r\nZ", {"ABCDE", "Z"}},
      {"a line longer than the buffer", long_line + "\r\nZ\r\n", {"xxxxx", "Z"}},
      {"NUL bytes do not count", "A" + nul + nul + "BCDEF\r\nZ", {"ABCDE", "Z"}},
      {"LF ends a line as CR does", "ABCDEFG\nZ\n", {"ABCDE", "Z"}},
      {"a last line without a line end", "Z\r\n" + long_line, {"Z", "xxxxx"}},
      {"Ctrl-Z past the limit ends the file",
       "ABCDEFG\x1a"
       "HIJ\r\n",
       {"ABCDE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFile("IN.TXT", c.bytes);
    RunFiles files;
    LineReader reader(files.OpenInput("IN.TXT", FileRole::kBoardList));
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine(5));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(LineReaderTest, AtEndLooksAheadWithoutConsuming) {
  ScopedTempDir dir;
  WriteFile("IN.TXT", "A\r\nB\r\n\x1a");
  RunFiles files;
  LineReader reader(files.OpenInput("IN.TXT", FileRole::kConfig));
  EXPECT_FALSE(reader.AtEnd());
  // Asked twice on purpose: the first call fills the buffer, and neither may move the place where
  // "A" starts.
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
  // This takes the CR LF as well, which leaves nothing in the file. The next call comes without
  // AtEnd() before it, as ReadLine() makes that check itself and throws.
  EXPECT_EQ(reader.ReadLine(), "A");
  EXPECT_EQ(testing::FailureOf([&reader] { reader.ReadLine(); }),
            testing::Failure(error_text::kInputPastEnd, FileRole::kConfig, FileOp::kRead));
}

TEST(LineReaderTest, MissingFileIsNotFound) {
  ScopedTempDir dir;
  // The failure comes from OpenInput(), before there is a reader, so the report is expected at
  // kOpen and not at kRead.
  EXPECT_EQ(testing::FailureOf([] {
              RunFiles files;
              LineReader reader(files.OpenInput("NONE.TXT", FileRole::kBoardList));
            }),
            testing::Failure(error_text::kFileNotFound, FileRole::kBoardList, FileOp::kOpen));
}

}  // namespace
}  // namespace pelmar
