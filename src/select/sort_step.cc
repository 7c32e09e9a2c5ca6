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
  SortKeys(keys.data(), keys.data() + keys.size(), 0, LineOrder(lines));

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
