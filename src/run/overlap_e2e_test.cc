// Runs of the real program that overlap in one folder: one of them writes the bulletin, the
// others stop at once, and a reader meanwhile sees the old bulletin or the new one whole.
#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <string>
#include <thread>

#include "testing/child_program.h"
#include "testing/run_folder.h"
#include "testing/temp_dir.h"

namespace pelmar::testing {
namespace {

const std::string kLockedReport =
    Report("Permission denied in module PELMAR10 at address 0001:0009");

TEST(OverlapTest, RunsStartedTogetherOrStaggeredGiveTheBulletinOfOneRun) {
  ScopedTempDir temp;
  constexpr int kBoards = 20000;
  const Bulletins bulletins = MakeBulletins(temp.path(), kBoards);
  const std::string dir = temp.path() + "/RUN";
  MakeRunFolder(dir, kBoards);

  // A list builds each element in place and never moves it as more are added, so a started run
  // stays where it was made.
  std::list<ChildProgram> runs;
  for (int i = 0; i < 4; ++i) runs.emplace_back(PELMAR_BINARY, PelmarIn(dir));
  // These four start at least 15 ms apart, so they can meet the first four at different stages of
  // their work.
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    runs.emplace_back(PELMAR_BINARY, PelmarIn(dir));
  }
  int done = 0;
  // All eight are started before the first wait, so waiting in order does not keep them from
  // overlapping.
  for (ChildProgram& started : runs) {
    RunResult run = started.Wait();
    if (run.exit_code == 0) {
      EXPECT_EQ(run.output, kPlainTitle);
      ++done;
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output, kLockedReport) << "a run that overlaps another stops at once";
    }
  }
  // More than one may succeed: a run that starts after another has ended meets no overlap.
  EXPECT_GE(done, 1);
  EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == bulletins.new_one)
      << "the display file is not the one a single run writes";
  EXPECT_EQ(ListFiles(dir), kCleanFolder);
}

TEST(OverlapTest, AReaderSeesTheOldOrTheNewDisplayFileWhole) {
  ScopedTempDir temp;
  constexpr int kBoards = 60000;
  const Bulletins bulletins = MakeBulletins(temp.path(), kBoards);
  const std::string dir = temp.path() + "/RUN";
  MakeRunFolder(dir, kBoards);
  WriteFile(dir + "/SUPPORT.BBS", bulletins.old_one);

  ChildProgram run(PELMAR_BINARY, PelmarIn(dir));
  int reads = 0;
  int broken = 0;
  while (!run.Exited()) {
    // A missing file becomes a text that matches neither bulletin, so a moment without the display
    // file counts as broken too.
    const std::string seen = ReadFile(dir + "/SUPPORT.BBS").value_or("(missing)");
    ++reads;
    if (seen != bulletins.old_one && seen != bulletins.new_one) ++broken;
  }
  EXPECT_EQ(run.Wait().exit_code, 0);
  EXPECT_EQ(broken, 0) << "of " << reads << " reads during the run, " << broken
                       << " found neither the old nor the new display file";
  // With no reads at all, zero broken ones would prove nothing.
  EXPECT_GT(reads, 1);
  // The last read in the loop may still have found the old bulletin.
  EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == bulletins.new_one);
}

}  // namespace
}  // namespace pelmar::testing
