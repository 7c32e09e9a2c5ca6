/*
 * Writes small files with different line ends, reads them with a LineReader and checks that
 * LineNumbers, moved on once for each line read, gives the numbers an editor would show. Once the
 * reader is at its end, the place of the Ctrl-Z is checked, and SurveyLines goes over the same
 * open file.
 */
#include "check/line_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/run_files.h"
#include "testing/temp_dir.h"
#include "text/line_reader.h"

namespace pelmar::check {
namespace {

// The first line of each line end and the first that is not UTF-8, as a text.
std::string Shown(const LineSurvey& survey) {
  // One string lets a case state the survey briefly and a failure show all of it. A 0 means that
  // no line is of that kind.
  return "CR LF " + std::to_string(survey.cr_lf) + ", CR " + std::to_string(survey.cr) + ", LF " +
         std::to_string(survey.lf) + ", not UTF-8 " + std::to_string(survey.not_utf8) +
         (survey.Mixed() ? ", mixed" : "");
}

// The numbers grep -n gives the lines a run reads of `bytes`, where a byte 26 ended them,
// if one did, and the survey of the file's lines.
TEST(LineNumbersTest, NumbersAsAnEditorCountsThem) {
  const struct {
    const char* name;
    // The NUL case gives its length, 7, because a string made from the bare literal would stop at
    // the NUL. "\x1a" and "c" are separate literals because c is a hexadecimal digit and would
    // join the escape.
    std::string bytes;
    std::vector<std::uint64_t> numbers;  // of each line the reader returns
    std::optional<std::uint64_t> end_line;
    std::string survey;
  } cases[] = {
      {"DOS lines", "a\r\nb\r\nc\r\n", {1, 2, 3}, std::nullopt, "CR LF 1, CR 0, LF 0, not UTF-8 0"},
      {"Unix lines", "a\nb\nc\n", {1, 2, 3}, std::nullopt, "CR LF 0, CR 0, LF 1, not UTF-8 0"},
      {"an empty file", "", {}, std::nullopt, "CR LF 0, CR 0, LF 0, not UTF-8 0"},
      {"an LF alone among DOS lines",
       "a\r\nb\nc\r\nd\r\n",
       {1, 2, 3, 4},
       std::nullopt,
       "CR LF 1, CR 0, LF 2, not UTF-8 0, mixed"},
      {"two LFs alone, then a CR alone",
       "a\n\n\rb\r\nc\r\n",
       {1, 2, 3, 3, 4},
       std::nullopt,
       "CR LF 3, CR 3, LF 1, not UTF-8 0, mixed"},
      {"a CR alone ends a DOS line, and no editor line",
       "a\rb\r\nc\r\n",
       {1, 1, 2},
       std::nullopt,
       "CR LF 1, CR 1, LF 0, not UTF-8 0"},
      {"a CR alone as the last byte of Unix lines",
       "a\nb\r",
       {1, 2},
       std::nullopt,
       "CR LF 0, CR 2, LF 1, not UTF-8 0, mixed"},
      {"a Ctrl-Z at a line start",
       "a\r\nb\r\n\x1a"
       "c\n",
       {1, 2},
       3,
       "CR LF 1, CR 0, LF 0, not UTF-8 0"},
      {"a Ctrl-Z inside a line",
       "a\r\nb\x1a\r\nc\n",
       {1, 2},
       2,
       "CR LF 1, CR 0, LF 0, not UTF-8 0"},
      {"a NUL between CR and LF",
       std::string("a\r\0\nb\r\n", 7),
       {1, 1, 2},
       std::nullopt,
       "CR LF 2, CR 1, LF 1, not UTF-8 0, mixed"},
      {"UTF-8, then code page 437 in line 3",
       "Caf\xc3\xa9\r\nok\r\nCaf\x82\r\n\x82\r\n",
       {1, 2, 3, 4},
       std::nullopt,
       "CR LF 1, CR 0, LF 0, not UTF-8 3"},
      {"a glyph pair that forms a sequence, then one that does not",
       "\xdb\xb2\n\xdb\xb2\xb1\n",
       {1, 2},
       std::nullopt,
       "CR LF 0, CR 0, LF 1, not UTF-8 2"},
      {"a sequence cut short by the line end",
       "a\n\xc3\nb\xc3\xa9",
       {1, 2, 3},
       std::nullopt,
       "CR LF 0, CR 0, LF 1, not UTF-8 2"},
      {"an overlong form, a surrogate and a code point past U+10FFFF",
       "\xe0\x80\xaf\n\xed\xa0\x80\n\xf4\x90\x80\x80\n",
       {1, 2, 3},
       std::nullopt,
       "CR LF 0, CR 0, LF 1, not UTF-8 1"},
      {"the highest code points of each size are UTF-8",
       "\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf\xed\x9f\xbf\n",
       {1},
       std::nullopt,
       "CR LF 0, CR 0, LF 1, not UTF-8 0"},
      {"code page 437 after a Ctrl-Z stops iconv too",
       "a\r\n\x1a\r\n\x82\n",
       {1},
       2,
       "CR LF 1, CR 0, LF 0, not UTF-8 3"},
  };
  for (const auto& c : cases) {
    // Declared first, so it is destroyed last, after the reader.
    pelmar::testing::ScopedTempDir dir;
    pelmar::testing::WriteFile("LIST.TXT", c.bytes);
    RunFiles files;
    LineReader reader(files.OpenInput("LIST.TXT", FileRole::kBoardList));
    // Holds a reference to the reader's file, so it must not outlive the reader.
    LineNumbers numbers(reader.file());
    std::vector<std::uint64_t> got;
    while (!reader.AtEnd()) {
      reader.ReadLine();
      // Exactly one Next() for each ReadLine(), or the two fall out of step.
      got.push_back(numbers.Next());
    }
    EXPECT_EQ(got, c.numbers) << c.name;
    // Asked only after the loop: a Ctrl-Z at a line start belongs to no line that Next() passed.
    const std::optional<LineNumbers::EndMark> mark = numbers.end_mark();
    EXPECT_EQ(mark ? std::optional<std::uint64_t>(mark->line) : std::nullopt, c.end_line) << c.name;
    if (mark) {
      EXPECT_EQ(c.bytes[static_cast<std::size_t>(mark->offset)], '\x1a') << c.name;
    }
    EXPECT_EQ(Shown(SurveyLines(reader.file())), c.survey) << c.name;
  }
}

}  // namespace
}  // namespace pelmar::check
