// Test support for pelmar-view: runs of the real program, and what display files show.
#ifndef PELMAR_VIEW_VIEW_TEST_SUPPORT_H_
#define PELMAR_VIEW_VIEW_TEST_SUPPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "testing/child_program.h"
#include "testing/temp_dir.h"
#include "view/display_decoder.h"
#include "view/screen_pages.h"

namespace pelmar::view::testing {

// Runs pelmar-view with `args` in the current directory as `setup` says otherwise (by
// default standard input from /dev/null, standard output captured), standard error
// captured.
pelmar::testing::RunResult RunViewer(const std::vector<std::string>& args,
                                     pelmar::testing::ProgramSetup setup = {});

// The number of lines of each page of a display file, not counting the line of its page
// start, which shows nothing.
std::vector<int> LinesPerPage(const std::string& display_file);

// The whole text a terminal gets for `bytes`, fed to the decoder in pieces of `piece_size`.
std::string ToTerminal(std::string_view bytes, bool colours, std::size_t piece_size = 4096);

// The pages of `bytes`, as the outputs that draw whole pages get them.
std::vector<ScreenPage> Pages(std::string_view bytes);

}  // namespace pelmar::view::testing

#endif  // PELMAR_VIEW_VIEW_TEST_SUPPORT_H_
