// Builds without libansilove draw no images.
#include "view/png_render.h"

namespace pelmar::view {

bool CanRenderPng() { return false; }

std::string_view WhyNoPng() {
  return "this pelmar-view was built without libansilove; install libansilove-dev and build it "
         "again";
}

bool RenderPng(std::string_view /*ansi*/, std::string& /*png*/, std::string& error) {
  error = "this pelmar-view was built without libansilove";
  return false;
}

}  // namespace pelmar::view
