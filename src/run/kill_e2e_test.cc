// A run of the real program killed at any moment: the display file is the old bulletin or
// the new one, and the next run cleans up what the killed one left.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/child_program.h"
#include "testing/run_folder.h"
#include "testing/temp_dir.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

TEST(KillTest, AKillAtAnyMomentLeavesTheOldOrTheNewDisplayFile) {
  ScopedTempDir temp;
  constexpr int kBoards = 40000;
  const Bulletins bulletins = MakeBulletins(temp.path(), kBoards);
  const std::string dir = temp.path() + "/RUN";
  MakeRunFolder(dir, kBoards);

  WriteFile(dir + "/SUPPORT.BBS", bulletins.old_one);
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(RunPelmarIn(dir).exit_code, 0);
  const auto whole_run = std::chrono::steady_clock::now() - begin;

  constexpr int kMoments = 12;
  int left_copy = 0;
  for (int moment = 0; moment < kMoments; ++moment) {
    SCOPED_TRACE("killed after " + std::to_string(moment) + "/" + std::to_string(kMoments) +
                 " of a run");
    WriteFile(dir + "/SUPPORT.BBS", bulletins.old_one);
    ChildProgram run(PELMAR_BINARY, PelmarIn(dir));
    std::this_thread::sleep_for(whole_run * moment / kMoments);
    kill(run.pid(), SIGKILL);
    run.Wait();
    const std::string seen = ReadFile(dir + "/SUPPORT.BBS").value_or("(missing)");
    EXPECT_TRUE(seen == bulletins.old_one || seen == bulletins.new_one)
        << "the display file holds " << seen.size() << " bytes, neither bulletin";
    left_copy += fs::exists(dir + "/SUPPORT.BBS" + std::string(kCopySuffix));

    // The next run cleans up whatever the killed one left.
    RunResult next = RunPelmarIn(dir);
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == bulletins.new_one);
    EXPECT_EQ(ListFiles(dir), kCleanFolder);
  }
  RecordProperty("killed_runs_that_left_a_copy", left_copy);
}

}  // namespace
}  // namespace pelmar::testing
