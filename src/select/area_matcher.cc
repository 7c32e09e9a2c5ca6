#include "select/area_matcher.h"

#include <algorithm>

#include "config/config.h"

namespace pelmar {

AreaMatcher::AreaMatcher(std::string_view area_list)
    : all_areas_(area_list == kAllAreas), text_(area_list) {
  if (all_areas_ || text_.size() < 3) return;
  codes_.reserve(text_.size() - 2);
  for (std::size_t i = 0; i + 3 <= text_.size(); ++i) {
    codes_.push_back(Code(std::string_view(text_).substr(i, 3)));
  }
  std::sort(codes_.begin(), codes_.end());
  codes_.erase(std::unique(codes_.begin(), codes_.end()), codes_.end());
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
