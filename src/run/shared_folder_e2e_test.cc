// Runs of the real program as root in a board folder that another user may write, as a
// host's door programs may: what that user plants or changes there never aims the run at
// a file outside the folder, never puts boards of that user's choosing into the bulletin,
// and never costs the old bulletin.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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
    inputs_ = Inputs();
  }

  std::string At(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& victim() const { return victim_; }
  std::string root_only() const { return temp_.path() + "/ROOT"; }
  const std::string& tonight() const { return tonight_; }

  RunResult Run() const {
    const fs::path back = fs::current_path();
    fs::current_path(dir_);
    RunResult run = RunPelmar();
    fs::current_path(back);
    return run;
  }

  // What must never change, whatever a run meets: root's file outside the folder, the
  // folder only root may enter, and the run's own inputs.
  void ExpectUntouched() const {
    EXPECT_TRUE(ReadFile(victim_) == std::string(kVictimBytes)) << "root's file was written";
    struct stat st {};
    ASSERT_EQ(stat(victim_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_TRUE(ListFiles(root_only()).empty()) << "a file appeared in a folder only root enters";
    EXPECT_EQ(Inputs(), inputs_) << "PELMAR.CFG or the board list changed";
  }

 private:
  std::vector<std::optional<std::string>> Inputs() const {
    return {ReadFile(At("PELMAR.CFG")), ReadFile(At("BOARDS.LST"))};
  }

  ScopedTempDir temp_;
  std::string dir_;
  std::string victim_;
  std::string tonight_;
  std::vector<std::optional<std::string>> inputs_;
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
  return attacks;
}

TEST(SharedFolderTest, WhatAnotherUserPlantsNeitherAimsTheRunElsewhereNorFillsTheBulletin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (a root run, and user nobody beside it)";
  const std::vector<Attack> attacks = Attacks();
  for (const FolderKind kind : {FolderKind::kSticky, FolderKind::kGroup}) {
    for (const Attack& a : attacks) {
      SCOPED_TRACE(KindName(kind) + " folder: " + a.label);
      SharedFolder f(kind);
      if (a.old_bulletin) WriteFile(f.At("SUPPORT.BBS"), kOldBulletin);
      ASSERT_EQ(AsNobody([&] { return a.plant(f); }), 0) << "nobody could not plant it";
      RunResult run;
      {
        std::optional<NobodyMeanwhile> attacker;
        if (a.meanwhile) attacker.emplace(a.meanwhile(f));
        run = f.Run();
      }
      if (a.report != nullptr) {
        EXPECT_EQ(run.output, Report(a.report));
        EXPECT_EQ(run.exit_code, 1);
        if (a.old_bulletin) {
          EXPECT_EQ(ReadFile(f.At("SUPPORT.BBS")), std::string(kOldBulletin));
        }
      } else {
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_TRUE(ReadFile(f.At("SUPPORT.BBS")) == f.tonight())
            << "the bulletin is not tonight's";
      }
      f.ExpectUntouched();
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
    EXPECT_EQ(run.exit_code, 0) << run.output;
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
        f.ExpectUntouched();
        if (::testing::Test::HasFailure()) break;
      }
    }
    RecordProperty("runs_that_succeeded_" + KindName(kind), succeeded);
  }
}

}  // namespace
}  // namespace pelmar::testing
