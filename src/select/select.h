// Board selection: the support boards of the chosen areas, as SortLines in OUTPLM.BAK.
#ifndef PELMAR_SELECT_SELECT_H_
#define PELMAR_SELECT_SELECT_H_

#include <string>
#include <string_view>

#include "textio/run_files.h"

namespace pelmar {

// Builds into `sort_line` the SortLine of one board-list line and returns true when the
// board is selected: column 54 is "*", its area code occurs in `area_list` as a substring
// (unless `area_list` is "0", which takes every area), and its telephone field holds a "-".
bool MakeSortLine(std::string_view board_line, std::string_view area_list, std::string& sort_line);

// Reads the board list `board_list` (a DOS name) and writes the SortLine of every
// selected board to OUTPLM.BAK, in board-list order. Throws RunError: "File not found"
// without a board list, "File already open" when OUTPLM.BAK is a file the run has read.
void SelectBoards(RunFiles& files, std::string_view board_list, std::string_view area_list);

}  // namespace pelmar

#endif  // PELMAR_SELECT_SELECT_H_
