// The sort step: OUTPLM.BAK sorted into OUTPLM.DAT.
#ifndef PELMAR_SORT_SORT_STEP_H_
#define PELMAR_SORT_SORT_STEP_H_

#include <cstddef>
#include <cstdint>

#include "files/run_files.h"
#include "threads/parallel.h"

namespace pelmar {

// The size at which the sort goes onto several threads, and the sizes of its reads and
// writes. A run passes the program's own (these); tests pass small ones, so that a few KiB
// of work file take every threaded path.
struct SortSizes {
  // Work files of at least this many bytes for every thread are sorted on several.
  std::uint64_t bytes_per_thread = std::uint64_t{1} << 20;
  // The bytes one read of the work file asks for: a multiple of the page size.
  std::size_t read_block = std::size_t{1} << 20;
  // The bytes one write of the sorted file writes, as many as a line writer's.
  std::size_t write_block = std::size_t{1} << 18;
};

// Writes the lines of OUTPLM.BAK to OUTPLM.DAT, each followed by CR LF, in ascending
// order of their bytes taken as unsigned values (a line that is a prefix of another comes
// first); the order depends on no locale. OUTPLM.DAT is created only once OUTPLM.BAK has
// been read whole and closed. Throws RunError like any file operation, and
// "Out of memory" when the lines do not fit in memory. A large work file is read, sorted
// and written on several threads of `pool`, as `sizes` says.
void SortWorkFile(RunFiles& files, WorkerPool& pool, const SortSizes& sizes = {});

}  // namespace pelmar

#endif  // PELMAR_SORT_SORT_STEP_H_
