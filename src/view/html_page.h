// The bulletin as one self-contained web page: every page of the display file as a block
// of text in the host's colours, with no script and nothing loaded from elsewhere.
#ifndef PELMAR_VIEW_HTML_PAGE_H_
#define PELMAR_VIEW_HTML_PAGE_H_

#include <string>

#include "view/screen_pages.h"

namespace pelmar::view {

// The web page is HtmlStart(), then HtmlSection() of each page in turn, then HtmlEnd();
// UTF-8 throughout.
//
// The start holds the doctype, the language, the character set, a viewport for phones,
// the bulletin's title and the inline style sheet: the 16 VGA colours, and a monospace
// font with the block and box glyphs whose rows touch. The 80 columns scroll sideways on
// a narrow screen instead of wrapping.
std::string HtmlStart();

// A heading "Page N" and the page's rows in a <pre> block: each cell in its colours, each
// code page 437 byte as its Unicode character, escaped for HTML; a tab as blanks up to its
// stop. Cells before the file's first colour code show in the screen's default colours,
// light grey on black. A page with nothing on it is one blank row.
std::string HtmlSection(const ScreenPage& page);

// In place of the pages, for a display file without any: a block in the page's colours
// that says no board is listed.
std::string HtmlNoBoards();

std::string HtmlEnd();

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_HTML_PAGE_H_
