// ANSI art files written by the real pelmar-view, checked byte by byte and drawn by the
// ansilove command, the renderer ANSI art is made for.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "view/png_render.h"
#include "view/test_image.h"
#include "view/view_test_support.h"

namespace pelmar::view {
namespace {

using pelmar::testing::ListFiles;
using pelmar::testing::ReadFile;
using pelmar::testing::RequireProgram;
using pelmar::testing::RunCommandLine;
using pelmar::testing::ScopedTempDir;
using pelmar::testing::WriteFile;
using testing::Image;
using testing::RunViewer;

// A SAUCE record takes the last 128 bytes of a file. One Ctrl-Z stands between it and the text, so
// the text ends kSauceSize + 1 bytes before the file does.
constexpr std::size_t kSauceSize = 128;

// The local date as eight digits, the form a SAUCE date has; with its final NUL that is 9 of the
// 16 bytes.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &local);
  return date;
}

// The SAUCE record as the ansilove command reads it: its "-s" report, field by field.
std::string SauceReport(const std::string& ansilove, const std::string& file) {
  pelmar::testing::RunResult run = RunCommandLine(ansilove, {"-s", file});
  // Not an ASSERT, which needs a function that returns void: after a failure the caller still gets
  // whatever was printed.
  EXPECT_EQ(run.exit_code, 0) << file << ": " << run.errors;
  return run.output;
}

// Matches a whole line only, with its trailing spaces: "Tinfo1: 80" is not found in "Tinfo1: 800".
// The newline wanted in front means that the first line of a report is never matched.
bool Reports(const std::string& report, const std::string& field) {
  return report.find("\n" + field + "\n") != std::string::npos;
}

TEST(AnsOutputTest, ExamplePages) {
  const std::string ansilove = RequireProgram("ansilove", "ansilove");
  ASSERT_FALSE(ansilove.empty());
  ScopedTempDir dir;
  const std::string file = pelmar::testing::MakeExampleDisplayFile();
  const std::vector<int> lines = testing::LinesPerPage(ReadFile(file).value_or(""));
  ASSERT_EQ(lines.size(), 2u);

  // The date is taken on both sides of the run, and either one is accepted below, so a run that
  // crosses midnight does not fail.
  const std::string before = Today();
  pelmar::testing::RunResult run = RunViewer({"--ans", "art", file});
  const std::string after = Today();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, "") << "nothing printed on success, for cron to mail";
  ASSERT_EQ(ListFiles("art"), (std::vector<std::string>{"page-01.ans", "page-02.ans"}));

  // Takes out only sequences that end in "m". One that moves the cursor or clears the screen ends
  // in another letter, so its escape stays in `plain` and is found there.
  static const std::regex kSgr("\x1b\\[[0-9;]*m");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string page = "page " + std::to_string(i + 1);
    const std::string path = "art/page-0" + std::to_string(i + 1) + ".ans";
    const std::string bytes = ReadFile(path).value_or("");
    // Must end the test when it fails: for a file of 128 bytes or fewer, one that could not be
    // read included, the subtraction below would wrap round to a huge length.
    ASSERT_GT(bytes.size(), kSauceSize + 1) << page;
    const std::string text = bytes.substr(0, bytes.size() - kSauceSize - 1);
    EXPECT_EQ(bytes[text.size()], '\x1a') << page << ": Ctrl-Z after the text";
    EXPECT_EQ(text.find('\x1a'), std::string::npos) << page << ": one Ctrl-Z";

    // Colour sequences only, a reset before every line end, CR LF throughout.
    const std::string plain = std::regex_replace(text, kSgr, "");
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << page << ": an escape that is no colour";
    EXPECT_EQ(plain.find('@'), std::string::npos) << page << ": a code left";
    int line_ends = 0;
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
      ++line_ends;
      // The five bytes before the LF: ESC, "[", "0", "m" and CR.
      EXPECT_EQ(text.compare(at - 5, 5, "\x1b[0m\r"), 0) << page << ": line " << line_ends;
    }
    EXPECT_EQ(line_ends, lines[i]) << page << ": one line for each line of the page";
    // Each LF was seen above to have its CR, so equal counts leave no CR anywhere else.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), line_ends) << page << ": a lone CR";
    // Code page 437 as in the display file: the title bar's glyphs are single bytes.
    EXPECT_TRUE(plain.starts_with("\xdb" + std::string(24, '\xdf') + " Korvan Support Boards "))
        << page;
    // The block glyphs U+2580 to U+25BF all begin with these two bytes in UTF-8: the full block,
    // the single byte DB in code page 437, would be E2 96 88.
    EXPECT_EQ(plain.find("\xe2\x96"), std::string::npos) << page << ": UTF-8";

    // The file size SAUCE gives is that of the text.
    const std::string record = bytes.substr(text.size() + 1);
    std::size_t size = 0;
    // Four bytes from offset 90, lowest first, so they are read from the top down: 34 12 00 00
    // gives 0x1234, which is 4660. The cast keeps a byte of 0x80 or more from turning negative and
    // setting all the higher bits.
    for (std::size_t b = 4; b-- > 0;) size = size << 8 | static_cast<unsigned char>(record[90 + b]);
    EXPECT_EQ(size, text.size()) << page << ": file size";

    const std::string report = SauceReport(ansilove, path);
    EXPECT_TRUE(Reports(report, "Id: SAUCE v00")) << page << report;
    // The title is padded with spaces to its 35 characters: 28 up to the page number, then one
    // digit and 6 spaces, or two digits and 5 from page 10 on.
    EXPECT_TRUE(Reports(report, "Title: Korvan Support Boards, page " + std::to_string(i + 1) +
                                    std::string(i < 9 ? 6 : 5, ' ')))
        << page << report;
    EXPECT_TRUE(Reports(report, "Author: " + std::string(20, ' '))) << page << report;
    EXPECT_TRUE(Reports(report, "Group: " + std::string(20, ' '))) << page << report;
    EXPECT_TRUE(Reports(report, "Date: " + before) || Reports(report, "Date: " + after))
        << page << report;
    EXPECT_TRUE(Reports(report, "Datatype: 1")) << page << report;
    EXPECT_TRUE(Reports(report, "Filetype: 1")) << page << report;
    EXPECT_TRUE(Reports(report, "Tinfo1: 80")) << page << report;
    // The height is that of this page, not of the whole display file.
    EXPECT_TRUE(Reports(report, "Tinfo2: " + std::to_string(lines[i]))) << page << report;
    EXPECT_TRUE(Reports(report, "Tinfos: IBM VGA")) << page << report;
    EXPECT_EQ(report.find("Flags:"), std::string::npos) << page << ": no flag set" << report;
  }
}

// What ansilove draws of each .ans, told to take its hints from the SAUCE record, is what
// --png draws of that page: the same size and the same pixels.
TEST(AnsOutputTest, AnsiloveDrawsWhatPngDraws) {
  const std::string ansilove = RequireProgram("ansilove", "ansilove");
  ASSERT_FALSE(ansilove.empty());
#ifndef PELMAR_VIEW_HAVE_ANSILOVE
  // FAIL() also returns from the test, so a build without the library shows up as a failure with
  // its remedy, not as a skipped check.
  FAIL() << "this pelmar-view was built without libansilove: install the Debian package "
            "libansilove-dev and build again";
#endif
  struct Case {
    const char* name;
    std::string bytes;  // empty: the example's display file
    int pages;
  };
  // In an @X code the first hex digit is the background and the second the foreground. Backgrounds
  // 8 to F are the bright ones: C6 and F0 have one, 4E has not. The wide line runs 20 characters
  // past the 80 columns.
  const Case cases[] = {
      {"the example", "", 2},
      {"bright backgrounds, which need iCE colours",
       "@X0F@MOREON@@BREAKON@@CLS@\r\n@XC6\xdc@X1Bx@XF0y\r\n@X4E\xdf\r\n", 1},
      {"a page with nothing on it", "@CLS@\r\n@CLS@\r\n@X1Bx\r\n", 2},
      {"a line wider than the screen", "@X1B" + std::string(100, 'w') + "\r\nend\r\n", 1},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    std::string file = "CASE.BBS";
    if (c.bytes.empty()) {
      file = pelmar::testing::MakeExampleDisplayFile();
    } else {
      WriteFile(file, c.bytes);
    }
    pelmar::testing::RunResult ans = RunViewer({"--ans", "art", file});
    ASSERT_EQ(ans.exit_code, 0) << c.name << ": " << ans.errors;
    pelmar::testing::RunResult png = RunViewer({"--png", "png", file});
    ASSERT_EQ(png.exit_code, 0) << c.name << ": " << png.errors;
    // The loop below looks only at the pages expected, so a page too many would go unseen without
    // this count.
    ASSERT_EQ(ListFiles("art").size(), static_cast<std::size_t>(c.pages)) << c.name;
    for (int page = 1; page <= c.pages; ++page) {
      const std::string name = "page-0" + std::to_string(page);
      // Drawn outside "png", where the viewer's page has the same file name, so neither picture
      // overwrites the other.
      pelmar::testing::RunResult drawn =
          RunCommandLine(ansilove, {"-S", "-q", "-o", name + ".png", "art/" + name + ".ans"});
      ASSERT_EQ(drawn.exit_code, 0)
          << c.name << ", " << name << ": " << drawn.output << drawn.errors;
      const Image by_ansilove(name + ".png");
      const Image by_viewer("png/" + name + ".png");
      // Two pictures with nothing in them would pass every comparison below.
      EXPECT_GT(by_viewer.width(), 0) << c.name << ", " << name;
      EXPECT_EQ(by_ansilove.width(), by_viewer.width()) << c.name << ", " << name;
      EXPECT_EQ(by_ansilove.height(), by_viewer.height()) << c.name << ", " << name;
      EXPECT_TRUE(by_ansilove == by_viewer) << c.name << ", " << name << ": the pixels differ";
    }
  }
}

// A bright background shows bright only when the record says so: the flag is what tells
// the renderer.
TEST(AnsOutputTest, IceColoursFlagOnlyWithABrightBackground) {
  const std::string ansilove = RequireProgram("ansilove", "ansilove");
  ASSERT_FALSE(ansilove.empty());
  ScopedTempDir dir;
  // Both files open with the same line on background 1; only the second line differs, 0 against 9,
  // so the flag can come from nothing but the bright background.
  WriteFile("DARK.BBS", "@X1Bdark\r\n@X0Fon black\r\n");
  WriteFile("BRIGHT.BBS", "@X1Bdark\r\n@X9Fbright\r\n");
  ASSERT_EQ(RunViewer({"--ans", "dark", "DARK.BBS"}).exit_code, 0);
  ASSERT_EQ(RunViewer({"--ans", "bright", "BRIGHT.BBS"}).exit_code, 0);
  const std::string dark = SauceReport(ansilove, "dark/page-01.ans");
  const std::string bright = SauceReport(ansilove, "bright/page-01.ans");
  EXPECT_EQ(dark.find("Flags:"), std::string::npos) << dark;
  // The whole value is compared, so any other flag set beside the lowest bit fails too.
  EXPECT_TRUE(Reports(bright, "Flags: 0b00000001")) << bright;
}

}  // namespace
}  // namespace pelmar::view
