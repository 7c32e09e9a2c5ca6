#include "select/area_matcher.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmar {
namespace {

TEST(AreaMatcherTest, HoldsWhatASearchOfTheTextFinds) {
  const struct {
    const char* label;
    std::string area_list;
    std::string area_code;
    bool contained;
  } cases[] = {
      {"an entry", "212,415,", "415", true},
      {"no entry", "212,415,", "617", false},
      {"across two entries", "212,415,", "2,4", true},
      {"inside a longer entry", "2121,", "121", true},
      {"all areas", "0", "999", true},
      {"only the list 0 means all areas", "00,", "212", false},
      {"the empty list holds nothing", "", "212", false},
      {"a list shorter than an area code", "21", "212", false},
      // One entry "21" gives the text "21,", which holds the area code of 21,-555-0101.
      {"a text of three characters holds itself", "21,", "21,", true},
      {"bytes above 127", "\x82\x90\xff,", "\x90\xff,", true},
      {"the same bytes in another order", "\x82\x90\xff,", "\xff\x90\x82", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AreaMatcher(c.area_list).Contains(c.area_code), c.contained) << c.label;
  }
}

// Many AreaLists that match nothing before the ones that do: the same answers as a search
// of the whole text, for every three-digit area code.
TEST(AreaMatcherTest, ALongListAnswersAsTheTextDoes) {
  std::string area_list;
  // Every 200 numbers take 690 bytes, so the list grows to 69,008 bytes, past the 16,384 pieces
  // from which the bit table is used. It holds 100 to 199, 212 and 415; the other 898 codes must
  // be refused.
  for (int i = 0; i < 20000; ++i) area_list += std::to_string(i % 200) + ",";
  area_list += "212,415,";
  const AreaMatcher areas(area_list);
  for (int code = 0; code < 1000; ++code) {
    char text[4];
    std::snprintf(text, sizeof text, "%03d", code);
    EXPECT_EQ(areas.Contains(text), area_list.find(text) != std::string::npos) << text;
  }
}

}  // namespace
}  // namespace pelmar
