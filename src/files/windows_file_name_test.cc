// The DOS rules on a host with drives and shares (Windows): drive letters and \\server\share
// names, which a host without them refuses.
#include <gtest/gtest.h>

#include <string>

#include "files/file_name.h"
#include "host/host_file.h"
#include "testing/dos_name_text.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::DosNameText;

// A drive letter that is there, other than the current directory's, or 0; and one that is
// not there. The search goes from Z: down, past the letters that tests running beside this
// one make drives of (under wine, Z: is always there).
char OtherDrive() {
  for (char letter = 'Z'; letter >= 'C'; --letter) {
    if (letter != CurrentDrive() && DriveExists(letter)) return letter;
  }
  return 0;
}
char MissingDrive() {
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    if (!DriveExists(letter)) return letter;
  }
  return 0;
}

TEST(WindowsFileNameTest, ADriveLetterIsThatDrive) {
  testing::ScopedTempDir dir;  // a current directory on a drive
  const std::string here(1, CurrentDrive());
  ASSERT_NE(CurrentDrive(), 0) << "the temporary folder is on no drive";
  const char other_letter = OtherDrive();
  const char missing_letter = MissingDrive();
  if (other_letter == 0 || missing_letter == 0) {
    GTEST_SKIP() << "this host needs a second drive and a free letter for these cases";
  }
  const std::string other(1, other_letter);
  const std::string missing(1, missing_letter);
  const std::string other_lower(1, static_cast<char>(other_letter - 'A' + 'a'));
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      // The current directory's drive is what C: is on a host without drives.
      {here + ":\\LISTS\\B.LST", "\\LISTS\\B.LST"},
      {here + ":b.lst", "B.LST"},
      {here + ":..\\b.lst", "..\\B.LST"},
      // Another drive, from its root with or without the "\".
      {other + ":\\LISTS\\B.LST", other + ":\\LISTS\\B.LST"},
      {other_lower + ":lists\\boards.lst", other + ":\\LISTS\\BOARDS.LST"},
      {other + ":..\\B.LST", other + ":\\B.LST"},
      {other + ":\\SUPPORTERS", other + ":\\SUPPORTE.RS"},
      {other + ":", "error: Bad file name"},
      {other + ":\\", "error: Bad file name"},
      {other + ":\\A:B", "error: Bad file name"},
      {missing + ":\\B.LST", "error: Device unavailable"},
      {missing + ":B.LST", "error: Device unavailable"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosNameText(c.name), c.expected) << "name '" << c.name << "'";
  }
  EXPECT_EQ(DosNameNote(missing + ":\\B.LST", DrivesOfHost(missing + ":")),
            "there is no drive " + missing + ":");
}

TEST(WindowsFileNameTest, AShareNameKeepsItsServerAndShareAsWritten) {
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"\\\\Server\\Share\\lists\\boards.lst", "\\\\Server\\Share\\LISTS\\BOARDS.LST"},
      {"//server/bbs/b.lst", "\\\\server\\bbs\\B.LST"},
      {"\\/server\\bbs/b.lst", "\\\\server\\bbs\\B.LST"},
      // Network names are no 8.3 names; what follows them is.
      {"\\\\fileserver.example\\Board Lists$\\SUPPORTERS",
       "\\\\fileserver.example\\Board Lists$\\SUPPORTE.RS"},
      {"\\\\S\\SH\\..\\..\\B.LST", "\\\\S\\SH\\B.LST"},
      {"\\\\S\\SH\\A\\.\\B.LST", "\\\\S\\SH\\A\\B.LST"},
      {"\\\\S\\SH\\LONGNAMES.TXT", "error: Bad file name"},
      {"\\\\S\\SH\\A\\\\B.LST", "error: Bad file name"},
      {"\\\\S\\SH\\A\\", "error: Bad file name"},
      {"\\\\S\\SH\\..", "error: Bad file name"},
      {"\\\\S\\SH", "error: Bad file name"},
      {"\\\\S\\SH\\", "error: Bad file name"},
      {"\\\\S\\", "error: Bad file name"},
      {"\\\\S", "error: Bad file name"},
      {"\\\\", "error: Bad file name"},
      {"\\\\\\SH\\B.LST", "error: Bad file name"},
      {"\\\\S\\\\B.LST", "error: Bad file name"},
      // Names that would reach the host's own device paths.
      {"\\\\.\\PIPE\\B.LST", "error: Bad file name"},
      {"\\\\?\\C:\\B.LST", "error: Bad file name"},
      {"\\\\..\\SH\\B.LST", "error: Bad file name"},
      {"\\\\S\\.\\B.LST", "error: Bad file name"},
      {"\\\\S:80\\SH\\B.LST", "error: Bad file name"},
      {"\\\\S\\A+B\\B.LST", "error: Bad file name"},
      {"\\\\S\\SH\x01\\B.LST", "error: Bad file name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosNameText(c.name), c.expected) << "name '" << c.name << "'";
  }
}

// The limit is on the whole name as written, server and share among it.
TEST(WindowsFileNameTest, AShareNameUpTo129CharactersIsAccepted) {
  const std::string name = "\\\\" + std::string(99, 'S') + "\\SHARE\\" + std::string(8, 'B') +
                           "\\" + std::string(8, 'A') + ".LST";
  ASSERT_EQ(name.size(), kMaxNameLength);
  EXPECT_EQ(DosNameText(name).rfind("error", 0), std::string::npos) << name;
  EXPECT_EQ(DosNameText("\\\\S" + name.substr(2)), "error: Bad file name");
}

TEST(WindowsFileNameTest, NotesSayWhatIsWrongWithAShareName) {
  const struct {
    std::string name;
    std::string note;
  } cases[] = {
      {"\\\\Server\\Share\\B.LST", ""},
      {"\\\\Server\\Share\\bulletin-lists\\B.LST",
       "\"bulletin-lists\" is not an 8.3 name and is read as \"BULLETIN.-LI\""},
      {"\\\\\\SH\\B.LST", "the name has no server after its \"\\\\\""},
      {"\\\\S\\\\B.LST", "the name has no share after its server"},
      {"\\\\S\\SH", "the name names a share, not a file"},
      {"\\\\.\\PIPE\\X", "\".\" is not the name of a server or a share"},
      {"\\\\S\\A+B\\X", "\"A+B\" holds \"+\", which no DOS name may"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosNameNote(c.name, DrivesOfHost(c.name)), c.note) << "name '" << c.name << "'";
  }
}

}  // namespace
}  // namespace pelmar
