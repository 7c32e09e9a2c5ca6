// A bulletin callers can trust: runs of the real program that overlap, are killed, meet a
// display file that is linked or shared, or a console nobody reads, in fresh folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/boards.h"
#include "testing/nobody.h"
#include "testing/temp_dir.h"
#include "testing/traced_calls.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCopySuffix = ".pelmar-new";

std::string Report(std::string_view line) {
  return std::string(kPlainTitle) + "\r\n" + std::string(line) + "\r\n";
}

const std::string kLockedReport =
    Report("Permission denied in module PELMAR10 at address 0001:0009");

// A run started in the background, its standard output into a pipe.
struct Started {
  pid_t pid = -1;
  int output = -1;
};

Started Start(const std::string& folder, const std::function<void()>& in_child = {}) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close_range(3, UINT_MAX, 0);
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (in_child) in_child();
    execl(PELMAR_BINARY, "pelmar", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  return {pid, out[0]};
}

// Waits for the run and reads what it wrote.
RunResult Finish(Started run) {
  RunResult result;
  char buffer[4096];
  ssize_t got;
  while ((got = read(run.output, buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(run.output);
  int status = 0;
  waitpid(run.pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// True once the run has ended; it stays to be waited for.
bool Exited(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// A folder ready for a run: PELMAR.CFG naming BOARDS.LST, SUPPORT and `areas`, and a board
// list of `boards` support boards.
void MakeRunFolder(const std::string& dir, int boards, const std::string& areas = "0") {
  fs::create_directories(dir);
  WriteFile(dir + "/PELMAR.CFG", DosLines({"BOARDS.LST", "SUPPORT", areas}));
  WriteFile(dir + "/BOARDS.LST", BoardListText(MakeBoards(boards)));
}

// The display file a run of `boards` boards writes, and another one, from a run that lists
// area 415 only: last night's bulletin.
struct Bulletins {
  std::string old_one;
  std::string new_one;
};

Bulletins MakeBulletins(const std::string& scratch, int boards) {
  Bulletins made;
  for (const std::string areas : {"415", "0"}) {
    const std::string dir = scratch + "/" + areas;
    MakeRunFolder(dir, boards, areas);
    RunResult run = Finish(Start(dir));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    (areas == "0" ? made.new_one : made.old_one) = ReadFile(dir + "/SUPPORT.BBS").value_or("");
    fs::remove_all(dir);
  }
  return made;
}

std::vector<std::string> Entries(const std::string& dir) { return ListFiles(dir); }

const std::vector<std::string> kCleanFolder = {"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"};

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

TEST(OverlapTest, RunsStartedTogetherOrStaggeredGiveTheBulletinOfOneRun) {
  ScopedTempDir temp;
  constexpr int kBoards = 20000;
  const Bulletins bulletins = MakeBulletins(temp.path(), kBoards);
  const std::string dir = temp.path() + "/RUN";
  MakeRunFolder(dir, kBoards);

  std::vector<Started> runs;
  for (int i = 0; i < 4; ++i) runs.push_back(Start(dir));
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    runs.push_back(Start(dir));
  }
  int done = 0;
  for (Started& started : runs) {
    RunResult run = Finish(started);
    if (run.exit_code == 0) {
      EXPECT_EQ(run.output, kPlainTitle);
      ++done;
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output, kLockedReport) << "a run that overlaps another stops at once";
    }
  }
  EXPECT_GE(done, 1);
  EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == bulletins.new_one)
      << "the display file is not the one a single run writes";
  EXPECT_EQ(Entries(dir), kCleanFolder);
}

TEST(OverlapTest, AReaderSeesTheOldOrTheNewDisplayFileWhole) {
  ScopedTempDir temp;
  constexpr int kBoards = 60000;
  const Bulletins bulletins = MakeBulletins(temp.path(), kBoards);
  const std::string dir = temp.path() + "/RUN";
  MakeRunFolder(dir, kBoards);
  WriteFile(dir + "/SUPPORT.BBS", bulletins.old_one);

  Started run = Start(dir);
  int reads = 0;
  int broken = 0;
  while (!Exited(run.pid)) {
    const std::string seen = ReadFile(dir + "/SUPPORT.BBS").value_or("(missing)");
    ++reads;
    if (seen != bulletins.old_one && seen != bulletins.new_one) ++broken;
  }
  EXPECT_EQ(Finish(run).exit_code, 0);
  EXPECT_EQ(broken, 0) << "of " << reads << " reads during the run, " << broken
                       << " found neither the old nor the new display file";
  EXPECT_GT(reads, 1);
  EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == bulletins.new_one);
}

TEST(KillTest, AKillAtAnyMomentLeavesTheOldOrTheNewDisplayFile) {
  ScopedTempDir temp;
  constexpr int kBoards = 40000;
  const Bulletins bulletins = MakeBulletins(temp.path(), kBoards);
  const std::string dir = temp.path() + "/RUN";
  MakeRunFolder(dir, kBoards);

  WriteFile(dir + "/SUPPORT.BBS", bulletins.old_one);
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Finish(Start(dir)).exit_code, 0);
  const auto whole_run = std::chrono::steady_clock::now() - begin;

  constexpr int kMoments = 12;
  int left_copy = 0;
  for (int moment = 0; moment < kMoments; ++moment) {
    SCOPED_TRACE("killed after " + std::to_string(moment) + "/" + std::to_string(kMoments) +
                 " of a run");
    WriteFile(dir + "/SUPPORT.BBS", bulletins.old_one);
    Started run = Start(dir);
    std::this_thread::sleep_for(whole_run * moment / kMoments);
    kill(run.pid, SIGKILL);
    Finish(run);
    const std::string seen = ReadFile(dir + "/SUPPORT.BBS").value_or("(missing)");
    EXPECT_TRUE(seen == bulletins.old_one || seen == bulletins.new_one)
        << "the display file holds " << seen.size() << " bytes, neither bulletin";
    left_copy += fs::exists(dir + "/SUPPORT.BBS" + std::string(kCopySuffix));

    // The next run cleans up whatever the killed one left.
    RunResult next = Finish(Start(dir));
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_TRUE(ReadFile(dir + "/SUPPORT.BBS") == bulletins.new_one);
    EXPECT_EQ(Entries(dir), kCleanFolder);
  }
  RecordProperty("killed_runs_that_left_a_copy", left_copy);
}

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
    Started run = Start(dir);
    struct stat st {};
    // Once some of it is written: it is private from the moment it is made.
    while (!Exited(run.pid) && (stat(copy.c_str(), &st) != 0 || st.st_size == 0)) {
    }
    if (!Exited(run.pid)) {
      kill(run.pid, SIGSTOP);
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
      kill(run.pid, SIGCONT);
    }
    RunResult result = Finish(run);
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
  RunResult run = Finish(Start(dir, [limit] {
    const rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(125);
  }));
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
      Started run = Start(dir);
      while (!Exited(run.pid) && !HoldsOpen(run.pid, list)) {
      }
      if (!Exited(run.pid)) {
        kill(run.pid, SIGSTOP);
        changed = HoldsOpen(run.pid, list);
        if (changed) c.change(list);
        kill(run.pid, SIGCONT);
      }
      RunResult result = Finish(run);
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
       EXPECT_EQ(Entries(dir), kCleanFolder);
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
       EXPECT_EQ(Entries(dir + "/HOST"), std::vector<std::string>{"BULLETIN.BBS"});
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
       EXPECT_EQ(Entries(dir + "/PUB"), (std::vector<std::string>{"BULLETIN.BBS", "REAL.BBS"}));
       EXPECT_EQ(Entries(dir), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "PUB"}));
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
       EXPECT_EQ(Entries(dir), kCleanFolder);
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
       EXPECT_EQ(Entries(dir + "/PUB"), std::vector<std::string>{"SUPPORT.BBS"});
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
       EXPECT_EQ(Entries(dir), kCleanFolder);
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
       EXPECT_EQ(Entries(dir), kCleanFolder);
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

  RunResult run = Finish(Start(dir, c.in_child));

  EXPECT_EQ(run.exit_code, 0) << run.output;
  c.check(dir, bulletins);
}

INSTANTIATE_TEST_SUITE_P(DisplayFile, ReplaceTest, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace pelmar::testing
