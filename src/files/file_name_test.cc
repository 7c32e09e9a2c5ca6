/*
 * Checks how a DOS name is read and where it leads on the disk. The first tests touch no files:
 * they turn a name into text through DosNameText() or into a sysop's note through DosNameNote(),
 * and compare that with a table of expected strings. The later tests fill a temporary folder,
 * which is the current directory while its ScopedTempDir lives, and look names up in it through
 * HostPath() or Locate(). There a thrown RunError is turned into text starting with "error: ", so
 * that one table holds successes and refusals alike.
 */
#include "files/file_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/dos_name_text.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::DosNameText;
using testing::ScopedTempDir;
using testing::WriteFile;

// The rules ask nothing of the host: the drives a host has are a value, so the rules of a
// host with drives and shares are read here on any host.
TEST(FileNameTest, DrivesAndSharesAreThoseOfTheHostGiven) {
  // Builds a host out of letters: "CD" sets bits 2 and 3 of the mask, which gives 0xC. The letters
  // must be upper case, since the shift counts from 'A'.
  const auto drives = [](std::string_view letters, char current) {
    HostDrives world;
    world.drives_and_shares = true;
    // The default mask already holds C:, so it is cleared first; otherwise a host described
    // without C would still have it.
    world.present = 0;
    for (char letter : letters) world.present |= std::uint32_t{1} << (letter - 'A');
    world.current = current;
    return world;
  };
  const HostDrives on_c = drives("CD", 'C');
  // C: is there but is not the current drive, so "C:B.LST" keeps its letter and is taken from the
  // root, as "C:\B.LST"; on on_c the same name shrinks to "B.LST".
  const HostDrives on_share = drives("CD", 0);
  const HostDrives without = HostDrives{};
  const struct {
    const char* label;
    std::string name;
    HostDrives world;
    std::string expected;
    std::string note;
  } cases[] = {
      {"the current drive", "C:B.LST", on_c, "B.LST", ""},
      {"the current drive's root", "c:\\LISTS\\B.LST", on_c, "\\LISTS\\B.LST", ""},
      {"another drive's root, with its \\", "D:\\B.LST", on_c, "D:\\B.LST", ""},
      {"another drive, without its \\", "d:lists\\b.lst", on_c, "D:\\LISTS\\B.LST", ""},
      {"a drive that is not there", "Q:\\B.LST", on_c, "error: Device unavailable",
       "there is no drive Q:"},
      {"C: from a folder of a share", "C:B.LST", on_share, "C:\\B.LST", ""},
      {"a share", "\\\\Server\\Share\\lists\\b.lst", on_c, "\\\\Server\\Share\\LISTS\\B.LST", ""},
      {"a share's root alone", "\\\\S\\SH", on_c, "error: Bad file name",
       "the name names a share, not a file"},
      {"no drive but C:", "D:\\B.LST", without, "error: Device unavailable",
       "there is no drive D: (C: is the one drive)"},
      {"no shares", "\\\\S\\SH\\B.LST", without, "error: Bad file name",
       "the name has an empty part (two separators in a row, or one at an end)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosNameText(c.name, c.world), c.expected) << c.label;
    EXPECT_EQ(DosNameNote(c.name, c.world), c.note) << c.label;
  }
}

// A part without a "." is split after eight letters, so BOARDLISTS becomes BOARDLIS.TS, and a long
// extension is cut to three, so README.TEXT becomes README.TEX. SUPPORTERS.BBS is rejected
// instead, because the split would give SUPPORTE.RS.BBS, with two dots. A ".." at the root stays
// at the root, while a leading one in a relative name is kept. A colon counts as a drive's only
// after a single letter: X:Y fails for its drive, AB:C and 1:B.LST as bad names.
TEST(FileNameTest, AppliesTheDosRules) {
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"boards.lst", "BOARDS.LST"},
      {"SUPPORT.BBS", "SUPPORT.BBS"},
      {"LISTS/Boards.Lst", "LISTS\\BOARDS.LST"},
      {"C:\\LISTS\\B.LST", "\\LISTS\\B.LST"},
      {"c:b.lst", "B.LST"},
      {"/srv/bbs/b.lst", "\\SRV\\BBS\\B.LST"},
      {"A\\.\\B\\..\\C.TXT", "A\\C.TXT"},
      {"..\\LISTS\\B.LST", "..\\LISTS\\B.LST"},
      {"\\..\\B.LST", "\\B.LST"},
      {"MY LIST.TXT", "MY LIST.TXT"},
      {" B.LST", " B.LST"},
      {"PELMARXX.CFG", "PELMARXX.CFG"},
      {"BOARDLISTS", "BOARDLIS.TS"},
      {"README.TEXT", "README.TEX"},
      {"NAME.", "NAME"},
      {"caf\x82.lst", "CAF\x82.LST"},
      {"SUPPORTERS.BBS", "error: Bad file name"},
      {"SUPPORT.TXT.BBS", "error: Bad file name"},
      {".BBS", "error: Bad file name"},
      {"A\\\\B", "error: Bad file name"},
      {"LISTS\\", "error: Bad file name"},
      {"\\", "error: Bad file name"},
      {".", "error: Bad file name"},
      {"C:", "error: Bad file name"},
      {"A+B.LST", "error: Bad file name"},
      {"A,B", "error: Bad file name"},
      {"A;B", "error: Bad file name"},
      {"A<B", "error: Bad file name"},
      {"A=B", "error: Bad file name"},
      {"A>B", "error: Bad file name"},
      {"A[B]", "error: Bad file name"},
      {"A|B", "error: Bad file name"},
      {"A\"B", "error: Bad file name"},
      {"*.LST", "error: Bad file name"},
      {"B?.LST", "error: Bad file name"},
      {"AB:C", "error: Bad file name"},
      {"X:Y", "error: Device unavailable"},
      {"1:B.LST", "error: Bad file name"},
      {"A\tB", "error: Bad file name"},
      {std::string("A\x1f"), "error: Bad file name"},
      {std::string(130, 'A'), "error: Bad file name"},
      {"", "error: Bad file name or number"},
      {"D:\\B.LST", "error: Device unavailable"},
      {"a:b.lst", "error: Device unavailable"},
      // No share names: a host without shares has none to reach.
      {"\\\\SERVER\\SHARE\\B.LST", "error: Bad file name"},
      {"//server/share/b.lst", "error: Bad file name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosNameText(c.name), c.expected) << "name '" << c.name << "'";
  }
}

// What a sysop is told about a name the rules reject or change.
TEST(FileNameTest, NotesSayHowANameWasRead) {
  // A change of case or a dropped final "." earns no note. Otherwise the note quotes the one part
  // concerned, as written and without the rest of the name: "my-boards.txt" splits into "my-board"
  // and "s.txt", which leaves two dots.
  const struct {
    std::string name;
    std::string note;
  } cases[] = {
      {"BOARDS.LST", ""},
      {"lists\\boards.lst", ""},
      {"NAME.", ""},
      {"bulletin-lists\\BOARDS.LST",
       "\"bulletin-lists\" is not an 8.3 name and is read as \"BULLETIN.-LI\""},
      {"SUPPORTERS", "\"SUPPORTERS\" is not an 8.3 name and is read as \"SUPPORTE.RS\""},
      {"my-boards.txt",
       "\"my-boards.txt\" is not an 8.3 name: its first eight letters and the rest give a "
       "name with two \".\""},
      {"SUPPORT.TXT.BBS", "\"SUPPORT.TXT.BBS\" has two \".\""},
      {"lists\\.bbs", "\".bbs\" has no name before its \".\""},
      {"a+b.lst", "\"a+b.lst\" holds \"+\", which no DOS name may"},
      {"A\tB", "\"A\tB\" holds a control character, which no DOS name may"},
      {"D:\\B.LST", "there is no drive D: (C: is the one drive)"},
      {"LISTS\\\\B.LST", "the name has an empty part (two separators in a row, or one at an end)"},
      {"LISTS\\..", "the name names a folder, not a file"},
      {std::string(130, 'A'), "the name is longer than 129 characters"},
      {"", "the name is empty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosNameNote(c.name, DrivesOfHost(c.name)), c.note) << "name '" << c.name << "'";
  }
}

TEST(FileNameTest, NamesUpTo129CharactersAreAccepted) {
  std::string name;
  // Nine parts of 13 characters, separator included, make 117, and the last 12 bring the name to
  // exactly 129.
  for (int i = 0; i < 9; ++i) name += "ABCDEFGH.IJK\\";
  name += "ABCDEFGH.IJK";
  ASSERT_EQ(name.size(), kMaxNameLength);
  // Searching backwards from position 0 can match only at the very start, so npos means that the
  // text does not begin with "error".
  EXPECT_EQ(DosNameText(name).rfind("error", 0), std::string::npos) << name;
  // The added X also makes a four-letter extension, but that alone would merely be cut, as with
  // README.TEXT; the rejection comes from the length of 130.
  EXPECT_EQ(DosNameText(name + "X"), "error: Bad file name");
}

TEST(FileNameTest, HostPathFindsEntriesWhateverTheirCase) {
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("lists", 0777), 0);
  WriteFile("lists/boards.lst", "x");
  // This spelling and the next must be two separate files, so the test needs a file system that
  // tells upper from lower case.
  WriteFile("lists/Other.Lst", "x");
  WriteFile("lists/OTHER.LST", "x");
  ASSERT_EQ(mkdir("FILE", 0777), 0);
  // A plain file used as a folder must report the same "Path not found" as a folder that does not
  // exist.
  WriteFile("PLAIN", "x");

  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"LISTS\\BOARDS.LST", "lists/boards.lst"},
      {"lists/other.lst", "lists/OTHER.LST"},  // the exact upper-case name first
      {"LISTS\\NEW.TXT", "lists/NEW.TXT"},     // a file yet to be created
      {"new.bbs", "NEW.BBS"},
      {"MISSING\\B.LST", "error: Path not found"},
      {"PLAIN\\B.LST", "error: Path not found"},
      {"..\\B.LST", "../B.LST"},
      {"..\\..\\B.LST", "../../B.LST"},  // a ".." never cancels another
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      got = HostPath(c.name, FileRole::kBoardList);
    } catch (const RunError& error) {
      got = "error: " + std::string(error.text);
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Of several spellings, the first in byte order; in a small folder, which is listed, and
// in a large one, whose spellings are looked at one by one instead.
TEST(FileNameTest, HostPathPrefersTheFirstInByteOrder) {
  // Upper-case letters sort before lower-case ones in byte order, so the order is "Boards.lst",
  // "bOARDS.LST", "boards.LST". No entry is spelled BOARDS.LST, so the exact match that would
  // otherwise win does not come into play.
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"BOARDS.LST", "Boards.lst"}, {"boards.lst", "Boards.lst"}, {"MIXED.TXT", "mIxEd.TxT"},
      {"A-1_B.C", "a-1_b.C"},       {"NONE.TXT", "NONE.TXT"},  // none yet: the name a new file gets
  };
  for (const std::size_t others : {std::size_t{0}, std::size_t{6000}}) {
    SCOPED_TRACE(std::to_string(others) + " other files");
    ScopedTempDir dir;
    for (const char* entry : {"boards.LST", "bOARDS.LST", "Boards.lst", "mIxEd.TxT", "a-1_b.C"}) {
      WriteFile(entry, "x");
    }
    // F0 to F5999 match no name in the table; they are there to make the folder large.
    for (std::size_t i = 0; i < others; ++i) WriteFile("F" + std::to_string(i), "");
    struct stat st;
    ASSERT_EQ(stat(".", &st), 0);
    // This is the size of the folder itself, not of its files: under 64 KiB without the extra
    // files, at least that with them. On a file system that counts otherwise the test stops here,
    // since it could no longer tell which way of looking up it exercised.
    ASSERT_EQ(st.st_size >= off_t{64} * 1024, others > 0) << "the folder is not of the size meant";
    for (const auto& c : cases) {
      EXPECT_EQ(HostPath(c.name, FileRole::kBoardList), c.expected) << c.name;
    }
  }
}

// In a folder that other users may write, the lookup takes only entries of the run's user,
// root or the folder's owner: another user's spelling is passed over, and where it is the
// only one the name is refused (unless it is to be made new). In a folder nobody else may
// write, every entry is taken as before.
TEST(FileNameTest, ALookupPassesOverEntriesOfOtherUsersWhereTheyMayWrite) {
  // Giving files away with chown() needs root. Root is then also the run's user, so the entries
  // left to root are the run's own.
  if (geteuid() != 0) GTEST_SKIP() << "needs root (files of another user)";
  constexpr uid_t kNobody = 65534;
  // With mode 1777, nobody's BOARDS.LST is passed over although it is the exact spelling, and
  // root's boards.lst is taken; with 0755 the exact spelling wins again. For BB.TXT the private
  // folder gives bB.txt, which sorts before bb.txt.
  const struct {
    const char* name;
    LastLink last;
    const char* shared;    // in a folder of mode 1777
    const char* private_;  // in one of mode 0755
  } cases[] = {
      {"BOARDS.LST", LastLink::kFollow, "boards.lst", "BOARDS.LST"},
      {"BB.TXT", LastLink::kFollow, "bb.txt", "bB.txt"},
      {"LISTS\\X.TXT", LastLink::kFollow, "lists/X.TXT", "LISTS/X.TXT"},
      {"CONFIG.CFG", LastLink::kFollow,
       "error: Permission denied (the only \"CONFIG.CFG\" there belongs to nobody, and in a "
       "folder that other users may write a run takes only files of its own user, of root or "
       "of the folder's owner)",
       "CONFIG.CFG"},
      {"CONFIG.CFG", LastLink::kKeep, "CONFIG.CFG", "CONFIG.CFG"},
      {"NEW.TXT", LastLink::kFollow, "NEW.TXT", "NEW.TXT"},
  };
  for (const std::size_t others : {std::size_t{0}, std::size_t{6000}}) {
    for (const mode_t mode : {mode_t{01777}, mode_t{0755}}) {
      // The mode is printed in decimal: 1023 stands for 01777 and 493 for 0755.
      SCOPED_TRACE(std::to_string(others) + " other files, mode " + std::to_string(mode));
      ScopedTempDir dir;
      for (const char* entry : {"BOARDS.LST", "bB.txt", "CONFIG.CFG"}) {
        WriteFile(entry, "nobody's");
        ASSERT_EQ(chown(entry, kNobody, kNobody), 0);
      }
      for (const char* entry : {"boards.lst", "bb.txt"}) WriteFile(entry, "root's");
      ASSERT_EQ(mkdir("LISTS", 0777), 0);
      // A folder in the middle of a name must be passed over like a file in the last place, so
      // LISTS\X.TXT has to lead into root's lists.
      ASSERT_EQ(chown("LISTS", kNobody, kNobody), 0);
      ASSERT_EQ(mkdir("lists", 0777), 0);
      for (std::size_t i = 0; i < others; ++i) WriteFile("F" + std::to_string(i), "");
      // Set with chmod(), which the umask does not narrow, so the write bits for others are really
      // there.
      ASSERT_EQ(chmod(".", mode), 0);
      const HostFolder folder =
          HostFolder::OpenCurrent().OrThrow(FileRole::kBoardList, FileOp::kName);
      for (const auto& c : cases) {
        std::string got;
        // A fresh one for each case, so that a note from an earlier refusal cannot show up in a
        // later result.
        Refusal refusal;
        try {
          // The location may borrow the handle of `folder`, so only its path is kept beyond this
          // line.
          got = Locate(folder, c.name, FileRole::kBoardList, c.last, nullptr, &refusal).path;
        } catch (const RunError& error) {
          got = "error: " + std::string(error.text) + " (" + refusal.note + ")";
        }
        EXPECT_EQ(got, mode == 0755 ? c.private_ : c.shared) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace pelmar
