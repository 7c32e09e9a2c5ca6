// Runs of the real pelmar-check in fresh folders: what it says, its exit status, and that
// it leaves every folder as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/boards.h"
#include "testing/nobody.h"
#include "testing/temp_dir.h"
#include "testing/traced_calls.h"

namespace pelmar {
namespace {

using testing::DosLines;
using testing::ListFiles;
using testing::ReadFile;
using testing::RunCommandLine;
using testing::RunResult;
using testing::ScopedTempDir;
using testing::WriteFile;

// Ends with a slash so that a file name can be appended as it is. The tests read it after they
// have moved into a temporary folder, so PELMAR_SOURCE_DIR has to be a path that still holds from
// there.
const std::string kExample = std::string(PELMAR_SOURCE_DIR) + "/example/";

// Runs the built program as a process of its own, so exit status, standard output and standard
// error are checked as a user gets them. With no arguments the check reads the current folder,
// which the tests first make a ScopedTempDir.
RunResult Check(const std::vector<std::string>& args = {}) {
  return RunCommandLine(PELMAR_CHECK_BINARY, args);
}

// Every file of a folder with its bytes.
std::map<std::string, std::optional<std::string>> Snapshot(const std::string& dir = ".") {
  // The map holds names as well as bytes, so comparing two snapshots finds a file added, removed
  // or changed. A name that ReadFile gives no bytes for stays in the map with an empty optional.
  // ListFiles does not go into subfolders, so a test that keeps its list in one has to take the
  // snapshot of that subfolder.
  std::map<std::string, std::optional<std::string>> files;
  for (const std::string& name : ListFiles(dir)) files[name] = ReadFile(dir + "/" + name);
  return files;
}

// A board-list line in its fixed columns, registration 0012, baud 9600.
std::string Board(const std::string& name, const std::string& tel, const std::string& flag = "*") {
  // The layout the tests rely on, counted from 1: the name from column 1, the registration number
  // in 35-38, the telephone number in 41-52 and the flag in 54. In the string, which counts from
  // 0, the flag is therefore at index 53. The default flag "*" marks a board to be listed, and " "
  // one left out on purpose.
  return testing::BoardListLine(name, "0012", tel, flag, "9600");
}

// Writes into the current folder, so a ScopedTempDir has to exist before the call.
void CopyExample() {
  WriteFile("PELMAR.CFG", *ReadFile(kExample + "PELMAR.CFG"));
  WriteFile("BOARDS.LST", *ReadFile(kExample + "BOARDS.LST"));
}

// Takes its text by value and edits the copy. Each CR is dropped, which turns CR LF into LF; a CR
// standing alone would vanish too and join two lines, so the text has to end its lines with CR LF.
std::string WithLfLineEnds(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The whole report for the example folder, which several tests take as their base and adjust with
// find and replace, so a change of wording here has to be followed in the texts they search for.
// The counts add up: 29 listed, 5 not flagged, 4 of other areas and 2 with a warning make the 40
// lines read.
const std::string kExampleReport =
    "board list:   BOARDS.LST (the file BOARDS.LST, DOS text: lines end at CR or CR LF)\n"
    "display file: SUPPORT.BBS (a new file SUPPORT.BBS)\n"
    "areas:        212,415,312,617, (a board's area code is chosen when it occurs in this "
    "text)\n"
    "BOARDS.LST:15: warning: \"Unlisted Number Lounge\": the telephone field, columns 41-52, "
    "holds no \"-\": \"3125550101  \"\n"
    "BOARDS.LST:21: warning: \"Half Written Entry\": the line ends at column 47, before the flag "
    "in column 54, yet holds the registration number 0999 in columns 35-38\n"
    "40 lines read: 29 boards listed, on 2 pages\n"
    "left out: 5 not flagged, 4 of areas not chosen, 2 with a warning\n"
    "2 warnings\n";

// The report is compared whole, so one extra or missing line fails the test. The snapshot is taken
// after the example is copied and before the check starts, so a difference can come only from the
// check.
TEST(CheckTest, ExampleFolderIsExplainedAndLeftAsItWas) {
  ScopedTempDir dir;
  CopyExample();
  const auto before = Snapshot();

  RunResult run = Check();

  EXPECT_EQ(run.exit_code, 1) << "the example's unlisted number is a warning";
  EXPECT_EQ(run.output, kExampleReport);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(Snapshot(), before);
}

TEST(CheckTest, FolderOnTheCommandLineIsReadFromElsewhere) {
  ScopedTempDir dir;
  // The example goes into a subfolder alone. Had the check looked in the folder it was started in,
  // it would have found no PELMAR.CFG there and failed.
  std::filesystem::create_directory("board");
  WriteFile("board/PELMAR.CFG", *ReadFile(kExample + "PELMAR.CFG"));
  WriteFile("board/BOARDS.LST", *ReadFile(kExample + "BOARDS.LST"));
  // An existing display file brings out the other wording, "which a run replaces". Its bytes are
  // part of the snapshot, so the comparison below also shows that the check did not replace it.
  WriteFile("board/SUPPORT.BBS", "an earlier bulletin");
  const auto before = Snapshot("board");

  RunResult run = Check({"board"});

  EXPECT_EQ(run.exit_code, 1);
  std::string expected = kExampleReport;
  // 24 is the length of "(a new file SUPPORT.BBS)". The count has to match the text searched for,
  // or part of the old wording stays in the expected report.
  expected.replace(expected.find("(a new file SUPPORT.BBS)"), 24,
                   "(the file SUPPORT.BBS, which a run replaces)");
  // The warnings name the list as it opens from here.
  for (const char* line : {"BOARDS.LST:15:", "BOARDS.LST:21:"}) {
    // 14 is the length of "BOARDS.LST:15:" and of "BOARDS.LST:21:". Searching with the line number
    // leaves the "board list:" line alone, where the name stays as PELMAR.CFG gives it.
    expected.replace(expected.find(line), 14, std::string("board/") + line);
  }
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(Snapshot("board"), before);
  // The folder the check was started from still holds nothing but "board", so no file was left
  // there either.
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"board"}));
}

// Without --all, boards left out on purpose appear only in the counts. With it each gets a note,
// but notes are not warnings: the exit status 1 still comes from the example's two warnings.
TEST(CheckTest, AllAddsANoteForEveryLineLeftOutOnPurpose) {
  ScopedTempDir dir;
  CopyExample();
  RunResult run = Check({"--all"});
  EXPECT_EQ(run.exit_code, 1);
  const std::string notes[] = {
      "BOARDS.LST:5: note: \"Hudson Valley Exchange\": not flagged: column 54 holds \" \"\n",
      "BOARDS.LST:28: note: \"Space City Systems\": area \"713\" is not chosen\n",
  };
  for (const std::string& note : notes) {
    EXPECT_NE(run.output.find(note), std::string::npos) << note << "in\n" << run.output;
  }
  // The condition moves `at` to the next match and ends the loop at npos; ++at then steps past the
  // start of that match, since searching again from the same place would find it for ever.
  std::size_t count = 0;
  for (std::size_t at = 0; (at = run.output.find(": note: ", at)) != std::string::npos; ++at) {
    ++count;
  }
  EXPECT_EQ(count, 9u) << "5 not flagged and 4 of other areas";
  EXPECT_NE(run.output.find(kExampleReport.substr(kExampleReport.find("BOARDS.LST:15:"), 40)),
            std::string::npos)
      << "the warning stays";
}

TEST(CheckTest, UnixTextExampleReadsAsTheDosOne) {
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", WithLfLineEnds(*ReadFile(kExample + "PELMAR.CFG")));
  WriteFile("BOARDS.LST", WithLfLineEnds(*ReadFile(kExample + "BOARDS.LST")));
  RunResult run = Check();
  std::string expected = kExampleReport;
  // 34 is the length of "DOS text: lines end at CR or CR LF", the one phrase that changes.
  expected.replace(expected.find("DOS text: lines end at CR or CR LF"), 34,
                   "Unix text: lines end at LF");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, expected);
}

// One folder with many mistakes at once, to show that each is reported at its own line and that
// none hides another. PELMAR.CFG spells the list "lists/Boards.Lst" while the file is BOARDS.LST,
// so the report has to show the name as typed and, in the warnings, the name on disk.
TEST(CheckTest, NamesEachMistakeByFileAndLine) {
  ScopedTempDir dir;
  std::filesystem::create_directory("lists");
  // The area lines added by echo >>.
  WriteFile("PELMAR.CFG", DosLines({"lists/Boards.Lst", "SUPPORT"}) + "212\nZ\xc3\xbcrich\n");
  const std::string gotham = Board("Gotham Relay", "212-555-0145");
  // Two steps put the flag one column too far right: Board leaves column 54 blank, then index 54,
  // which is column 55, gets the "*".
  std::string star_off = Board("Midnight Harbor", "212-555-0178", " ");
  star_off[54] = '*';
  // The lines as the check numbers them: 1 is good, 2 has tabs, 3 the shifted flag, 4 ends at
  // column 52, 5 holds UTF-8, 6 a number without "-", 7 and 8 are the two good boards, 9 is not
  // flagged, 10 is of another area, and 11 and 12 follow the Ctrl-Z. So 10 lines are read and 3
  // listed, with 1 + 1 + 5 left out. An inserted line shifts the numbers expected below.
  WriteFile("lists/BOARDS.LST", DosLines({
                                    gotham,
                                    "Byte Bazaar\t0012\t212-555-0102\t*\t2400",
                                    star_off,
                                    gotham.substr(0, 52),
                                    // Padded by letters, so the flag is in column 55.
                                    "Caf\xc3\xa9" + Board("", "212-555-0163").substr(4),
                                    Board("Unlisted", "2125550101"),
                                    // Two boards, parted by an LF alone.
                                    gotham + "\n" + gotham,
                                    Board("Quiet", "212-555-0000", " "),
                                    Board("Elsewhere", "617-555-0000"),
                                }) +
                                    // Two boards that a run never reads.
                                    "\x1a" + DosLines({gotham, Board("Last", "212-555-0199")}));
  // Taken of "lists" because a snapshot of the current folder would show the subfolder's name
  // without the bytes of the list in it.
  const auto before = Snapshot("lists");

  RunResult run = Check();

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors, "");
  const std::string expected_lines[] = {
      std::string("board list:   lists/Boards.Lst (the file lists/BOARDS.LST, mixed text: ") +
          "lines end at CR LF, first in line 1, and at an LF alone, first in line 7; a run ends "
          "a line at each)\n",
      "areas:        212,Z├╝rich, (a board's area code",
      std::string("PELMAR.CFG: note: mixed text: lines end at CR LF, first in line 1, and at an ") +
          "LF alone, first in line 3; a run ends a line at each\n",
      "PELMAR.CFG:4: warning: U+00FC \"ü\" in columns 2-3 is UTF-8",
      "lists/BOARDS.LST:2: warning: \"Byte Bazaar\": a tab in column 12: columns count bytes",
      std::string("lists/BOARDS.LST:3: warning: \"Midnight Harbor\": the \"*\" is in ") +
          "column 55, not in column 54",
      std::string("lists/BOARDS.LST:4: warning: \"Gotham Relay\": the line ends at column ") +
          "52, before the flag in column 54, yet holds the telephone number 212-555-0145\n",
      "lists/BOARDS.LST:5: warning: \"Caf├⌐\": U+00E9 \"é\" in columns 4-5 is UTF-8",
      "lists/BOARDS.LST:6: warning: \"Unlisted\": the telephone field, columns 41-52, holds no",
      "10 lines read: 3 boards listed, on 1 page\n",
      std::string("lists/BOARDS.LST:11: warning: \"Gotham Relay\": a Ctrl-Z (byte 26) in line ") +
          "11 ends the file, so a run never reads this board",
      "lists/BOARDS.LST:12: warning: \"Last\": a Ctrl-Z (byte 26) in line 11 ends the file",
      std::string("left out: 1 not flagged, 1 of areas not chosen, 5 with a warning, 2 boards ") +
          "after the Ctrl-Z that ends the file\n",
      "8 warnings\n",
  };
  for (const std::string& line : expected_lines) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\nin\n" << run.output;
  }
  for (const char* clean : {":1: ", ":7: ", ":8: "}) {
    EXPECT_EQ(run.output.find(clean), std::string::npos) << clean << " the clean lines are silent";
  }
  EXPECT_EQ(run.output.find(":9: "), std::string::npos) << "not flagged, on purpose";
  EXPECT_EQ(run.output.find(":10: "), std::string::npos) << "another area, on purpose";
  EXPECT_EQ(Snapshot("lists"), before);
}

// `text` (ASCII) as UTF-16, as Notepad saves "Unicode" (little endian, after the mark FF FE)
// or without a mark in the given byte order.
std::string Utf16(const std::string& text, bool mark, bool little_endian = true) {
  // The mark is the number FEFF written in the chosen byte order: FF FE for little endian, FE FF
  // for big endian.
  std::string bytes = mark ? (little_endian ? "\xFF\xFE" : "\xFE\xFF") : "";
  for (const char c : text) {
    // An ASCII character has the same number in UTF-16, so its second byte is NUL: "0" becomes 30
    // 00 in little endian and 00 30 in big endian. The braces build a string of exactly two bytes;
    // appending a C string would stop at the NUL and lose it.
    bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return bytes;
}

// The lines of `text` as grep -n numbers them: split at every LF.
std::vector<std::string> GrepLines(const std::string& text) {
  // Starts with one empty line, so text that ends with LF gives an empty last element, and empty
  // text gives one line. A CR stays at the end of its line and a Ctrl-Z is a byte like any other,
  // so text after the Ctrl-Z is numbered too, as the warnings about boards there need.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// Each setting and line that changes what a run lists or shows, to the one warning it
// gives. The FILE of the warning opens from the folder the check was started in, and its
// LINE is the one grep -n shows holding `marker`.
TEST(CheckTest, EveryWarningOpensAtItsLine) {
  const std::string gotham = Board("Gotham Relay", "212-555-0145");
  const std::string byte = Board("Byte Bazaar", "212-555-0102");
  const std::string midnight = Board("Midnight Harbor", "212-555-0178");
  // The text fills the 12 columns of the telephone field and does hold a "-", so the warning about
  // a missing "-" does not apply and the one about the area code is left to be tested.
  std::string four_digits = Board("Long Code", "2125-555-013");
  four_digits[52] = '1';  // the number runs on into column 53, the "*" kept in column 54
  // Each row is one folder. `config` becomes PELMAR.CFG and `list` becomes sub/LIST.TXT, below the
  // current folder when `args` is empty and below "board" otherwise. `warning` needs to hold only
  // the start of the text, but it has to be a warning that carries a line number, because the loop
  // reads that number. `marker` has to stand in the line meant and, where the wrong line could be
  // named, not in its neighbours.
  const struct {
    const char* name;
    std::string config;
    std::string list;  // bytes of sub/LIST.TXT, which the configuration names as typed
    std::string list_name;
    std::vector<std::string> args;
    std::string warning;  // the text after "warning: ", from its start
    std::string marker;   // in the line the warning names
  } cases[] = {
      {"a board appended after a DOS editor's Ctrl-Z",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       DosLines({gotham}) + "\x1a" + byte + "\n",
       "sub/list.txt",
       {},
       "\"Byte Bazaar\": a Ctrl-Z (byte 26) in line 2 ends the file, so a run never reads "
       "this board, which it would list; take the Ctrl-Z out (an editor may show it as ^Z)",
       "Byte Bazaar"},
      {"three boards after a Ctrl-Z, two of them listed: the last is named too",
       DosLines({"sub/list.txt", "SUPPORT", "212"}),
       DosLines({gotham}) + "\x1a" + DosLines({Board("Far Away", "617-555-0101"), byte, midnight}),
       "sub/list.txt",
       {},
       "\"Midnight Harbor\": a Ctrl-Z (byte 26) in line 2 ends the file, so a run never reads "
       "this board, which it would list; take the Ctrl-Z out",
       "Midnight Harbor"},
      {"a board cut by a Ctrl-Z before its flag",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       DosLines({gotham}) + byte.substr(0, 47) + "\x1a" + byte.substr(47) + "\r\n",
       "sub/list.txt",
       {},
       "\"Byte Bazaar\": a Ctrl-Z (byte 26) in column 48 ends the file inside this line, so a run "
       "never reads the rest of it and does not list the board",
       "Byte Bazaar"},
      {"a board added by echo >> after a Ctrl-Z without a line end",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       DosLines({gotham}) + midnight + "\x1a" + byte + "\n",
       "sub/list.txt",
       {},
       "\"Byte Bazaar\": a Ctrl-Z (byte 26) in line 2 ends the file, so a run never reads "
       "this board, which it would list",
       "Byte Bazaar"},
      {"UTF-8 in a list that also holds code page 437: where iconv stops",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       DosLines({gotham, Board("Caf\xc3\xa9", "212-555-0163"), Board("Caf\x82", "212-555-0164")}),
       "sub/list.txt",
       {},
       "\"Caf├⌐\": U+00E9 \"é\" in columns 4-5 is UTF-8: pelmar and the host take text as code "
       "page 437, where it is 2 characters, \"├⌐\"; iconv -f UTF-8 -t CP437 stops at line 3, "
       "which holds bytes that are not UTF-8; perl -MEncode",
       "Caf\xc3\xa9"},
      {"a blank after the base name",
       DosLines({"sub/list.txt", "SUPPORT ", "0"}),
       DosLines({gotham}),
       "sub/list.txt",
       {},
       "the display file's base name \"SUPPORT \" ends with a blank, which a run keeps as part "
       "of it: it writes \"SUPPORT .BBS\", not \"SUPPORT.BBS\"; take it out",
       "SUPPORT "},
      {"a blank before the board list's name",
       DosLines({" sub/list.txt", "SUPPORT", "0"}),
       DosLines({gotham}),
       "sub/list.txt",
       {},
       "the board list's name \" sub/list.txt\" starts with a blank, which a run keeps as part "
       "of it; take it out",
       " sub/list.txt"},
      {"byte 255 in the base name",
       DosLines({"sub/list.txt", "SUP\xffPORT", "0"}),
       DosLines({gotham}),
       "sub/list.txt",
       {},
       "the display file's base name \"SUP\u00a0PORT\" holds byte 255 in column 4, which shows "
       "as a blank",
       "SUP\xffPORT"},
      {"an entry 0 with a blank",
       DosLines({"sub/list.txt", "SUPPORT", "0 "}),
       DosLines({gotham}),
       "sub/list.txt",
       {},
       "the area entry \"0 \" is not \"0\" or digits alone: a run adds it to the area text as "
       "written, \"0 ,\", and it does not list every area as \"0\" does; write the digits alone",
       "0 "},
      {"an entry with a blank before it",
       DosLines({"sub/list.txt", "SUPPORT", "415", " 212"}),
       DosLines({gotham}),
       "sub/list.txt",
       {},
       "the area entry \" 212\" is not \"0\" or digits alone: a run adds it to the area text "
       "as written, \" 212,\"; write the digits alone",
       " 212"},
      {"a byte-order mark in PELMAR.CFG",
       "\xEF\xBB\xBF" + DosLines({"sub/list.txt", "SUPPORT", "0"}),
       DosLines({gotham}),
       "sub/list.txt",
       {},
       "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), which a run takes as "
       "part of the board list's name; remove it: sed -i '1s/^\\xEF\\xBB\\xBF//' PELMAR.CFG",
       "sub/list.txt"},
      {"a byte-order mark in the board list",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       "\xEF\xBB\xBF" + DosLines({gotham, byte}),
       "sub/list.txt",
       {},
       "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), which moves every "
       "column of line 1 three to the right; remove it: sed -i '1s/^\\xEF\\xBB\\xBF//' "
       "sub/LIST.TXT",
       "Gotham Relay"},
      {"PELMAR.CFG saved by Notepad as Unicode",
       Utf16(DosLines({"sub/list.txt", "SUPPORT", "0"}), true),
       DosLines({gotham}),
       "sub/list.txt",
       {},
       "the file is UTF-16 text (it starts with the bytes FF FE), not code page 437: a run "
       "drops its NUL bytes, takes the first two bytes as two characters of line 1 and reads "
       "each letter beyond ASCII as other characters; save it as code page 437: iconv -f "
       "UTF-16 -t CP437 PELMAR.CFG >PELMAR.CFG.new && mv PELMAR.CFG.new PELMAR.CFG",
       "\xFF\xFE"},
      {"a board list in UTF-16 big endian",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       Utf16(DosLines({gotham, byte}), true, false),
       "sub/list.txt",
       {},
       "the file is UTF-16 text (it starts with the bytes FE FF)",
       "\xFE\xFF"},
      {"a board list in UTF-16 without a mark",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       Utf16(DosLines({gotham, byte}), false),
       "sub/list.txt",
       {},
       "the file is UTF-16 text (a NUL byte beside every letter), not code page 437: a run "
       "drops its NUL bytes and reads each letter beyond ASCII as other characters; save it as "
       "code page 437: iconv -f UTF-16LE -t CP437 sub/LIST.TXT >sub/LIST.TXT.new && mv "
       "sub/LIST.TXT.new sub/LIST.TXT",
       std::string("G\0o\0t", 5)},
      {"a four-digit area code",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       DosLines({gotham, four_digits}),
       "sub/list.txt",
       {},
       "\"Long Code\": the telephone field, columns 41-52, \"2125-555-013\", does not start "
       "with an area code of three digits",
       "Long Code"},
      {"a tab after an LF alone in a DOS list",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       DosLines({gotham + "\n" + byte, "Tabbed\t0012\t212-555-0199\t*"}),
       "sub/list.txt",
       {},
       "\"Tabbed\": a tab in column 7",
       "Tabbed"},
      {"the list named in lower case, checked from the folder above",
       DosLines({"sub/list.txt", "SUPPORT", "0"}),
       DosLines({gotham, "Tabbed\t0012"}),
       "sub/list.txt",
       {"board"},
       "\"Tabbed\": a tab in column 7",
       "Tabbed"},
      {"the list named with backslashes, from the folder above with a slash",
       DosLines({"SUB\\LIST.TXT", "SUPPORT", "0"}),
       DosLines({gotham, "Tabbed\t0012"}),
       "sub/list.txt",
       {"board/"},
       "\"Tabbed\": a tab in column 7",
       "Tabbed"},
  };
  // An ASSERT that fails ends the whole test, so the rows after it do not run; SCOPED_TRACE puts
  // the row's name on the failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    // Matches the rows' arguments "board" and "board/"; a row with another folder name would need
    // a change here.
    const std::string folder = c.args.empty() ? "." : "board";
    std::filesystem::create_directories(folder + "/sub");
    WriteFile(folder + "/PELMAR.CFG", c.config);
    // The name on disk is in capitals while the configurations write it in lower case or with a
    // backslash. The warning therefore has to give the name found on disk, or ReadFile below could
    // not open it on a file system that tells case apart.
    WriteFile(folder + "/sub/LIST.TXT", c.list);
    RunResult run = Check(c.args);
    std::string warning;
    for (const std::string& line : GrepLines(run.output)) {
      // `c.warning` is joined to ": warning: ", so it has to match from the start of the message.
      // If several lines match, the last one is kept; if none does, `warning` stays empty and the
      // ASSERT below prints the whole report.
      if (line.find(": warning: " + c.warning) != std::string::npos) warning = line;
    }
    ASSERT_FALSE(warning.empty()) << "no warning " << c.warning << " in\n" << run.output;
    const std::size_t text = warning.find(": warning: ");
    // Searches backwards from the character before ": warning: " for the colon between file and
    // line. In "sub/LIST.TXT:2: warning: ..." `text` is 14 and `colon` is 12, so the file is the
    // first 12 characters and the number is the 14 - 12 - 1 = 1 character from index 13, "2".
    const std::size_t colon = warning.rfind(':', text - 1);
    const std::string file = warning.substr(0, colon);
    const std::size_t line = std::stoul(warning.substr(colon + 1, text - colon - 1));
    // Opened from the folder the check was started in, so a name given relative to the checked
    // folder fails for the rows that pass "board".
    const std::optional<std::string> bytes = ReadFile(file);
    ASSERT_TRUE(bytes) << file << " does not open from the folder the check ran in";
    const std::vector<std::string> lines = GrepLines(*bytes);
    // Stops before the next line would index past the end of `lines`.
    ASSERT_LE(line, lines.size()) << warning;
    // Messages count lines from 1 and the vector from 0, hence line - 1.
    EXPECT_NE(lines[line - 1].find(c.marker), std::string::npos)
        << warning << "\nline " << line << " as grep -n shows it: " << lines[line - 1];
  }
}

TEST(CheckTest, ExitStatus) {
  const std::string clean = DosLines({Board("Gotham Relay", "212-555-0145")});
  // Rows for the three exit statuses. Those that test the command line have no PELMAR.CFG and
  // still give 0 or 2, where the "no PELMAR.CFG" row gives 1, so the arguments are dealt with
  // before the configuration is read. An empty `output_start` means that nothing may be written to
  // standard output, and an empty `absent` that nothing is looked for.
  const struct {
    const char* name;
    std::optional<std::string> config;
    std::string boards;
    std::vector<std::string> args;
    int exit_code;
    std::string output_start;  // what standard output starts with
    std::string errors;        // standard error, whole
    std::string absent = {};   // what standard output must not hold
  } cases[] = {
      {"a clean list", DosLines({"BOARDS.LST", "SUPPORT", "0"}), clean, {}, 0, "board list:", ""},
      {"an empty list", DosLines({"BOARDS.LST", "SUPPORT", "0"}), "", {}, 1, "board list:", ""},
      {"a list of lines none of which is listed is not empty",
       DosLines({"BOARDS.LST", "SUPPORT", "212"}),
       DosLines({Board("Quiet", "212-555-0000", " "), Board("Elsewhere", "617-555-0000"), ""}),
       {},
       0,
       "board list:",
       "",
       "empty"},
      {"no PELMAR.CFG",
       std::nullopt,
       clean,
       {},
       1,
       "",
       "pelmar-check: File not found in module PELMAR10 at address 0001:0002\n"},
      {"an unknown option",
       std::nullopt,
       clean,
       {"--colour"},
       2,
       "",
       "pelmar-check: unknown option '--colour'\nusage: pelmar-check [--all] [FOLDER]\n"},
      {"two folders",
       std::nullopt,
       clean,
       {".", "."},
       2,
       "",
       "pelmar-check: one folder at a time; '.' is one too many\n"
       "usage: pelmar-check [--all] [FOLDER]\n"},
      {"a folder that is not there",
       std::nullopt,
       clean,
       {"none"},
       2,
       "",
       "pelmar-check: cannot enter the folder 'none': No such file or directory\n"},
      // Never waited on, whatever it is.
      {"a FIFO as the folder",
       std::nullopt,
       clean,
       {"PIPE"},
       2,
       "",
       "pelmar-check: cannot enter the folder 'PIPE': it is a device, not a folder\n"},
      {"a device as the folder",
       std::nullopt,
       clean,
       {"/dev/null"},
       2,
       "",
       "pelmar-check: cannot enter the folder '/dev/null': it is a device, not a folder\n"},
      {"--help",
       std::nullopt,
       clean,
       {"--help"},
       0,
       "usage: pelmar-check [--all] [FOLDER]\n\n",
       ""},
      {"--version", std::nullopt, clean, {"--version"}, 0, "pelmar-check 1.0\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    // No value means that no file is written, which is not the same as an empty PELMAR.CFG.
    if (c.config) WriteFile("PELMAR.CFG", *c.config);
    WriteFile("BOARDS.LST", c.boards);
    const auto before = Snapshot();
    // Only while pelmar-check runs: nothing else here may open it.
    ASSERT_EQ(mkfifo("PIPE", 0666), 0);

    RunResult run = Check(c.args);
    // Has to come before the second snapshot, which would open the FIFO and wait for a writer, and
    // which would list a name that `before` does not have.
    unlink("PIPE");

    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_TRUE(run.output.starts_with(c.output_start)) << run.output;
    // Any output starts with an empty string, so the check above says nothing for these rows and
    // the output has to be compared on its own.
    if (c.output_start.empty()) {
      EXPECT_EQ(run.output, "");
    }
    // An empty string is found in any text, at position 0, so without this test the rows that
    // leave `absent` out would fail.
    if (!c.absent.empty()) {
      EXPECT_EQ(run.output.find(c.absent), std::string::npos) << run.output;
    }
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(Snapshot(), before);
  }
  // After the table, one clean folder whose report is compared whole, then the same folder with
  // its list emptied.
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", DosLines({"BOARDS.LST", "SUPPORT", "0"}));
  WriteFile("BOARDS.LST", clean);
  EXPECT_EQ(Check().output,
            "board list:   BOARDS.LST (the file BOARDS.LST, DOS text: lines end at CR or CR LF)\n"
            "display file: SUPPORT.BBS (a new file SUPPORT.BBS)\n"
            "areas:        all\n"
            "1 line read: 1 board listed, on 1 page\n"
            "left out: 0 not flagged, 0 of areas not chosen, 0 with a warning\n"
            "no warning\n")
      << "a clean list: what was understood and the counts, nothing else";
  // The configuration stays as it was and only the list changes. The warning about an empty list
  // names the file without a line number, as there is no line to name.
  WriteFile("BOARDS.LST", "");
  const std::string empty = Check().output;
  EXPECT_NE(empty.find("BOARDS.LST: warning: the board list is empty"), std::string::npos);
  EXPECT_NE(empty.find("\n0 lines read: 0 boards listed, on 0 pages\n"), std::string::npos)
      << "none takes the plural: " << empty;
}

// A name of PELMAR.CFG that the DOS rules change is shown as they read it, beside the file
// it finds.
TEST(CheckTest, ANameFittedTo83IsShownAsItIsRead) {
  // "boardlists" has ten letters and no extension. Its first eight become the name and the other
  // two the extension, which gives BOARDLIS.TS, the file written here. The report explains this
  // below the name, and the exit status 0 shows that it does not count as a warning.
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", DosLines({"boardlists", "SUPPORT", "0"}));
  WriteFile("BOARDLIS.TS", DosLines({Board("Only Board", "212-555-0101")}));
  RunResult check = Check();
  EXPECT_EQ(check.exit_code, 0) << check.output << check.errors;
  EXPECT_NE(check.output.find("board list:   boardlists (the file BOARDLIS.TS, DOS text"),
            std::string::npos)
      << check.output;
  EXPECT_NE(check.output.find("\n              \"boardlists\" is not an 8.3 name and is read as "
                              "\"BOARDLIS.TS\"\n"),
            std::string::npos)
      << check.output;
}

// Where the configuration makes a run fail, the check fails with the run's own report, and
// says how the DOS rules read a name of PELMAR.CFG that they refused.
TEST(CheckTest, FailingConfigurationGivesTheRunsReport) {
  const std::string board = Board("Only Board", "212-555-0101");
  // An empty `note` means that the report stands alone. The last row shows how the DOS rules reach
  // their answer: the first eight letters of "SUPPORTERS.BBS" are "SUPPORTE", the rest is
  // "RS.BBS", and "SUPPORTE.RS.BBS" has two dots.
  const struct {
    const char* name;
    std::string config;
    std::string note;  // the line after the report, if any
  } cases[] = {
      {"PELMAR.CFG of one line", DosLines({"BOARDS.LST"}), ""},
      {"an empty board-list path", DosLines({"", "SUPPORT"}), ""},
      {"no board list", DosLines({"NONE.LST", "SUPPORT"}), ""},
      {"a board list in a missing folder", DosLines({"NONE\\BOARDS.LST", "SUPPORT"}), ""},
      {"a drive other than C:", DosLines({"D:\\BOARDS.LST", "SUPPORT"}),
       "D:\\BOARDS.LST: there is no drive D: (C: is the one drive)"},
      {"the board list is OUTPLM.BAK", DosLines({"outplm.bak", "SUPPORT", "0"}), ""},
      {"a base name with an extension", DosLines({"BOARDS.LST", "SUPPORT.TXT", "0"}),
       "SUPPORT.TXT.BBS: \"SUPPORT.TXT.BBS\" has two \".\""},
      {"a base name of ten letters", DosLines({"BOARDS.LST", "SUPPORTERS", "0"}),
       "SUPPORTERS.BBS: \"SUPPORTERS.BBS\" is not an 8.3 name: its first eight letters and "
       "the rest give a name with two \".\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    // Two folders with the same files, one for the run and one for the check, so nothing the run
    // does to its folder can change what the check sees. OUTPLM.BAK is there in each row, because
    // one of them names it as the board list.
    for (const std::string folder : {"run", "check"}) {
      std::filesystem::create_directory(folder);
      WriteFile(folder + "/PELMAR.CFG", c.config);
      WriteFile(folder + "/BOARDS.LST", DosLines({board}));
      WriteFile(folder + "/OUTPLM.BAK", DosLines({board}));
    }
    const auto before = Snapshot("check");
    // The run is started inside its folder, while the check below gets its folder as an argument.
    // The way back to ".." has to come before that, as "check" is named from the folder above.
    std::filesystem::current_path("run");
    RunResult run = testing::RunCommandLine(PELMAR_BINARY, {});
    std::filesystem::current_path("..");
    ASSERT_EQ(run.exit_code, 1) << run.output;
    // The expected text comes from the run itself, not from a copy in this test, so the two
    // programs are held to the same report even if its wording changes.
    const std::string report = testing::ReportLine(run.output);

    RunResult check = Check({"check"});

    EXPECT_EQ(check.exit_code, 1);
    // The run's report is taken from its standard output, but the check writes it to standard
    // error, with its own name in front, and leaves standard output empty.
    EXPECT_EQ(check.errors, "pelmar-check: " + report + "\n" +
                                (c.note.empty() ? "" : "pelmar-check: " + c.note + "\n"));
    EXPECT_EQ(check.output, "");
    EXPECT_EQ(Snapshot("check"), before);
  }
}

// The outputs are looked at through the walk a run takes to write them and judged as the
// run judges them: where a run refuses one, the check refuses it with the same report, and
// where the run writes it, the check says whether it is there.
TEST(CheckTest, OutputsAreJudgedAsTheRunJudgesThem) {
  const std::string board = Board("Only Board", "212-555-0101");
  // `make` adds to a folder what the run has to refuse. It uses relative names, so it has to be
  // called with that folder as the current one.
  const struct {
    const char* name;
    std::string config;
    std::function<void()> make;  // in the folder, after PELMAR.CFG and BOARDS.LST
    bool root_and_nobody = false;
  } cases[] = {
      {"the board list is the display file", DosLines({"SUPPORT.BBS", "SUPPORT", "0"}),
       [&] { WriteFile("SUPPORT.BBS", DosLines({board})); }},
      {"the board list is a second name of OUTPLM.BAK", DosLines({"BOARDS.LST", "SUPPORT", "0"}),
       [] { ASSERT_EQ(link("BOARDS.LST", "OUTPLM.BAK"), 0); }},
      {"a folder in place of the display file", DosLines({"BOARDS.LST", "SUPPORT", "0"}),
       [] { std::filesystem::create_directory("SUPPORT.BBS"); }},
      {"a folder in place of OUTPLM.BAK", DosLines({"BOARDS.LST", "SUPPORT", "0"}),
       [] { std::filesystem::create_directory("OUTPLM.BAK"); }},
      {"the display file as another user's link to a file of root's",
       DosLines({"BOARDS.LST", "SUPPORT", "0"}),
       [] {
         WriteFile("../VICTIM", "root's own file\n");
         ASSERT_EQ(chmod("../VICTIM", 0600), 0);
         // Makes the folder writable by all users with the sticky bit set, as /tmp is: a place
         // where another user could have put the link.
         ASSERT_EQ(chmod(".", 01777), 0);
         ASSERT_EQ(symlink("../VICTIM", "SUPPORT.BBS"), 0);
         // lchown changes the owner of the link itself; chown would follow it and hand VICTIM to
         // the other user.
         ASSERT_EQ(lchown("SUPPORT.BBS", testing::kNobody, testing::kNobody), 0);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Giving a file to another user needs root. The row is passed over with a message and
    // `continue`, because GTEST_SKIP would return from the test and drop the other rows with it.
    if (c.root_and_nobody && geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": needs root (a link of user nobody's)\n";
      continue;
    }
    ScopedTempDir dir;
    for (const int i : {0, 1}) {
      const std::string folder = i == 0 ? "run" : "check";
      std::filesystem::create_directory(folder);
      std::filesystem::current_path(folder);
      WriteFile("PELMAR.CFG", c.config);
      WriteFile("BOARDS.LST", DosLines({board}));
      // An ASSERT that fails in a lambda returns from the lambda alone: the test is marked as
      // failed, but the row goes on with a folder that may be half prepared.
      c.make();
      std::filesystem::current_path("..");
    }
    const auto before = Snapshot("check");
    std::filesystem::current_path("run");
    RunResult run = testing::RunCommandLine(PELMAR_BINARY, {});
    std::filesystem::current_path("..");
    ASSERT_EQ(run.exit_code, 1) << run.output;
    const std::string report = testing::ReportLine(run.output);

    RunResult check = Check({"check"});

    EXPECT_EQ(check.exit_code, 1);
    // The report, and where the run says why on its line, the same reason.
    // pelmar-check shows it as far as a name may go.
    const std::size_t why = run.errors.find(": Permission denied (");
    std::string reason;
    if (why != std::string::npos) {
      // 21 is the length of ": Permission denied (", so the text starts after the bracket. The 23
      // taken off the size is those 21 and the ")\n" at the end, which makes the reason the last
      // thing the run may write to standard error.
      const std::string note = run.errors.substr(why + 21, run.errors.size() - why - 23);
      reason = "pelmar-check: SUPPORT.BBS: " +
               (note.size() > 129 ? note.substr(0, 129) + "\u2026" : note) + "\n";
    }
    EXPECT_EQ(check.errors, "pelmar-check: " + report + "\n" + reason);
    EXPECT_EQ(check.output, "");
    EXPECT_EQ(Snapshot("check"), before);
    // VICTIM lies above both folders, so their snapshots do not list it; reading it here shows
    // that neither program wrote through the link.
    if (c.root_and_nobody) {
      EXPECT_EQ(ReadFile("VICTIM"), "root's own file\n");
    }
  }
}

// A 10 MB area entry of glyphs, 30 MB in UTF-8, is shown cut at 129 characters wherever the
// report shows it: the report stays small.
TEST(CheckTest, ALongAreaEntryIsShownCut) {
  ScopedTempDir dir;
  // The byte B3 is the line glyph U+2502 in code page 437 and takes three bytes in UTF-8, so
  // 10,485,760 bytes would grow to three times that if shown in full.
  const std::string entry(10 << 20, '\xb3');
  WriteFile("PELMAR.CFG", DosLines({"BOARDS.LST", "SUPPORT", entry}));
  WriteFile("BOARDS.LST", DosLines({Board("Gotham Relay", "212-555-0145")}));

  RunResult run = Check();

  EXPECT_EQ(run.exit_code, 1);
  // The entry is shown three times in the texts below: in the "areas:" line and twice in the
  // warning. Cut, each takes 129 * 3 = 387 bytes and 3 for the ellipsis, 1170 in all, which leaves
  // room for the rest of the report under 4096.
  EXPECT_LT(run.output.size(), std::size_t{4096});
  std::string glyphs;
  for (int i = 0; i < 129; ++i) glyphs += "\u2502";
  EXPECT_NE(run.output.find("areas:        " + glyphs + "\u2026 (a board's area code"),
            std::string::npos)
      << run.output.substr(0, 1000);
  EXPECT_NE(run.output.find("the area entry \"" + glyphs +
                            "\u2026\" is not \"0\" or digits "
                            "alone: a run adds it to the area text as written, \"" +
                            glyphs + "\u2026\""),
            std::string::npos)
      << run.output.substr(0, 1000);
}

// The command the check gives for a list of UTF-8 and code page 437 lines converts the
// UTF-8 lines and keeps the others, where iconv would stop at the first code page 437 one.
TEST(CheckTest, TheConversionItGivesWorksOnAListOfBothCodes) {
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", DosLines({"BOARDS.LST", "SUPPORT", "0"}));
  // DB B2 on its own would pass for a two-byte UTF-8 character, but 82 cannot start one, so the
  // line as a whole is not UTF-8. A conversion that judged each pair of bytes instead of the whole
  // line would spoil this name.
  const std::string cp437 = Board("Caf\x82 \xdb\xb2", "212-555-0164");
  // The same name typed in a UTF-8 editor, its columns lined up as the editor shows them.
  const std::string converted = Board("Caf\x82 \xb3", "212-555-0163");
  std::string utf8 = converted;
  // The first character grows from one byte to two and the second from one to three, so the rest
  // of the line moves three columns right and the flag goes from column 54 to 57. Converting the
  // line has to bring it back to 54. The second find runs on the text as the first replace left
  // it.
  utf8.replace(utf8.find('\x82'), 1, "\xc3\xa9").replace(utf8.find('\xb3'), 1, "\xe2\x94\x82");
  WriteFile("BOARDS.LST", DosLines({utf8, cp437}));
  RunResult check = Check();
  const std::string before = "which holds bytes that are not UTF-8; ";
  // Cuts the command out of the warning between two fixed phrases, so what is run is what a user
  // would copy. Both phrases belong to the check's wording and have to change with it.
  const std::size_t start = check.output.find(before);
  ASSERT_NE(start, std::string::npos) << check.output;
  const std::size_t end = check.output.find(" converts only the lines", start);
  ASSERT_NE(end, std::string::npos) << check.output;
  const std::string command =
      check.output.substr(start + before.size(), end - start - before.size());

  RunResult conversion = RunCommandLine("/bin/sh", {"-c", command});
  // The command needs perl's Encode module. A failure that names it says something about this
  // machine, not about the check, so the test is skipped; any other failure falls through to the
  // ASSERT.
  if (conversion.exit_code != 0 && conversion.errors.find("Encode") != std::string::npos) {
    GTEST_SKIP() << "perl has no Encode module here: " << conversion.errors;
  }
  ASSERT_EQ(conversion.exit_code, 0) << command << ": " << conversion.errors;

  EXPECT_EQ(ReadFile("BOARDS.LST"), DosLines({converted, cp437}));
  // The command keeps the list as it was under the name BOARDS.LST.bak, so a user can go back.
  EXPECT_EQ(ReadFile("BOARDS.LST.bak"), DosLines({utf8, cp437}));
  // Exit status 0 needs both boards without a warning: the converted line has its flag in column
  // 54 again, and the code page 437 line was left alone.
  EXPECT_EQ(Check().exit_code, 0) << "nothing left to warn about";
}

// A check takes the run's lock: while a run holds it, the check fails as a second run would,
// and the run is not disturbed.
TEST(CheckTest, StopsAsASecondRunWouldWhileTheFolderIsLocked) {
  ScopedTempDir dir;
  CopyExample();
  // The lock a run holds: its lock file in the folder.
  WriteFile(".pelmar-lock", "");
  ASSERT_EQ(chmod(".pelmar-lock", 0600), 0);
  const auto before = Snapshot();
  // O_CLOEXEC keeps the descriptor out of the check's process. An flock lock belongs to the open
  // file, so an inherited descriptor would share the lock; this way the test alone holds it.
  const int held = open(".pelmar-lock", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // LOCK_NB makes the call fail at once if the lock is taken, where it would otherwise wait.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

  RunResult check = Check();

  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.errors,
            "pelmar-check: Permission denied in module PELMAR10 at address 0001:0009\n");
  EXPECT_EQ(check.output, "");
  // Closing the one descriptor of this open file releases the lock but leaves the file. The check
  // that follows therefore sees a lock file that nobody holds, and has to go ahead and read the
  // example.
  close(held);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Check().exit_code, 1) << "the example's warnings, once the lock is free";
  EXPECT_EQ(Snapshot(), before) << "a lock file no run holds is left for the next run";
}

// pelmar-check writes nothing, not for a moment either: it looks at the run's lock and never
// takes it, so that a nightly run that starts while a check reads a long list goes ahead.
TEST(CheckTest, WritesNothingAndTakesNoLock) {
  ScopedTempDir dir;
  CopyExample();
  // The pattern is tied only to the start of the call's name, so it also takes in longer names
  // such as openat, mkdirat, unlinkat and renameat2.
  const std::optional<std::vector<std::string>> calls = testing::TracedCalls(
      PELMAR_CHECK_BINARY, {}, "^(open|creat|mkdir|unlink|rename|link|symlink|flock)");
  if (!calls) GTEST_SKIP() << "strace is missing or may not trace here";
  // Guards against a trace that is empty or of the wrong process: the loop would then find nothing
  // to object to, and the test would pass without having seen the check at work.
  bool read_the_list = false;
  for (const std::string& call : *calls) {
    read_the_list = read_the_list || call.find("BOARDS.LST") != std::string::npos;
    // Opening to read is allowed; an open that could create a file is not, even if the file were
    // removed again before the end, which comparing snapshots would miss.
    EXPECT_EQ(call.find("O_CREAT"), std::string::npos) << call;
    for (const char* change : {"mkdir", "unlink", "rename", "link", "symlink", "flock"}) {
      EXPECT_FALSE(call.starts_with(change)) << call;
    }
  }
  EXPECT_TRUE(read_the_list) << "the trace shows the check's opens";
}

}  // namespace
}  // namespace pelmar
