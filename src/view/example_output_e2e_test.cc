// pelmar-view on the example's display file gives the reference files in
// src/view/testdata, byte for byte, on every host it is built for: Linux and Windows
// (under wine) run this same test. When the view's output changes on purpose, the
// reference files are made again with the Linux build.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "view/sauce.h"

namespace pelmar::view {
namespace {

using testing::ReadFile;
using testing::RunCommandLine;
using testing::ScopedTempDir;
using testing::SourceFile;
using testing::WriteFile;

// Where the SAUCE record of an ANSI art file keeps the day it was made: after "SAUCE",
// the version, the title, the author and the group.
constexpr std::size_t kSauceDateOffset = 5 + 2 + kSauceTitleSize + 20 + 20;
constexpr std::size_t kSauceDateSize = 8;

// `art` with the day in its SAUCE record taken out, after checking that it is one.
std::string WithoutItsDate(std::string art) {
  if (art.size() < kSauceRecordSize) {
    ADD_FAILURE() << "no SAUCE record";
    return art;
  }
  const std::size_t at = art.size() - kSauceRecordSize + kSauceDateOffset;
  for (std::size_t i = at; i < at + kSauceDateSize; ++i) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(art[i])))
        << "SAUCE date " << art.substr(at, 8);
    art[i] = '0';
  }
  return art;
}

TEST(ExampleOutputTest, EveryKindOfOutputIsTheReference) {
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", *ReadFile(SourceFile("src/run/testdata/SUPPORT.BBS")));

  const testing::RunResult plain = RunCommandLine(PELMAR_VIEW_BINARY, {"--plain", "SUPPORT.BBS"});
  EXPECT_EQ(plain.exit_code, 0) << plain.errors;
  EXPECT_EQ(plain.output, ReadFile(SourceFile("src/view/testdata/example-plain.txt")));

  const testing::RunResult html =
      RunCommandLine(PELMAR_VIEW_BINARY, {"--html", "support.html", "SUPPORT.BBS"});
  EXPECT_EQ(html.exit_code, 0) << html.errors;
  EXPECT_EQ(html.output + html.errors, "");
  EXPECT_EQ(ReadFile("support.html"), ReadFile(SourceFile("src/view/testdata/example.html")));

  const testing::RunResult ans =
      RunCommandLine(PELMAR_VIEW_BINARY, {"--ans", "pages", "SUPPORT.BBS"});
  EXPECT_EQ(ans.exit_code, 0) << ans.errors;
  EXPECT_EQ(ans.output + ans.errors, "");
  EXPECT_EQ(testing::ListFiles("pages"), (std::vector<std::string>{"page-01.ans", "page-02.ans"}));
  for (const std::string page : {"page-01.ans", "page-02.ans"}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(
        WithoutItsDate(ReadFile("pages/" + page).value_or("")),
        WithoutItsDate(ReadFile(SourceFile("src/view/testdata/example-" + page)).value_or("")));
  }
}

}  // namespace
}  // namespace pelmar::view
