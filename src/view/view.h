// pelmar-view: shows a display file on the terminal, or writes its pages as PNG images,
// ANSI art files or one web page.
#ifndef PELMAR_VIEW_VIEW_H_
#define PELMAR_VIEW_VIEW_H_

#include <string>
#include <vector>

namespace pelmar::view {

// Runs the program on the arguments after its name and returns its exit code: 0 when the
// file was shown or its pages written, and when it holds nothing to show (on the terminal
// a note on standard error says so; the web page then says that no board is listed, and
// the page folder is left without pages); 1 when the file cannot be read or output cannot
// be written (one line on standard error says why, and every file written keeps its old
// content); 2 when the command line is wrong (the reason and the usage lines on standard
// error). Writing files, it prints nothing on success. The file is read in pieces, so its
// size does not matter.
int RunView(const std::vector<std::string>& args);

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_VIEW_H_
