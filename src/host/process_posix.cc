// The process on POSIX: signals, the threads' stacks, and the CPU affinity.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <csignal>
#include <thread>

#include "host/process.h"

namespace pelmar {
namespace {

// The stack of each thread a run starts. The threads' work keeps its data on the heap;
// without this each would take as much address space as the main thread may (8 MiB as a
// rule), which a run under an address-space limit (ulimit -v) would pay for every core.
constexpr std::size_t kThreadStack = std::size_t{256} << 10;

}  // namespace

void PrepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return;
  std::size_t size = 0;
  if (pthread_attr_getstacksize(&attributes, &size) == 0 && size > kThreadStack &&
      pthread_attr_setstacksize(&attributes, kThreadStack) == 0) {
    // Only a saving: the threads work as well with the host's own default.
    pthread_setattr_default_np(&attributes);
  }
  pthread_attr_destroy(&attributes);
}

void AllowMostOpenFiles() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  // Only a help: where the host refuses, the pages that do not fit say so themselves.
  setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t AllowedCores() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<std::size_t>(CPU_COUNT(&allowed));
  }
  return std::thread::hardware_concurrency();
}

}  // namespace pelmar
