#include "sort/block_gathering.h"

#include <cstring>

#include "text/line_writer.h"

namespace pelmar {
namespace {

// The length of the long line `line` as far as a block needs it, when its first `skip`
// bytes are in earlier blocks and `room` bytes are left in this one: the length, or
// skip + room when the line goes on past the block. So each block looks only at its own
// bytes of a line, however long.
std::size_t LongLength(const char* line, std::size_t skip, std::size_t room) {
  if (skip > 0 && line[skip - 1] == '\0') return skip - 1;  // only the LF is left
  const void* end = std::memchr(line + skip, '\0', room);
  return end == nullptr ? skip + room
                        : static_cast<std::size_t>(static_cast<const char*>(end) - line);
}

}  // namespace

void GatherBlock(const SortText& text, const SortKey* key, const SortKey* keys_end,
                 std::size_t skip, std::size_t size, char* out) noexcept {
  constexpr std::size_t kLookAhead = 16;
  std::size_t filled = 0;
  while (filled < size) {
    if (keys_end - key > static_cast<std::ptrdiff_t>(kLookAhead)) {
      __builtin_prefetch(text.Line(key[kLookAhead]));
    }
    const char* line = text.Line(*key);
    std::size_t length = key->place & kLongLine;
    if (length == kLongLine) length = LongLength(line, skip, size - filled);
    const std::size_t record = length + kLineEnd.size();
    if (skip == 0 && record <= size - filled) {
      std::memcpy(out + filled, line, length);
      std::memcpy(out + filled + length, kLineEnd.data(), kLineEnd.size());
      filled += record;
      ++key;
      continue;
    }
    // A line cut by the block's start or end: its bytes and its CR LF as one.
    const std::size_t stop = skip + std::min(record - skip, size - filled);
    if (skip < length) {
      const std::size_t bytes = std::min(length, stop) - skip;
      std::memcpy(out + filled, line + skip, bytes);
      filled += bytes;
      skip += bytes;
    }
    for (; skip < stop; ++skip) out[filled++] = kLineEnd[skip - length];
    if (skip == record) {
      skip = 0;
      ++key;
    }
  }
}

}  // namespace pelmar
