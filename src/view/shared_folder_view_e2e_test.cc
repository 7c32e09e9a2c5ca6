// pelmar-view run by root on a board folder that other users may write: what another user
// plants under the names it reads and writes neither aims it at a file of root's nor stops
// the job for long. The other user is nobody; the tests need root.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/nobody.h"
#include "testing/temp_dir.h"
#include "view/view_test_support.h"

namespace pelmar::view {
namespace {

namespace fs = std::filesystem;
using pelmar::testing::ListFiles;
using pelmar::testing::ReadFile;
using pelmar::testing::ScopedTempDir;
using pelmar::testing::WriteFile;
using testing::RunViewer;

constexpr gid_t kNogroup = 65534;
constexpr std::string_view kVictimBytes = "root's own file\n";
constexpr std::string_view kBulletin = "@X1FBoards@X07\r\n@CLS@\r\nPage two\r\n";

// A board folder of root's that group nogroup may write (2775) or that everybody may
// (1777), holding tonight's SUPPORT.BBS and a root-owned pages folder PAGES with root's
// page-09.ans; beside it a file of root's that nobody may touch and a folder only root
// may enter, which holds root's own page-09.ans.
class SharedBoardFolder {
 public:
  explicit SharedBoardFolder(bool sticky) : dir_(temp_.path() + "/BBS") {
    fs::permissions(temp_.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    WriteFile(victim(), kVictimBytes);
    chmod(victim().c_str(), 0600);
    fs::create_directory(root_only());
    chmod(root_only().c_str(), 0700);
    WriteFile(root_only() + "/page-09.ans", kVictimBytes);
    fs::create_directory(dir_);
    if (sticky) {
      chmod(dir_.c_str(), 01777);
    } else {
      EXPECT_EQ(chown(dir_.c_str(), 0, kNogroup), 0) << std::strerror(errno);
      chmod(dir_.c_str(), 02775);
    }
    WriteFile(At("SUPPORT.BBS"), kBulletin);
    fs::create_directory(At("PAGES"));
    WriteFile(At("PAGES/page-09.ans"), "an old page\r\n");
    fs::current_path(dir_);
  }
  ~SharedBoardFolder() { fs::current_path(temp_.path()); }

  std::string At(const std::string& name) const { return dir_ + "/" + name; }
  std::string victim() const { return temp_.path() + "/VICTIM"; }
  std::string root_only() const { return temp_.path() + "/ROOT"; }

  // Root's file and root's folder as they were.
  void ExpectUntouched(const std::string& label) const {
    EXPECT_EQ(ReadFile(victim()), std::string(kVictimBytes)) << label << ": root's file written";
    struct stat st {};
    ASSERT_EQ(stat(victim().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << label;
    EXPECT_EQ(st.st_uid, 0u) << label;
    EXPECT_EQ(ListFiles(root_only()), std::vector<std::string>{"page-09.ans"})
        << label << ": root's folder changed";
    EXPECT_EQ(ReadFile(root_only() + "/page-09.ans"), std::string(kVictimBytes)) << label;
  }

 private:
  ScopedTempDir temp_;
  std::string dir_;
};

TEST(SharedFolderViewTest, WhatAnotherUserPlantsNeverAimsTheViewerAtRootsFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (a root job, and user nobody beside it)";
  const std::string kLinkRefused =
      "it is reached through a symbolic link that another user could have made";
  struct Case {
    const char* label;
    // What nobody does in the board folder (the current directory) before the job runs.
    std::function<int(const SharedBoardFolder&)> plant;
    std::vector<std::string> args;
    std::string complaint;  // after "pelmar-view: "
  };
  const std::vector<Case> cases = {
      {"the web page as nobody's link to root's file",
       [](const SharedBoardFolder& f) { return symlink(f.victim().c_str(), "support.html"); },
       {"--html", "support.html", "SUPPORT.BBS"},
       "cannot write support.html: " + kLinkRefused},
      {"the pages folder as nobody's link to root's folder",
       [](const SharedBoardFolder& f) { return symlink(f.root_only().c_str(), "pages"); },
       {"--ans", "pages", "SUPPORT.BBS"},
       "cannot make the folder pages: " + kLinkRefused},
      {"a page as nobody's link to root's file, in root's pages folder",
       [](const SharedBoardFolder& f) {
         return symlink(f.victim().c_str(), "PAGES/page-01.ans") == 0 ? 0 : errno;
       },
       {"--ans", "PAGES", "SUPPORT.BBS"},
       "cannot write PAGES/page-01.ans: " + kLinkRefused},
      {"tonight's display file swapped for nobody's link to root's file",
       [](const SharedBoardFolder& f) {
         if (symlink(f.victim().c_str(), "swap") != 0) return 1;
         return rename("swap", "SUPPORT.BBS");
       },
       {"--html", "support.html", "SUPPORT.BBS"},
       "cannot open SUPPORT.BBS: " + kLinkRefused},
      {"tonight's display file swapped for nobody's FIFO",
       [](const SharedBoardFolder&) {
         if (mkfifo("swap", 0666) != 0) return 1;
         return rename("swap", "SUPPORT.BBS");
       },
       {"--html", "support.html", "SUPPORT.BBS"},
       "cannot open SUPPORT.BBS: it is not a regular file"},
  };
  for (const bool sticky : {false, true}) {
    for (const Case& c : cases) {
      const std::string label = std::string(c.label) + (sticky ? ", 1777" : ", 2775");
      // In a sticky folder nobody may not replace root's display file: those cases are the
      // 2775 folder's alone.
      if (sticky && std::string(c.label).starts_with("tonight's")) continue;
      // Root's pages folder is one that group nogroup may write, as the board folder.
      SharedBoardFolder folder(sticky);
      ASSERT_EQ(chown("PAGES", 0, kNogroup), 0);
      ASSERT_EQ(chmod("PAGES", sticky ? 01777 : 02775), 0);
      ASSERT_EQ(pelmar::testing::AsNobody([&] { return c.plant(folder); }), 0)
          << label << ": the plant failed";
      const pelmar::testing::RunResult run = RunViewer(c.args);
      EXPECT_EQ(run.exit_code, 1) << label;
      EXPECT_EQ(run.errors, "pelmar-view: " + c.complaint + "\n") << label;
      folder.ExpectUntouched(label);
      EXPECT_EQ(ReadFile("PAGES/page-09.ans"), "an old page\r\n") << label;
    }
  }
}

// The same jobs, with nothing planted, publish: root's own link is followed, and the pages
// folder loses its old pages, never the display file that is named like one of them.
TEST(SharedFolderViewTest, RootsOwnLinksAreFollowedAndTheDisplayFileIsNeverAnOldPage) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (a root job in a shared folder)";
  SharedBoardFolder folder(false);
  ASSERT_EQ(symlink("PAGES", "pages"), 0);
  ASSERT_EQ(symlink(folder.At("web.html").c_str(), "support.html"), 0);
  pelmar::testing::RunResult run = RunViewer({"--ans", "pages", "SUPPORT.BBS"});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(ListFiles("PAGES"), (std::vector<std::string>{"page-01.ans", "page-02.ans"}));
  run = RunViewer({"--html", "support.html", "SUPPORT.BBS"});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_TRUE(fs::is_symlink("support.html"));
  EXPECT_TRUE(ReadFile("web.html").value_or("").starts_with("<!DOCTYPE html>"));

  // The display file shown is PAGES/page-09.ans itself, which is past the new last page.
  ASSERT_EQ(rename("SUPPORT.BBS", "PAGES/page-09.ans"), 0);
  run = RunViewer({"--ans", "PAGES", "PAGES/page-09.ans"});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(ReadFile("PAGES/page-09.ans"), std::string(kBulletin)) << "the display file went";
  folder.ExpectUntouched("root's own jobs");
}

}  // namespace
}  // namespace pelmar::view
