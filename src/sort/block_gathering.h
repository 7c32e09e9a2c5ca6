// Putting the sorted file together in blocks from the sorted keys.
#ifndef PELMAR_SORT_BLOCK_GATHERING_H_
#define PELMAR_SORT_BLOCK_GATHERING_H_

#include <cstddef>

#include "sort/sort_keys.h"

namespace pelmar {

// Where a block of the sorted file begins: at a line's key, that many bytes into the line
// and its CR LF.
struct BlockStart {
  std::size_t key = 0;
  std::size_t skip = 0;
};

// Puts `size` bytes of the sorted file into `out`: the lines of the keys from `key` on, in
// turn, each followed by CR LF, from `skip` bytes into the first of them. The keys before
// `keys_end` are sorted and are the only ones looked at. In sorted order the lines come
// from all over the text; asking for each line a few lines ahead of its turn hides most of
// the wait for memory.
void GatherBlock(const SortText& text, const SortKey* key, const SortKey* keys_end,
                 std::size_t skip, std::size_t size, char* out) noexcept;

}  // namespace pelmar

#endif  // PELMAR_SORT_BLOCK_GATHERING_H_
