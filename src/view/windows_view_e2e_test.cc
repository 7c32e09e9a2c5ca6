// Runs of pelmar-view.exe and pelmar-check.exe on Windows (under wine in the build): what
// Windows changes for the programs that take paths from the command line.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/boards.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::ListFiles;
using testing::ReadFile;
using testing::RunCommandLine;
using testing::ScopedTempDir;
using testing::SourceFile;
using testing::WriteFile;

std::string Example() { return *ReadFile(SourceFile("src/run/testdata/SUPPORT.BBS")); }

// A folder named "Bülten" (UTF-8 as typed on the command line), the way a sysop might
// keep the board's files.
const std::string kFolder = "B\xC3\xBClten";
const std::wstring kWideFolder = L"B\u00FClten";

TEST(WindowsViewTest, PathsWithLettersBeyondAsciiAreTakenAsTyped) {
  ScopedTempDir dir;
  ASSERT_TRUE(CreateDirectoryW(kWideFolder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((kWideFolder + L"\\Seiten").c_str(), nullptr));
  WriteFile("SUPPORT.BBS", Example());
  ASSERT_TRUE(CopyFileW(L"SUPPORT.BBS", (kWideFolder + L"\\SUPPORT.BBS").c_str(), FALSE));

  const testing::RunResult html = RunCommandLine("pelmar-view.exe", {"--html",
                                                                     kFolder + "\\\xC3\x9C"
                                                                               "bersicht.html",
                                                                     kFolder + "\\SUPPORT.BBS"});
  const testing::RunResult ans =
      RunCommandLine("pelmar-view.exe", {"--ans", kFolder + "\\Seiten", kFolder + "\\SUPPORT.BBS"});

  EXPECT_EQ(html.exit_code, 0) << html.errors;
  EXPECT_EQ(ans.exit_code, 0) << ans.errors;
  EXPECT_EQ(ReadFile(kFolder + "\\\xC3\x9C"
                               "bersicht.html"),
            ReadFile(SourceFile("src/view/testdata/example.html")));
  EXPECT_EQ(GetFileAttributesW((kWideFolder + L"\\\u00DCbersicht.html").c_str()) !=
                INVALID_FILE_ATTRIBUTES,
            true);
  EXPECT_EQ(GetFileAttributesW((kWideFolder + L"\\Seiten\\page-02.ans").c_str()) !=
                INVALID_FILE_ATTRIBUTES,
            true);
}

// The web page is never written over the display file it shows, whichever name leads to
// it; other targets that are no file are refused, and images are not drawn at all.
TEST(WindowsViewTest, TargetsThatAreNoPageAreRefused) {
  const struct {
    const char* label;
    std::vector<std::string> args;
    const char* complaint;
  } cases[] = {
      {"the same name",
       {"--html", "SUPPORT.BBS", "SUPPORT.BBS"},
       "pelmar-view: cannot write SUPPORT.BBS: it is the display file being shown\n"},
      {"a second name of the same file",
       {"--html", "SECOND.HTM", "SUPPORT.BBS"},
       "pelmar-view: cannot write SECOND.HTM: it is the display file being shown\n"},
      {"a folder",
       {"--html", "pages", "SUPPORT.BBS"},
       "pelmar-view: cannot write pages: it is a folder\n"},
      {"a device",
       {"--html", "NUL", "SUPPORT.BBS"},
       "pelmar-view: cannot write NUL: it is not a regular file\n"},
      {"a serial line, which is never opened",
       {"--html", "COM1", "SUPPORT.BBS"},
       "pelmar-view: cannot write COM1: it is not a regular file\n"},
      {"pages into a device",
       {"--ans", "pages\\LPT1", "SUPPORT.BBS"},
       "pelmar-view: cannot make the folder pages\\LPT1: it is not a regular file\n"},
      {"images",
       {"--png", "images", "SUPPORT.BBS"},
       "pelmar-view: --png is not available: pelmar-view for Windows draws no images, since "
       "libansilove, which draws them, is not built for Windows; --ans draws the pages as ANSI "
       "art and --html as a web page\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile("SUPPORT.BBS", Example());
    ASSERT_TRUE(CreateHardLinkW(L"SECOND.HTM", L"SUPPORT.BBS", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"pages", nullptr));

    const testing::RunResult view = RunCommandLine("pelmar-view.exe", c.args);

    EXPECT_EQ(view.exit_code, 1);
    EXPECT_EQ(view.errors, c.complaint);
    EXPECT_EQ(ReadFile("SUPPORT.BBS"), Example());
    EXPECT_EQ(ListFiles(), (std::vector<std::string>{"SECOND.HTM", "SUPPORT.BBS", "pages"}));
    EXPECT_EQ(ListFiles("pages"), std::vector<std::string>{});
  }
}

// A device named where a file or a folder belongs is refused before it is opened, so that
// no program waits on it (a serial line, the console): one message and one exit status
// for each program, whatever the device.
TEST(WindowsViewTest, DevicesAreRefusedBeforeTheyAreOpened) {
  const struct {
    const char* program;
    std::string device;
    int exit_code;
    std::string complaint;
  } cases[] = {
      {"pelmar-view.exe", "COM1", 1, "pelmar-view: cannot open COM1: it is not a regular file\n"},
      {"pelmar-view.exe", "CON", 1, "pelmar-view: cannot open CON: it is not a regular file\n"},
      {"pelmar-view.exe", "NUL", 1, "pelmar-view: cannot open NUL: it is not a regular file\n"},
      {"pelmar-view.exe", "pages\\aux.bbs", 1,
       "pelmar-view: cannot open pages\\aux.bbs: it is not a regular file\n"},
      {"pelmar-check.exe", "COM1", 2,
       "pelmar-check: cannot enter the folder 'COM1': it is a device, not a folder\n"},
      {"pelmar-check.exe", "CON", 2,
       "pelmar-check: cannot enter the folder 'CON': it is a device, not a folder\n"},
      {"pelmar-check.exe", "NUL", 2,
       "pelmar-check: cannot enter the folder 'NUL': it is a device, not a folder\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.device);
    ScopedTempDir dir;
    ASSERT_TRUE(CreateDirectoryW(L"pages", nullptr));

    const testing::RunResult run = RunCommandLine(c.program, {c.device});

    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.complaint);
  }
}

// The display file is read whatever another program does with it meanwhile: the host
// writing it, or reading it and sharing only reading.
TEST(WindowsViewTest, ADisplayFileHeldByAnotherProgramIsRead) {
  const struct {
    const char* label;
    DWORD access;
    DWORD share;
  } cases[] = {
      {"written, sharing everything", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"written, sharing reading and writing", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"read, sharing reading alone", GENERIC_READ, FILE_SHARE_READ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile("SUPPORT.BBS", Example());
    const HANDLE held =
        CreateFileW(L"SUPPORT.BBS", c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const testing::RunResult view =
        RunCommandLine("pelmar-view.exe", {"--html", "support.html", "SUPPORT.BBS"});
    CloseHandle(held);

    EXPECT_EQ(view.exit_code, 0) << view.errors;
    EXPECT_EQ(ReadFile("support.html"), ReadFile(SourceFile("src/view/testdata/example.html")));
  }
}

// Pages from an older bulletin beyond the new last page go; other files stay.
TEST(WindowsViewTest, OldPagesBeyondTheNewLastAreRemoved) {
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", Example());
  ASSERT_TRUE(CreateDirectoryW(L"pages", nullptr));
  WriteFile("pages\\page-01.ans", "old");
  WriteFile("pages\\page-03.ans", "old");
  WriteFile("pages\\page-04.ans", "old");
  WriteFile("pages\\notes.txt", "the sysop's");
  ASSERT_TRUE(CreateDirectoryW(L"pages\\page-05.ans", nullptr));

  const testing::RunResult view =
      RunCommandLine("pelmar-view.exe", {"--ans", "pages", "SUPPORT.BBS"});

  EXPECT_EQ(view.exit_code, 0) << view.errors;
  EXPECT_EQ(ListFiles("pages"),
            (std::vector<std::string>{"notes.txt", "page-01.ans", "page-02.ans", "page-05.ans"}));
  EXPECT_EQ(ReadFile("pages\\notes.txt"), "the sysop's");
  EXPECT_NE(ReadFile("pages\\page-01.ans"), "old");
}

// A web server holding the page open without letting it be deleted keeps the new page
// from its place: it is put there once the server lets go, within the minute that the
// replace tries again.
TEST(WindowsViewTest, APageHeldOpenByAnotherProgramIsReplacedWhenItLetsGo) {
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", Example());
  WriteFile("support.html", "yesterday");
  const HANDLE held = CreateFileW(L"support.html", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    CloseHandle(held);
  });

  const testing::RunResult view =
      RunCommandLine("pelmar-view.exe", {"--html", "support.html", "SUPPORT.BBS"});
  release.join();

  EXPECT_EQ(view.exit_code, 0) << view.errors;
  EXPECT_EQ(ReadFile("support.html"), ReadFile(SourceFile("src/view/testdata/example.html")));
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"SUPPORT.BBS", "support.html"}));
}

// Held past that minute, the old page stays, and no copy is left behind. It takes the
// minute (see cmake/windows.cmake).
TEST(WindowsViewTest, APageHeldPastTheMinuteOfRetries) {
  ScopedTempDir dir;
  WriteFile("SUPPORT.BBS", Example());
  WriteFile("support.html", "yesterday");
  const HANDLE held = CreateFileW(L"support.html", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  const testing::RunResult view =
      RunCommandLine("pelmar-view.exe", {"--html", "support.html", "SUPPORT.BBS"});
  CloseHandle(held);

  EXPECT_EQ(view.exit_code, 1);
  // The host's own words for a file in use follow.
  EXPECT_TRUE(view.errors.starts_with("pelmar-view: cannot write support.html: ")) << view.errors;
  EXPECT_EQ(view.errors.find("symbolic link"), std::string::npos) << view.errors;
  EXPECT_EQ(ReadFile("support.html"), "yesterday");
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"SUPPORT.BBS", "support.html"}));
}

// pelmar-check.exe enters a folder named on its command line and names the files it warns
// about from where it was started, in UTF-8 when its output is not a console.
TEST(WindowsCheckTest, AFolderBeyondAsciiIsEnteredAndNamedInUtf8) {
  ScopedTempDir dir;
  ASSERT_TRUE(CreateDirectoryW(kWideFolder.c_str(), nullptr));
  for (const char* file : {"PELMAR.CFG", "BOARDS.LST"}) {
    WriteFile(kFolder + "\\" + file, *ReadFile(SourceFile(std::string("example/") + file)));
  }

  const testing::RunResult check = RunCommandLine("pelmar-check.exe", {kFolder});

  EXPECT_EQ(check.exit_code, 1) << check.errors;
  std::string expected = *ReadFile(SourceFile("src/check/testdata/example-report.txt"));
  // Every warning names the list by its path from the folder the check was started in.
  for (std::size_t at = 0; (at = expected.find("\nBOARDS.LST:", at)) != std::string::npos;
       at += kFolder.size() + 2) {
    expected.insert(at + 1, kFolder + "\\");
  }
  EXPECT_EQ(check.output, expected);

  const testing::RunResult missing = RunCommandLine("pelmar-check.exe", {kFolder + "\\nowhere"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_TRUE(missing.errors.starts_with("pelmar-check: cannot enter the folder '" + kFolder +
                                         "\\nowhere': "))
      << missing.errors;
}

// pelmar-check.exe looks at the outputs through the walk pelmar.exe takes to write them:
// what the run refuses, the check refuses with the same report, and a display file that is
// there is one that a run replaces.
TEST(WindowsCheckTest, OutputsAreJudgedAsTheRunJudgesThem) {
  const std::string board = *ReadFile(SourceFile("example/BOARDS.LST"));
  const std::string config = *ReadFile(SourceFile("example/PELMAR.CFG"));
  const struct {
    const char* label;
    std::string config;
    bool (*make)();
  } cases[] = {
      {"the board list is the display file", testing::DosLines({"SUPPORT.BBS", "SUPPORT", "0"}),
       [] { return CopyFileW(L"BOARDS.LST", L"SUPPORT.BBS", FALSE) != 0; }},
      {"the board list is a second name of OUTPLM.BAK", config,
       [] { return CreateHardLinkW(L"OUTPLM.BAK", L"BOARDS.LST", nullptr) != 0; }},
      {"a folder in place of the display file", config,
       [] { return CreateDirectoryW(L"SUPPORT.BBS", nullptr) != 0; }},
      {"a folder in place of OUTPLM.BAK", config,
       [] { return CreateDirectoryW(L"OUTPLM.BAK", nullptr) != 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    for (const char* folder : {"run", "check"}) {
      ASSERT_TRUE(CreateDirectoryA(folder, nullptr));
      ASSERT_TRUE(SetCurrentDirectoryA(folder));
      WriteFile("PELMAR.CFG", c.config);
      WriteFile("BOARDS.LST", board);
      ASSERT_TRUE(c.make());
      ASSERT_TRUE(SetCurrentDirectoryA(".."));
    }
    ASSERT_TRUE(SetCurrentDirectoryA("run"));
    const testing::RunResult run = testing::RunPelmar();
    ASSERT_TRUE(SetCurrentDirectoryA(".."));
    ASSERT_EQ(run.exit_code, 1) << run.output;
    const std::string report = testing::ReportLine(run.output);

    const testing::RunResult check = RunCommandLine("pelmar-check.exe", {"check"});

    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(check.output, "");
    EXPECT_TRUE(check.errors.starts_with("pelmar-check: " + report)) << check.errors;
  }

  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", config);
  WriteFile("BOARDS.LST", board);
  ASSERT_EQ(testing::RunPelmar().exit_code, 0);
  const testing::RunResult check = RunCommandLine("pelmar-check.exe", {});
  EXPECT_NE(check.output.find("display file: SUPPORT.BBS (the file "), std::string::npos)
      << check.output;
  EXPECT_NE(check.output.find("SUPPORT.BBS, which a run replaces)"), std::string::npos)
      << check.output;
}

// What the programs tell a sysop to run or read names Windows' own tools and README.txt,
// never iconv, sed or a manual page; a file saved by Notepad as "Unicode" is named so.
TEST(WindowsCheckTest, HintsNameTheToolsOfWindows) {
  const std::string config = "BOARDS.LST\r\nSUPPORT\r\n0\r\n";
  std::string notepad_unicode = "\xFF\xFE";
  for (const char c : config) notepad_unicode += std::string{c, '\0'};
  const std::string board =
      testing::BoardListLine("Gotham Relay", "0012", "212-555-0145", "*", "9600") + "\r\n";
  const struct {
    const char* label;
    const char* program;
    std::vector<std::string> args;
    std::string config;
    std::string boards;
    std::string hint;  // in standard output
  } cases[] = {
      {"PELMAR.CFG saved as Unicode",
       "pelmar-check.exe",
       {},
       notepad_unicode,
       board,
       "PELMAR.CFG:1: warning: the file is UTF-16 text (it starts with the bytes FF FE), not "
       "code page 437: a run drops its NUL bytes, takes the first two bytes as two characters of "
       "line 1 and reads each letter beyond ASCII as other characters; save it again in Notepad "
       "with the encoding \"ANSI\" (for letters beyond ASCII, convert it in PowerShell with "
       "Get-Content and Set-Content -Encoding OEM, as README.txt shows)\n"},
      {"UTF-8 in the board list",
       "pelmar-check.exe",
       {},
       config,
       "Caf\xC3\xA9" + board.substr(4),
       "is UTF-8: pelmar and the host take text as code page 437, where it is 2 characters, "
       "\"\xE2\x94\x9C\xE2\x8C\x90\"; PowerShell's Get-Content -Encoding UTF8 and Set-Content "
       "-Encoding OEM convert the file (README.txt shows how)\n"},
      {"a byte-order mark in the board list",
       "pelmar-check.exe",
       {},
       config,
       "\xEF\xBB\xBF" + board,
       "which moves every column of line 1 three to the right; remove it: save the file again "
       "in Notepad with the encoding \"ANSI\" (for letters beyond ASCII, convert it in PowerShell "
       "as README.txt shows)\n"},
      {"pelmar-check's help",
       "pelmar-check.exe",
       {"--help"},
       config,
       board,
       "The manual: README.txt, in the zip the programs came in.\n"},
      {"pelmar's help",
       "pelmar.exe",
       {"--help"},
       config,
       board,
       "The manual: README.txt, in the zip the programs came in.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile("PELMAR.CFG", c.config);
    WriteFile("BOARDS.LST", c.boards);

    const testing::RunResult run = RunCommandLine(c.program, c.args);

    EXPECT_NE(run.output.find(c.hint), std::string::npos) << run.output;
    for (const char* posix : {"iconv", "sed ", "man "}) {
      EXPECT_EQ(run.output.find(posix), std::string::npos) << posix << " in " << run.output;
      EXPECT_EQ(run.errors.find(posix), std::string::npos) << posix << " in " << run.errors;
    }
  }
}

}  // namespace
}  // namespace pelmar
