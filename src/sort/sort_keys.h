// The sort's keys: where each line of the work file lies, and the order of lines.
#ifndef PELMAR_SORT_SORT_KEYS_H_
#define PELMAR_SORT_SORT_KEYS_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "host/aligned_buffer.h"

namespace pelmar {

// A line's first eight bytes as a big-endian number, so that most comparisons are one
// integer comparison and never touch the text, and where the line lies in the text: its
// offset in the bits above kLengthBits and its length in those below, so that the sorted
// file can be laid out from the keys alone. A line of kLongLine bytes or more has its
// length looked up in the text.
struct SortKey {
  std::uint64_t prefix;
  std::uint64_t place;
};
constexpr int kLengthBits = 24;
constexpr std::uint64_t kLongLine = (std::uint64_t{1} << kLengthBits) - 1;
constexpr std::size_t kPrefixBytes = 8;

inline std::uint64_t PrefixOf(const char* line, std::size_t length) {
  std::uint64_t prefix = 0;
  if (length >= kPrefixBytes) {
    std::memcpy(&prefix, line, kPrefixBytes);
    if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
    return prefix;
  }
  for (std::size_t i = 0; i < kPrefixBytes; ++i) {
    prefix <<= 8;
    if (i < length) prefix |= static_cast<unsigned char>(line[i]);
  }
  return prefix;
}

// Whether line `a`, of prefix `a_prefix`, orders before line `b`: their bytes taken as
// unsigned values, a line before the longer lines that begin with it. Lines end in a NUL.
inline bool LineBefore(std::uint64_t a_prefix, const char* a, std::uint64_t b_prefix,
                       const char* b) {
  if (a_prefix != b_prefix) return a_prefix < b_prefix;
  // A line holds no NUL, so equal prefixes that end in one (zeros after a short line) are
  // equal lines; otherwise both lines go on past their prefix. strcmp compares the bytes
  // as unsigned values.
  if ((a_prefix & 0xff) == 0) return false;
  return std::strcmp(a + kPrefixBytes, b + kPrefixBytes) < 0;
}

// The bytes of the sort's text for a work file of `file_length` bytes (the file and a NUL
// after it), on a host whose sizes go up to `size_max` (SIZE_MAX); nothing when no such
// text can be held: a key holds offsets below 2^40, and a 32-bit host has no object of
// 4 GiB or more, where the length cut to its size would leave out most of the file.
constexpr std::optional<std::uint64_t> SortTextBytes(std::uint64_t file_length,
                                                     std::uint64_t size_max) {
  if (file_length >= std::uint64_t{1} << (64 - kLengthBits)) return std::nullopt;
  if (file_length >= size_max) return std::nullopt;
  return file_length + 1;
}

// All lines of the work file in one buffer, each followed by a NUL byte. The line reader
// drops NUL bytes, so a line never holds one: the NUL marks where it ends, and it sorts a
// line before the longer lines that begin with it. The file is read into the buffer and
// its lines are put back where its bytes were, each line end becoming the NUL, so the text
// is never longer than the file and the NUL after a last line that had no line end.
class SortText {
 public:
  // Throws std::bad_alloc when the text of a file of `file_length` bytes cannot be held
  // (see SortTextBytes).
  explicit SortText(std::uint64_t file_length)
      : file_length_(Size(file_length) - 1), buffer_(file_length_ + 1) {}

  // The work file's length, which fits in memory.
  std::size_t file_length() const { return file_length_; }

  char* data() { return buffer_.data(); }
  const char* data() const { return buffer_.data(); }
  const char* Line(const SortKey& key) const { return buffer_.data() + (key.place >> kLengthBits); }
  std::size_t Length(const SortKey& key) const {
    const std::size_t length = key.place & kLongLine;
    return length < kLongLine ? length : std::strlen(Line(key));
  }
  // The key of the line of `length` bytes at `offset`.
  SortKey Key(std::size_t offset, std::size_t length) const {
    return {PrefixOf(buffer_.data() + offset, length),
            std::uint64_t{offset} << kLengthBits | std::min<std::uint64_t>(length, kLongLine)};
  }

 private:
  static std::size_t Size(std::uint64_t file_length) {
    const std::optional<std::uint64_t> bytes = SortTextBytes(file_length, SIZE_MAX);
    if (!bytes) throw std::bad_alloc();
    return static_cast<std::size_t>(*bytes);
  }

  std::size_t file_length_;
  AlignedBuffer buffer_;
};

// Whole lines of the text in ascending order.
class LineOrder {
 public:
  explicit LineOrder(const SortText& text) : text_(text) {}
  bool operator()(const SortKey& a, const SortKey& b) const {
    return LineBefore(a.prefix, text_.Line(a), b.prefix, text_.Line(b));
  }

 private:
  const SortText& text_;
};

// Sorts keys [first, last), whose prefixes agree in their bytes before byte `byte` (0 is
// the first). A radix sort on the prefix, one byte a level and in place: the keys are
// counted by the value of their byte, moved into one bucket per value, and each bucket is
// sorted on the next byte. Small buckets, and keys whose prefixes agree throughout, are
// left to std::sort with the whole comparison. Prefixes are mostly unique, so the text is
// seldom looked at, and the keys are passed over a few times instead of compared about
// twenty times each.
void SortKeys(SortKey* first, SortKey* last, int byte, const LineOrder& order);

}  // namespace pelmar

#endif  // PELMAR_SORT_SORT_KEYS_H_
