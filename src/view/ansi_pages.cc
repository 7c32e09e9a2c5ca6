#include "view/ansi_pages.h"

#include <optional>

#include "view/colour_sequence.h"
#include "view/sauce.h"

namespace pelmar::view {
namespace {

constexpr unsigned char kTab = 9;
constexpr unsigned char kDelete = 127;
constexpr unsigned char kBrightBackground = 0x80;

// A control byte would steer whatever shows the file: ESC begins a sequence for the
// renderer, BEL rings, BS moves back over the cell before.
bool IsControl(unsigned char byte) { return byte < 32 || byte == kDelete; }

}  // namespace

AnsiArt ToAnsiArt(const ScreenPage& page) {
  AnsiArt art;
  // Each page is drawn on a fresh screen, in the renderer's default colours.
  std::optional<unsigned char> shown;
  for (const ScreenRow& row : page.rows) {
    std::size_t column = 0;
    for (const ScreenCell& cell : row.cells) {
      if (cell.colour != shown) {
        art.text += AnsiArtColour(*cell.colour);
        shown = cell.colour;
        if ((*shown & kBrightBackground) != 0) art.ice_colours = true;
      }
      // A tab takes the cells up to its stop, as on the screen.
      const std::size_t cells = cell.byte == kTab ? kTabWidth - column % kTabWidth : 1;
      if (IsControl(cell.byte)) {
        art.text.append(cells, ' ');
      } else {
        art.text += static_cast<char>(cell.byte);
      }
      column += cells;
    }
    // A wrapped row goes on in the next without a line end, as the renderer wraps too.
    if (row.end == ScreenRow::End::kWrap) continue;
    if (shown) art.text += kResetColours;
    shown.reset();
    if (row.end == ScreenRow::End::kLineEnd) art.text += "\r\n";
  }
  art.lines = page.rows.size();
  if (art.text.empty()) {
    art.text = " ";
    art.lines = 1;
  }
  return art;
}

std::string AnsiArtFile(const AnsiArt& art, int page, std::string_view date) {
  const std::string title = std::string(kBulletinTitle) + ", page " + std::to_string(page);
  std::string file = art.text;
  file += kSauceEndOfText;
  file += SauceRecord({.title = title,
                       .date = date,
                       .file_size = static_cast<std::uint32_t>(art.text.size()),
                       .width = static_cast<std::uint16_t>(kScreenColumns),
                       .lines = static_cast<std::uint16_t>(art.lines),
                       .ice_colours = art.ice_colours});
  return file;
}

}  // namespace pelmar::view
