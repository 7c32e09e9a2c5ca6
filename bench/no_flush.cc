// The benchmark's twin of a run that flushes its display file: preloaded into the program
// (LD_PRELOAD), this fsync flushes nothing, so the same program runs as it did before it
// flushed the display file and its folder.
extern "C" int fsync(int /*fd*/) { return 0; }
