/*
 * Checks FindUtf16 against byte strings that are either encoded from one ASCII text or spelled out
 * by hand. One table pairs each input with the form expected, or with none, and one loop compares
 * presence first, then both fields.
 */
#include "check/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmar::check {
namespace {

using namespace std::string_literals;

// `text` (ASCII) as UTF-16 in the given byte order, after a byte-order mark when asked.
std::string Utf16(const std::string& text, bool little_endian, bool mark) {
  std::string bytes = mark ? (little_endian ? "\xFF\xFE" : "\xFE\xFF") : "";
  for (const char c : text) {
    bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return bytes;
}

// The cases lie on both sides of the two limits. "A" gives one pair, under the minimum of two;
// "AB" gives two. The text with stray NULs has 2 pairs with a NUL out of 14, and 2 * 2 <= 14 is no
// majority.
TEST(Utf16Test, TellsUtf16FromCodePage437Text) {
  const std::string config = "BOARDS.LST\r\nSUPPORT\r\n212\r\n";
  const struct {
    const char* name;
    std::string head;
    std::optional<Utf16Form> form;
  } cases[] = {
      {"Notepad's Unicode: a mark FF FE", Utf16(config, true, true), Utf16Form{true, true}},
      {"Unicode big endian: a mark FE FF", Utf16(config, false, true), Utf16Form{true, false}},
      {"no mark, a NUL after each letter", Utf16(config, true, false), Utf16Form{false, true}},
      {"no mark, a NUL before each letter", Utf16(config, false, false), Utf16Form{false, false}},
      {"the mark alone", "\xFF\xFE", Utf16Form{true, true}},
      {"two letters", Utf16("AB", true, false), Utf16Form{false, true}},
      {"one letter is too few to tell", Utf16("A", true, false), std::nullopt},
      {"code page 437 text", config + "Caf\x82 Terminal\r\n", std::nullopt},
      {"text padded with NUL bytes", config + std::string(1000, '\0'), std::nullopt},
      {"a NUL here and there", "BOARDS.LST\r\n\0SUPPORT\0\r\n212\r\n"s, std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Utf16Form> form = FindUtf16(c.head);
    // A mismatch leaves the test here, so the dereferences below run only when both optionals hold
    // a value.
    ASSERT_EQ(form.has_value(), c.form.has_value());
    if (!form) continue;
    EXPECT_EQ(form->byte_order_mark, c.form->byte_order_mark);
    EXPECT_EQ(form->little_endian, c.form->little_endian);
  }
}

}  // namespace
}  // namespace pelmar::check
