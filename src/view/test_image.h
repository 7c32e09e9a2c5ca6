// Test support for pelmar-view: PNG images read back pixel by pixel.
#ifndef PELMAR_VIEW_TEST_IMAGE_H_
#define PELMAR_VIEW_TEST_IMAGE_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace pelmar::view::testing {

// Colours as 0xRRGGBB.
using Colours = std::set<std::uint32_t>;

// The 16 colours of the VGA text screen, as renderers and the web page draw them.
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kBlue = 0x0000AA;
inline constexpr std::uint32_t kBrown = 0xAA5500;
inline constexpr std::uint32_t kLightGrey = 0xAAAAAA;
inline constexpr std::uint32_t kDarkGrey = 0x555555;
inline constexpr std::uint32_t kLightCyan = 0x55FFFF;
inline constexpr std::uint32_t kLightRed = 0xFF5555;
inline constexpr std::uint32_t kYellow = 0xFFFF55;
inline constexpr std::uint32_t kBrightWhite = 0xFFFFFF;

// A PNG file decoded to RGB; fails the test when it cannot be read, and is then empty.
class Image {
 public:
  explicit Image(const std::string& path);

  int width() const { return width_; }
  int height() const { return height_; }
  // The colour of the pixel at `x`, `y`, counted from the top left.
  std::uint32_t Pixel(int x, int y) const;
  // The colours in the rectangle from `x0`, `y0` to `x1`, `y1` (exclusive); nothing when
  // the rectangle is not wholly inside the image.
  Colours Region(int x0, int y0, int x1, int y1) const;

  friend bool operator==(const Image&, const Image&) = default;

 private:
  std::vector<unsigned char> pixels_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace pelmar::view::testing

#endif  // PELMAR_VIEW_TEST_IMAGE_H_
