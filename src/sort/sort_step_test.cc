#include "sort/sort_step.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/run_files.h"
#include "sort/sort_keys.h"
#include "testing/file_size_limit.h"
#include "testing/run_error_check.h"
#include "testing/scratch.h"
#include "testing/temp_dir.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

// Sizes so small that a work file of some KiB is read, sorted and written on three
// threads, in many blocks, on any number of cores.
constexpr SortSizes kSmallSizes{
    .bytes_per_thread = std::size_t{16} << 10, .read_block = 4096, .write_block = 4096};
constexpr std::size_t kSortBytes = kSmallSizes.bytes_per_thread;
constexpr std::size_t kThreads = 3;

// SortWorkFile() on a pool of three threads, at the small sizes.
void Sort(RunFiles& files) {
  WorkerPool pool(kThreads);
  SortWorkFile(files, pool, kSmallSizes);
}

using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;

// `lines` in the order of their bytes taken as unsigned values (as memcmp takes them), a
// line before the longer lines that begin with it.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order != 0 ? order < 0 : a.size() < b.size();
  });
  return lines;
}

// The same numbers, and lines, on every run.
class Numbers {
 public:
  std::size_t Next(std::size_t below) {
    x_ = x_ * 1103515245u + 12345u;
    return (x_ >> 8) % below;
  }
  // A line of `length` bytes drawn from `bytes`: a stretch of a long run of them.
  std::string Line(std::size_t length, const std::string& bytes) {
    std::string& run = runs_[bytes];
    while (run.size() < kRun) run += bytes[Next(bytes.size())];
    return run.substr(Next(kRun - length + 1), length);
  }

 private:
  static constexpr std::size_t kRun = std::size_t{1} << 16;
  std::uint32_t x_ = 12345;
  std::map<std::string, std::string> runs_;
};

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
      {"a byte 1 after a short line's end", {"AB\x01", "AB", "A\x01"}, {"A\x01", "AB", "AB\x01"}},
      {"duplicates are kept", {"212B", "212A", "212B"}, {"212A", "212B", "212B"}},
      {"empty lines first", {"212A", "", "1"}, {"", "1", "212A"}},
      {"an empty work file", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    RunFiles files;
    testing::WriteScratch(files, "OUTPLM.BAK", FileRole::kWorkFile, DosLines(c.in));
    Sort(files);
    EXPECT_EQ(ReadFile("OUTPLM.DAT"), DosLines(c.out));
    EXPECT_EQ(ReadFile("OUTPLM.BAK"), DosLines(c.in)) << "the work file is left as it was";
  }
}

// Random lines, many sharing their first bytes: a work file below the size that is sorted
// on several threads, and one large enough for more than the pool's three.
TEST(SortStepTest, ManyLinesComeOutSorted) {
  for (const std::size_t size : {3 * kSortBytes / 2, 4 * kSortBytes}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    ScopedTempDir dir;
    std::vector<std::string> lines;
    std::uint32_t x = 12345;
    for (std::size_t bytes = 0; bytes < size; bytes += lines.back().size() + 2) {
      x = x * 1103515245u + 12345u;
      lines.push_back(std::to_string(x % 1000) +
                      std::string(x % 7, static_cast<char>('A' + x % 26)) +
                      (x % 3 == 0 ? "\xe9" : ""));
    }
    RunFiles files;
    testing::WriteScratch(files, "OUTPLM.BAK", FileRole::kWorkFile, DosLines(lines));
    Sort(files);
    EXPECT_TRUE(ReadFile("OUTPLM.DAT") == DosLines(Sorted(lines))) << "not in order";
  }
}

// What a work file holds, and the lines it reads as.
struct WorkFile {
  std::string bytes;
  std::vector<std::string> lines;
};

// Lines from `line` until the file, each line with CR LF, has `size` bytes: the last line
// is cut or padded to make it so.
WorkFile DosFileOf(std::size_t size, const std::function<std::string()>& line) {
  WorkFile file;
  for (;;) {
    std::string next = line();
    if (file.bytes.size() + next.size() + 2 > size) {
      next.resize(size - std::min(size, file.bytes.size() + 2), '~');
      if (file.bytes.size() + 2 <= size) {
        file.lines.push_back(next);
        file.bytes += next + "\r\n";
      }
      return file;
    }
    file.lines.push_back(next);
    file.bytes += next + "\r\n";
  }
}

// Work files large enough to be read, sorted and written on several threads, with what
// can go wrong at the seams: where the file is cut into pieces, where the lines are cut
// into parts, and where the sorted file is cut into blocks.
TEST(SortStepTest, LargeWorkFilesComeOutSorted) {
  constexpr std::size_t kTwoThreads = 2 * kSortBytes;
  constexpr std::size_t kLarge = 3 * kSortBytes;
  const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
  const std::string kHigh = "AZaz09 \x01\x7f\x80\x82\xdb\xe9\xfe\xff";
  Numbers numbers;
  auto word = [&] { return numbers.Line(1 + numbers.Next(60), kLetters); };
  const struct {
    const char* name;
    std::function<WorkFile()> make;
  } cases[] = {
      {"one byte short of the size for two threads",
       [&] { return DosFileOf(kTwoThreads - 1, word); }},
      {"the size for two threads", [&] { return DosFileOf(kTwoThreads, word); }},
      {"every thread of the pool", [&] { return DosFileOf(8 * kSortBytes, word); }},
      {"lines that share their first 60 bytes",
       [&] {
         const std::string shared(60, 'S');
         return DosFileOf(kLarge, [&] { return shared + numbers.Line(numbers.Next(4), "ab"); });
       }},
      {"one line over and over",
       [&] { return DosFileOf(kTwoThreads, [] { return std::string("2120007The Same Board"); }); }},
      {"bytes above 127, first bytes among them",
       [&] {
         return DosFileOf(kTwoThreads, [&] { return numbers.Line(1 + numbers.Next(30), kHigh); });
       }},
      {"empty lines and lines shorter than eight bytes",
       [&] {
         return DosFileOf(kTwoThreads, [&] { return numbers.Line(numbers.Next(10), "AB\x01"); });
       }},
      {"a last line without CR LF",
       [&] {
         WorkFile file = DosFileOf(kLarge, word);
         file.bytes += "0 the last line";
         file.lines.push_back("0 the last line");
         return file;
       }},
      {"NUL bytes are dropped",
       [&] {
         WorkFile file;
         while (file.bytes.size() < kLarge) {
           const std::string line = word();
           file.lines.push_back(line);
           file.bytes += std::string(numbers.Next(3), '\0') + line.substr(0, 2) +
                         std::string(numbers.Next(2), '\0') +
                         line.substr(std::min<std::size_t>(2, line.size())) + "\r\n";
         }
         return file;
       }},
      {"a Ctrl-Z past the first read block ends the file",
       [&] {
         WorkFile file = DosFileOf(kLarge, word);
         // The byte 26 comes one byte into a line; the lines after it are not read.
         const std::size_t start = file.bytes.find("\r\n", file.bytes.size() * 3 / 4) + 2;
         std::size_t before = 0;
         for (std::size_t at = 0; (at = file.bytes.find("\r\n", at)) < start; at += 2) ++before;
         file.lines.resize(before);
         file.lines.push_back(file.bytes.substr(start, 1));
         file.bytes[start + 1] = 26;
         return file;
       }},
      {"a file that mixes CR LF, lone CRs and lone LFs",
       [&] {
         WorkFile file;
         const char* const ends[] = {"\r\n", "\r", "\n"};
         while (file.bytes.size() < kLarge) {
           file.lines.push_back(word());
           file.bytes += file.lines.back() + ends[numbers.Next(3)];
         }
         return file;
       }},
      {"a Unix text file",
       [&] {
         WorkFile file;
         while (file.bytes.size() < kLarge) {
           file.lines.push_back(word());
           file.bytes += file.lines.back() + "\n";
         }
         return file;
       }},
      // 241 bytes a line in OUTPLM.DAT, where a block is 240 bytes more than a multiple of
      // 241: the first block ends between a line's CR and LF, the second before a CR, the
      // third inside a line.
      {"lines cut where the sorted file's blocks end",
       [&] {
         static_assert(kSmallSizes.write_block % 241 == 240);
         WorkFile file;
         while (file.bytes.size() < kLarge) {
           file.lines.push_back(numbers.Line(239, kLetters));
           file.bytes += file.lines.back() + "\r\n";
         }
         return file;
       }},
      {"lines longer than a block",
       [&] {
         return DosFileOf(kLarge, [&] {
           return numbers.Next(50) == 0 ? std::string(kSmallSizes.write_block + 7, 'L') + word()
                                        : word();
         });
       }},
      {"a line of more than 16 MiB",
       [&] {
         WorkFile file = DosFileOf(kLarge, word);
         const std::string long_line = "M" + std::string((std::size_t{1} << 24) + 5, 'm') + "M";
         file.lines.push_back(long_line);
         file.bytes += long_line + "\r\n";
         file.lines.push_back(long_line + "!");
         file.bytes += long_line + "!\r\n";
         return file;
       }},
      // The longest line whose length a key holds: it comes first in both files, so that
      // its CR ends a block of either and its LF starts the next.
      {"a line of 2^24 - 1 bytes, its CR at a block's end",
       [&] {
         static_assert((std::size_t{1} << 24) % kSmallSizes.read_block == 0);
         static_assert((std::size_t{1} << 24) % kSmallSizes.write_block == 0);
         WorkFile file;
         file.lines.push_back("\x01" + std::string((std::size_t{1} << 24) - 2, 'm'));
         file.bytes = file.lines.back() + "\r\n";
         const WorkFile rest = DosFileOf(kLarge, word);
         file.lines.insert(file.lines.end(), rest.lines.begin(), rest.lines.end());
         file.bytes += rest.bytes;
         return file;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const WorkFile file = c.make();
    RunFiles files;
    testing::WriteScratch(files, "OUTPLM.BAK", FileRole::kWorkFile, file.bytes);
    Sort(files);
    EXPECT_TRUE(ReadFile("OUTPLM.DAT") == DosLines(Sorted(file.lines))) << "not in order";
    EXPECT_TRUE(ReadFile("OUTPLM.BAK") == file.bytes) << "the work file is not as it was";
  }
}

// The sort holds the whole work file: a file that the host cannot hold is no text at all,
// never the part of it that a 32-bit size would keep (a file of 4 GiB + 10 bytes is not 10
// bytes).
TEST(SortStepTest, TheTextOfAWorkFileIsAllOfItOrNothing) {
  constexpr std::uint64_t k32BitMax = 0xFFFFFFFF;
  constexpr std::uint64_t k64BitMax = ~std::uint64_t{0};
  constexpr std::uint64_t kKeyLimit = std::uint64_t{1} << 40;
  const struct {
    const char* name;
    std::uint64_t file_length;
    std::uint64_t size_max;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"an empty file", 0, k32BitMax, 1},
      {"2 GiB on 32 bits", std::uint64_t{1} << 31, k32BitMax, (std::uint64_t{1} << 31) + 1},
      {"the largest file 32 bits hold, and its NUL", k32BitMax - 1, k32BitMax, k32BitMax},
      {"no room for the NUL on 32 bits", k32BitMax, k32BitMax, std::nullopt},
      {"4 GiB on 32 bits", k32BitMax + 1, k32BitMax, std::nullopt},
      {"4 GiB + 10 bytes on 32 bits", k32BitMax + 11, k32BitMax, std::nullopt},
      {"4 GiB + 10 bytes on 64 bits", k32BitMax + 11, k64BitMax, k32BitMax + 12},
      {"the largest file a key can place", kKeyLimit - 1, k64BitMax, kKeyLimit},
      {"a file past what a key can place", kKeyLimit, k64BitMax, std::nullopt},
      {"the largest length there is", k64BitMax, k64BitMax, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SortTextBytes(c.file_length, c.size_max), c.bytes) << c.name;
  }
}

// A work file larger than the sort's text can be on this host (4 GiB on a 32-bit host, a
// TiB on a 64-bit one: a sparse file) ends the sort with "Out of memory" before anything is
// read or written, never with a sorted file of the part of it that a size cut short.
TEST(SortStepTest, AWorkFileTooLargeToHoldIsOutOfMemoryNotCutShort) {
  ScopedTempDir dir;
  const std::string lines = DosLines({"2120007Zulu", "2120012Alpha"});
  RunFiles files;
  testing::WriteScratch(files, "OUTPLM.BAK", FileRole::kWorkFile, lines);
  const std::uint64_t too_long =
      (SIZE_MAX < (std::uint64_t{1} << 40) ? std::uint64_t{1} << 32 : std::uint64_t{1} << 40) +
      lines.size();
  if (truncate("OUTPLM.BAK", static_cast<off_t>(too_long)) != 0) {
    GTEST_SKIP() << "this file system takes no file of " << too_long
                 << " bytes: " << std::strerror(errno);
  }
  EXPECT_EQ(testing::FailureOf([&] { Sort(files); }),
            testing::Failure(error_text::kOutOfMemory, FileRole::kWorkFile, FileOp::kMemory));
  EXPECT_FALSE(ReadFile("OUTPLM.DAT").has_value()) << "a sorted file was written";
}

// A write that the disk cannot take is reported with its place, and OUTPLM.DAT keeps
// exactly the sorted lines that fitted, whether one thread wrote it or several did.
TEST(SortStepTest, AFullDiskKeepsWhatFittedAndReportsTheWrite) {
  const struct {
    const char* name;
    std::size_t work_file;
    rlim_t limit;
  } cases[] = {
      {"one thread", kSortBytes, 3 * kSmallSizes.write_block / 2 + 7},
      {"several threads", 4 * kSortBytes, 5 * kSortBytes / 2 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    Numbers numbers;
    const WorkFile file = DosFileOf(c.work_file, [&] { return numbers.Line(20, "0123456789"); });
    RunFiles files;
    testing::WriteScratch(files, "OUTPLM.BAK", FileRole::kWorkFile, file.bytes);
    const std::string sorted = DosLines(Sorted(file.lines));

    std::optional<RunError> failure;
    {
      const testing::FileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.set());
      try {
        Sort(files);
      } catch (const RunError& error) {
        failure = error;
      }
    }
    ASSERT_TRUE(failure.has_value()) << "the limit was not met";
    EXPECT_EQ(failure->text, error_text::kDiskFull);
    EXPECT_EQ(failure->place.file, FileRole::kSortedFile);
    EXPECT_EQ(failure->place.op, FileOp::kWrite);
    EXPECT_TRUE(ReadFile("OUTPLM.DAT") == sorted.substr(0, static_cast<std::size_t>(c.limit)))
        << "OUTPLM.DAT is not the sorted lines that fitted";
  }
}

}  // namespace
}  // namespace pelmar
