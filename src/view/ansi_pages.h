// A page as ANSI art: code page 437 text with ECMA-48 colour sequences, as ANSI art
// renderers and the boards of other hosts take it.
#ifndef PELMAR_VIEW_ANSI_PAGES_H_
#define PELMAR_VIEW_ANSI_PAGES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "view/screen_pages.h"

namespace pelmar::view {

struct AnsiArt {
  // Colour sequences as AnsiArtColour writes them, code page 437 bytes as they are and
  // CR LF line ends, with the colours reset at the end of every line; no cursor movement.
  // A page with nothing on it is one blank: a renderer takes no empty file.
  std::string text;
  std::size_t lines = 0;     // the rows the text fills on the screen
  bool ice_colours = false;  // a bright background occurs, written as blink
};

// The page's ANSI art. A control byte (below 32, or 127), which would steer the renderer or
// a terminal that shows the file (ESC begins a sequence, BEL rings, BS moves back), takes a
// blank cell instead; a tab, the blank cells up to its stop.
AnsiArt ToAnsiArt(const ScreenPage& page);

// An ANSI art file of page `page`: the text, Ctrl-Z and a SAUCE record titled with the
// bulletin's title and the page, dated `date` (CCYYMMDD), 80 columns wide.
std::string AnsiArtFile(const AnsiArt& art, int page, std::string_view date);

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_ANSI_PAGES_H_
