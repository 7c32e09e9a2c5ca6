/*
 * Writes a work file, runs SortWorkFile on it and compares the bytes of OUTPLM.DAT with the
 * expected lines. One test goes through small hand-written orders, the other through generated
 * lines whose expected order comes from a separate std::sort. Every case has its own ScopedTempDir
 * and RunFiles, and OUTPLM.BAK must be written before the sort reopens it.
 */
#include "select/sort_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "textio/run_files.h"

namespace pelmar {
namespace {

using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

// No case has more than three lines, so SortKeys hands each straight to std::sort: this tests the
// comparison, not the buckets. "12345678" and "12345678a" have equal prefixes, so only strcmp can
// order them.
TEST(SortStepTest, OrdersWholeLinesByUnsignedBytes) {
  const struct {
    const char* name;
    std::vector<std::string> in;
    std::vector<std::string> out;
  } cases[] = {
      {"registration before name",
       {"2120012Alpha", "2120007Zulu"},
       {"2120007Zulu", "2120012Alpha"}},
      {"equal area and registration: by name",
       {"2120012Mike", "2120012Bravo", "2120012Kilo"},
       {"2120012Bravo", "2120012Kilo", "2120012Mike"}},
      {"area code first",
       {"4150001A", "2129999Z", "3120500M"},
       {"2129999Z", "3120500M", "4150001A"}},
      {"upper case before lower case", {"212b", "212B", "212a"}, {"212B", "212a", "212b"}},
      {"bytes above 127 after ASCII",
       {"212\x82", "212z", "212\xdb"},
       {"212z", "212\x82", "212\xdb"}},
      {"a high byte does not outrank an earlier byte",
       {"4150001A", "2120001\x82"},
       {"2120001\x82", "4150001A"}},
      {"a prefix comes first",
       {"21200071", "2120007", "212000"},
       {"212000", "2120007", "21200071"}},
      {"a prefix before its longer lines, and those before a higher byte",
       {"B", "AB", "A"},
       {"A", "AB", "B"}},
      {"lines equal in their first eight bytes",
       {"12345678b", "12345678", "12345678a"},
       {"12345678", "12345678a", "12345678b"}},
      {"duplicates are kept", {"212B", "212A", "212B"}, {"212A", "212B", "212B"}},
      {"empty lines first", {"212A", "", "1"}, {"", "1", "212A"}},
      {"an empty work file", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFile("OUTPLM.BAK", DosLines(c.in));
    RunFiles files;
    SortWorkFile(files);
    EXPECT_EQ(ReadFile("OUTPLM.DAT"), DosLines(c.out));
    EXPECT_EQ(ReadFile("OUTPLM.BAK"), DosLines(c.in)) << "the work file is left as it was";
  }
}

// Random lines, many sharing their first bytes: a work file below the size that is sorted
// on several threads, and one large enough for four of them.
TEST(SortStepTest, ManyLinesComeOutSorted) {
  // The second count divided by kParallelSortLines is 4, so the sort uses up to four threads, as
  // WorkerCount() allows.
  for (const std::size_t count : {std::size_t{20000}, 4 * kParallelSortLines}) {
    SCOPED_TRACE(std::to_string(count) + " lines");
    ScopedTempDir dir;
    std::vector<std::string> lines;
    std::uint32_t x = 12345;
    // The fixed seed gives the same lines on every run. The first x is 3554416254, which makes
    // "254MMMM\xe9": 254 from % 1000, four letters from % 7, and the high byte because 3 divides
    // it. Lines reach ten bytes, so some differ only past the prefix.
    for (std::size_t i = 0; i < count; ++i) {
      x = x * 1103515245u + 12345u;
      lines.push_back(std::to_string(x % 1000) +
                      std::string(x % 7, static_cast<char>('A' + x % 26)) +
                      (x % 3 == 0 ? "\xe9" : ""));
    }
    WriteFile("OUTPLM.BAK", DosLines(lines));
    RunFiles files;
    SortWorkFile(files);
    std::vector<std::string> expected = lines;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      // Where char is signed, comparing plain chars would put \xe9 before the digits.
      return std::lexicographical_compare(
          a.begin(), a.end(), b.begin(), b.end(), [](char l, char r) {
            return static_cast<unsigned char>(l) < static_cast<unsigned char>(r);
          });
    });
    // EXPECT_EQ would print both large files on a failure.
    EXPECT_TRUE(ReadFile("OUTPLM.DAT") == DosLines(expected)) << "not in order";
  }
}

}  // namespace
}  // namespace pelmar
