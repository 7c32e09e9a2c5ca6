// The Windows build draws no images: the library that draws them is not built for Windows.
#include "view/png_render.h"

namespace pelmar::view {

bool CanRenderPng() { return false; }

std::string_view WhyNoPng() {
  return "pelmar-view for Windows draws no images, since libansilove, which draws them, is not "
         "built for Windows; --ans draws the pages as ANSI art and --html as a web page";
}

bool RenderPng(std::string_view /*ansi*/, std::string& /*png*/, std::string& error) {
  error = std::string(WhyNoPng());
  return false;
}

}  // namespace pelmar::view
