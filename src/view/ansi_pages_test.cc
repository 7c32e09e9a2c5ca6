#include "view/ansi_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_codes.h"
#include "view/colour_sequence.h"

namespace pelmar::view {
namespace {

std::vector<AnsiPage> Pages(std::string_view bytes) {
  DisplayDecoder decoder;
  std::vector<Token> tokens;
  decoder.Feed(bytes, tokens);
  decoder.Finish(tokens);
  AnsiPageBuilder builder;
  std::vector<AnsiPage> pages;
  for (const Token& token : tokens) {
    if (std::optional<AnsiPage> page = builder.Add(token)) pages.push_back(*page);
  }
  if (std::optional<AnsiPage> page = builder.Finish()) pages.push_back(*page);
  return pages;
}

std::vector<std::string> Texts(const std::vector<AnsiPage>& pages) {
  std::vector<std::string> texts;
  for (const AnsiPage& page : pages) texts.push_back(page.ansi);
  return texts;
}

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
    EXPECT_EQ(Texts(Pages(std::string(c.code) + "x")),
              std::vector<std::string>{std::string(c.sequence) + "x"})
        << c.code;
  }
}

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> pages;
};

const std::string kBlueCyan = "\x1b[0;1;44;36m";

const SplitCase kSplits[] = {
    {"no page start: one page", "a\r\nb", {"a\r\nb"}},
    {"empty file: no page", "", {}},
    {"page start lines take no row",
     "@X0F@MOREON@@BREAKON@@CLS@\r\n@X1BA\r\n@X0F@MOREON@@BREAKON@@CLS@\r\n@X1BB\r\n",
     {kBlueCyan + "A\r\n", kBlueCyan + "B\r\n"}},
    {"text after the page start keeps its row", "@CLS@Hi\r\nthere", {"Hi\r\nthere"}},
    {"text before the first page start is page 1", "intro\r\n@CLS@\r\nb", {"intro\r\n", "b"}},
    {"cells before the page start end the page before", "a\r\nb@CLS@c\r\n", {"a\r\nb", "c\r\n"}},
    {"blank line before the first page start", "\r\n@CLS@\r\nx", {"\r\n", "x"}},
    {"colour carries over to the next page",
     "@X1Ba\r\n@CLS@\r\nb",
     {kBlueCyan + "a\r\n", kBlueCyan + "b"}},
    {"empty page", "@CLS@\r\n@CLS@\r\nx", {"", "x"}},
    {"page start at the end", "a\r\n@CLS@", {"a\r\n", ""}},
    {"code page 437 bytes as they are", "\xdb\xdf\x82", {"\xdb\xdf\x82"}},
    {"escape drawn as a blank", "a\x1b[2Jb", {"a [2Jb"}},
    {"line ends of every kind become CR LF", "a\nb\rc\r\nd", {"a\r\nb\r\nc\r\nd"}},
};

TEST(AnsiPagesTest, SplitAtPageStarts) {
  for (const SplitCase& c : kSplits) {
    EXPECT_EQ(Texts(Pages(c.bytes)), c.pages) << c.name;
  }
}

TEST(AnsiPagesTest, PagesNumberedFromOne) {
  std::vector<AnsiPage> pages = Pages("intro\r\n@CLS@\r\na\r\n@CLS@\r\nb\r\n@CLS@\r\n");
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].number, static_cast<int>(i + 1)) << "page " << i + 1;
    EXPECT_FALSE(pages[i].cut) << "page " << i + 1;
  }
}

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
    std::vector<AnsiPage> pages = Pages(c.bytes);
    std::vector<bool> cut;
    for (const AnsiPage& page : pages) cut.push_back(page.cut);
    EXPECT_EQ(cut, c.cut) << c.name;
    EXPECT_EQ(Texts(pages), c.pages) << c.name;
  }
}

}  // namespace
}  // namespace pelmar::view
