/*
 * Checks the rules that decide whose files a run accepts, and the notes given when it refuses one.
 * The tests pass owners, permission bits and link counts as plain numbers, so they create no files
 * and switch no users. Each test walks a table of labelled rows, and the rows share no state, so
 * their order does not matter. The folder rules come first, then the stricter check of a root
 * run's configuration, then the exact wording of the refusals.
 */
#include "files/trust.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmar {
namespace {

// The three ids must differ from each other and from 0, which stands for root in the tables;
// otherwise a row meant for a stranger would match an owner who is let in.
constexpr std::uint32_t kSysop = 1000;   // the folder's owner, in most cases
constexpr std::uint32_t kOther = 65534;  // another user
// Used as the owner in a folder of the sysop's during a root run: neither the run's user, nor
// root, nor the folder's owner, so no exception lets it in.
constexpr std::uint32_t kThird = 2000;   // yet another

// Who is trusted, for each kind of folder a run may meet.
TEST(TrustTest, EntriesLinksAndHardLinksByFolderAndOwner) {
  // In a folder that only root or the run's user may write, any owner passes. Elsewhere an entry
  // must belong to the run's user, root or the folder's owner, and a link to the run's user alone.
  // For {kSysop, 02775}, a run of kSysop and owner 0, the group write bit 020 opens the folder:
  // root's entry passes, root's link does not.
  const struct {
    const char* label;
    // The folder's owner, then its mode in octal. A sticky bit does not make up for open write
    // bits: with 01777 another user's file is still refused.
    FolderAccess folder;
    std::uint32_t user;   // the run's
    std::uint32_t owner;  // the entry's, or the link's
    bool entry;           // TrustedEntry
    bool link;            // TrustedLink
    // Also checked, negated, against OthersMayWrite, so a new row must suit both: true just where
    // nobody else may write the folder.
    bool two_links;       // MayWriteInPlace for a file of two hard links
  } cases[] = {
      {"the sysop's own folder: anything in it", {kSysop, 0755}, kSysop, kOther, true, true, true},
      {"the sysop's folder, a file of its own", {kSysop, 0700}, kSysop, kSysop, true, true, true},
      {"root's folder, a root run", {0, 0755}, 0, kOther, true, true, true},
      {"root's folder, the sysop's run", {0, 0755}, kSysop, kOther, true, true, true},
      {"a folder of group write: another user's file",
       {kSysop, 0775},
       kSysop,
       kOther,
       false,
       false,
       false},
      {"a folder of group write: the run's own file",
       {kSysop, 0775},
       kSysop,
       kSysop,
       true,
       true,
       false},
      {"a folder of group write: root's file", {kSysop, 02775}, kSysop, 0, true, false, false},
      {"a sticky folder for all: another user's file", {0, 01777}, 0, kOther, false, false, false},
      {"a sticky folder for all: root's file", {0, 01777}, 0, 0, true, true, false},
      {"a folder others may write, no sticky bit", {0, 0777}, kSysop, kOther, false, false, false},
      {"the sysop's group folder, a root run: the sysop's file",
       {kSysop, 02775},
       0,
       kSysop,
       true,
       false,
       false},
      {"the sysop's group folder, a root run: a third user's",
       {kSysop, 02775},
       0,
       kThird,
       false,
       false,
       false},
      // The owner may write it, whatever its bits say, and is not the run's user.
      {"the sysop's closed folder, a root run: a third user's",
       {kSysop, 0755},
       0,
       kThird,
       false,
       false,
       false},
      {"the sysop's closed folder, a root run: the sysop's",
       {kSysop, 0755},
       0,
       kSysop,
       true,
       false,
       false},
      {"another user's folder, the sysop's run: the owner's file",
       {kOther, 0755},
       kSysop,
       kOther,
       true,
       false,
       false},
      {"a folder only others may search, write and list",
       {0, 0333},
       kSysop,
       kOther,
       false,
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(OthersMayWrite(c.folder, c.user), !c.two_links);
    EXPECT_EQ(TrustedEntry(c.folder, c.owner, c.user), c.entry);
    EXPECT_EQ(TrustedLink(c.folder, c.owner, c.user), c.link);
    // Two names are enough to raise the question of whose the other one is; the entry's owner
    // plays no part in this call.
    EXPECT_EQ(MayWriteInPlace(c.folder, 2, c.user), c.two_links);
    EXPECT_TRUE(MayWriteInPlace(c.folder, 1, c.user)) << "a file of one name is always its own";
  }
}

// Only a root run is strict: for kSysop even another user's 0666 file gives kNone. For root the
// owner is checked before the mode, so that same file gives kOwner, not kWritable. With root as
// owner, bit 020 (0664) or 002 (0646) is enough for kWritable, while 0644 has neither.
TEST(TrustTest, ARunAsRootTakesOnlyItsOwnClosedConfiguration) {
  const struct {
    const char* label;
    std::uint32_t owner;
    std::uint32_t mode;
    std::uint32_t user;
    ConfigFault fault;
  } cases[] = {
      {"root's, 0644, a root run", 0, 0644, 0, ConfigFault::kNone},
      {"root's, 0600, a root run", 0, 0600, 0, ConfigFault::kNone},
      {"root's, 0664, a root run", 0, 0664, 0, ConfigFault::kWritable},
      {"root's, 0646, a root run", 0, 0646, 0, ConfigFault::kWritable},
      {"the sysop's, 0644, a root run", kSysop, 0644, 0, ConfigFault::kOwner},
      {"another's, 0666, a root run: the owner first", kOther, 0666, 0, ConfigFault::kOwner},
      {"another's, 0666, the sysop's run", kOther, 0666, kSysop, ConfigFault::kNone},
      {"the sysop's, 0664, the sysop's run", kSysop, 0664, kSysop, ConfigFault::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckConfig(c.owner, c.mode, c.user), c.fault) << c.label;
  }
}

TEST(TrustTest, NotesSayWhyAndHowToMendIt) {
  const struct {
    const char* label;
    // Built by the call in the row while the table is set up, before the loop starts. In the
    // ConfigNote rows the mode picks the words: 0664 blames the group, 0646 others, 0666 both. A
    // last argument of "bbs" adds the advice to run the job as bbs. A name of 300 letters is cut
    // to 129 and three dots.
    std::string note;
    std::string expected;
  } cases[] = {
      {"another user's entry", UntrustedEntryNote("PELMAR.CFG", "nobody"),
       "the only \"PELMAR.CFG\" there belongs to nobody, and in a folder that other users may "
       "write a run takes only files of its own user, of root or of the folder's owner"},
      {"an entry of a long name, cut", UntrustedEntryNote(std::string(300, 'A'), "nobody"),
       "the only \"" + std::string(129, 'A') +
           "...\" there belongs to nobody, and in a folder that other users may write a run "
           "takes only files of its own user, of root or of the folder's owner"},
      {"the sysop's configuration in the sysop's folder",
       ConfigNote(ConfigFault::kOwner, "/srv/bbs/PELMAR.CFG", "bbs", 0644, "bbs"),
       "a run as root takes only a PELMAR.CFG of root's, and this one belongs to bbs (chown "
       "root /srv/bbs/PELMAR.CFG, or run the job as bbs, who owns the folder)"},
      {"another user's configuration in root's folder",
       ConfigNote(ConfigFault::kOwner, "/srv/bbs/PELMAR.CFG", "nobody", 0644, ""),
       "a run as root takes only a PELMAR.CFG of root's, and this one belongs to nobody (chown "
       "root /srv/bbs/PELMAR.CFG)"},
      {"a configuration its group may write",
       ConfigNote(ConfigFault::kWritable, "/srv/bbs/PELMAR.CFG", "root", 0664, ""),
       "a run as root takes only a PELMAR.CFG that neither group nor others may write, and its "
       "group may write this one (chmod go-w /srv/bbs/PELMAR.CFG)"},
      {"a configuration anyone may write",
       ConfigNote(ConfigFault::kWritable, "/srv/bbs/PELMAR.CFG", "root", 0666, "bbs"),
       "a run as root takes only a PELMAR.CFG that neither group nor others may write, and "
       "group and others may write this one (chmod go-w /srv/bbs/PELMAR.CFG, or run the job as "
       "bbs, who owns the folder)"},
      {"a configuration others may write",
       ConfigNote(ConfigFault::kWritable, "PELMAR.CFG", "root", 0646, ""),
       "a run as root takes only a PELMAR.CFG that neither group nor others may write, and "
       "others may write this one (chmod go-w PELMAR.CFG)"},
      {"a display file of two names", HardLinksNote(2),
       "it has 2 hard links, and in a folder that other users may write any of them may be "
       "another user's, whose file the bulletin would overwrite; a symbolic link made by the "
       "sysop or root does the same job"},
  };
  // Whole strings are compared, so any change of wording, quoting or suggested command has to be
  // made here too.
  for (const auto& c : cases) EXPECT_EQ(c.note, c.expected) << c.label;
}

}  // namespace
}  // namespace pelmar
