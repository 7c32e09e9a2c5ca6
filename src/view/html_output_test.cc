// The web page written by the real pelmar-view: its text, and what a real browser, headless
// Chromium, draws of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "view/test_image.h"
#include "view/view_test_support.h"

namespace pelmar::view {
namespace {

using pelmar::testing::ReadFile;
using pelmar::testing::ScopedTempDir;
using pelmar::testing::WriteFile;
using testing::Colours;
using testing::Image;
using testing::kBlack;
using testing::kBlue;
using testing::kBrightWhite;
using testing::kDarkGrey;
using testing::kLightCyan;
using testing::kLightGrey;
using testing::kYellow;
using testing::RunViewer;

constexpr int kFrameCells = 74;

// The text of every <pre> block, tags taken out and entities turned back into characters.
std::vector<std::string> PreTexts(const std::string& html) {
  static const std::regex kTag("<[^>]*>");
  std::vector<std::string> texts;
  for (std::size_t at = 0; (at = html.find("<pre>\n", at)) != std::string::npos;) {
    at += 6;
    const std::size_t end = html.find("</pre>", at);
    if (end == std::string::npos) break;
    std::string text = std::regex_replace(html.substr(at, end - at), kTag, "");
    text = std::regex_replace(text, std::regex("&lt;"), "<");
    text = std::regex_replace(text, std::regex("&gt;"), ">");
    texts.push_back(std::regex_replace(text, std::regex("&amp;"), "&"));
  }
  return texts;
}

TEST(HtmlOutputTest, ExampleAsText) {
  ScopedTempDir dir;
  const std::string file = pelmar::testing::MakeExampleDisplayFile();
  pelmar::testing::RunResult run = RunViewer({"--html", "support.html", file});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, "") << "nothing printed on success, for cron to mail";
  const std::string html = ReadFile("support.html").value_or("");

  // What a validator and a phone ask of the page.
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n")) << html;
  const std::size_t charset = html.find("<meta charset=\"utf-8\">");
  EXPECT_LT(charset, 1024u) << "the character set within the first 1024 bytes";
  EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(html.find("<title>Korvan Support Boards</title>"), std::string::npos);
  EXPECT_TRUE(html.ends_with("</body>\n</html>\n"));
  // Self-contained: nothing runs and nothing is fetched.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  for (const char* heading :
       {"<h2 id=\"page-1\">Page 1</h2>\n<pre>\n", "<h2 id=\"page-2\">Page 2</h2>\n<pre>\n"}) {
    EXPECT_NE(html.find(heading), std::string::npos) << heading;
  }

  // The blocks hold what the terminal shows of each page, glyph for glyph, without the
  // lines that stand for the page starts.
  pelmar::testing::RunResult plain = RunViewer({"--plain", file});
  ASSERT_EQ(plain.exit_code, 0);
  std::vector<std::string> pages;
  for (const std::string& line : pelmar::testing::SplitLines(plain.output)) {
    if (line.starts_with("-- Page ")) {
      pages.emplace_back();
    } else {
      ASSERT_FALSE(pages.empty());
      pages.back() += line + "\n";
    }
  }
  EXPECT_EQ(PreTexts(html), pages);
  EXPECT_NE(pages.front().find("█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ Korvan Support Boards ▀"),
            std::string::npos);
}

TEST(HtmlOutputTest, TextEscapedAndColoured) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string pre;  // the block of the only page
  };
  const Case cases[] = {
      {"markup in a name", "@X1BA&B <Test> \"q\"\r\n",
       "<span class=\"b1 fB\">A&amp;B &lt;Test&gt; \"q\"</span>\n"},
      {"a span for each colour, closed at the line end", "@X1Ba@X19\xb3\r\nb\r\n",
       "<span class=\"b1 fB\">a</span><span class=\"b1 f9\">│</span>\n"
       "<span class=\"b1 f9\">b</span>\n"},
      {"the default colours before the first code", "plain@XC6x",
       "plain<span class=\"bC f6\">x</span>\n"},
      {"code page 437 as Unicode", "\x82\xe1\x01\xdb",
       "é"
       "ß"
       "☺"
       "█\n"},
      {"an empty first line is kept", "\r\nx\r\n", "\nx\n"},
      {"a tab as blanks up to its stop", "ab\tc\r\n", "ab      c\n"},
      {"a page with nothing on it", "@CLS@", " \n"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    WriteFile("CASE.BBS", c.bytes);
    pelmar::testing::RunResult run = RunViewer({"--html", "case.html", "CASE.BBS"});
    ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.errors;
    const std::string html = ReadFile("case.html").value_or("");
    const std::size_t start = html.find("<pre>\n");
    const std::size_t end = html.find("</pre>");
    ASSERT_NE(end, std::string::npos) << c.name;
    EXPECT_EQ(html.substr(start + 6, end - start - 6), c.pre) << c.name;
  }
}

// Where the frame of a page lies in a screenshot. Every frame line begins with a bright
// white full block, so the frame's left edge is a column of white as tall as its frame
// lines when the blocks of one row touch those of the next.
struct Frame {
  int left = 0;
  int top = 0;
  int cell_height = 0;
  double cell_width = 0;
  int right = 0;  // the last pixel column of the first frame line
};

// The frames of the pages with `frame_lines` each, top to bottom; fails the test when a
// frame is not found whole. The frame lines end at the same pixel, or within
// `right_slack` of it: on a screen of several device pixels to the pixel a glyph's edge
// may fall between two of them, and the smoothing takes one more or one less.
std::vector<Frame> FindFrames(const Image& image, const std::vector<int>& frame_lines,
                              int right_slack = 0) {
  std::vector<Frame> frames;
  const int shortest = *std::min_element(frame_lines.begin(), frame_lines.end());
  for (int x = 0; x < image.width() && frames.empty(); ++x) {
    for (int y = 0; y < image.height();) {
      int end = y;
      while (end < image.height() && image.Pixel(x, end) == kBrightWhite) ++end;
      if (end - y >= shortest * 10) frames.push_back({.left = x, .top = y, .cell_height = end - y});
      y = std::max(end, y + 1);
    }
  }
  if (frames.size() != frame_lines.size()) {
    ADD_FAILURE() << "found " << frames.size() << " frames of " << frame_lines.size();
    return {};
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Frame& frame = frames[i];
    EXPECT_EQ(frame.cell_height % frame_lines[i], 0)
        << "page " << i + 1 << ": the left edge is " << frame.cell_height
        << " pixels tall, not a whole number of rows: the blocks do not touch";
    frame.cell_height /= frame_lines[i];
    // The last cell of a frame line is a dark grey block on black: the frame ends at the
    // last pixel that is not black.
    for (int row = 0; row < frame_lines[i]; ++row) {
      const int y = frame.top + row * frame.cell_height + frame.cell_height / 2;
      int right = image.width() - 1;
      while (right > frame.left && image.Pixel(right, y) == kBlack) --right;
      if (row == 0) frame.right = right;
      EXPECT_LE(std::abs(right - frame.right), right_slack)
          << "page " << i + 1 << ", frame line " << row + 1 << " ends at " << right
          << ", elsewhere than the first at " << frame.right;
    }
    frame.cell_width = static_cast<double>(frame.right + 1 - frame.left) / kFrameCells;
  }
  return frames;
}

// The colours inside cell `column`, `row` of `frame`: the whole cell, or away from its
// edges, or only its upper or lower quarter, for half blocks.
enum class Part { kWhole, kMiddle, kTop, kBottom };
Colours CellColours(const Image& image, const Frame& frame, int column, int row,
                    Part part = Part::kMiddle) {
  const int x0 = frame.left + static_cast<int>((column + 0.25) * frame.cell_width);
  const int x1 = frame.left + static_cast<int>((column + 0.75) * frame.cell_width);
  const int y = frame.top + row * frame.cell_height;
  const int quarter = frame.cell_height / 4;
  switch (part) {
    case Part::kWhole:
      return image.Region(frame.left + static_cast<int>(std::lround(column * frame.cell_width)), y,
                          frame.left + static_cast<int>((column + 1) * frame.cell_width),
                          y + frame.cell_height);
    case Part::kMiddle:
      return image.Region(x0, y + quarter, x1, y + 3 * quarter);
    case Part::kTop:
      return image.Region(x0, y + 1, x1, y + quarter);
    case Part::kBottom:
      return image.Region(x0, y + 3 * quarter, x1, y + frame.cell_height - 1);
  }
  return {};
}

// Headless Chromium's screenshot of `html` in a window of `width` by `height` pixels, on a
// screen of `scale` device pixels to the pixel (a phone's is 2 or 3); fails the test,
// naming the package, when there is no Chromium.
std::optional<Image> Screenshot(const std::string& html, int width, int height, int scale = 1) {
  const std::string chromium = pelmar::testing::RequireProgram("chromium", "chromium");
  if (chromium.empty()) return std::nullopt;
  // The cells are found by the font's metrics.
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")) {
    ADD_FAILURE() << "DejaVu Sans Mono is missing: install the Debian package fonts-dejavu-core";
    return std::nullopt;
  }
  const std::string home = std::filesystem::absolute("browser-home").string();
  const std::string profile = std::filesystem::absolute("browser-profile").string();
  std::filesystem::create_directory(home);
  std::filesystem::create_directory(profile);
  const std::string shot = std::filesystem::absolute("screenshot.png").string();
  std::vector<std::string> args = {
      "--headless",
      "--disable-gpu",
      "--hide-scrollbars",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--force-color-profile=srgb",
      "--user-data-dir=" + profile,
      "--screenshot=" + shot,
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--force-device-scale-factor=" + std::to_string(scale),
  };
  // Chromium's sandbox refuses to start as root.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("file://" + std::filesystem::absolute(html).string());
  std::filesystem::remove(shot);
  pelmar::testing::ProgramSetup setup;
  setup.environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home, "XDG_CACHE_HOME=" + home};
  setup.args = args;
  setup.errors = pelmar::testing::Stream::kCaptured;
  pelmar::testing::RunResult run = pelmar::testing::RunChild(chromium, setup);
  if (run.exit_code != 0 || !std::filesystem::exists(shot)) {
    ADD_FAILURE() << "chromium took no screenshot (exit " << run.exit_code << "):\n" << run.errors;
    return std::nullopt;
  }
  return Image(shot);
}

// The frame lines of each page: the lines that begin with the bright white block.
std::vector<int> FrameLinesPerPage(const std::string& display_file) {
  std::vector<int> pages;
  for (const std::string& line : pelmar::testing::SplitLines(display_file)) {
    if (line.find("@CLS@") != std::string::npos) pages.push_back(0);
    if (line.starts_with("@X0F\xdb") && !pages.empty()) ++pages.back();
  }
  return pages;
}

TEST(HtmlOutputTest, ChromiumDrawsTheBulletinsColoursInTheirCells) {
  ScopedTempDir dir;
  const std::string file = pelmar::testing::MakeExampleDisplayFile();
  ASSERT_EQ(RunViewer({"--html", "support.html", file}).exit_code, 0);
  const std::vector<int> frame_lines = FrameLinesPerPage(ReadFile(file).value_or(""));
  ASSERT_EQ(frame_lines, (std::vector<int>{19, 18}));

  std::optional<Image> shot = Screenshot("support.html", 1000, 1400);
  ASSERT_TRUE(shot);
  const std::vector<Frame> frames = FindFrames(*shot, frame_lines);
  ASSERT_EQ(frames.size(), 2u);
  const Frame& first = frames[0];
  EXPECT_GE(first.cell_height, 16) << "a legible font size";
  EXPECT_GT(first.cell_width, 7.0) << "a legible font size";

  struct Cell {
    const char* name;
    int column;
    int row;
    Part part;
    Colours colours;  // all the colours there
  };
  const Cell cells[] = {
      {"title bar, first block", 0, 0, Part::kMiddle, {kBrightWhite}},
      {"title bar, half block: white above", 10, 0, Part::kTop, {kBrightWhite}},
      {"title bar, half block: light grey below", 10, 0, Part::kBottom, {kLightGrey}},
      {"title bar, blank before the title", 25, 0, Part::kMiddle, {kLightGrey}},
      {"title bar, last block", 73, 0, Part::kMiddle, {kDarkGrey}},
      {"heading, inner edge block on blue", 2, 1, Part::kMiddle, {kBlue}},
      {"board row, inner edge block", 2, 2, Part::kMiddle, {kBlue}},
      {"board row, panel blank before the name", 4, 2, Part::kMiddle, {kBlue}},
      {"board row, last block", 73, 2, Part::kMiddle, {kDarkGrey}},
      {"footer bar, blank before the footer text", 14, 18, Part::kMiddle, {kLightGrey}},
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(CellColours(*shot, first, cell.column, cell.row, cell.part), cell.colours)
        << cell.name;
  }
  // Letters are drawn smoothed into their background, so their own colour is among others.
  struct Letter {
    const char* name;
    const Frame& frame;
    int column;
    int row;
    std::uint32_t ink;
    std::uint32_t paper;
  };
  const Letter letters[] = {
      {"title text K, blue on light grey", first, 26, 0, kBlue, kLightGrey},
      {"board name M of Midnight, light cyan on blue", first, 5, 2, kLightCyan, kBlue},
      {"board name B of Byte, third row", first, 5, 4, kLightCyan, kBlue},
      {"page-number line, P in yellow", first, 31, 19, kYellow, kBlack},
      {"page 2, G of Golden", frames[1], 5, 2, kLightCyan, kBlue},
  };
  for (const Letter& letter : letters) {
    const Colours colours =
        CellColours(*shot, letter.frame, letter.column, letter.row, Part::kWhole);
    EXPECT_TRUE(colours.contains(letter.ink)) << letter.name;
    EXPECT_TRUE(colours.contains(letter.paper)) << letter.name;
  }
  EXPECT_EQ(frames[1].right, first.right) << "both pages end at the same x";

  // On a phone's width the lines keep their 80 columns and scroll, instead of wrapping:
  // the frame's left edge is as tall as before and its right end is off the screen.
  std::optional<Image> narrow = Screenshot("support.html", 400, 1400);
  ASSERT_TRUE(narrow);
  const int shortest = *std::min_element(frame_lines.begin(), frame_lines.end());
  int left_edge = 0;
  for (int y = first.top; y < narrow->height() && narrow->Pixel(first.left, y) == kBrightWhite;
       ++y) {
    ++left_edge;
  }
  EXPECT_EQ(left_edge, frame_lines[0] * first.cell_height) << "narrow: the first page's left edge";
  EXPECT_GE(left_edge, shortest * 10);
  EXPECT_GT(first.right, narrow->width()) << "narrow: the lines are wider than the screen";
}

// On screens of 1, 2 and 3 device pixels to the pixel, the rows of a page meet: the blue
// panel runs from the heading down to the last board row with no seam of the page's black
// between two rows, both where a block glyph fills the cell and where a blank's
// background does.
TEST(HtmlOutputTest, NoSeamBetweenRowsAtAnyDeviceScale) {
  ScopedTempDir dir;
  const std::string file = pelmar::testing::MakeExampleDisplayFile();
  ASSERT_EQ(RunViewer({"--html", "support.html", file}).exit_code, 0);
  const std::vector<int> frame_lines = FrameLinesPerPage(ReadFile(file).value_or(""));
  ASSERT_EQ(frame_lines, (std::vector<int>{19, 18}));
  constexpr int kHeadingRow = 1;
  constexpr int kBottomBorderRow = 17;
  struct Column {
    const char* name;
    int column;
  };
  const Column columns[] = {{"inner edge block", 2}, {"panel blank before the name", 4}};
  for (int scale : {1, 2, 3}) {
    // A window that holds the first page only: the screenshot is 9 times as large at
    // scale 3, and this test process, the parent of every program a later test measures,
    // keeps the memory it took.
    std::optional<Image> shot = Screenshot("support.html", 800, 460, scale);
    ASSERT_TRUE(shot) << "scale " << scale;
    const std::vector<Frame> frames = FindFrames(*shot, {frame_lines[0]}, scale > 1 ? 1 : 0);
    ASSERT_EQ(frames.size(), 1u) << "scale " << scale;
    const Frame& first = frames[0];
    EXPECT_GE(first.cell_height, 16 * scale) << "scale " << scale;
    for (const Column& column : columns) {
      const int x = first.left + static_cast<int>((column.column + 0.5) * first.cell_width);
      EXPECT_EQ(shot->Region(x, first.top + kHeadingRow * first.cell_height, x + 1,
                             first.top + kBottomBorderRow * first.cell_height),
                Colours{kBlue})
          << "scale " << scale << ", " << column.name;
    }
  }
}

}  // namespace
}  // namespace pelmar::view
