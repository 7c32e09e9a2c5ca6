// The sort step: OUTPLM.BAK sorted into OUTPLM.DAT.
#ifndef PELMAR_SELECT_SORT_STEP_H_
#define PELMAR_SELECT_SORT_STEP_H_

#include <cstddef>

#include "textio/run_files.h"

namespace pelmar {

// Work files of at least this many bytes for every thread are read, sorted and written on
// several threads; smaller ones on the caller's alone.
inline constexpr std::size_t kParallelSortBytes = std::size_t{1} << 20;

// Writes the lines of OUTPLM.BAK to OUTPLM.DAT, each followed by CR LF, in ascending
// order of their bytes taken as unsigned values (a line that is a prefix of another comes
// first); the order depends on no locale. OUTPLM.DAT is created only once OUTPLM.BAK has
// been read whole and closed. Throws RunError like any file operation, and
// "Out of memory" when the lines do not fit in memory.
void SortWorkFile(RunFiles& files);

}  // namespace pelmar

#endif  // PELMAR_SELECT_SORT_STEP_H_
