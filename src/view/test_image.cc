/*
 * Decodes a PNG with libpng's simplified API into packed RGB bytes, three to a pixel and row after
 * row, from which single pixels and the colour set of a rectangle are read.
 */
#include "view/test_image.h"

#include <gtest/gtest.h>
#include <png.h>

namespace pelmar::view::testing {

Image::Image(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return;
  }
  image.format = PNG_FORMAT_RGB;
  pixels_.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
    // The size is still 0 by 0 here, so a failed read leaves a wholly empty image.
    pixels_.clear();
    return;
  }
  width_ = static_cast<int>(image.width);
  height_ = static_cast<int>(image.height);
}

std::uint32_t Image::Pixel(int x, int y) const {
  // In an image 10 wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                          static_cast<std::size_t>(x)) *
                         3;
  return std::uint32_t{pixels_[at]} << 16 | std::uint32_t{pixels_[at + 1]} << 8 | pixels_[at + 2];
}

Colours Image::Region(int x0, int y0, int x1, int y1) const {
  if (x0 < 0 || y0 < 0 || x1 > width_ || y1 > height_) return {};
  Colours colours;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) colours.insert(Pixel(x, y));
  }
  return colours;
}

}  // namespace pelmar::view::testing
