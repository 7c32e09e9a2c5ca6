// The benchmark's twin of a run that flushes its display file: preloaded into the program
// (LD_PRELOAD), this fsync flushes nothing and this sync_file_range starts nothing on its
// way to the disk, so the same program runs as it did before it flushed the display file
// and its folder.
#include <fcntl.h>

extern "C" int fsync(int /*fd*/) { return 0; }
extern "C" int sync_file_range(int /*fd*/, off_t /*offset*/, off_t /*count*/,
                               unsigned int /*flags*/) {
  return 0;
}
