/*
 * Turns display-file bytes into pages with testing::Pages and checks what ToAnsiArt and
 * AnsiArtFile make of them. Tables of cases drive most tests: each case names its input and the
 * expected text, row count or flags, and the name is printed when it fails. The text tests compare
 * the ANSI text of a file's pages as one list, so a missing or extra page fails as well. The last
 * test builds a complete art file and reads its trailing record back at fixed byte offsets.
 */
#include "view/ansi_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_codes.h"
#include "view/colour_sequence.h"
#include "view/view_test_support.h"

namespace pelmar::view {
namespace {

using testing::Pages;

// The ANSI text of each page, in page order. An input without pages gives an empty list, which
// differs from a list holding one blank page.
std::vector<std::string> Texts(const std::vector<ScreenPage>& pages) {
  std::vector<std::string> texts;
  for (const ScreenPage& page : pages) texts.push_back(ToAnsiArt(page).text);
  return texts;
}

// `sequence` leaves out the closing reset; the test adds it.
struct ColourCase {
  std::string_view code;
  std::string_view sequence;
};

// Bright foregrounds are bold, bright backgrounds blink: the renderer shows both as bright.
const ColourCase kAnsiArtColours[] = {
    {colour::kBrightWhiteOnBlack, "\x1b[0;1;40;37m"},
    {colour::kLightGreyOnBlack, "\x1b[0;40;37m"},
    {colour::kDarkGreyOnBlack, "\x1b[0;1;40;30m"},
    {colour::kBlueOnBlack, "\x1b[0;40;34m"},
    {colour::kYellowOnBlack, "\x1b[0;1;40;33m"},
    {colour::kBlackOnBlue, "\x1b[0;44;30m"},
    {colour::kBlueOnBlue, "\x1b[0;44;34m"},
    {colour::kLightBlueOnBlue, "\x1b[0;1;44;34m"},
    {colour::kLightCyanOnBlue, "\x1b[0;1;44;36m"},
    {colour::kBrightWhiteOnBlue, "\x1b[0;1;44;37m"},
    {colour::kBlackOnLightGrey, "\x1b[0;47;30m"},
    {colour::kBlueOnLightGrey, "\x1b[0;47;34m"},
    {colour::kDarkGreyOnLightGrey, "\x1b[0;1;47;30m"},
    {colour::kBrightWhiteOnLightGrey, "\x1b[0;1;47;37m"},
    {"@XC6", "\x1b[0;5;41;33m"},    // brown on light red
    {"@XFE", "\x1b[0;1;5;47;33m"},  // yellow on bright white
};

TEST(AnsiPagesTest, ColourCodes) {
  for (const ColourCase& c : kAnsiArtColours) {
    // The input has no line end, so this also shows that the reset still comes after the last row,
    // without a CR LF. For "@XC6", background 12 is bright red, giving 5 and 41, and foreground 6
    // gives 33.
    EXPECT_EQ(Texts(Pages(std::string(c.code) + "x")),
              std::vector<std::string>{std::string(c.sequence) + "x" + std::string(kResetColours)})
        << c.code;
  }
}

// `bytes` is the display file as read; `pages` holds the ANSI text expected for each page, so its
// line ends are CR LF whatever the input had.
struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> pages;
};

// What "@X1B" becomes: background 1 gives 44; foreground 11 is bright, so it gives 1 and 36.
const std::string kBlueCyan = "\x1b[0;1;44;36m";
// A std::string, so that the table can join it with +. Both strings must stay above kSplits, which
// copies them while it is being initialised, and that runs in order of definition.
const std::string kResetText(kResetColours);

// In the tab case "ab" ends at column 2, so the first tab gives 6 blanks. "c" then ends at column
// 9, and the next two tabs give 7 and 8 more, which puts "d" at column 24.
const SplitCase kSplits[] = {
    {"no page start: one page", "a\r\nb", {"a\r\nb"}},
    {"empty file: no page", "", {}},
    {"page start lines take no row",
     "@X0F@MOREON@@BREAKON@@CLS@\r\n@X1BA\r\n@X0F@MOREON@@BREAKON@@CLS@\r\n@X1BB\r\n",
     {kBlueCyan + "A" + kResetText + "\r\n", kBlueCyan + "B" + kResetText + "\r\n"}},
    {"text after the page start keeps its row", "@CLS@Hi\r\nthere", {"Hi\r\nthere"}},
    {"text before the first page start is page 1", "intro\r\n@CLS@\r\nb", {"intro\r\n", "b"}},
    {"cells before the page start end the page before", "a\r\nb@CLS@c\r\n", {"a\r\nb", "c\r\n"}},
    {"blank line before the first page start", "\r\n@CLS@\r\nx", {"\r\n", "x"}},
    {"colour carries over to the next page",
     "@X1Ba\r\n@CLS@\r\nb",
     {kBlueCyan + "a" + kResetText + "\r\n", kBlueCyan + "b" + kResetText}},
    {"colour reset at every line end and set again",
     "@X1Ba\r\nb\r\n",
     {kBlueCyan + "a" + kResetText + "\r\n" + kBlueCyan + "b" + kResetText + "\r\n"}},
    {"no reset where a line wraps",
     "@X1B" + std::string(kScreenColumns + 2, 'w') + "\r\n",
     {kBlueCyan + std::string(kScreenColumns + 2, 'w') + kResetText + "\r\n"}},
    {"empty page is one blank", "@CLS@\r\n@CLS@\r\nx", {" ", "x"}},
    {"page start at the end", "a\r\n@CLS@", {"a\r\n", " "}},
    {"code page 437 bytes as they are", "\xdb\xdf\x82", {"\xdb\xdf\x82"}},
    {"escape drawn as a blank", "a\x1b[2Jb", {"a [2Jb"}},
    {"BEL, BS and every other control byte drawn as a blank",
     "a\x07"
     "b\x08"
     "c\x01"
     "d\x1f"
     "e\x7f"
     "f\x0c"
     "g\x0b"
     "h",
     {"a b c d e f g h"}},
    {"a tab drawn as the blanks up to its stop", "ab\tc\t\td", {"ab      c               d"}},
    {"line ends of every kind become CR LF", "a\nb\rc\r\nd", {"a\r\nb\r\nc\r\nd"}},
};

TEST(AnsiPagesTest, SplitAtPageStarts) {
  for (const SplitCase& c : kSplits) {
    EXPECT_EQ(Texts(Pages(c.bytes)), c.pages) << c.name;
  }
}

TEST(AnsiPagesTest, PagesNumberedFromOne) {
  // Four pages: the text before the first page start counts as page 1, and the last page start
  // opens a page though no text follows it.
  std::vector<ScreenPage> pages = Pages("intro\r\n@CLS@\r\na\r\n@CLS@\r\nb\r\n@CLS@\r\n");
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].number, static_cast<int>(i + 1)) << "page " << i + 1;
    EXPECT_FALSE(pages[i].cut) << "page " << i + 1;
  }
}

// Builds both input and expected text: uncoloured lines that end in CR LF pass through ToAnsiArt
// unchanged.
std::string Lines(std::size_t count, std::string_view line) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// A page as long as a whole file that is no display file is cut, and says so; the next
// page is whole again.
TEST(AnsiPagesTest, OverlongPageIsCut) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<bool> cut;
    std::vector<std::string> pages;
  };
  // Exactly as wide as the screen. With kMaxPageRows even, kMaxPageRows / 2 such lines of two rows
  // each fill a page, and one line more gets it cut.
  const std::string row(kScreenColumns, 'w');
  const Case cases[] = {
      {"just fits", Lines(kMaxPageRows, "x"), {false}, {Lines(kMaxPageRows, "x")}},
      {"one line too many", Lines(kMaxPageRows + 1, "x"), {true}, {Lines(kMaxPageRows, "x")}},
      {"next page whole",
       Lines(kMaxPageRows + 5, "x") + "@CLS@\r\nshort\r\n",
       {true, false},
       {Lines(kMaxPageRows, "x"), "short\r\n"}},
      // A full-width line goes on in the next row by itself, so its line end makes a second.
      {"full-width lines take two rows",
       Lines(kMaxPageRows / 2 + 1, row),
       {true},
       {Lines(kMaxPageRows / 2, row)}},
  };
  for (const Case& c : cases) {
    std::vector<ScreenPage> pages = Pages(c.bytes);
    // One flag for each page, so that a case can expect the first page cut and the second whole.
    std::vector<bool> cut;
    for (const ScreenPage& page : pages) cut.push_back(page.cut);
    EXPECT_EQ(cut, c.cut) << c.name;
    EXPECT_EQ(Texts(pages), c.pages) << c.name;
  }
}

// The lines a page fills, and whether it needs the renderer's iCE colours: only a bright
// background, which the file writes as blink, does.
TEST(AnsiPagesTest, LinesAndIceColours) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t lines;
    bool ice_colours;
  };
  // A colour counts only through a cell drawn in it, so "@XC6" right before a line end leaves the
  // flag unset. An empty page still has 1 line, the blank that ToAnsiArt puts there.
  const Case cases[] = {
      {"display page, dark backgrounds only",
       "@X0F@MOREON@@BREAKON@@CLS@\r\n@X0F\xdb@X7F\xdf\r\n@X1Bx\r\n@X0Ey\r\n", 3, false},
      {"bright background", "@X1Ba\r\n@XC6\xdc\r\n", 2, true},
      {"bright background set but never shown", "@X1Ba@XC6\r\n", 1, false},
      {"last line without a line end", "a\r\nb", 2, false},
      {"a line wider than the screen takes two", std::string(kScreenColumns + 1, 'w'), 2, false},
      {"empty page", "@CLS@", 1, false},
  };
  for (const Case& c : cases) {
    const std::vector<ScreenPage> pages = Pages(c.bytes);
    // Must stop the test here, as front() on an empty list is undefined.
    ASSERT_EQ(pages.size(), 1u) << c.name;
    const AnsiArt art = ToAnsiArt(pages.front());
    EXPECT_EQ(art.lines, c.lines) << c.name;
    EXPECT_EQ(art.ice_colours, c.ice_colours) << c.name;
  }
}

// Reads `size` bytes, at most 4, as a little-endian number, starting from the last and highest
// one. The bytes 0x50 0x00 give 0, then 0 * 256 + 80 = 80. The cast keeps a byte above 127 from
// turning negative and setting the higher bits.
std::uint32_t Number(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// The record read back field by field, at the offsets ANSI art viewers read it from.
TEST(AnsiPagesTest, FileEndsWithItsSauceRecord) {
  struct Case {
    const char* name;
    std::string bytes;
    // Passed straight to AnsiArtFile, so a single-page input can be titled as page 12.
    int page;
    std::string title;
    std::uint32_t lines;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"page 1", "@X1Ba\r\nb\r\n", 1, "Korvan Support Boards, page 1", 2, 0},
      {"page 12, bright background", "@XC6\xdc\r\n", 12, "Korvan Support Boards, page 12", 1, 1},
  };
  for (const Case& c : cases) {
    const std::vector<ScreenPage> pages = Pages(c.bytes);
    ASSERT_EQ(pages.size(), 1u) << c.name;
    const AnsiArt art = ToAnsiArt(pages.front());
    const std::string file = AnsiArtFile(art, c.page, "20261224");
    // One byte for Ctrl-Z and 128 for the record. The reads below rely on this size, so a mismatch
    // ends the test.
    ASSERT_EQ(file.size(), art.text.size() + 1 + 128) << c.name;
    EXPECT_EQ(file.substr(0, art.text.size()), art.text) << c.name;
    EXPECT_EQ(file[art.text.size()], '\x1a') << c.name << ": Ctrl-Z ends the text";
    const std::string record = file.substr(art.text.size() + 1);
    EXPECT_EQ(record.substr(0, 7), "SAUCE00") << c.name;
    // The title is padded with blanks to 35 characters: the one for page 12 has 30, so 5 follow. A
    // longer expected title would make the subtraction wrap around.
    EXPECT_EQ(record.substr(7, 35), c.title + std::string(35 - c.title.size(), ' ')) << c.name;
    EXPECT_EQ(record.substr(42, 40), std::string(40, ' ')) << c.name << ": no author or group";
    EXPECT_EQ(record.substr(82, 8), "20261224") << c.name;
    // Counts the text alone, without Ctrl-Z and the record.
    EXPECT_EQ(Number(record, 90, 4), art.text.size()) << c.name << ": file size";
    EXPECT_EQ(Number(record, 94, 1), 1u) << c.name << ": data type character";
    EXPECT_EQ(Number(record, 95, 1), 1u) << c.name << ": file type ANSi";
    EXPECT_EQ(Number(record, 96, 2), 80u) << c.name << ": width";
    EXPECT_EQ(Number(record, 98, 2), c.lines) << c.name << ": lines";
    EXPECT_EQ(Number(record, 100, 4), 0u) << c.name << ": TInfo3 and TInfo4";
    EXPECT_EQ(Number(record, 104, 1), 0u) << c.name << ": no comments";
    EXPECT_EQ(Number(record, 105, 1), c.flags) << c.name << ": flags";
    // Runs to the end of the record: 7 characters and 15 zero bytes fill the 22 bytes from offset
    // 106 to 128.
    EXPECT_EQ(record.substr(106), std::string("IBM VGA") + std::string(15, '\0')) << c.name;
  }
}

}  // namespace
}  // namespace pelmar::view
