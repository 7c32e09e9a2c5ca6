// The process on POSIX: signals, and the CPU affinity.
#include <sched.h>

#include <csignal>
#include <thread>

#include "host/process.h"

namespace pelmar {

void PrepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

std::size_t AllowedCores() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<std::size_t>(CPU_COUNT(&allowed));
  }
  return std::thread::hardware_concurrency();
}

}  // namespace pelmar
