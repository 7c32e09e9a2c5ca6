// Draws one page of ANSI art as a PNG image, 80 columns of the code page 437 screen font,
// 8 by 16 pixels a cell. Only builds with the ANSI art library can do it.
#ifndef PELMAR_VIEW_PNG_RENDER_H_
#define PELMAR_VIEW_PNG_RENDER_H_

#include <string>
#include <string_view>

namespace pelmar::view {

// Whether this build can draw images at all, and when it cannot, why and what to do.
bool CanRenderPng();
std::string_view WhyNoPng();

// Draws `ansi` (an AnsiArt's text) and puts the PNG file's bytes in `png`. An empty page is
// drawn as one blank row. Returns false, with the reason in `error`, when the library fails,
// or always when CanRenderPng is false.
bool RenderPng(std::string_view ansi, std::string& png, std::string& error);

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_PNG_RENDER_H_
