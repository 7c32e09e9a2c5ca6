// The area test of selection: does a board's area code occur in the AreaList text.
#ifndef PELMAR_SELECT_AREA_MATCHER_H_
#define PELMAR_SELECT_AREA_MATCHER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar {

// Answers for one AreaList whether a text occurs in it as a contiguous substring, by exact
// byte comparison, as a search of the whole text would: so '2121,' holds '212' and '121',
// and '212,415,' holds '2,4'. The AreaList "0" holds every area code. The text's three-byte
// pieces are known once, so an area code costs one lookup however long the list is.
class AreaMatcher {
 public:
  explicit AreaMatcher(std::string_view area_list);

  bool Contains(std::string_view area_code) const;

 private:
  // Three bytes as one number, the first the most significant.
  static std::uint32_t Code(std::string_view three);

  bool all_areas_;
  std::string text_;
  std::vector<std::uint32_t> codes_;  // every three-byte piece of text_, sorted, once each
};

}  // namespace pelmar

#endif  // PELMAR_SELECT_AREA_MATCHER_H_
