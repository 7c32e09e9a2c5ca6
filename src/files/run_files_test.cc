#include "files/run_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/run_error_check.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

// An output that is, under any name, a file the run has read is refused before it is
// emptied, for as long as the run lasts; another run may write it.
TEST(RunFilesTest, AFileTheRunHasReadIsNoOutput) {
  const struct {
    const char* label;
    const char* input;  // the name the run reads the file by
    const char* link;   // a link made to the file first, or nothing
    bool symbolic;
  } cases[] = {
      {"the same name in lower case", "outplm.bak", nullptr, false},
      {"a hard link", "LINK.BAK", "LINK.BAK", false},
      {"a symbolic link", "LINK.BAK", "LINK.BAK", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile("OUTPLM.BAK", "board\r\n");
    if (c.link && c.symbolic) std::filesystem::create_symlink("OUTPLM.BAK", c.link);
    if (c.link && !c.symbolic) std::filesystem::create_hard_link("OUTPLM.BAK", c.link);
    RunFiles files;
    files.OpenInput(c.input, FileRole::kBoardList).Close();
    EXPECT_EQ(
        testing::FailureOf([&files] { files.CreateOutput("OUTPLM.BAK", FileRole::kWorkFile); }),
        testing::Failure(error_text::kFileAlreadyOpen, FileRole::kWorkFile, FileOp::kOpen));
    EXPECT_EQ(ReadFile("OUTPLM.BAK"), "board\r\n") << "the file was not emptied";

    RunFiles next_run;
    next_run.CreateOutput("OUTPLM.BAK", FileRole::kWorkFile).Close();
    EXPECT_EQ(ReadFile("OUTPLM.BAK"), "");
  }
}

TEST(RunFilesTest, ASecondLockOnTheSameFileIsRefused) {
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", "BOARDS.LST\r\nSUPPORT\r\n");
  RunFiles first;
  first.LockRun(FileRole::kConfig);
  RunFiles second;
  EXPECT_EQ(testing::FailureOf([&second] { second.LockRun(FileRole::kConfig); }),
            testing::Failure(error_text::kPermissionDenied, FileRole::kConfig, FileOp::kLock))
      << "two runs held the lock";
}

// The run's lock is a lock file of its own that nobody else may open, whatever stood
// under its name before, and the run takes it away at its end.
TEST(RunFilesTest, TheLockFileIsTheRunsOwnAndGoesWithTheRun) {
  const struct {
    const char* label;
    std::function<void()> make;  // what is under the lock file's name before the run
  } cases[] = {
      {"nothing", [] {}},
      {"a lock file a killed run left",
       [] {
         WriteFile(".pelmar-lock", "");
         chmod(".pelmar-lock", 0600);
       }},
      {"a file others may open",
       [] {
         WriteFile(".pelmar-lock", "");
         chmod(".pelmar-lock", 0644);
       }},
      {"a symbolic link", [] { std::filesystem::create_symlink("OTHER", ".pelmar-lock"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile("PELMAR.CFG", "BOARDS.LST\r\nSUPPORT\r\n");
    WriteFile("OTHER", "another file");
    c.make();
    {
      RunFiles files;
      files.LockRun(FileRole::kConfig);
      struct stat lock {};
      ASSERT_EQ(lstat(".pelmar-lock", &lock), 0);
      EXPECT_TRUE(S_ISREG(lock.st_mode));
      EXPECT_EQ(lock.st_mode & 07777, 0600u);
      EXPECT_EQ(lock.st_uid, geteuid());
      RunFiles second;
      EXPECT_EQ(testing::FailureOf([&second] { second.LockRun(FileRole::kConfig); }),
                testing::Failure(error_text::kPermissionDenied, FileRole::kConfig, FileOp::kLock));
    }
    EXPECT_EQ(testing::ListFiles(), (std::vector<std::string>{"OTHER", "PELMAR.CFG"}));
    EXPECT_EQ(ReadFile("OTHER"), "another file");
  }
}

TEST(RunFilesTest, ReopeningReadsTheFileTheRunCreated) {
  ScopedTempDir dir;
  RunFiles files;
  HostFile out = files.CreateOutput("outplm.dat", FileRole::kSortedFile);
  out.Write("x", 1);
  out.Close();
  HostFile in = files.ReopenOutput("OUTPLM.DAT", FileRole::kSortedFile);
  char byte = 0;
  EXPECT_EQ(in.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'x');
  EXPECT_EQ(testing::ListFiles(), std::vector<std::string>{"OUTPLM.DAT"});
}

}  // namespace
}  // namespace pelmar
