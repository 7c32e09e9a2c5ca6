/*
 * Prepares folders with a configuration and a board list, starts the pelmar binary in them and
 * collects what it writes. MakeBulletins() ties the parts together: for each area setting it makes
 * a folder, runs the program there, reads the display file and removes the folder before the next.
 */
#include "testing/run_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/boards.h"

namespace pelmar::testing {

void MakeRunFolder(const std::string& dir, int boards, const std::string& areas) {
  std::filesystem::create_directories(dir);
  WriteFile(dir + "/PELMAR.CFG", DosLines({"BOARDS.LST", "SUPPORT", areas}));
  WriteFile(dir + "/BOARDS.LST", BoardListText(MakeBoards(boards)));
}

Bulletins MakeBulletins(const std::string& scratch, int boards) {
  Bulletins made;
  for (const std::string areas : {"415", "0"}) {
    const std::string dir = scratch + "/" + areas;
    MakeRunFolder(dir, boards, areas);
    RunResult run = RunPelmarIn(dir);
    // A failed run marks the test but does not stop it: a missing display file then gives an empty
    // bulletin.
    EXPECT_EQ(run.exit_code, 0) << run.output;
    (areas == "0" ? made.new_one : made.old_one) = ReadFile(dir + "/SUPPORT.BBS").value_or("");
    std::filesystem::remove_all(dir);
  }
  return made;
}

ProgramSetup PelmarIn(const std::string& folder, const std::function<void()>& in_child) {
  ProgramSetup setup;
  setup.name = "pelmar";
  setup.folder = folder;
  setup.in_child = in_child;
  setup.only_standard_files = true;
  return setup;
}

RunResult RunPelmarIn(const std::string& folder, const std::function<void()>& in_child) {
  return RunChild(PELMAR_BINARY, PelmarIn(folder, in_child));
}

ino_t InodeOf(const std::string& path) {
  // The zeroed struct supplies the 0 when stat() fails.
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

}  // namespace pelmar::testing
