// A whole run, from PELMAR.CFG in the current directory to the finished display file.
#ifndef PELMAR_RUN_RUN_H_
#define PELMAR_RUN_RUN_H_

#include <string>

#include "textio/parallel.h"
#include "textio/run_error.h"

namespace pelmar {

// The report that ends a failed run: CR LF, the error text, " in module PELMAR10 at
// address ", the place as "RRRR:OOOO", CR LF.
std::string ErrorReport(const RunError& error);

// Shows the title, runs the phases in order and removes the scratch files. Returns the
// exit code: 0 when the display file is complete, 1 after a failure, which ends the run
// with the error report and leaves every file as far as it got. The phases go onto
// several threads as `sizes` says.
int Run(const ParallelSizes& sizes = {});

}  // namespace pelmar

#endif  // PELMAR_RUN_RUN_H_
