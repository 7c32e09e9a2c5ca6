// The process a run is: how the host treats it, and the cores it may use. In
// process_posix.cc or process_win32.cc, whichever the build picks.
#ifndef PELMAR_HOST_PROCESS_H_
#define PELMAR_HOST_PROCESS_H_

#include <cstddef>

namespace pelmar {

// Makes the host report a failure as an error of the call that met it, never stop the
// run for it: a file-size limit shows as a write that does not fit ("Disk full"), a
// console nobody reads any more loses its text, a missing disk is "Device unavailable"
// without a dialog box that nobody at a nightly job would answer.
void PrepareProcess();

// Lets the process hold open as many files as the host allows it at most (on POSIX the
// soft limit of open files raised to the hard one; elsewhere nothing to do): pelmar-view
// keeps every new page open and locked until all of them are written, and a bulletin of a
// few thousand pages is more than the usual soft limit of 1,024.
void AllowMostOpenFiles();

// The cores this process may run on, which a sysop may have narrowed (taskset, a
// container's CPU set, a job's affinity); the machine's count where they cannot be asked
// for, and 0 where even that is unknown.
std::size_t AllowedCores();

}  // namespace pelmar

#endif  // PELMAR_HOST_PROCESS_H_
