// The sort step: OUTPLM.BAK sorted into OUTPLM.DAT.
#ifndef PELMAR_SORT_SORT_STEP_H_
#define PELMAR_SORT_SORT_STEP_H_

#include <cstddef>

#include "files/run_files.h"
#include "threads/parallel.h"

namespace pelmar {

// Writes the lines of OUTPLM.BAK to OUTPLM.DAT, each followed by CR LF, in ascending
// order of their bytes taken as unsigned values (a line that is a prefix of another comes
// first); the order depends on no locale. OUTPLM.DAT is created only once OUTPLM.BAK has
// been read whole and closed. Throws RunError like any file operation, and
// "Out of memory" when the lines do not fit in memory. A large work file is read, sorted
// and written on several threads, as `sizes` says.
void SortWorkFile(RunFiles& files, const ParallelSizes& sizes = {});

}  // namespace pelmar

#endif  // PELMAR_SORT_SORT_STEP_H_
