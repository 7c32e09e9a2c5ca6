// The command line of pelmar's programs: the usage and version they show, and writing them.
#ifndef PELMAR_RUN_COMMAND_LINE_H_
#define PELMAR_RUN_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/write_all.h"

namespace pelmar {

// pelmar with the arguments after its name. A command line that is exactly "--help" or
// "--version" writes the usage or the version to standard output, touching no file, and
// returns 0 (1 when standard output does not take it). Any other command line is ignored,
// as a host's event may pass arguments of its own: it is a run (see run.h).
int PelmarMain(const std::vector<std::string>& args);

// The line --version shows for `program`: "pelmar 1.0" and a line end.
std::string VersionText(std::string_view program);

}  // namespace pelmar

#endif  // PELMAR_RUN_COMMAND_LINE_H_
