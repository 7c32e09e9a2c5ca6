// Board selection: the support boards of the chosen areas, as SortLines in OUTPLM.BAK.
#ifndef PELMAR_SELECT_SELECT_H_
#define PELMAR_SELECT_SELECT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/run_files.h"
#include "select/area_matcher.h"
#include "threads/parallel.h"

namespace pelmar {

// The outcome of the three tests a board-list line meets, in the order they are made.
enum class Selection {
  kSelected,
  kNotFlagged,  // column 54 is not "*" (or the line is shorter)
  kOtherArea,   // the area code (columns 41-43) does not occur in the AreaList
  kNoDash,      // the telephone field (columns 41-52) holds no "-"
};

// Tests one board-list line and, when the board is selected, builds its SortLine into
// `sort_line` (otherwise `sort_line` is left as it was). Selected means: column 54 is
// "*", the area code occurs in `area_list` as a substring (unless `area_list` is "0",
// which takes every area), and the telephone field holds a "-". The first test that
// fails is the outcome.
Selection SelectBoardLine(std::string_view board_line, const AreaMatcher& areas,
                          std::string& sort_line);
// The same for one line and the AreaList text itself; for many lines, make the
// AreaMatcher once.
inline Selection SelectBoardLine(std::string_view board_line, std::string_view area_list,
                                 std::string& sort_line) {
  return SelectBoardLine(board_line, AreaMatcher(area_list), sort_line);
}

// SelectBoardLine(), true when the board is selected.
inline bool MakeSortLine(std::string_view board_line, const AreaMatcher& areas,
                         std::string& sort_line) {
  return SelectBoardLine(board_line, areas, sort_line) == Selection::kSelected;
}
inline bool MakeSortLine(std::string_view board_line, std::string_view area_list,
                         std::string& sort_line) {
  return MakeSortLine(board_line, AreaMatcher(area_list), sort_line);
}

// The size at which selection goes onto several threads, and the sizes of what they read.
// A run passes the program's own (these); tests pass small ones, so that a few KiB of board
// list take every threaded path.
struct SelectSizes {
  // Board lists of at least this many bytes for every thread are selected on several.
  std::uint64_t bytes_per_thread = std::uint64_t{1} << 20;
  // The bytes of the board list read at a time. A segment's pieces are soon selected, so
  // smaller segments pay: the writing starts sooner after the first and ends sooner after
  // the last, and there is less memory to touch and give back.
  std::size_t segment = std::size_t{2} << 20;
  // A segment is read in parts of this many bytes at once, a whole number of them.
  std::size_t read_part = std::size_t{256} << 10;
};

// Reads the board list `board_list` (a DOS name) and writes the SortLine of every
// selected board to OUTPLM.BAK, in board-list order; a large list on several threads of
// `pool`, as `sizes` says. Throws RunError: "File not found" without a board list, "File
// already open" when OUTPLM.BAK is a file the run has read.
void SelectBoards(RunFiles& files, std::string_view board_list, std::string_view area_list,
                  WorkerPool& pool, const SelectSizes& sizes = {});

}  // namespace pelmar

#endif  // PELMAR_SELECT_SELECT_H_
