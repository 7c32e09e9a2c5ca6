/*
 * Orders the keys in place, one prefix byte per level of recursion; equal lines may trade places,
 * which changes nothing in the order of their bytes.
 */
#include "sort/sort_keys.h"

#include <array>
#include <utility>

namespace pelmar {

void SortKeys(SortKey* first, SortKey* last, int byte, const LineOrder& order) {
  constexpr std::ptrdiff_t kSmall = 64;
  if (last - first <= kSmall || byte == static_cast<int>(kPrefixBytes)) {
    std::sort(first, last, order);
    return;
  }
  // Byte 0 gives a shift of 56 and byte 7 a shift of 0; the return above keeps byte 8 from making
  // it negative.
  const int shift = 8 * (static_cast<int>(kPrefixBytes) - 1 - byte);
  auto value = [shift](const SortKey& key) {
    return static_cast<std::size_t>((key.prefix >> shift) & 0xff);
  };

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
      // Buckets below v are already full, so home is above v here and next[home] still has a free
      // slot.
      for (std::size_t home = value(key); home != v; home = value(key)) {
        std::swap(key, *next[home]++);
      }
      *next[v]++ = key;
    }
  }
  // Bucket starts are counted afresh because every next[v] has moved up to end[v].
  SortKey* bucket = first;
  for (std::size_t v = 0; v < 256; ++v) {
    SortKey* bucket_end = bucket + count[v];
    if (count[v] > 1) SortKeys(bucket, bucket_end, byte + 1, order);
    bucket = bucket_end;
  }
}

}  // namespace pelmar
