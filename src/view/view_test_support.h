// Test support for pelmar-view: runs of the real program, and the example's display file.
#ifndef PELMAR_VIEW_VIEW_TEST_SUPPORT_H_
#define PELMAR_VIEW_VIEW_TEST_SUPPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "view/display_decoder.h"
#include "view/screen_pages.h"

namespace pelmar::view::testing {

struct ViewRun {
  int exit_code = -1;    // or -1 when the program did not exit normally
  std::string out;       // standard output
  std::string err;       // standard error
  long max_rss_kib = 0;  // the most memory the program held at once
};

// Runs pelmar-view with `args` in the current directory, standard input from /dev/null.
ViewRun RunViewer(const std::vector<std::string>& args);

// Runs pelmar on a copy of the example folder in the current directory and returns the
// name of the display file it wrote (SUPPORT.BBS); fails the test when there is none.
std::string MakeExampleDisplayFile();

// The whole text a terminal gets for `bytes`, fed to the decoder in pieces of `piece_size`.
std::string ToTerminal(std::string_view bytes, bool colours, std::size_t piece_size = 4096);

// The pages of `bytes`, as the outputs that draw whole pages get them.
std::vector<ScreenPage> Pages(std::string_view bytes);

// Splits `text` at "\n", without the line ends; a last piece without one is a line too.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace pelmar::view::testing

#endif  // PELMAR_VIEW_VIEW_TEST_SUPPORT_H_
