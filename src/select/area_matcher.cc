#include "select/area_matcher.h"

#include <algorithm>
#include <bit>

#include "config/config.h"

namespace pelmar {

AreaMatcher::AreaMatcher(std::string_view area_list)
    : all_areas_(area_list == kAllAreas), text_(area_list) {
  if (all_areas_ || text_.size() < 3) return;
  const std::size_t pieces = text_.size() - 2;
  // A long list has far fewer distinct pieces than pieces: they are marked in a table of
  // every three-byte value, which then gives them in order, instead of being sorted.
  constexpr std::size_t kTableFrom = std::size_t{1} << 14;
  if (pieces < kTableFrom) {
    codes_.reserve(pieces);
    for (std::size_t i = 0; i < pieces; ++i) {
      codes_.push_back(Code(std::string_view(text_).substr(i, 3)));
    }
    std::sort(codes_.begin(), codes_.end());
    codes_.erase(std::unique(codes_.begin(), codes_.end()), codes_.end());
    return;
  }
  std::vector<std::uint64_t> seen(std::size_t{1} << 18);  // a bit for each of 2^24 values
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::uint32_t code = Code(std::string_view(text_).substr(i, 3));
    seen[code >> 6] |= std::uint64_t{1} << (code & 63);
  }
  for (std::size_t word = 0; word < seen.size(); ++word) {
    for (std::uint64_t bits = seen[word]; bits != 0; bits &= bits - 1) {
      codes_.push_back(static_cast<std::uint32_t>(word << 6) +
                       static_cast<std::uint32_t>(std::countr_zero(bits)));
    }
  }
}

std::uint32_t AreaMatcher::Code(std::string_view three) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(three[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(three[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(three[2]));
}

bool AreaMatcher::Contains(std::string_view area_code) const {
  if (all_areas_) return true;
  // A selected line always has a whole area code; anything else is searched for as it is.
  if (area_code.size() != 3) return text_.find(area_code) != std::string::npos;
  return std::binary_search(codes_.begin(), codes_.end(), Code(area_code));
}

}  // namespace pelmar
