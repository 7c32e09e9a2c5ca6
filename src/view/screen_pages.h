// Cuts a display file into its pages: what the caller's screen holds between two clears,
// row by row and cell by cell, for the outputs that draw whole pages.
#ifndef PELMAR_VIEW_SCREEN_PAGES_H_
#define PELMAR_VIEW_SCREEN_PAGES_H_

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "display/frame.h"
#include "view/display_decoder.h"

namespace pelmar::view {

// The width of the caller's screen; a longer line goes on in the next row.
inline constexpr std::size_t kScreenColumns = 80;
// The most rows a page holds. A display page fills one screen, so only a file that is no
// display file gets near it; the cap keeps such a file from needing a huge image.
inline constexpr std::size_t kMaxPageRows = 1000;
// The bulletin's title as its title bar shows it, without the blanks around it.
inline constexpr std::string_view kBulletinTitle = kTitle.substr(1, kTitle.size() - 2);
// A tab moves on to the next multiple of this column.
inline constexpr std::size_t kTabWidth = 8;

struct ScreenCell {
  unsigned char byte = ' ';  // code page 437; a tab takes the cells up to the next stop
  // Background * 16 + foreground, as a colour code gives it; nothing before the file's
  // first colour code, where the screen keeps its default colours (light grey on black).
  std::optional<unsigned char> colour;

  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

struct ScreenRow {
  enum class End {
    kLineEnd,  // a line end of the file ends the row
    kWrap,     // the line reached the last column and goes on in the next row
    kOpen,     // the page ends in this row, without a line end
  };
  std::vector<ScreenCell> cells;
  End end = End::kLineEnd;
};

struct ScreenPage {
  int number = 0;  // from 1
  std::vector<ScreenRow> rows;
  bool cut = false;  // the page had more than kMaxPageRows rows; the rest is left out
};

// Collects the tokens of a file into pages, holding only the page being built.
//
// "@CLS@" starts a page. Its line belongs to the new page, and shows nothing there unless
// something follows the macro on it: "@X0F@MOREON@@BREAKON@@CLS@" on a line of its own, as
// every page of a display file starts, takes no row. Cells before the macro on its line
// stay on the page before, as its last row. Text before the first page start, when there
// is any, is page 1. A colour in force at a page start carries over to the new page. A
// file with no cell, line end or page start in it has no page at all.
class ScreenPageBuilder {
 public:
  // Takes one token; returns the page it ends, if it ends one.
  std::optional<ScreenPage> Add(const Token& token);
  // Returns the page being built, if one was begun. Call it once, last.
  std::optional<ScreenPage> Finish();

 private:
  void BeginPageIfNone();
  void AddCell(unsigned char byte);
  void EndRow(ScreenRow::End end);

  std::optional<ScreenPage> page_;
  int pages_ = 0;
  ScreenRow row_;                  // the row being filled
  std::size_t column_ = 0;         // cells taken in `row_`, a tab counting to its stop
  bool blank_start_line_ = false;  // the line of a page start, with nothing shown after it yet
  std::optional<unsigned char> colour_;
};

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_SCREEN_PAGES_H_
