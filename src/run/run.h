// A whole run, from PELMAR.CFG in the current directory to the finished display file.
#ifndef PELMAR_RUN_RUN_H_
#define PELMAR_RUN_RUN_H_

#include <cstddef>
#include <string>

#include "display/pagination.h"
#include "files/run_files.h"
#include "host/run_error.h"
#include "select/select.h"
#include "sort/sort_step.h"

namespace pelmar {

// The report that ends a failed run: CR LF, the error text, " in module PELMAR10 at
// address ", the place as "RRRR:OOOO", CR LF.
std::string ErrorReport(const RunError& error);

// The line on standard error that names what failed, in the form of other programs'
// messages: "pelmar: BOARDS.LST (/srv/bbs/BOARDS.LST): File not found", with the name's
// host path where the run found one and how the DOS rules read the name where they
// rejected or changed it; "pelmar: Out of memory" where no file is concerned.
std::string FailureLine(const RunError& error, const RunFiles::Subject& subject);

// The sizes at which a run's phases go onto several threads, gathered: the threads of the
// run's one pool, and each phase's own sizes. A run of the program has these; the fuzzers
// pass small ones, so that a few KiB of input take every threaded path.
struct ParallelSizes {
  // The threads of the run's pool; 0 for WorkerCount().
  std::size_t threads = 0;
  SelectSizes select;
  SortSizes sort;
  PageSizes pages;
};

// Shows the title, runs the phases in order and removes the scratch files. Returns the
// exit code: 0 when the display file is complete, 1 after a failure, which ends the run
// with the error report and leaves every file as far as it got. The phases go onto
// the threads of one pool as `sizes` says.
int Run(const ParallelSizes& sizes = {});

}  // namespace pelmar

#endif  // PELMAR_RUN_RUN_H_
