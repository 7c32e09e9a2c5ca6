// Images drawn by the real pelmar-view, read back pixel by pixel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "view/ansi_pages.h"
#include "view/test_image.h"
#include "view/view_test_support.h"

namespace pelmar::view {
namespace {

using pelmar::testing::ListFiles;
using pelmar::testing::ScopedTempDir;
using pelmar::testing::WriteFile;
using testing::RunViewer;

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// The screen font's half blocks meet below the seventh of the sixteen pixel rows.
constexpr int kHalfBlockRows = 7;

using testing::Colours;
using testing::Image;
using testing::kBlack;
using testing::kBlue;
using testing::kBrightWhite;
using testing::kBrown;
using testing::kDarkGrey;
using testing::kLightCyan;
using testing::kLightGrey;
using testing::kLightRed;
using testing::kYellow;
using testing::LinesPerPage;

// The colours in the pixel rows `from` to `to` (exclusive) of the cell at `column`, `row`,
// both counted from 0, of an image drawn in the 8 by 16 screen font.
Colours CellColours(const Image& image, int column, int row, int from = 0, int to = kCellHeight) {
  return image.Region(column * kCellWidth, row * kCellHeight + from, (column + 1) * kCellWidth,
                      row * kCellHeight + to);
}

TEST(PngOutputTest, ExamplePages) {
  ScopedTempDir dir;
  const std::string file = pelmar::testing::MakeExampleDisplayFile();
  const std::vector<int> lines = LinesPerPage(pelmar::testing::ReadFile(file).value_or(""));
  // Title bar, heading, 15 boards, bottom border, footer bar, page-number line, blank line.
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0], 21);

  pelmar::testing::RunResult run = RunViewer({"--png", "out", file});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, "") << "nothing printed on success, for cron to mail";
  ASSERT_EQ(ListFiles("out"), (std::vector<std::string>{"page-01.png", "page-02.png"}));

  const Image first("out/page-01.png");
  const Image second("out/page-02.png");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Image& image = i == 0 ? first : second;
    EXPECT_EQ(image.width(), static_cast<int>(kScreenColumns) * kCellWidth) << "page " << i + 1;
    EXPECT_EQ(image.height(), lines[i] * kCellHeight) << "page " << i + 1;
  }

  struct Cell {
    const char* name;
    int column;
    int row;
    Colours colours;
  };
  const Cell cells[] = {
      {"title bar, first block", 0, 0, {kBrightWhite}},
      {"title bar, last block", 73, 0, {kDarkGrey}},
      {"title text K, blue on light grey", 26, 0, {kBlue, kLightGrey}},
      {"board row, inner edge block", 2, 2, {kBlue}},
      {"board row, blank before the name", 4, 2, {kBlue}},
      {"board row, M of Midnight in light cyan on blue", 5, 2, {kLightCyan, kBlue}},
      {"board row, last block", 73, 2, {kDarkGrey}},
      {"page-number line, P in yellow", 31, 19, {kYellow, kBlack}},
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(CellColours(first, cell.column, cell.row), cell.colours) << cell.name;
  }
  // The upper half blocks of the title bar: bright white over light grey.
  for (int column : {1, 24, 48, 72}) {
    EXPECT_EQ(CellColours(first, column, 0, 0, kHalfBlockRows), Colours{kBrightWhite})
        << "title bar half block " << column;
    EXPECT_EQ(CellColours(first, column, 0, kHalfBlockRows, kCellHeight), Colours{kLightGrey})
        << "title bar half block " << column;
  }
  EXPECT_EQ(CellColours(second, 5, 2), (Colours{kLightCyan, kBlue})) << "page 2, G of Golden";

  // Every frame line, title bar to footer bar, starts with the bright block in column 1 and
  // ends with the dark block in column 74, with nothing after it: the frame lines up.
  for (int row = 0; row < 19; ++row) {
    EXPECT_EQ(CellColours(first, 0, row), Colours{kBrightWhite}) << "row " << row + 1;
    EXPECT_EQ(CellColours(first, 73, row), Colours{kDarkGrey}) << "row " << row + 1;
    EXPECT_EQ(CellColours(first, 74, row), Colours{kBlack}) << "row " << row + 1;
  }
}

// A bright background shows as bright, not as blinking text.
TEST(PngOutputTest, BrightBackground) {
  ScopedTempDir dir;
  WriteFile("BRIGHT.BBS", "@XC6\xdc\r\n");  // lower half block, brown on light red
  pelmar::testing::RunResult run = RunViewer({"--png", ".", "BRIGHT.BBS"});
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  const Image image("page-01.png");
  EXPECT_EQ(CellColours(image, 0, 0, 0, kHalfBlockRows), Colours{kLightRed}) << "upper half";
  EXPECT_EQ(CellColours(image, 0, 0, kHalfBlockRows, kCellHeight), Colours{kBrown}) << "lower half";
}

// A page start right after another leaves a page with nothing on it: a blank screen.
TEST(PngOutputTest, EmptyPageIsOneBlankRow) {
  ScopedTempDir dir;
  WriteFile("TWO.BBS", "@CLS@\r\n@CLS@\r\n@X1Bx\r\n");
  pelmar::testing::RunResult run = RunViewer({"--png", ".", "TWO.BBS"});
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  const Image empty("page-01.png");
  EXPECT_EQ(empty.height(), kCellHeight) << "empty page";
  EXPECT_EQ(CellColours(empty, 0, 0), Colours{kBlack}) << "empty page";
  const Image full("page-02.png");
  EXPECT_EQ(full.height(), kCellHeight) << "page after it";
  EXPECT_EQ(CellColours(full, 0, 0), (Colours{kLightCyan, kBlue})) << "page after it";
}

TEST(PngOutputTest, OverlongPageCutWithAWarning) {
  ScopedTempDir dir;
  std::string bytes = "@CLS@\r\n";
  for (std::size_t i = 0; i < kMaxPageRows + 5; ++i) bytes += "line\r\n";
  WriteFile("LONG.TXT", bytes);
  pelmar::testing::RunResult run = RunViewer({"--png", "out", "LONG.TXT"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.errors,
            "pelmar-view: page 1 has more than 1000 rows; out/page-01.png shows the "
            "first 1000\n");
  EXPECT_EQ(Image("out/page-01.png").height(), static_cast<int>(kMaxPageRows) * kCellHeight);
}

TEST(PngOutputTest, Failures) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", "@CLS@\r\nx\r\n");
  WriteFile("EMPTY.BBS", "");
  WriteFile("taken", "");
  const Case cases[] = {
      {"folder inside a file",
       {"--png", "SUPPORT.BBS/out", "SUPPORT.BBS"},
       1,
       "pelmar-view: cannot make the folder SUPPORT.BBS/out: Not a directory\n"},
      {"folder name taken by a file",
       {"--png", "taken", "SUPPORT.BBS"},
       1,
       "pelmar-view: cannot write taken/page-01.png: Not a directory\n"},
      {"empty display file", {"--png", "out", "EMPTY.BBS"}, 0, ""},
  };
  for (const Case& c : cases) {
    pelmar::testing::RunResult run = RunViewer(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(run.errors, c.err) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists("out")) << "no folder for the empty file";
}

}  // namespace
}  // namespace pelmar::view
