// The display file replaced where the host looks for it: runs of the real program on a
// display file that is linked, kept by its owner, shared or left half-made, and one whose
// last write fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_program.h"
#include "testing/nobody.h"
#include "testing/run_folder.h"
#include "testing/temp_dir.h"
#include "testing/traced_calls.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

// The copy of the display file is the run's alone while it is written: another user who
// may read the bulletin cannot open half of one, nor hold its lock. The run is held once
// the copy is there and user nobody tries to open it; only a copy complete to its last
// byte may have been given the old file's permissions.
TEST(PrivateCopyTest, NobodyElseOpensTheCopyWhileItIsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (a run, and user nobody beside it)";
  ScopedTempDir temp;
  constexpr int kBoards = 200000;
  const Bulletins bulletins = MakeBulletins(temp.path(), kBoards);
  fs::permissions(temp.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string dir = temp.path() + "/RUN";
  MakeRunFolder(dir, kBoards);
  WriteFile(dir + "/SUPPORT.BBS", bulletins.old_one);
  chmod((dir + "/SUPPORT.BBS").c_str(), 0644);
  const std::string copy = dir + "/SUPPORT.BBS" + std::string(kCopySuffix);

  bool seen = false;
  for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
    ChildProgram run(PELMAR_BINARY, PelmarIn(dir));
    struct stat st {};
    // Once some of it is written: it is private from the moment it is made.
    while (!run.Exited() && (stat(copy.c_str(), &st) != 0 || st.st_size == 0)) {
    }
    if (!run.Exited()) {
      kill(run.pid(), SIGSTOP);
      seen = stat(copy.c_str(), &st) == 0 && st.st_size > 0;
      if (seen) {
        const pid_t child = fork();
        if (child == 0) {
          BecomeNobody();
          const int fd = open(copy.c_str(), O_RDONLY);
          _exit(fd >= 0 ? 0 : errno == EACCES ? 1 : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const bool complete = static_cast<std::size_t>(st.st_size) == bulletins.new_one.size();
        if (!complete) {
          EXPECT_EQ(WEXITSTATUS(status), 1)
              << "nobody opened a copy of " << st.st_size << " bytes, not yet complete";
          EXPECT_EQ(st.st_mode & 07777, 0600u);
          EXPECT_EQ(st.st_uid, 0u);
        }
      }
      kill(run.pid(), SIGCONT);
    }
    RunResult result = run.Wait();
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == bulletins.new_one);
    struct stat done {};
    ASSERT_EQ(stat((dir + "/SUPPORT.BBS").c_str(), &done), 0);
    EXPECT_EQ(done.st_mode & 07777, 0644u) << "the bulletin has the old file's permissions";
  }
  if (!seen) GTEST_SKIP() << "the run put its copy in place before it could be held";
}

// The last write of the display file fails (a file-size limit just below its size): the
// report names that write, and the old bulletin stays, since nothing is put in place
// before the file is written and closed whole.
TEST(ReplaceTest, AFailureAtTheLastWriteLeavesTheOldBulletin) {
  ScopedTempDir temp;
  constexpr int kBoards = 20000;
  const Bulletins bulletins = MakeBulletins(temp.path(), kBoards);
  const std::string dir = temp.path() + "/RUN";
  MakeRunFolder(dir, kBoards);
  WriteFile(dir + "/SUPPORT.BBS", bulletins.old_one);
  const rlim_t limit = bulletins.new_one.size() - 1000;
  RunResult run = RunPelmarIn(dir, [limit] {
    const rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(125);
  });
  EXPECT_EQ(run.output, Report("Disk full in module PELMAR10 at address 0006:0004"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == bulletins.old_one) << "the old bulletin is gone";
}

// A power cut soon after a run ended must not leave the name on an empty or partial file:
// the new bulletin is flushed to the disk before it takes the name, and the folder, which
// holds the rename, after it. A bulletin written in place (it has a second name) is flushed
// before the run ends.
TEST(PowerCutTest, TheNewBulletinReachesTheDiskBeforeItsNameAndTheFolderAfter) {
  const struct {
    const char* name;
    bool second_name;
  } cases[] = {
      {"the copy renamed over last night's bulletin", false},
      {"a bulletin with a second name, written in place", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir temp;
    const std::string dir = fs::canonical(temp.path()).string();
    MakeRunFolder(dir, 20);
    WriteFile(dir + "/SUPPORT.BBS", "last night's bulletin\r\n");
    if (c.second_name) fs::create_hard_link(dir + "/SUPPORT.BBS", dir + "/OTHER.BBS");
    const std::optional<std::vector<std::string>> calls =
        TracedFlushesAndRenames(PELMAR_PLAIN_BINARY, {});
    if (!calls) GTEST_SKIP() << "strace is missing (tools/setup.sh tests) or may not trace here";
    const std::string copy = dir + "/SUPPORT.BBS" + std::string(kCopySuffix);
    const std::size_t none = calls->size();
    const std::size_t rename = FindCall(
        *calls, "rename", {"\"SUPPORT.BBS" + std::string(kCopySuffix) + "\"", "\"SUPPORT.BBS\""});
    if (c.second_name) {
      EXPECT_NE(FindCall(*calls, "fsync(", {"<" + dir + "/SUPPORT.BBS>)"}), none)
          << "the bulletin was not flushed";
      EXPECT_EQ(rename, none) << "a bulletin written in place was renamed";
    } else {
      const std::size_t flush_copy = FindCall(*calls, "fsync(", {"<" + copy + ">)"});
      const std::size_t flush_folder = FindCall(*calls, "fsync(", {"<" + dir + ">)"});
      ASSERT_NE(rename, none) << "no rename of the copy";
      EXPECT_LT(flush_copy, rename) << "the copy was not flushed before the rename";
      EXPECT_GT(flush_folder, rename) << "the folder was not flushed after the rename";
      EXPECT_NE(flush_folder, none) << "the folder was not flushed";
    }
    EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS").value_or("").starts_with("@X0F@MOREON"))
        << "the run did not write the new bulletin";
  }
}

// What a case makes in the run's folder before the run, and checks afterwards.
struct ReplaceCase {
  const char* name;
  bool needs_root;
  std::function<void(const std::string& dir, const std::string& old_one)> make;
  std::function<void()> in_child;  // before the program starts
  std::function<void(const std::string& dir, const Bulletins&)> check;
  bool as_nobody = false;  // in_child makes the run user nobody's
};

const ReplaceCase kReplaceCases[] = {
    {"PermissionBitsAreKept",
     false,
     [](const std::string& dir, const std::string& old_one) {
       WriteFile(dir + "/SUPPORT.BBS", old_one);
       chmod((dir + "/SUPPORT.BBS").c_str(), 0640);
     },
     {},
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == b.new_one);
       EXPECT_EQ(fs::status(dir + "/SUPPORT.BBS").permissions(),
                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       EXPECT_EQ(ListFiles(dir), kCleanFolder);
     }},
    {"OwnerAndGroupAreKept",
     true,
     [](const std::string& dir, const std::string& old_one) {
       WriteFile(dir + "/SUPPORT.BBS", old_one);
       ASSERT_EQ(chown((dir + "/SUPPORT.BBS").c_str(), kNobody, kNobody), 0);
     },
     {},
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == b.new_one);
       struct stat st {};
       stat((dir + "/SUPPORT.BBS").c_str(), &st);
       EXPECT_EQ(st.st_uid, kNobody);
       EXPECT_EQ(st.st_gid, kNobody);
     }},
    // The host may show the file through its other name: that name keeps meaning it.
    {"HardLinkedDisplayFileIsWrittenInPlace",
     false,
     [](const std::string& dir, const std::string& old_one) {
       WriteFile(dir + "/SUPPORT.BBS", old_one);
       ASSERT_EQ(link((dir + "/SUPPORT.BBS").c_str(), (dir + "/HOST.BBS").c_str()), 0);
     },
     {},
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == b.new_one);
       EXPECT_TRUE(ReadFile(dir + "/HOST.BBS") == b.new_one) << "the other name shows it too";
       EXPECT_EQ(InodeOf(dir + "/SUPPORT.BBS"), InodeOf(dir + "/HOST.BBS"));
     }},
    {"SymbolicLinkKeepsPointingAtTheReplacedTarget",
     false,
     [](const std::string& dir, const std::string& old_one) {
       fs::create_directory(dir + "/HOST");
       WriteFile(dir + "/HOST/BULLETIN.BBS", old_one);
       fs::create_symlink("HOST/BULLETIN.BBS", dir + "/SUPPORT.BBS");
     },
     {},
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(fs::is_symlink(dir + "/SUPPORT.BBS"));
       EXPECT_TRUE(ReadFile(dir + "/HOST/BULLETIN.BBS") == b.new_one);
       EXPECT_EQ(ListFiles(dir + "/HOST"), std::vector<std::string>{"BULLETIN.BBS"});
     }},
    // A relative target is relative to the folder that holds the link, not to the run's.
    {"RelativeLinkInASubFolderLeadsWithinIt",
     false,
     [](const std::string& dir, const std::string& old_one) {
       WriteFile(dir + "/PELMAR.CFG", DosLines({"BOARDS.LST", "PUB\\REAL", "0"}));
       fs::create_directory(dir + "/PUB");
       WriteFile(dir + "/PUB/BULLETIN.BBS", old_one);
       fs::create_symlink("BULLETIN.BBS", dir + "/PUB/REAL.BBS");
     },
     {},
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(fs::is_symlink(dir + "/PUB/REAL.BBS"));
       EXPECT_TRUE(ReadFile(dir + "/PUB/BULLETIN.BBS") == b.new_one);
       EXPECT_EQ(ListFiles(dir + "/PUB"), (std::vector<std::string>{"BULLETIN.BBS", "REAL.BBS"}));
       EXPECT_EQ(ListFiles(dir), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "PUB"}));
     }},
    // Written in place, a file longer than tonight's bulletin keeps nothing of its tail.
    {"HardLinkedDisplayFileLongerThanTonightsKeepsNoTail",
     false,
     [](const std::string& dir, const std::string& old_one) {
       WriteFile(dir + "/SUPPORT.BBS", old_one + std::string(100000, 'X'));
       ASSERT_EQ(link((dir + "/SUPPORT.BBS").c_str(), (dir + "/HOST.BBS").c_str()), 0);
     },
     {},
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/HOST.BBS") == b.new_one) << "a stale tail is left";
     }},
    // Entries under the copy's name that the run did not make are never written through,
    // emptied or removed: a symbolic link, and a second name of another file.
    {"LinkPlantedUnderTheCopyNameIsLeftAlone",
     false,
     [](const std::string& dir, const std::string& old_one) {
       WriteFile(dir + "/SUPPORT.BBS", old_one);
       WriteFile(dir + "/../VICTIM", "not a bulletin\n");
       fs::create_symlink("../VICTIM", dir + "/SUPPORT.BBS" + std::string(kCopySuffix));
     },
     {},
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == b.new_one);
       EXPECT_EQ(ReadFile(dir + "/../VICTIM"), "not a bulletin\n");
       EXPECT_TRUE(fs::is_symlink(dir + "/SUPPORT.BBS" + std::string(kCopySuffix)));
     }},
    {"HardLinkPlantedUnderTheCopyNameIsLeftAlone",
     false,
     [](const std::string& dir, const std::string& old_one) {
       WriteFile(dir + "/SUPPORT.BBS", old_one);
       WriteFile(dir + "/../VICTIM", "not a bulletin\n");
       ASSERT_EQ(link((dir + "/../VICTIM").c_str(),
                      (dir + "/SUPPORT.BBS" + std::string(kCopySuffix)).c_str()),
                 0);
     },
     {},
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == b.new_one);
       EXPECT_EQ(ReadFile(dir + "/../VICTIM"), "not a bulletin\n");
       EXPECT_EQ(InodeOf(dir + "/SUPPORT.BBS" + std::string(kCopySuffix)),
                 InodeOf(dir + "/../VICTIM"));
     }},
    {"CopyLeftByAKilledRunIsTakenOver", false,
     [](const std::string& dir, const std::string&) {
       WriteFile(dir + "/SUPPORT.BBS" + std::string(kCopySuffix), "half a bulletin");
       chmod((dir + "/SUPPORT.BBS" + std::string(kCopySuffix)).c_str(), 0600);
     },
     [] { umask(022); },
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == b.new_one);
       EXPECT_EQ(fs::status(dir + "/SUPPORT.BBS").permissions(),
                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                     fs::perms::others_read)
           << "a new display file gets the mode of any new file";
       EXPECT_EQ(ListFiles(dir), kCleanFolder);
     }},
    // A folder that takes no new file from the run: the display file is written in place.
    {"FolderThatTakesNoNewFileIsWrittenInPlace", true,
     [](const std::string& dir, const std::string& old_one) {
       WriteFile(dir + "/PELMAR.CFG", DosLines({"BOARDS.LST", "PUB\\SUPPORT", "0"}));
       fs::create_directory(dir + "/PUB");
       WriteFile(dir + "/PUB/SUPPORT.BBS", old_one);
       chmod((dir + "/PUB/SUPPORT.BBS").c_str(), 0666);
       chmod(dir.c_str(), 0777);
     },
     BecomeNobody,
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/PUB/SUPPORT.BBS") == b.new_one);
       EXPECT_EQ(ListFiles(dir + "/PUB"), std::vector<std::string>{"SUPPORT.BBS"});
     },
     /*as_nobody=*/true},
    // A folder that may be searched but not listed: the names in it are still found.
    {"BoardListInAFolderThatCannotBeListed", true,
     [](const std::string& dir, const std::string&) {
       WriteFile(dir + "/PELMAR.CFG", DosLines({"LISTS\\BOARDS.LST", "SUPPORT", "0"}));
       fs::create_directory(dir + "/LISTS");
       fs::rename(dir + "/BOARDS.LST", dir + "/LISTS/BOARDS.LST");
       chmod((dir + "/LISTS").c_str(), 0711);
       chmod(dir.c_str(), 0777);
     },
     BecomeNobody,
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == b.new_one);
     },
     /*as_nobody=*/true},
    // A folder that may be searched and written but not listed: the run finds its files,
    // makes its lock file and the rest, and ends with its bulletin.
    {"FolderThatCannotBeListedTakesTheRunWhole", true,
     [](const std::string& dir, const std::string&) { chmod(dir.c_str(), 0333); }, BecomeNobody,
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == b.new_one);
       EXPECT_EQ(ListFiles(dir), kCleanFolder);
     },
     /*as_nobody=*/true},
    // A console pipe whose reader has gone: the text is lost, the job is not.
    {"ConsoleNobodyReadsDoesNotStopTheJob", false, [](const std::string&, const std::string&) {},
     [] {
       int lost[2];
       if (pipe(lost) != 0) _exit(125);
       dup2(lost[1], STDOUT_FILENO);
       close(lost[0]);
       close(lost[1]);
     },
     [](const std::string& dir, const Bulletins& b) {
       EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == b.new_one);
       EXPECT_EQ(ListFiles(dir), kCleanFolder);
     }},
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTest, EndsWithTheNewBulletinWhereTheHostLooks) {
  const ReplaceCase& c = GetParam();
  if (c.needs_root && geteuid() != 0) GTEST_SKIP() << c.name << ": needs root (another user)";
  if (c.as_nobody && !NobodyCanRun(PELMAR_BINARY)) {
    GTEST_SKIP() << c.name << ": user nobody cannot run " << PELMAR_BINARY
                 << " (a checkout only its owner can reach)";
  }
  ScopedTempDir temp;
  constexpr int kBoards = 40;
  const Bulletins bulletins = MakeBulletins(temp.path(), kBoards);
  // Another user must reach the folder.
  fs::permissions(temp.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string dir = temp.path() + "/RUN";
  MakeRunFolder(dir, kBoards);
  ASSERT_NO_FATAL_FAILURE(c.make(dir, bulletins.old_one));

  RunResult run = RunPelmarIn(dir, c.in_child);

  EXPECT_EQ(run.exit_code, 0) << run.output;
  c.check(dir, bulletins);
}

INSTANTIATE_TEST_SUITE_P(DisplayFile, ReplaceTest, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace pelmar::testing
