#include "display/pagination.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "display/frame.h"
#include "files/run_files.h"
#include "stage/record_file.h"
#include "stage/staging_format.h"
#include "testing/display_cells.h"
#include "testing/temp_dir.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;

// Tasks of one page, so that a few pages are made on three threads, in many rounds, on any
// number of cores.
constexpr PageSizes kSmallSizes{.pages_per_task = 1};
constexpr std::size_t kThreads = 3;

TEST(PaginationTest, PictureNumbers) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1, " 1"}, {9, " 9"}, {10, "10"}, {99, "99"}, {100, "%100"}, {1234, "%1234"}};
  for (auto [n, text] : cases) EXPECT_EQ(PictureNumber(n), text) << n;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the file does not end with CR LF";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

using testing::BoardRow;
using testing::Cells;

// A RowText that names its board: " Board 17" and blanks.
std::string RowTextOf(std::uint64_t n) {
  std::string row_text = " Board " + std::to_string(n);
  row_text.resize(59, ' ');
  return row_text;
}

TEST(PaginationTest, PagesOfFifteenWithNumbersAndSeparators) {
  const struct {
    std::uint64_t boards;
    std::uint64_t pages;
    std::vector<std::string> page_numbers;  // the first and the last page's, when numbered
  } cases[] = {
      {0, 0, {}},
      {1, 1, {}},
      {15, 1, {}},
      {16, 2, {"Page  1 of  2", "Page  2 of  2"}},
      {30, 2, {"Page  1 of  2", "Page  2 of  2"}},
      {31, 3, {"Page  1 of  3", "Page  3 of  3"}},
      {150, 10, {"Page  1 of 10", "Page 10 of 10"}},
      {1500, 100, {"Page  1 of %100", "Page %100 of %100"}},
      // Pages made on several threads, in many rounds, each round's pages written while the
      // next are made; the last page short.
      {15 * 600 + 7, 601, {"Page  1 of %601", "Page %601 of %601"}},
      {15 * 6000 + 3, 6001, {"Page  1 of %6001", "Page %6001 of %6001"}},
  };
  const std::string page_start = "@X0F@MOREON@@BREAKON@@CLS@";
  const std::string indent(31, ' ');
  const std::string separator(79, ' ');
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.boards) + " boards");
    ScopedTempDir dir;
    RunFiles files;
    {
      RecordFile staging(files.CreateOutput("OUTPLM.BIN", FileRole::kStagingFile));
      for (std::uint64_t n = 1; n <= c.boards; ++n) staging.Write(n, RowTextOf(n));
      staging.Close();
    }
    WorkerPool pool(kThreads);
    WriteDisplayFile(files, "SUPPORT", pool, kSmallSizes);
    std::vector<std::string> lines = SplitCrLf(*ReadFile("SUPPORT.BBS"));

    // Walk the file page by page, as the host shows it.
    std::size_t at = 0;
    std::uint64_t next_board = 1;
    auto next = [&]() -> std::string { return at < lines.size() ? lines[at++] : "<missing>"; };
    for (std::uint64_t page = 1; page <= c.pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      EXPECT_EQ(next(), page_start);
      EXPECT_EQ(next(), TitleBar());
      EXPECT_EQ(next(), HeadingLine());
      for (int row = 0; row < 15 && next_board <= c.boards; ++row, ++next_board) {
        std::string line = next();
        const std::string expected = BoardRow(RowTextOf(next_board));
        EXPECT_EQ(line, expected) << "board " << next_board;
        if (page == 1) {
          EXPECT_EQ(Cells(line).size(), 74u) << "board " << next_board;
        }
      }
      EXPECT_EQ(next(), BottomBorder());
      EXPECT_EQ(next(), FooterBar());
      if (c.pages > 1) {
        std::string number = next();
        EXPECT_EQ(number.substr(0, 35), indent + "@X0E");
        if (page == 1) {
          EXPECT_EQ(number.substr(35), c.page_numbers.front());
        }
        if (page == c.pages) {
          EXPECT_EQ(number.substr(35), c.page_numbers.back());
        }
      }
      if (page < c.pages) {
        EXPECT_EQ(next(), separator);
      }
    }
    EXPECT_EQ(next_board, c.boards + 1) << "every board is listed once";
    EXPECT_EQ(at, lines.size()) << "nothing follows the last page";
  }
}

TEST(PaginationTest, PagesOfFifteen) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 0}, {1, 1}, {14, 1}, {15, 1}, {16, 2}, {30, 2}, {31, 3}, {1500, 100}, {1501, 101}};
  for (auto [boards, pages] : cases) EXPECT_EQ(PageCount(boards), pages) << boards << " boards";
}

// A read of the staging file that fails part-way through a task's pages (here the file
// ends before the boards it was counted to hold) is thrown with its place, and the task's
// pages end where a writer of one row at a time would have stopped: every page before the
// failing read whole, then the rows read, and nothing after them.
TEST(PaginationTest, APageCutShortByAFailingReadEndsAfterTheRowsRead) {
  const struct {
    const char* label;
    std::uint64_t records;  // in the file, of 40 boards counted
  } cases[] = {
      {"the file ends inside the second page", 20},
      {"the file ends where the second page does", 30},
      {"the file ends before the first page's last row", 3},
  };
  const PageLines lines;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    RunFiles files;
    {
      RecordFile staging(files.CreateOutput("OUTPLM.BIN", FileRole::kStagingFile));
      for (std::uint64_t n = 1; n <= c.records; ++n) staging.Write(n, RowTextOf(n));
      staging.Close();
    }
    RecordFile staging(files.ReopenOutput("OUTPLM.BIN", FileRole::kStagingFile));
    HostFile display = files.CreateOutput("OUT.BBS", FileRole::kDisplayFile);
    OrderedWriter writer(display, 1024, 1);
    OrderedWriter::Chunk out = writer.Take();
    std::vector<char> records(std::size_t{3} * 15 * kRecordSize);
    std::optional<RunError> failure;
    try {
      MakePages(lines, staging, 1, 4, 3, 40, records.data(), out);
    } catch (const RunError& error) {
      failure = error;
    }
    ASSERT_TRUE(failure.has_value()) << "the short read is reported";
    EXPECT_EQ(failure->text, error_text::kInputPastEnd);
    EXPECT_EQ(failure->place.file, FileRole::kStagingFile);
    EXPECT_EQ(failure->place.op, FileOp::kRead);

    // What a writer of one row at a time leaves: whole pages, then the rows it read; a
    // page is begun before its first board is read.
    std::string expected;
    const std::string page_head =
        lines.page_start + "\r\n" + lines.title_bar + "\r\n" + lines.heading + "\r\n";
    for (std::uint64_t board = 1; board <= c.records; ++board) {
      const std::uint64_t page = (board - 1) / 15 + 1;
      if (board % 15 == 1) expected += page_head;
      expected += BoardRow(RowTextOf(board)) + "\r\n";
      if (board % 15 == 0) {
        expected += lines.bottom_border + "\r\n" + lines.footer_bar + "\r\n" +
                    PageNumberLine(page, 3) + "\r\n" + lines.separator + "\r\n";
      }
    }
    if (c.records % 15 == 0) expected += page_head;
    EXPECT_EQ(std::string(out.data(), out.size()), expected);
  }
}

}  // namespace
}  // namespace pelmar
