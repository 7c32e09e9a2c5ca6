// PNG images through libansilove.
#include <ansilove.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "view/ansi_pages.h"
#include "view/png_render.h"

namespace pelmar::view {

bool CanRenderPng() { return true; }

std::string_view WhyNoPng() { return {}; }

bool RenderPng(std::string_view ansi, std::string& png, std::string& error) {
  ansilove_ctx context;
  ansilove_options options;
  if (ansilove_init(&context, &options) != 0) {
    error = "cannot set up the ANSI art library";
    return false;
  }
  // The library takes no empty input, and may look one byte past the end of what it is
  // given: the copy ends in a NUL that is not counted.
  const std::string_view text = ansi.empty() ? std::string_view(" ") : ansi;
  std::vector<std::uint8_t> input(text.size() + 1, 0);
  std::memcpy(input.data(), text.data(), text.size());
  context.buffer = input.data();
  context.length = text.size();
  options.columns = static_cast<std::int16_t>(kScreenColumns);
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  options.icecolors = true;  // blink means a bright background, as AnsiArtColour writes it

  const bool drawn = ansilove_ansi(&context, &options) == 0 && context.png.buffer != nullptr;
  if (drawn) {
    png.assign(reinterpret_cast<const char*>(context.png.buffer),
               static_cast<std::size_t>(context.png.length));
  } else {
    const char* reason = ansilove_error(&context);
    error = reason != nullptr ? reason : "the ANSI art library drew nothing";
  }
  // The input is ours, not a file the library mapped; it must not try to unmap it.
  context.buffer = nullptr;
  context.length = 0;
  context.maplen = 0;
  ansilove_clean(&context);
  return drawn;
}

}  // namespace pelmar::view
