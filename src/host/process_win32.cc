// The process on Windows: error modes, and the processors of the process's affinity.
#include <windows.h>

#include <bit>
#include <thread>

#include "host/process.h"

namespace pelmar {

void PrepareProcess() {
  // No "insert a disk" or "the program stopped" box: a failed call is a failed call.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
}

void AllowMostOpenFiles() {
  // Handles are not counted against a limit a process could raise.
}

std::size_t AllowedCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  return std::thread::hardware_concurrency();
}

}  // namespace pelmar
