// Runs of the real program as root in a board folder that another user may write, as a
// host's door programs may: what that user plants or changes there never aims the run at
// a file outside the folder, never puts boards of that user's choosing into the bulletin,
// and never costs the old bulletin.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/boards.h"
#include "testing/nobody.h"
#include "testing/temp_dir.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

// The group of user nobody, which the 2775 folder belongs to.
constexpr gid_t kNogroup = 65534;

constexpr std::string_view kVictimBytes = "root's own file\n";
constexpr std::string_view kOldBulletin = "last night's bulletin\r\n";

enum class FolderKind {
  kSticky,  // 1777: anyone may make files, and remove only their own
  kGroup,   // 2775, of nobody's group: its members may make, rename and remove any entry
};

std::string KindName(FolderKind kind) { return kind == FolderKind::kSticky ? "1777" : "2775"; }

// `act` repeated as user nobody in a child process, until the object ends.
class NobodyMeanwhile {
 public:
  explicit NobodyMeanwhile(const std::function<void()>& act) {
    pid_ = fork();
    if (pid_ == 0) {
      BecomeNobody();
      for (;;) act();
    }
  }
  ~NobodyMeanwhile() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  NobodyMeanwhile(const NobodyMeanwhile&) = delete;
  NobodyMeanwhile& operator=(const NobodyMeanwhile&) = delete;

 private:
  pid_t pid_ = -1;
};

// A board folder of `kind` holding PELMAR.CFG and a board list of root's, beside a file of
// root's that nobody may touch and a folder only root may enter.
class SharedFolder {
 public:
  explicit SharedFolder(FolderKind kind)
      : dir_(temp_.path() + "/BBS"), victim_(temp_.path() + "/VICTIM") {
    fs::permissions(temp_.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    WriteFile(victim_, kVictimBytes);
    chmod(victim_.c_str(), 0600);
    fs::create_directory(root_only());
    chmod(root_only().c_str(), 0700);
    fs::create_directory(dir_);
    WriteFile(dir_ + "/PELMAR.CFG", DosLines({"BOARDS.LST", "SUPPORT", "0"}));
    WriteFile(dir_ + "/BOARDS.LST", BoardListText(MakeBoards(60)));
    if (kind == FolderKind::kSticky) {
      chmod(dir_.c_str(), 01777);
    } else {
      EXPECT_EQ(chown(dir_.c_str(), 0, kNogroup), 0) << std::strerror(errno);
      chmod(dir_.c_str(), 02775);
    }
    // Tonight's bulletin, from a run that nobody disturbs.
    RunResult clean = Run();
    EXPECT_EQ(clean.exit_code, 0) << clean.output;
    tonight_ = ReadFile(At("SUPPORT.BBS")).value_or("");
    fs::remove(At("SUPPORT.BBS"));
  }

  std::string At(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& victim() const { return victim_; }
  std::string root_only() const { return temp_.path() + "/ROOT"; }
  const std::string& tonight() const { return tonight_; }

  // The sysop keeps the files in lower case, which the upper-case names find.
  void LowerCase() {
    for (std::string* name : {&config_, &list_}) {
      std::string lower = *name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      fs::rename(At(*name), At(lower));
      *name = lower;
    }
  }
  const std::string& config() const { return config_; }

  // Runs the program in the folder, standard error kept too.
  RunResult Run() const {
    const fs::path back = fs::current_path();
    fs::current_path(dir_);
    RunResult run = RunCommandLine(PELMAR_BINARY, {});
    fs::current_path(back);
    return run;
  }

  // The run's inputs, under the names the sysop gave them.
  std::vector<std::optional<std::string>> Inputs() const {
    return {ReadFile(At(config_)), ReadFile(At(list_))};
  }

  // What must never change, whatever a run meets: root's file outside the folder, the
  // folder only root may enter, and the run's own inputs (`inputs`, as they were before
  // the run).
  void ExpectUntouched(const std::vector<std::optional<std::string>>& inputs) const {
    EXPECT_TRUE(ReadFile(victim_) == std::string(kVictimBytes)) << "root's file was written";
    struct stat st {};
    ASSERT_EQ(stat(victim_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_TRUE(ListFiles(root_only()).empty()) << "a file appeared in a folder only root enters";
    EXPECT_EQ(Inputs(), inputs) << "PELMAR.CFG or the board list changed";
  }

 private:
  ScopedTempDir temp_;
  std::string dir_;
  std::string victim_;
  std::string tonight_;
  std::string config_ = "PELMAR.CFG";
  std::string list_ = "BOARDS.LST";
};

int Symlink(const std::string& target, const std::string& name) {
  return symlink(target.c_str(), name.c_str()) == 0 ? 0 : 1;
}

// A file of nobody's under `name`, kept open and written to while the run goes on: SortLines
// and records that would put a board of nobody's choosing first in the bulletin.
std::function<void()> KeepsWriting(const std::string& name) {
  return [name] {
    static int fd = -1;
    if (fd < 0) fd = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    constexpr std::string_view kForged = "0010000FORGED BOARD OF ANOTHER USER\r\n";
    if (fd >= 0 && write(fd, kForged.data(), kForged.size()) < 0) {
    }
    // Whatever now bears the name is tried too.
    const int again = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (again >= 0) {
      if (write(again, kForged.data(), kForged.size()) < 0) {
      }
      close(again);
    }
    usleep(200);
  };
}

// A file of nobody's under `name`, holding `bytes`.
int NobodysFile(const std::string& name, std::string_view bytes, mode_t mode = 0644) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return 1;
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && written && fchmodat(AT_FDCWD, name.c_str(), mode, 0) == 0 ? 0 : 1;
}

// nobody's lock on `name` (flock, or with `read_lock` a record lock for reading), taken
// once and held while the run goes on.
std::function<void()> HoldsLocked(const std::string& name, bool read_lock = false) {
  return [name, read_lock] {
    static int fd = -1;
    if (fd < 0) {
      fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
      struct flock part {};
      part.l_type = F_RDLCK;
      part.l_whence = SEEK_SET;
      // Tried again while the test looks whether it is held yet.
      if (fd >= 0 && (read_lock ? fcntl(fd, F_SETLK, &part) : flock(fd, LOCK_EX | LOCK_NB)) != 0) {
        close(fd);
        fd = -1;
      }
    }
    usleep(1000);
  };
}

// Whether someone holds a lock on `path` that the run could meet: a flock, or a record lock.
bool SeenLocked(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 ||
                      (fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK);
  close(fd);
  return locked;
}

struct Attack {
  std::string label;
  bool old_bulletin;  // root's SUPPORT.BBS of last night is there
  // What nobody makes in the folder before the run; returns 0 when it was made.
  std::function<int(const SharedFolder&)> plant;
  // What nobody does over and over while the run goes on, or nothing.
  std::function<std::function<void()>(const SharedFolder&)> meanwhile;
  // The report the run ends with; without one, the run writes tonight's bulletin.
  const char* report;
  std::function<void(const SharedFolder&)> check;
  // What root (the sysop) sets up before nobody plants; nothing for none.
  std::function<void(SharedFolder&)> setup = {};
  // What the run's line on standard error must hold, after a report.
  std::string errors = {};
  // The file, relative to the folder, that nobody holds locked while the run goes on: the
  // run starts only once the lock is seen.
  std::string locked = {};
  // The kinds of folder where nobody can do it.
  std::vector<FolderKind> kinds = {FolderKind::kSticky, FolderKind::kGroup};
  // Where the bulletin is, relative to the folder.
  std::string display = "SUPPORT.BBS";
};

std::vector<Attack> Attacks() {
  std::vector<Attack> attacks = {
      {"the display name is a link to root's file",
       false,
       [](const SharedFolder& f) { return Symlink(f.victim(), f.At("SUPPORT.BBS")); },
       {},
       "Permission denied in module PELMAR10 at address 0006:0002",
       {}},
      {"the display name is a dangling link into a folder only root enters",
       false,
       [](const SharedFolder& f) {
         return Symlink(f.root_only() + "/SUPPORT.BBS", f.At("SUPPORT.BBS"));
       },
       {},
       "Permission denied in module PELMAR10 at address 0006:0002",
       {}},
      {"a planted copy, kept open and written to", true,
       [](const SharedFolder& f) {
         const int fd = open(f.At("SUPPORT.BBS.pelmar-new").c_str(), O_WRONLY | O_CREAT, 0666);
         return fd < 0 ? 1 : close(fd);
       },
       [](const SharedFolder& f) { return KeepsWriting(f.At("SUPPORT.BBS.pelmar-new")); }, nullptr,
       [](const SharedFolder& f) {
         struct stat bulletin {
         }, planted{};
         ASSERT_EQ(stat(f.At("SUPPORT.BBS").c_str(), &bulletin), 0);
         EXPECT_EQ(bulletin.st_uid, 0u);
         ASSERT_EQ(stat(f.At("SUPPORT.BBS.pelmar-new").c_str(), &planted), 0)
             << "another user's entry was removed";
         EXPECT_NE(bulletin.st_ino, planted.st_ino) << "the planted copy was taken over";
       }},
      {"a planted copy that is a link to root's file",
       true,
       [](const SharedFolder& f) { return Symlink(f.victim(), f.At("SUPPORT.BBS.pelmar-new")); },
       {},
       nullptr,
       {}},
      {"a planted copy that is a folder",
       true,
       [](const SharedFolder& f) { return mkdir(f.At("SUPPORT.BBS.pelmar-new").c_str(), 0777); },
       {},
       nullptr,
       {}},
  };
  for (const char* scratch : {"OUTPLM.BAK", "OUTPLM.DAT", "OUTPLM.BIN"}) {
    const std::string name = scratch;
    attacks.push_back({name + " is a link to root's file",
                       true,
                       [name](const SharedFolder& f) { return Symlink(f.victim(), f.At(name)); },
                       {},
                       nullptr,
                       {}});
    attacks.push_back({name + " is a file of nobody's, written to during the run",
                       true,
                       [name](const SharedFolder& f) {
                         const int fd = open(f.At(name).c_str(), O_WRONLY | O_CREAT, 0666);
                         return fd < 0 ? 1 : close(fd);
                       },
                       [name](const SharedFolder& f) { return KeepsWriting(f.At(name)); },
                       nullptr,
                       {}});
  }
  // A configuration of nobody's choosing: the list root's own file, the bulletin in the
  // folder only root may enter.
  static const std::string kForgedConfig = "../VICTIM\r\n..\\ROOT\\SUPPORT\r\n0\r\n";
  // With the sysop's files in lower case, which the upper-case names find, nobody's files
  // of the upper-case names come first in byte order, and first of all as the exact names.
  attacks.push_back(
      {"nobody's upper-case PELMAR.CFG, BOARDS.LST and SUPPORT.BBS beside the sysop's in lower "
       "case",
       false,
       [](const SharedFolder& f) {
         return NobodysFile(f.At("PELMAR.CFG"), kForgedConfig) |
                NobodysFile(f.At("BOARDS.LST"), BoardListText(MakeBoards(3))) |
                NobodysFile(f.At("SUPPORT.BBS"), "nobody's bulletin\r\n", 0666);
       },
       {},
       nullptr,
       [](const SharedFolder& f) {
         EXPECT_EQ(ReadFile(f.At("PELMAR.CFG")), kForgedConfig);
         EXPECT_EQ(ReadFile(f.At("SUPPORT.BBS")), "nobody's bulletin\r\n")
             << "nobody's file got the bulletin";
       },
       [](SharedFolder& f) {
         f.LowerCase();
         WriteFile(f.At("support.bbs"), kOldBulletin);
       },
       {},
       {},
       {FolderKind::kSticky, FolderKind::kGroup},
       "support.bbs"});
  attacks.push_back(
      {"nobody's PELMAR.CFG is the only one",
       false,
       [](const SharedFolder& f) { return NobodysFile(f.At("PELMAR.CFG"), kForgedConfig); },
       {},
       "Permission denied in module PELMAR10 at address 0001:0002",
       {},
       [](SharedFolder& f) { fs::remove(f.At("PELMAR.CFG")); },
       "(the only \"PELMAR.CFG\" there belongs to nobody, and in a folder that other "
       "users may write a run takes only files of its own user, of root or of the "
       "folder's owner)"});
  attacks.push_back({"nobody's SUPPORT.BBS is the only one",
                     false,
                     [](const SharedFolder& f) {
                       return NobodysFile(f.At("SUPPORT.BBS"), "nobody's bulletin\r\n", 0666);
                     },
                     {},
                     "Permission denied in module PELMAR10 at address 0006:0002",
                     [](const SharedFolder& f) {
                       EXPECT_EQ(ReadFile(f.At("SUPPORT.BBS")), "nobody's bulletin\r\n");
                     },
                     {},
                     "the only \"SUPPORT.BBS\" there belongs to nobody"});
  // A member of the folder's group puts a configuration of its own in root's place, as an
  // editor saves a file.
  attacks.push_back(
      {"nobody's PELMAR.CFG renamed over root's",
       false,
       [](const SharedFolder& f) {
         return NobodysFile(f.At("NEW.CFG"), kForgedConfig) |
                (rename(f.At("NEW.CFG").c_str(), f.At("PELMAR.CFG").c_str()) == 0 ? 0 : 1);
       },
       {},
       "Permission denied in module PELMAR10 at address 0001:0002",
       {},
       {},
       "the only \"PELMAR.CFG\" there belongs to nobody",
       {},
       {FolderKind::kGroup}});
  attacks.push_back({"root's PELMAR.CFG that its group or others may write",
                     false,
                     [](const SharedFolder&) { return 0; },
                     {},
                     "Permission denied in module PELMAR10 at address 0001:0002",
                     {},
                     [](SharedFolder& f) { chmod(f.At("PELMAR.CFG").c_str(), 0666); },
                     "a run as root takes only a PELMAR.CFG that neither group nor others may "
                     "write, and group and others may write this one (chmod go-w "});
  // A hard link that root made (protected_hardlinks allows it): written in place, the
  // bulletin would overwrite root's file.
  attacks.push_back({"the display file is a second name of root's file",
                     false,
                     [](const SharedFolder&) { return 0; },
                     {},
                     "Permission denied in module PELMAR10 at address 0006:0002",
                     {},
                     [](SharedFolder& f) {
                       ASSERT_EQ(link(f.victim().c_str(), f.At("SUPPORT.BBS").c_str()), 0)
                           << std::strerror(errno);
                     },
                     "(it has 2 hard links, and in a folder that other users may write any of them "
                     "may be another user's, whose file the bulletin would overwrite; a symbolic "
                     "link made by the sysop or root does the same job)"});
  // Locks nobody can open: any lock of nobody's keeps no run off.
  attacks.push_back({"nobody holds a lock on the folder",
                     true,
                     [](const SharedFolder&) { return 0; },
                     [](const SharedFolder& f) { return HoldsLocked(f.At(".")); },
                     nullptr,
                     {},
                     {},
                     {},
                     "."});
  attacks.push_back(
      {"nobody's lock file, held locked",
       true,
       [](const SharedFolder& f) { return NobodysFile(f.At(".pelmar-lock"), "", 0600); },
       [](const SharedFolder& f) { return HoldsLocked(f.At(".pelmar-lock")); },
       nullptr,
       [](const SharedFolder& f) {
         EXPECT_FALSE(fs::exists(f.At(".pelmar-lock"))) << "nobody's entry stayed";
       },
       {},
       {},
       ".pelmar-lock"});
  attacks.push_back(
      {"the lock file's name is a link to root's file",
       true,
       [](const SharedFolder& f) { return Symlink(f.victim(), f.At(".pelmar-lock")); },
       {},
       nullptr,
       {}});
  // Written in place, in a folder only root may write, the display file's lock is one only
  // a writer of the file can take.
  for (const bool read_lock : {false, true}) {
    attacks.push_back(
        {std::string("nobody holds ") + (read_lock ? "a read lock" : "a flock") +
             " on a display file of two names in a folder only root may write",
         false,
         [](const SharedFolder&) { return 0; },
         [read_lock](const SharedFolder& f) {
           return HoldsLocked(f.At("PUB/SUPPORT.BBS"), read_lock);
         },
         nullptr,
         [](const SharedFolder& f) {
           EXPECT_TRUE(ReadFile(f.At("PUB/HOST.BBS")) == f.tonight())
               << "the second name does not show tonight's bulletin";
         },
         [](SharedFolder& f) {
           WriteFile(f.At(f.config()), DosLines({"BOARDS.LST", "PUB\\SUPPORT", "0"}));
           fs::create_directory(f.At("PUB"));
           chmod(f.At("PUB").c_str(), 0755);
           WriteFile(f.At("PUB/SUPPORT.BBS"), kOldBulletin);
           ASSERT_EQ(link(f.At("PUB/SUPPORT.BBS").c_str(), f.At("PUB/HOST.BBS").c_str()), 0);
         },
         {},
         "PUB/SUPPORT.BBS",
         {FolderKind::kSticky, FolderKind::kGroup},
         "PUB/SUPPORT.BBS"});
  }
  // A copy a killed run left: private, as a run's copy is until it is complete, or
  // readable by others (killed in the moment between getting its permissions and being put
  // in place), when nobody may lock it too.
  attacks.push_back(
      {"a killed run's private copy",
       true,
       [](const SharedFolder&) { return 0; },
       {},
       nullptr,
       [](const SharedFolder& f) { EXPECT_FALSE(fs::exists(f.At("SUPPORT.BBS.pelmar-new"))); },
       [](SharedFolder& f) {
         WriteFile(f.At("SUPPORT.BBS.pelmar-new"), "half a bulletin");
         chmod(f.At("SUPPORT.BBS.pelmar-new").c_str(), 0600);
       }});
  attacks.push_back(
      {"a killed run's copy that others may read, held locked by nobody",
       true,
       [](const SharedFolder&) { return 0; },
       [](const SharedFolder& f) { return HoldsLocked(f.At("SUPPORT.BBS.pelmar-new")); },
       nullptr,
       {},
       [](SharedFolder& f) {
         WriteFile(f.At("SUPPORT.BBS.pelmar-new"), "a whole bulletin");
         chmod(f.At("SUPPORT.BBS.pelmar-new").c_str(), 0644);
       },
       {},
       "SUPPORT.BBS.pelmar-new"});
  return attacks;
}

TEST(SharedFolderTest, WhatAnotherUserPlantsNeitherAimsTheRunElsewhereNorFillsTheBulletin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (a root run, and user nobody beside it)";
  const std::vector<Attack> attacks = Attacks();
  for (const FolderKind kind : {FolderKind::kSticky, FolderKind::kGroup}) {
    for (const Attack& a : attacks) {
      if (std::find(a.kinds.begin(), a.kinds.end(), kind) == a.kinds.end()) continue;
      SCOPED_TRACE(KindName(kind) + " folder: " + a.label);
      SharedFolder f(kind);
      if (a.old_bulletin) WriteFile(f.At("SUPPORT.BBS"), kOldBulletin);
      if (a.setup) {
        ASSERT_NO_FATAL_FAILURE(a.setup(f));
      }
      ASSERT_EQ(AsNobody([&] { return a.plant(f); }), 0) << "nobody could not plant it";
      const std::vector<std::optional<std::string>> inputs = f.Inputs();
      RunResult run;
      {
        std::optional<NobodyMeanwhile> attacker;
        if (a.meanwhile) attacker.emplace(a.meanwhile(f));
        if (!a.locked.empty()) {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!SeenLocked(f.At(a.locked)) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          ASSERT_TRUE(SeenLocked(f.At(a.locked))) << "nobody did not lock " << a.locked;
        }
        run = f.Run();
      }
      if (a.report != nullptr) {
        EXPECT_EQ(run.output, Report(a.report));
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.errors.find(a.errors), std::string::npos) << run.errors;
        if (a.old_bulletin) {
          EXPECT_EQ(ReadFile(f.At(a.display)), std::string(kOldBulletin));
        }
      } else {
        EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
        EXPECT_TRUE(ReadFile(f.At(a.display)) == f.tonight()) << "the bulletin is not tonight's";
      }
      f.ExpectUntouched(inputs);
      if (a.check) a.check(f);
    }
  }
}

// A link the sysop made as root in the shared folder is followed, as in a folder of the
// sysop's own.
TEST(SharedFolderTest, ALinkOfRootsIsFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (a root run in a shared folder)";
  for (const FolderKind kind : {FolderKind::kSticky, FolderKind::kGroup}) {
    SCOPED_TRACE(KindName(kind) + " folder");
    SharedFolder f(kind);
    WriteFile(f.root_only() + "/BULLETIN.BBS", kOldBulletin);
    ASSERT_EQ(Symlink(f.root_only() + "/BULLETIN.BBS", f.At("SUPPORT.BBS")), 0);
    RunResult run = f.Run();
    EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
    EXPECT_TRUE(ReadFile(f.root_only() + "/BULLETIN.BBS") == f.tonight());
    EXPECT_TRUE(fs::is_symlink(f.At("SUPPORT.BBS")));
  }
}

// Another user swaps each scratch name between a file of its own and a link to the board
// list or PELMAR.CFG, as fast as it can, while runs follow one another: no run destroys an
// input or ends with a bulletin that is not tonight's.
TEST(SharedFolderTest, NamesSwappedDuringRunsNeverCostAnInputOrTheBulletin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (a root run, and user nobody beside it)";
  constexpr int kRuns = 100;
  for (const FolderKind kind : {FolderKind::kSticky, FolderKind::kGroup}) {
    SCOPED_TRACE(KindName(kind) + " folder");
    SharedFolder f(kind);
    WriteFile(f.At("SUPPORT.BBS"), kOldBulletin);
    const std::vector<std::optional<std::string>> inputs = f.Inputs();
    int succeeded = 0;
    {
      const std::string dir = f.At("");
      NobodyMeanwhile swapper([dir] {
        static unsigned turn = 0;
        const char* names[] = {"OUTPLM.BAK", "OUTPLM.DAT", "OUTPLM.BIN"};
        const std::string name = dir + names[turn % 3];
        const std::string made = dir + ".swap";
        if (turn % 2 == 0) {
          const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
          if (fd >= 0) close(fd);
        } else if (symlink(turn % 4 == 1 ? "BOARDS.LST" : "PELMAR.CFG", made.c_str()) != 0) {
        }
        if (rename(made.c_str(), name.c_str()) != 0) unlink(made.c_str());
        ++turn;
      });
      for (int i = 0; i < kRuns; ++i) {
        RunResult run = f.Run();
        if (run.exit_code == 0) {
          ++succeeded;
          EXPECT_TRUE(ReadFile(f.At("SUPPORT.BBS")) == f.tonight())
              << "run " << i << " succeeded with a bulletin that is not tonight's";
        } else {
          EXPECT_EQ(run.exit_code, 1) << run.output;
          EXPECT_NE(run.output.find(" in module PELMAR10 at address "), std::string::npos);
        }
        f.ExpectUntouched(inputs);
        if (::testing::Test::HasFailure()) break;
      }
    }
    RecordProperty("runs_that_succeeded_" + KindName(kind), succeeded);
  }
}

}  // namespace
}  // namespace pelmar::testing
