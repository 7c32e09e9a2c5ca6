#include "check/line_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/run_files.h"
#include "testing/temp_dir.h"

namespace pelmar::check {
namespace {

// The numbers grep -n gives the lines a run reads of `bytes`, and where a byte 26 ended
// them, if one did.
TEST(LineNumbersTest, NumbersAsAnEditorCountsThem) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::uint64_t> numbers;  // of each line the reader returns
    std::optional<std::uint64_t> end_line;
  } cases[] = {
      {"DOS lines", "a\r\nb\r\nc\r\n", {1, 2, 3}, std::nullopt},
      {"Unix lines", "a\nb\nc\n", {1, 2, 3}, std::nullopt},
      {"an LF alone inside a DOS line", "a\r\nb\nc\r\nd\r\n", {1, 2, 4}, std::nullopt},
      {"two LFs alone, then CRs that are data", "a\n\n\rb\r\nc\r\n", {1, 4}, std::nullopt},
      {"a CR alone ends a DOS line, and no editor line", "a\rb\r\nc\r\n", {1, 1, 2}, std::nullopt},
      {"a Ctrl-Z at a line start",
       "a\r\nb\r\n\x1a"
       "c\r\n",
       {1, 2},
       3},
      {"a Ctrl-Z inside a line", "a\r\nb\x1a\r\nc\r\n", {1, 2}, 2},
      {"a NUL between CR and LF", std::string("a\r\0\nb\r\n", 7), {1, 1}, std::nullopt},
  };
  for (const auto& c : cases) {
    pelmar::testing::ScopedTempDir dir;
    pelmar::testing::WriteFile("LIST.TXT", c.bytes);
    RunFiles files;
    LineReader reader(files.OpenInput("LIST.TXT", FileRole::kBoardList));
    LineNumbers numbers(reader.file(), reader.line_ends());
    std::vector<std::uint64_t> got;
    while (!reader.AtEnd()) {
      reader.ReadLine();
      got.push_back(numbers.Next());
    }
    EXPECT_EQ(got, c.numbers) << c.name;
    const std::optional<LineNumbers::EndMark> mark = numbers.end_mark();
    EXPECT_EQ(mark ? std::optional<std::uint64_t>(mark->line) : std::nullopt, c.end_line) << c.name;
    if (mark) {
      EXPECT_EQ(c.bytes[mark->offset], '\x1a') << c.name;
    }
  }
}

}  // namespace
}  // namespace pelmar::check
