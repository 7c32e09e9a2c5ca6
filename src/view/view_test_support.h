// Test support for pelmar-view: runs of the real program, and the example's display file.
#ifndef PELMAR_VIEW_VIEW_TEST_SUPPORT_H_
#define PELMAR_VIEW_VIEW_TEST_SUPPORT_H_

#include <functional>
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

// How a program is started besides its arguments.
struct RunSetup {
  // Standard output on a pseudo-terminal instead of a file; `out` is what reached it.
  bool on_terminal = false;
  // Variables set for the program ("NAME=value"), and variables taken away ("NAME").
  std::vector<std::string> environment;
  // Runs in the child just before the program starts (to lower a limit, say).
  std::function<void()> in_child;
};

// Runs pelmar-view with `args` in the current directory, standard input from /dev/null.
ViewRun RunViewer(const std::vector<std::string>& args, const RunSetup& setup = {});

// Runs the program at `path` the same way.
ViewRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                   const RunSetup& setup = {});

// The path of program `name` found on PATH; fails the test, naming the Debian package
// that has it, when there is none.
std::string RequireProgram(std::string_view name, std::string_view package);

// Runs pelmar on a copy of the example folder in the current directory and returns the
// name of the display file it wrote (SUPPORT.BBS); fails the test when there is none.
std::string MakeExampleDisplayFile();

// The number of lines of each page of a display file, not counting the line of its page
// start, which shows nothing.
std::vector<int> LinesPerPage(const std::string& display_file);

// The whole text a terminal gets for `bytes`, fed to the decoder in pieces of `piece_size`.
std::string ToTerminal(std::string_view bytes, bool colours, std::size_t piece_size = 4096);

// The pages of `bytes`, as the outputs that draw whole pages get them.
std::vector<ScreenPage> Pages(std::string_view bytes);

// Splits `text` at "\n", without the line ends; a last piece without one is a line too.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace pelmar::view::testing

#endif  // PELMAR_VIEW_VIEW_TEST_SUPPORT_H_
