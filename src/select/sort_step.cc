#include "select/sort_step.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "select/board_format.h"
#include "textio/line_reader.h"
#include "textio/line_writer.h"
#include "textio/parallel.h"

namespace pelmar {
namespace {

// A line's first eight bytes as a big-endian number, so that most comparisons are one
// integer comparison and never touch the text, and where the line starts in the text.
struct SortKey {
  std::uint64_t prefix;
  std::size_t offset;
};

std::uint64_t Prefix(std::string_view line) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix <<= 8;
    if (i < line.size()) prefix |= static_cast<unsigned char>(line[i]);
  }
  return prefix;
}

// All lines of the work file in one buffer, each followed by a NUL byte. The line reader
// drops NUL bytes, so a line never holds one: the NUL marks where it ends, and it sorts a
// line before the longer lines that begin with it.
class Lines {
 public:
  void Reserve(std::uint64_t file_length) {
    // Each line's CR LF or CR becomes one NUL, so the text is never longer than the file
    // and the NUL after a last line that had no line end.
    text_.reserve(static_cast<std::size_t>(file_length) + 1);
  }
  SortKey Add(std::string_view line) {
    SortKey key{Prefix(line), text_.size()};
    text_ += line;
    text_ += '\0';
    return key;
  }
  const char* Line(const SortKey& key) const { return text_.data() + key.offset; }

 private:
  std::string text_;
};

// Whole lines in ascending order of their bytes taken as unsigned values.
class LineOrder {
 public:
  explicit LineOrder(const Lines& lines) : lines_(lines) {}
  bool operator()(const SortKey& a, const SortKey& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    // strcmp compares the bytes as unsigned values.
    return std::strcmp(lines_.Line(a), lines_.Line(b)) < 0;
  }

 private:
  const Lines& lines_;
};

// Sorts keys [first, last), whose prefixes agree in their bytes before byte `byte` (0 is
// the first). A radix sort on the prefix, one byte a level and in place: the keys are
// counted by the value of their byte, moved into one bucket per value, and each bucket is
// sorted on the next byte. Small buckets, and keys whose prefixes agree throughout, are
// left to std::sort with the whole comparison. Prefixes are mostly unique, so the text is
// seldom looked at, and the keys are passed over a few times instead of compared about
// twenty times each.
void SortKeys(SortKey* first, SortKey* last, int byte, const LineOrder& order) {
  constexpr std::ptrdiff_t kSmall = 64;
  constexpr int kPrefixBytes = 8;
  if (last - first <= kSmall || byte == kPrefixBytes) {
    std::sort(first, last, order);
    return;
  }
  const int shift = 8 * (kPrefixBytes - 1 - byte);
  auto value = [shift](const SortKey& key) { return (key.prefix >> shift) & 0xff; };

  std::array<std::size_t, 256> count{};
  for (const SortKey* key = first; key != last; ++key) ++count[value(*key)];
  std::array<SortKey*, 256> next;
  std::array<SortKey*, 256> end;
  SortKey* at = first;
  for (std::size_t v = 0; v < 256; ++v) {
    next[v] = at;
    at += count[v];
    end[v] = at;
  }
  // Each key taken out of place is swapped into its bucket, until the key in hand belongs
  // to the bucket being filled.
  for (std::size_t v = 0; v < 256; ++v) {
    while (next[v] != end[v]) {
      SortKey key = *next[v];
      for (std::size_t home = value(key); home != v; home = value(key)) {
        std::swap(key, *next[home]++);
      }
      *next[v]++ = key;
    }
  }
  SortKey* bucket = first;
  for (std::size_t v = 0; v < 256; ++v) {
    SortKey* bucket_end = bucket + count[v];
    if (count[v] > 1) SortKeys(bucket, bucket_end, byte + 1, order);
    bucket = bucket_end;
  }
}

// Sorts all `keys`. A large work file is cut into parts by splitters taken from a sorted
// sample of its lines, each key is moved into its part, and the parts are sorted at once on
// several threads: every key of a part orders after the splitter before it and before the
// splitter after it, so the parts in turn are the whole file in order.
void SortAllKeys(std::vector<SortKey>& keys, const LineOrder& order) {
  const std::size_t threads = std::min(WorkerCount(), keys.size() / kParallelSortLines);
  if (threads <= 1) {
    SortKeys(keys.data(), keys.data() + keys.size(), 0, order);
    return;
  }
  // More parts than threads, so that a thread done with a small part takes another.
  const std::size_t parts = std::min<std::size_t>(threads * 4, 255);
  constexpr std::size_t kSamplesPerPart = 32;
  std::vector<SortKey> sample;
  sample.reserve(parts * kSamplesPerPart);
  const std::size_t step = keys.size() / (parts * kSamplesPerPart);
  for (std::size_t i = 0; i < parts * kSamplesPerPart; ++i) sample.push_back(keys[i * step]);
  std::sort(sample.begin(), sample.end(), order);
  std::vector<SortKey> splitters;
  for (std::size_t p = 1; p < parts; ++p) splitters.push_back(sample[p * kSamplesPerPart]);

  // The part of every key: the number of splitters that do not order after it.
  std::vector<std::uint8_t> part_of(keys.size());
  const std::size_t slice = (keys.size() + threads - 1) / threads;
  WorkerPool pool(threads);
  pool.Run(threads, [&](std::size_t t) {
    const std::size_t end = std::min(keys.size(), (t + 1) * slice);
    for (std::size_t i = t * slice; i < end; ++i) {
      part_of[i] = static_cast<std::uint8_t>(
          std::upper_bound(splitters.begin(), splitters.end(), keys[i], order) - splitters.begin());
    }
  });
  // Every key into its part, in place, as the radix sort moves keys into buckets.
  std::vector<std::size_t> begin(parts + 1, 0);
  for (std::uint8_t p : part_of) ++begin[p + 1];
  for (std::size_t p = 0; p < parts; ++p) begin[p + 1] += begin[p];
  std::vector<std::size_t> next(begin.begin(), begin.end() - 1);
  for (std::size_t p = 0; p < parts; ++p) {
    while (next[p] < begin[p + 1]) {
      std::size_t at = next[p];
      while (part_of[at] != p) {
        const std::size_t home = next[part_of[at]]++;
        std::swap(keys[at], keys[home]);
        std::swap(part_of[at], part_of[home]);
      }
      ++next[p];
    }
  }
  part_of = {};
  // The largest parts first, so that no thread is left with a big one at the end.
  std::vector<std::size_t> by_size(parts);
  for (std::size_t p = 0; p < parts; ++p) by_size[p] = p;
  std::sort(by_size.begin(), by_size.end(), [&begin](std::size_t a, std::size_t b) {
    return begin[a + 1] - begin[a] > begin[b + 1] - begin[b];
  });
  pool.Run(parts, [&](std::size_t i) {
    const std::size_t p = by_size[i];
    SortKeys(keys.data() + begin[p], keys.data() + begin[p + 1], 0, order);
  });
}

}  // namespace

void SortWorkFile(RunFiles& files) {
  Lines lines;
  std::vector<SortKey> keys;
  LineReader work(files.ReopenOutput(kWorkFileName, FileRole::kWorkFile));
  try {
    const std::uint64_t file_length = work.FileLength();
    lines.Reserve(file_length);
    // A SortLine is 49 to 54 characters and its CR LF.
    constexpr std::uint64_t kShortestLine = 51;
    keys.reserve(static_cast<std::size_t>(file_length / kShortestLine + 1));
    while (!work.AtEnd()) keys.push_back(lines.Add(work.ReadLine()));
    work.Close();
  } catch (const std::bad_alloc&) {
    throw RunError{error_text::kOutOfMemory, {FileRole::kWorkFile, FileOp::kMemory}};
  }
  SortAllKeys(keys, LineOrder(lines));

  LineWriter sorted(
      files.CreateOutput(kSortedFileName, FileRole::kSortedFile, HostFile::Access::kWrite));
  // In sorted order the lines come from all over the text; asking for each line a few
  // lines ahead of its turn hides most of the wait for memory.
  constexpr std::size_t kLookAhead = 16;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i + kLookAhead < keys.size()) __builtin_prefetch(lines.Line(keys[i + kLookAhead]));
    sorted.Write(lines.Line(keys[i]));
    sorted.EndLine();
  }
  sorted.Close();
}

}  // namespace pelmar
