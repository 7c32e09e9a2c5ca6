// The SAUCE record that ANSI art files carry after their text: what the file holds and how
// to draw it, for ANSI art viewers and the file lists of bulletin boards.
#ifndef PELMAR_VIEW_SAUCE_H_
#define PELMAR_VIEW_SAUCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmar::view {

// The text of a file ends with this byte (Ctrl-Z); the record follows it.
inline constexpr char kSauceEndOfText = 26;
inline constexpr std::size_t kSauceRecordSize = 128;
// The longest title the record holds; a longer one is cut.
inline constexpr std::size_t kSauceTitleSize = 35;

// What the record says of an ANSI art file of character cells, drawn in the VGA screen
// font: data type 1 (character), file type 1 (ANSI), no author, group or comments.
struct SauceFields {
  std::string_view title;
  std::string_view date;    // CCYYMMDD, the day the file was made
  std::uint32_t file_size;  // the bytes before the end-of-text byte
  std::uint16_t width;      // columns
  std::uint16_t lines;      // rows the text fills when drawn
  bool ice_colours;         // blink stands for a bright background ("non-blink mode")
};

// The 128 bytes of the record, version "00", numbers little-endian.
std::string SauceRecord(const SauceFields& fields);

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_SAUCE_H_
