// Cuts a display file into its pages, each as ANSI art: what the caller's screen holds
// between two clears, ready for an ANSI art renderer.
#ifndef PELMAR_VIEW_ANSI_PAGES_H_
#define PELMAR_VIEW_ANSI_PAGES_H_

#include <cstddef>
#include <optional>
#include <string>

#include "view/display_decoder.h"

namespace pelmar::view {

// The width of the caller's screen; a longer line goes on in the next row.
inline constexpr std::size_t kScreenColumns = 80;
// The most rows a page image holds. A display page fills one screen, so only a file that is
// no display file gets near it; the cap keeps such a file from needing a huge image.
inline constexpr std::size_t kMaxPageRows = 1000;

struct AnsiPage {
  int number = 0;  // from 1
  // ECMA-48 colour sequences, code page 437 bytes as they are and CR LF line ends: the
  // page as an ANSI art file holds it. Colours use AnsiArtColour.
  std::string ansi;
  bool cut = false;  // the page had more than kMaxPageRows rows; the rest is left out
};

// Collects the tokens of a file into pages, holding only the page being built.
//
// "@CLS@" starts a page. Its line belongs to the new page, and shows nothing there unless
// something follows the macro on it: "@X0F@MOREON@@BREAKON@@CLS@" on a line of its own, as
// every page of a display file starts, takes no row. Cells before the macro on its line
// stay on the page before, as its last row. Text before the first page start, when there
// is any, is page 1. A colour in force at a page start carries over to the new page.
class AnsiPageBuilder {
 public:
  // Takes one token; returns the page it ends, if it ends one.
  std::optional<AnsiPage> Add(const Token& token);
  // Returns the page being built, if one was begun. Call it once, last.
  std::optional<AnsiPage> Finish();

 private:
  void BeginPageIfNone();
  void AddCell(unsigned char byte);
  void EndRow();

  std::optional<AnsiPage> page_;
  int pages_ = 0;
  std::size_t rows_ = 0;           // rows of `page_` ended so far
  std::size_t column_ = 0;         // cells in the current row
  bool blank_start_line_ = false;  // the line of a page start, with nothing shown after it yet
  std::optional<unsigned char> wanted_;
  std::optional<unsigned char> shown_;
};

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_ANSI_PAGES_H_
