#include "text/text_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "files/run_files.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

// Small segments and parts, so that a few KiB take every path of the reading.
constexpr std::size_t kSegment = std::size_t{64} << 10;
constexpr std::size_t kReadPart = std::size_t{4} << 10;
const std::string kNul(1, '\0');
const std::string kCtrlZ(1, '\x1a');

// The lines of `name`, one at a time.
std::vector<std::string> ReadOneAtATime(const std::string& name) {
  RunFiles files;
  LineReader reader(files.OpenInput(name, FileRole::kBoardList));
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  return lines;
}

// The lines of `name` as TextPieces hands them out, in the order its contract gives them:
// each segment's pieces in piece order once done() has said how many there are, then what
// rest() reads. Checks the contract on the way.
struct Taken {
  std::vector<std::string> lines;
  std::size_t rest_lines = 0;   // of them, read by rest()
  std::size_t most_pieces = 0;  // in one segment
};
// How the reading is run: on a pool of how many threads, in segments of how many bytes
// read in parts of how many (the borders of the cases fall on those of every size).
struct Way {
  const char* label;
  std::size_t threads;
  std::size_t segment = kSegment;
  std::size_t read_part = kReadPart;
};
// A small segment, for the cases built on its borders.
constexpr std::size_t kSmallSegment = 1024;
const Way kWays[] = {
    {"4 threads", 4},
    {"the caller's thread alone", 1},
    {"segments of a quarter", 4, kSegment / 4},
    {"3 threads, a segment in 4 parts", 3, kSegment, kSegment / 4},
    {"3 threads, segments of 1 KiB", 3, kSmallSegment, kSmallSegment / 4},
};
static_assert(kSegment / 4 % kReadPart == 0 && kSegment % kSmallSegment == 0);

Taken ReadInPieces(const std::string& name, const Way& way, std::size_t pieces) {
  RunFiles files;
  LineReader file(files.OpenInput(name, FileRole::kBoardList));
  WorkerPool pool(way.threads);
  TextPieces text_pieces(pieces, way.segment, way.read_part);
  std::vector<std::vector<std::string>> piece_lines(pieces);
  std::atomic<bool> in_done = false;
  const std::thread::id caller = std::this_thread::get_id();
  Taken taken;
  text_pieces.Read(
      file, pool, way.threads,
      [&](std::size_t p, LineReader& lines) {
        ASSERT_LT(p, pieces);
        EXPECT_FALSE(in_done) << "a piece is read while done() runs";
        piece_lines[p].clear();
        while (!lines.AtEnd()) piece_lines[p].emplace_back(lines.ReadLine());
      },
      [&](std::size_t count) {
        in_done = true;
        EXPECT_EQ(std::this_thread::get_id(), caller) << "done() on the caller's thread";
        ASSERT_LE(count, pieces);
        taken.most_pieces = std::max(taken.most_pieces, count);
        for (std::size_t p = 0; p < count; ++p) {
          taken.lines.insert(taken.lines.end(), piece_lines[p].begin(), piece_lines[p].end());
        }
        in_done = false;
      },
      [&](LineReader& rest) {
        EXPECT_EQ(std::this_thread::get_id(), caller) << "rest() on the caller's thread";
        for (; !rest.AtEnd(); ++taken.rest_lines) taken.lines.emplace_back(rest.ReadLine());
      });
  return taken;
}

// Appends lines of 1 to 300 bytes, each ending in one of `line_ends` by turns, until `text`
// is `size` bytes long; the last line is cut to fit (it may end up without its line end).
void AppendLines(std::string& text, std::size_t size, const std::vector<std::string>& line_ends) {
  std::uint32_t x = 12345;
  for (std::size_t i = 0; text.size() < size; ++i) {
    x = x * 1103515245u + 12345u;
    text +=
        "line " + std::to_string(i) + std::string((x >> 8) % 295, static_cast<char>('a' + i % 26));
    text += line_ends[(x >> 20) % line_ends.size()];
  }
  text.resize(size);
}

const std::vector<std::string> kCrLf = {"\r\n"};
const std::vector<std::string> kLf = {"\n"};
const std::vector<std::string> kCr = {"\r"};
// Every way a line can end, one line end after another and NUL bytes among them.
const std::vector<std::string> kDosMix = {"\r\n",
                                          "\r",
                                          "\n",
                                          "\n\r",
                                          "\r" + kNul + "\n",
                                          kNul + "\r\n",
                                          "\n" + kNul + "\r",
                                          "\r\r\n",
                                          "\n\r\n",
                                          "\r\n\n",
                                          "\r\n" + kNul,
                                          std::string(20, '\0') + "\r\n"};
const std::vector<std::string> kUnixMix = {"\n", "\n\n", kNul + "\n", "\n" + kNul};
// A Unix list with DOS lines pasted in, or a DOS list with lines added by echo >>.
const std::vector<std::string> kPasted = {"\n", "\n", "\r\n"};
const std::vector<std::string> kAppended = {"\r\n", "\r\n", "\r\n", "\n"};

struct PiecesCase {
  std::string label;
  std::string text;
  bool long_line;            // longer than a segment: the rest of the file goes to rest()
  bool many_pieces = false;  // a segment is cut into more than one piece
};

std::vector<PiecesCase> Cases() {
  std::vector<PiecesCase> cases;
  auto lines = [](std::size_t size, const std::vector<std::string>& ends) {
    std::string text;
    AppendLines(text, size, ends);
    return text;
  };
  cases.push_back({"an empty file", "", false});
  cases.push_back({"a few DOS lines", "A\r\nB\r\n\r\nC", false});
  cases.push_back(
      {"DOS lines over several segments", lines(2 * kSegment + 777, kCrLf), false, true});
  cases.push_back({"Unix lines over several segments", lines(2 * kSegment + 5, kLf), false, true});
  cases.push_back(
      {"DOS lines ending in CR alone, no LF anywhere", lines(2 * kSegment + 31, kCr), false, true});
  cases.push_back({"every DOS line end and NUL bytes, at every piece border",
                   lines(2 * kSegment + 99, kDosMix), false});
  cases.push_back({"Unix line ends and NUL bytes, at every piece border",
                   lines(2 * kSegment + 99, kUnixMix), false});
  cases.push_back(
      {"a Unix list with CR LF lines pasted in", lines(2 * kSegment + 17, kPasted), false, true});
  cases.push_back(
      {"a DOS list with LF lines added", lines(2 * kSegment + 41, kAppended), false, true});

  // Line ends and NUL bytes just before, across and after the border between the first
  // segment read and the second.
  const std::string at_border[] = {"\r|\n",
                                   "|\r\n",
                                   "\r\n|",
                                   "\n|\r\n",
                                   "\n\r|\n",
                                   "\r|" + kNul + "\n",
                                   "\r" + kNul + "|\n",
                                   "\n|\n\r\n",
                                   "\r|\r\n",
                                   "x\n|\rB\r\n",
                                   "\r\n|\n",
                                   "|\n",
                                   "\n|\r"};
  for (const std::string& pattern : at_border) {
    const std::size_t bar = pattern.find('|');
    std::string text = lines(kSegment - bar, kCrLf);
    text.back() = 'x';  // no line end of its own right before the pattern
    text += pattern.substr(0, bar) + pattern.substr(bar + 1);
    AppendLines(text, text.size() + 50000, kCrLf);
    std::string label = "segment border at | in ";
    for (char c : pattern)
      label += c == '\r' ? "CR " : c == '\n' ? "LF " : c == 0 ? "NUL " : std::string(1, c) + " ";
    cases.push_back({label, text, false});
  }

  std::string ctrl_z = lines(2 * kSegment + 3000, kCrLf);
  ctrl_z.insert(2 * kSegment + 1000, kCtrlZ);
  cases.push_back({"a Ctrl-Z inside a line of a later segment", ctrl_z, false});
  // Past the first part of a segment, whose later parts hold none.
  std::string z_in_part = lines(2 * kSegment + 3000, kCrLf);
  z_in_part.insert(kSegment + kSegment / 4 + 100, kCtrlZ);
  cases.push_back({"a Ctrl-Z in the second part of a segment", z_in_part, false});
  // What came after such a Ctrl-Z, from the next segment on, was read as lines.
  std::string z_at_start = lines(2 * kSegment, kCrLf);
  z_at_start.replace(z_at_start.size() - 2, 2, "\r\n");
  z_at_start += kCtrlZ + lines(kSegment + 5000, kCrLf);
  cases.push_back({"a Ctrl-Z right at a segment start, after a line end", z_at_start, false});
  cases.push_back(
      {"a Ctrl-Z as the first byte of a long file", kCtrlZ + lines(2 * kSegment, kCrLf), false});

  // What is left of a segment after its last line start is then a whole segment: the CR
  // ends a line, which only the next segment's first byte tells.
  std::string lone_cr = lines(kSmallSegment - 1, kCrLf);
  lone_cr.back() = 'x';
  lone_cr += "\r" + std::string(kSmallSegment, 'y') + "\r\n" + lines(5000, kCrLf);
  cases.push_back(
      {"a lone CR ends a segment of 1 KiB, and the next has no place to cut", lone_cr, false});

  std::string long_line = lines(kSegment / 2, kCrLf) + "\r\n";
  long_line += std::string(kSegment + kSegment / 2, 'L') + "\r\n" + lines(kSegment, kCrLf);
  cases.push_back({"a line longer than a segment", long_line, true});
  std::string nul_run = lines(kSegment / 2, kLf) + "\n";
  nul_run += "A" + std::string(kSegment + kSegment / 2, '\0') + "B\n" + lines(1000, kLf);
  cases.push_back({"a run of NUL bytes longer than a segment", nul_run, true});
  return cases;
}

TEST(TextPiecesTest, PiecesHoldTheLinesOfOneLineAtATime) {
  ScopedTempDir dir;
  for (const PiecesCase& c : Cases()) {
    WriteFile("IN.TXT", c.text);
    const std::vector<std::string> expected = ReadOneAtATime("IN.TXT");
    for (const Way& way : kWays) {
      SCOPED_TRACE(c.label + ", " + way.label);
      const Taken taken = ReadInPieces("IN.TXT", way, 8);
      EXPECT_EQ(taken.lines.size(), expected.size());
      EXPECT_TRUE(taken.lines == expected) << "the lines differ";
      if (c.long_line) {
        EXPECT_GT(taken.rest_lines, 0u) << "the long line is read by rest()";
      }
      if (c.many_pieces) {
        EXPECT_GT(taken.most_pieces, 1u) << "a segment is cut into pieces";
      }
    }
  }
}

// A failure in a piece or in done() ends the reading with that failure, whichever thread
// met it; after a failing done() no piece of the next segment is read.
TEST(TextPiecesTest, AFailureEndsTheReading) {
  ScopedTempDir dir;
  std::string text;
  AppendLines(text, 3 * kSegment, kCrLf);
  WriteFile("IN.TXT", text);
  const struct {
    const char* label;
    std::size_t failing_piece;  // in the second segment
    bool done_fails;            // done() of the first segment
  } cases[] = {
      {"the first piece of a segment", 0, false},
      {"a later piece", 5, false},
      {"done()", 0, true},
  };
  for (const auto& c : cases) {
    for (const Way& way : kWays) {
      SCOPED_TRACE(std::string(c.label) + ", " + way.label);
      RunFiles files;
      LineReader file(files.OpenInput("IN.TXT", FileRole::kBoardList));
      WorkerPool pool(way.threads);
      TextPieces pieces(8, way.segment, way.read_part);
      std::atomic<std::size_t> segments_done = 0;
      std::atomic<bool> failed = false;
      std::atomic<std::size_t> read_after_failure = 0;
      EXPECT_THROW(pieces.Read(
                       file, pool, way.threads,
                       [&](std::size_t p, LineReader& lines) {
                         if (failed) ++read_after_failure;
                         while (!lines.AtEnd()) lines.ReadLine();
                         if (!c.done_fails && segments_done == 1 && p == c.failing_piece) {
                           failed = true;
                           throw std::runtime_error("piece");
                         }
                       },
                       [&](std::size_t) {
                         if (c.done_fails) {
                           failed = true;
                           throw std::runtime_error("done");
                         }
                         ++segments_done;
                       },
                       [&](LineReader&) { ADD_FAILURE() << "no line is longer than a segment"; }),
                   std::runtime_error);
      EXPECT_EQ(segments_done.load(), c.done_fails ? 0u : 1u);
      if (c.done_fails) {
        EXPECT_EQ(read_after_failure.load(), 0u);
      }
    }
  }
}

}  // namespace
}  // namespace pelmar
