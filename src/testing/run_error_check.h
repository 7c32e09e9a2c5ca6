// Test support: the one report a failing call ends a run with.
#ifndef PELMAR_TESTING_RUN_ERROR_CHECK_H_
#define PELMAR_TESTING_RUN_ERROR_CHECK_H_

#include <functional>
#include <string>

#include "host/run_error.h"
#include "run/run.h"

namespace pelmar::testing {

// The report of the RunError that `call` throws ("\r\nFile not found in module PELMAR10 at
// address 0001:0002\r\n"), or "(no failure)" when it returns.
inline std::string FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunError& error) {
    return ErrorReport(error);
  }
  return "(no failure)";
}

// The report of a failure with `text` at {file, op}, to compare with FailureOf().
inline std::string Failure(ErrorText text, FileRole file, FileOp op) {
  return ErrorReport(RunError{text, {file, op}});
}

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_RUN_ERROR_CHECK_H_
