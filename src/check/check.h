// pelmar-check: reads PELMAR.CFG and the board list as a run does, writes nothing, and
// explains which boards a run lists and why it leaves the others out.
#ifndef PELMAR_CHECK_CHECK_H_
#define PELMAR_CHECK_CHECK_H_

#include <string>
#include <vector>

namespace pelmar::check {

// The whole program, given the arguments after its name. Writes its report to standard
// output and returns the exit status: 0 without a warning; 1 with one, or when the
// configuration fails as a run would (the run's report then goes to standard error); 2
// for a wrong command line.
int RunCheck(const std::vector<std::string>& args);

}  // namespace pelmar::check

#endif  // PELMAR_CHECK_CHECK_H_
