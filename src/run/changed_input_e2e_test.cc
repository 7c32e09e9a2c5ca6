// A board list that changes while a run of the real program reads it: the run ends with a
// report of its own instead of a bulletin of neither list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "testing/child_program.h"
#include "testing/run_folder.h"
#include "testing/temp_dir.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

// True once the run `pid` holds the file `path` open.
bool HoldsOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(fd.path(), error) == path) return true;
  }
  return false;
}

// The time of last change the board list is given before a run: far enough back that any
// write during the run shows.
constexpr timespec kListWritten = {1'600'000'000, 0};

// Changes one byte in the middle of the file `path`, keeping its length.
void ChangeOneByte(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const off_t middle = static_cast<off_t>(fs::file_size(path) / 2);
  ASSERT_EQ(pwrite(fd, "#", 1, middle), 1);
  close(fd);
}

// A board list that is cut short, grows, or is rewritten while a run reads it: the run is
// held while the list is open, the list changed, and the run let go on. It ends with a
// report of its own instead of a bulletin of neither list, and reads no further than the
// list's length when it was opened (an appender that keeps up would otherwise keep it
// reading). A rewrite shows even where it keeps the length and puts the time of last
// change back: the change time, which no call sets back, shows it.
TEST(ChangedInputTest, ABoardListChangedDuringTheRunEndsItAndKeepsTheOldBulletin) {
  const struct {
    const char* label;
    std::function<void(const std::string& list)> change;
  } cases[] = {
      {"cut short", [](const std::string& list) { fs::resize_file(list, 1000); }},
      {"grown",
       [](const std::string& list) {
         std::ofstream(list, std::ios::app) << std::string(1 << 20, ' ') << "\r\n";
       }},
      {"rewritten to the same length", ChangeOneByte},
      {"rewritten to the same length, its time of last change put back",
       [](const std::string& list) {
         // Past the clock's tick of the run's start, which the change time had then.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         ChangeOneByte(list);
         const timespec times[2] = {kListWritten, kListWritten};
         ASSERT_EQ(utimensat(AT_FDCWD, list.c_str(), times, 0), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir temp;
    const std::string dir = temp.path() + "/RUN";
    MakeRunFolder(dir, 300000);
    WriteFile(dir + "/SUPPORT.BBS", "last night's bulletin\r\n");
    const std::string list = fs::canonical(dir + "/BOARDS.LST").string();
    const timespec times[2] = {kListWritten, kListWritten};
    ASSERT_EQ(utimensat(AT_FDCWD, list.c_str(), times, 0), 0);
    bool changed = false;
    for (int attempt = 0; attempt < 5 && !changed; ++attempt) {
      ChildProgram run(PELMAR_BINARY, PelmarIn(dir));
      while (!run.Exited() && !HoldsOpen(run.pid(), list)) {
      }
      if (!run.Exited()) {
        kill(run.pid(), SIGSTOP);
        changed = HoldsOpen(run.pid(), list);
        if (changed) c.change(list);
        kill(run.pid(), SIGCONT);
      }
      RunResult result = run.Wait();
      if (!changed) continue;  // the list was read before the run could be held
      EXPECT_EQ(result.output, Report("Permission denied in module PELMAR10 at address 0002:000E"));
      EXPECT_EQ(result.exit_code, 1);
      // Compared whole, printed not: tonight's bulletin would be megabytes of message.
      EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == "last night's bulletin\r\n")
          << "the old bulletin is gone";
    }
    if (!changed) GTEST_SKIP() << "the run read the board list before it could be held";
  }
}

}  // namespace
}  // namespace pelmar::testing
