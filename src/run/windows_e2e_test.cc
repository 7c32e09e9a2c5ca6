// Runs of pelmar.exe on Windows (under wine in the build): what Windows changes.
#include <gtest/gtest.h>
#include <windows.h>
// The Windows headers name the A or W call so; here it is the host layer's own.
#undef CreateFile

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/host_file.h"
#include "testing/boards.h"
#include "testing/temp_dir.h"

namespace pelmar {
namespace {

using testing::DosLines;
using testing::kPlainTitle;
using testing::ListFiles;
using testing::ReadFile;
using testing::RunPelmar;
using testing::ScopedTempDir;
using testing::SourceFile;
using testing::WriteFile;

std::string Report(const std::string& line) {
  return std::string(kPlainTitle) + "\r\n" + line + "\r\n";
}

// A small board list of flagged boards, and what a run makes of it.
std::string Boards() { return testing::BoardListText(testing::MakeBoards(40)); }
std::string Config(const std::string& list, const std::string& base) {
  return DosLines({list, base, "212", "415"});
}

// The example's board list and configuration under other names, and the display file it
// gives.
std::string ExampleBoards() { return *ReadFile(SourceFile("example/BOARDS.LST")); }
std::string ExampleConfig(const std::string& list, const std::string& base) {
  return DosLines({list, base, "212", "415", "312", "617"});
}
std::optional<std::string> ExampleDisplayFile() {
  return ReadFile(SourceFile("src/run/testdata/SUPPORT.BBS"));
}

TEST(WindowsRunTest, ExampleGivesTheLinuxDisplayFileByteForByte) {
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", *ReadFile(SourceFile("example/PELMAR.CFG")));
  WriteFile("BOARDS.LST", ExampleBoards());

  const testing::RunResult run = RunPelmar();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kPlainTitle);
  EXPECT_EQ(ReadFile("SUPPORT.BBS"), ExampleDisplayFile());
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
}

// The Unix path of the wine prefix this test runs in; empty when it does not run under wine.
std::string WinePrefixUnixPath() {
  const char* prefix = std::getenv("WINEPREFIX");
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (prefix == nullptr || *prefix != '/' || ntdll == nullptr ||
      GetProcAddress(ntdll, "wine_get_version") == nullptr) {
    return {};
  }
  return prefix;
}
// The Windows path of the Unix path `unix_path`: under Z:, the Unix root.
std::string WindowsPathOfUnix(const std::string& unix_path) {
  std::string path = "Z:" + unix_path;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// The Unix path of the Windows path `path`, as wine maps it; empty when it cannot tell.
std::string UnixPathOf(const std::string& path) {
  using UnixFileName = char* (*)(const wchar_t*);
  const auto unix_file_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_file_name == nullptr) return {};
  const std::wstring wide = std::filesystem::path(path).wstring();
  char* unix_path = unix_file_name(wide.c_str());
  if (unix_path == nullptr) return {};
  std::string result = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// Starts the Unix program `command` (its full path and its arguments, quoted as on a Windows
// command line), as wine lets a Windows program do, and waits up to ten seconds for
// `done()`: wine's handle of a Unix process does not wait for its end.
bool RunUnixCommand(std::string command, const std::function<bool()>& done) {
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                      &process)) {
    return false;
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  for (int wait = 0; wait < 100 && !done(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// A drive of this test's own under wine: the letter `letter` made a link in the prefix's
// dosdevices to the folder `folder`, for as long as the object lives. Each test takes a
// letter of its own, since tests run side by side in one prefix. `ok()` is false (and
// nothing is made) where the drive cannot be made.
class WineDrive {
 public:
  WineDrive(char letter, const std::string& folder) : letter_(letter) {
    const std::string prefix = WinePrefixUnixPath();
    const std::string target = UnixPathOf(std::filesystem::absolute(folder).string());
    if (prefix.empty() || target.empty() || DriveExists(letter)) return;
    link_ = prefix + "/dosdevices/" + static_cast<char>(letter - 'A' + 'a') + ":";
    ok_ = RunUnixCommand("/bin/ln -s \"" + target + "\" \"" + link_ + "\"",
                         [letter] { return DriveExists(letter); });
  }
  ~WineDrive() {
    if (!link_.empty()) {
      RunUnixCommand("/bin/rm -f \"" + link_ + "\"", [this] { return !DriveExists(letter_); });
    }
  }
  WineDrive(const WineDrive&) = delete;
  WineDrive& operator=(const WineDrive&) = delete;

  bool ok() const { return ok_; }

 private:
  char letter_;
  std::string link_;  // empty when none was made
  bool ok_ = false;
};

// A letter with nothing behind it, or 0.
char MissingDrive() {
  for (char letter = 'Y'; letter > 'D'; --letter) {
    if (!DriveExists(letter)) return letter;
  }
  return 0;
}

// Every name that Windows opens as a device in any folder, with or without an extension,
// is refused before it is opened, as the board list and as the display file; names that
// only look like one (COM0, LPT0, COM10, ...) are files like any other in every role.
TEST(WindowsRunTest, ReservedDeviceNamesAreRefusedInEveryRole) {
  std::vector<std::pair<std::string, bool>> names = {
      {"CON", true},   {"NUL", true},    {"AUX", true},    {"PRN", true},   {"COM0", false},
      {"LPT0", false}, {"COM10", false}, {"LPT10", false}, {"CONX", false}, {"NULL", false}};
  for (char digit = '1'; digit <= '9'; ++digit) {
    names.emplace_back(std::string("COM") + digit, true);
    names.emplace_back(std::string("LPT") + digit, true);
  }
  for (const auto& [name, device] : names) {
    const struct {
      std::string label;
      std::string list;
      std::string base;
      const char* place;
      std::string made;  // the file the case makes in the run's folder
    } cases[] = {
        {"board list " + name, name, "SUPPORT", "0002:0002", name},
        {"board list " + name + ".LST in a folder", "SUB\\" + name + ".LST", "SUPPORT", "0002:0002",
         "SUB\\" + name + ".LST"},
        {"display file " + name + ".BBS", "BOARDS.LST", name, "0006:0002", ""},
        {"a folder named " + name, name + "\\BOARDS.LST", "SUPPORT", "0002:0001",
         name + "\\BOARDS.LST"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label);
      ScopedTempDir dir;
      std::filesystem::create_directory("SUB");
      WriteFile("BOARDS.LST", ExampleBoards());
      WriteFile("PELMAR.CFG", ExampleConfig(c.list, c.base));
      if (!device && !c.made.empty()) {
        const std::filesystem::path folder = std::filesystem::path(c.made).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder);
        WriteFile(c.made, ExampleBoards());
      }

      const testing::RunResult run = RunPelmar();

      if (!device) {
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(ReadFile(c.base + ".BBS"), ExampleDisplayFile());
        continue;
      }
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output,
                Report(std::string("Device unavailable in module PELMAR10 at address ") + c.place));
      // A failure at the display file leaves the scratch files, as everywhere.
      std::vector<std::string> left = {"BOARDS.LST", "PELMAR.CFG", "SUB"};
      if (c.base != "SUPPORT")
        left = {"BOARDS.LST", "OUTPLM.BAK", "OUTPLM.BIN", "OUTPLM.DAT", "PELMAR.CFG", "SUB"};
      EXPECT_EQ(ListFiles(), left);
    }
  }
}

// Code page 437 bytes in PELMAR.CFG name files by the characters code page 437 shows.
TEST(WindowsRunTest, CodePage437NamesAreTheirUnicodeNames) {
  ScopedTempDir dir;
  // "LISTE\x9A.LST" is LISTEÜ.LST; "B\x81RO" is BüRO.
  {
    std::ofstream list(std::filesystem::path(L"LISTE\u00dc.LST"), std::ios::binary);
    list << Boards();
  }
  WriteFile("PELMAR.CFG", Config("LISTE\x9A.LST", "B\x81RO"));

  const testing::RunResult run = RunPelmar();

  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(L"B\u00dcRO.BBS")) ||
              std::filesystem::is_regular_file(std::filesystem::path(L"B\u00fcRO.BBS")));
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().wstring());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::wstring>{L"B\u00fcRO.BBS", L"LISTE\u00dc.LST", L"PELMAR.CFG"}));
}

// A folder whose name is longer than 8.3 or holds a blank is reached by its short name, as
// the volume gives it (dir /x lists it), for the board list and the display file alike.
TEST(WindowsRunTest, ShortNamesReachLongNamedFolders) {
  ScopedTempDir dir;
  const std::wstring folder = L"Board Lists Folder";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  wchar_t short_name[MAX_PATH];
  const DWORD length = GetShortPathNameW(folder.c_str(), short_name, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || std::wstring(short_name) == folder) {
    GTEST_SKIP() << "this volume gives no short names";
  }
  const std::string folder_short = std::filesystem::path(short_name).string();
  WriteFile("Board Lists Folder\\BOARDS.LST", ExampleBoards());
  WriteFile("PELMAR.CFG", ExampleConfig(folder_short + "\\BOARDS.LST", folder_short + "\\SUPPORT"));

  const testing::RunResult run = RunPelmar();

  EXPECT_EQ(run.exit_code, 0) << folder_short << ": " << run.output;
  EXPECT_EQ(ReadFile("Board Lists Folder\\SUPPORT.BBS"), ExampleDisplayFile());
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"Board Lists Folder", "PELMAR.CFG"}));
}

// Holds `name` open in this process, another than the run's, with `share`, for `seconds`
// (or until the end of the scope when 0).
class Holder {
 public:
  Holder(const wchar_t* name, DWORD access, DWORD share, int seconds = 0) {
    handle_ = CreateFileW(name, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    if (seconds > 0) {
      releaser_ = std::thread([this, seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
      });
    }
  }
  ~Holder() {
    if (releaser_.joinable()) releaser_.join();
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

 private:
  HANDLE handle_;
  std::thread releaser_;
};

constexpr DWORD kShareRead = FILE_SHARE_READ;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Another process holding a file of the run: the DOS meaning of a file in use.
TEST(WindowsRunTest, FilesHeldByAnotherProcess) {
  const std::string old_bulletin = "last night's bulletin\r\n";
  const struct {
    const char* label;
    const wchar_t* held;
    DWORD access;
    DWORD share;
    int seconds;         // released after so long; 0: held all through the run
    std::string report;  // empty: the run completes
  } cases[] = {
      // A reader, however it shares the file, only keeps the new file from its place until
      // it lets go (see DisplayFileHeldPastTheMinuteOfRetries for one that does not).
      {"display file read, sharing nothing, let go after 2 s", L"SUPPORT.BBS", GENERIC_READ, 0, 2,
       ""},
      {"display file read, sharing reading alone, let go after 2 s", L"SUPPORT.BBS", GENERIC_READ,
       kShareRead, 2, ""},
      {"display file read, sharing reading and writing, let go after 2 s", L"SUPPORT.BBS",
       GENERIC_READ, kShareReadWrite, 2, ""},
      {"display file read, sharing everything, let go after 2 s", L"SUPPORT.BBS", GENERIC_READ,
       kShareAll, 2, ""},
      // A writer, however it shares the file, is another program changing it: refused at once.
      {"display file written, sharing everything", L"SUPPORT.BBS", GENERIC_WRITE, kShareAll, 0,
       "Permission denied in module PELMAR10 at address 0006:0002"},
      {"display file written, sharing reading", L"SUPPORT.BBS", GENERIC_WRITE, kShareRead, 0,
       "Permission denied in module PELMAR10 at address 0006:0002"},
      {"board list open for writing", L"BOARDS.LST", GENERIC_WRITE, kShareAll, 0,
       "Permission denied in module PELMAR10 at address 0002:0002"},
  };
  for (const auto& c : cases) {
    ScopedTempDir dir;
    WriteFile("BOARDS.LST", Boards());
    WriteFile("PELMAR.CFG", Config("BOARDS.LST", "SUPPORT"));
    WriteFile("SUPPORT.BBS", old_bulletin);
    testing::RunResult run;
    {
      Holder holder(c.held, c.access, c.share, c.seconds);
      run = RunPelmar();
    }
    if (c.report.empty()) {
      EXPECT_EQ(run.exit_code, 0) << c.label << run.output;
      EXPECT_NE(ReadFile("SUPPORT.BBS"), old_bulletin) << c.label;
    } else {
      EXPECT_EQ(run.exit_code, 1) << c.label;
      EXPECT_EQ(run.output, Report(c.report)) << c.label;
      EXPECT_EQ(ReadFile("SUPPORT.BBS"), old_bulletin) << c.label;
    }
    std::vector<std::string> left = {"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"};
    if (run.exit_code != 0 && c.report.find("0006:") != std::string::npos) {
      left = {"BOARDS.LST", "OUTPLM.BAK", "OUTPLM.BIN", "OUTPLM.DAT", "PELMAR.CFG", "SUPPORT.BBS"};
    }
    EXPECT_EQ(ListFiles(), left) << c.label;
  }
}

// What stands under the name of the display file's copy, SUPPORT.BBS.pelmar-new: a copy
// that a killed run left goes, and one that a run of another folder is writing (held open
// and locked, sharing everything, as a run holds its copy) keeps this run out.
TEST(WindowsRunTest, TheNameOfTheDisplayFilesCopy) {
  const std::string old_bulletin = "last night's bulletin\r\n";
  const std::string copy_name = "SUPPORT.BBS.pelmar-new";
  const struct {
    const char* label;
    bool being_written;  // held and locked by this process, as a run of another folder
    std::string report;  // empty: the run completes
    std::vector<std::string> left;
  } cases[] = {
      {"left by a killed run", false, "", {"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}},
      {"being written by a run of another folder",
       true,
       "Permission denied in module PELMAR10 at address 0006:0009",
       {"BOARDS.LST", "OUTPLM.BAK", "OUTPLM.BIN", "OUTPLM.DAT", "PELMAR.CFG", "SUPPORT.BBS",
        copy_name}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile("BOARDS.LST", ExampleBoards());
    WriteFile("PELMAR.CFG", ExampleConfig("BOARDS.LST", "SUPPORT"));
    WriteFile("SUPPORT.BBS", old_bulletin);
    testing::RunResult run;
    if (c.being_written) {
      const HostFolder folder = HostFolder::OpenCurrent().OrThrow(FileRole::kNone, FileOp::kOpen);
      HostResult<HostFile> copy =
          folder.CreateFile(copy_name, HostFile::Access::kWrite, 0600, FileRole::kDisplayFile);
      ASSERT_TRUE(copy) << "error " << copy.error();
      copy->Write("half of another run's bulletin", 30);
      HostHandle lock = kNoHandle;
      ASSERT_TRUE(copy->Lock(lock));
      run = RunPelmar();
      Unlock(lock);
    } else {
      WriteFile(copy_name, "half a bulletin");
      run = RunPelmar();
    }
    if (c.report.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_EQ(ReadFile("SUPPORT.BBS"), ExampleDisplayFile());
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output, Report(c.report));
      EXPECT_EQ(ReadFile("SUPPORT.BBS"), old_bulletin);
    }
    EXPECT_EQ(ListFiles(), c.left);
  }
}

// What `folder`'s lock looks like, as pelmar-check looks at it.
HostFolder::LockResult LookAtLock(const HostFolder& folder) {
  return folder.LookAtLock().OrThrow(FileRole::kConfig, FileOp::kLock);
}

// The run's lock, held by another process (this one), keeps a second run out.
TEST(WindowsRunTest, TheFolderLockKeepsASecondRunOut) {
  ScopedTempDir dir;
  WriteFile("BOARDS.LST", Boards());
  WriteFile("PELMAR.CFG", Config("BOARDS.LST", "SUPPORT"));
  {
    const HostFolder folder = HostFolder::OpenCurrent().OrThrow(FileRole::kConfig, FileOp::kOpen);
    ASSERT_EQ(folder.Lock().OrThrow(FileRole::kConfig, FileOp::kLock),
              HostFolder::LockResult::kLocked);
    EXPECT_EQ(LookAtLock(HostFolder::OpenCurrent().OrThrow(FileRole::kConfig, FileOp::kOpen)),
              HostFolder::LockResult::kHeld)
        << "what pelmar-check looks at";
    const testing::RunResult run = RunPelmar();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, Report("Permission denied in module PELMAR10 at address 0001:0009"));
    EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG"}));
  }
  // And once it is let go, the run goes ahead; a look takes nothing that would stop it.
  EXPECT_EQ(LookAtLock(HostFolder::OpenCurrent().OrThrow(FileRole::kConfig, FileOp::kOpen)),
            HostFolder::LockResult::kLocked);
  const HostFolder looking = HostFolder::OpenCurrent().OrThrow(FileRole::kConfig, FileOp::kOpen);
  ASSERT_EQ(LookAtLock(looking), HostFolder::LockResult::kLocked);
  EXPECT_EQ(RunPelmar().exit_code, 0);
}

// The board list under a second name (a hard link) as the display file: the same file,
// which the run knows by its volume and index.
TEST(WindowsRunTest, ASecondNameOfTheSameFileIsAlreadyOpen) {
  ScopedTempDir dir;
  WriteFile("BOARDS.LST", Boards());
  WriteFile("PELMAR.CFG", Config("BOARDS.LST", "SUPPORT"));
  ASSERT_TRUE(CreateHardLinkW(L"SUPPORT.BBS", L"BOARDS.LST", nullptr));

  const testing::RunResult run = RunPelmar();

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, Report("File already open in module PELMAR10 at address 0006:0002"));
  EXPECT_EQ(ReadFile("BOARDS.LST"), Boards());
}

// A drive letter is that drive: the board list is read from it and the display file written
// on it, from its root when no "\\" follows the letter. A letter with no drive behind it
// stops the run where the name is turned into a path.
TEST(WindowsRunTest, DriveLettersInNames) {
  ScopedTempDir dir;
  // P: is this test's own drive; each test that makes one takes another letter.
  std::filesystem::create_directories("P-ROOT\\LISTS");
  const WineDrive drive('P', "P-ROOT");
  if (!drive.ok()) GTEST_SKIP() << "no drive P: can be made here (only under wine)";
  const char missing = MissingDrive();
  ASSERT_NE(missing, 0) << "every letter has a drive";
  const std::string gone = std::string(1, missing) + ":";
  const struct {
    std::string label;
    std::string list;
    std::string base;
    std::string report;  // empty: the display file is written in P-ROOT
    std::string errors;
    std::vector<std::string> left;  // in the run's folder
  } cases[] = {
      {"from the root", "P:\\LISTS\\BOARDS.LST", "P:\\SUPPORT", "", "", {"P-ROOT", "PELMAR.CFG"}},
      {"without a \\ after the letter, lower case",
       "p:lists\\boards.lst",
       "P:SUPPORT",
       "",
       "",
       {"P-ROOT", "PELMAR.CFG"}},
      {"the board list on a drive that is not there",
       gone + "\\BOARDS.LST",
       "SUPPORT",
       "Device unavailable in module PELMAR10 at address 0002:0001",
       "pelmar: " + gone + "\\BOARDS.LST: Device unavailable (there is no drive " + gone + ")\r\n",
       {"P-ROOT", "PELMAR.CFG"}},
      {"the display file on a drive that is not there",
       "P:\\LISTS\\BOARDS.LST",
       gone + "SUPPORT",
       "Device unavailable in module PELMAR10 at address 0006:0001",
       "pelmar: " + gone + "SUPPORT.BBS: Device unavailable (there is no drive " + gone + ")\r\n",
       {"OUTPLM.BAK", "OUTPLM.BIN", "OUTPLM.DAT", "P-ROOT", "PELMAR.CFG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const char* scratch : {"OUTPLM.BAK", "OUTPLM.BIN", "OUTPLM.DAT"}) {
      std::filesystem::remove(scratch);
    }
    std::filesystem::remove("P-ROOT\\SUPPORT.BBS");
    WriteFile("P-ROOT\\LISTS\\BOARDS.LST", ExampleBoards());
    WriteFile("PELMAR.CFG", ExampleConfig(c.list, c.base));

    const testing::RunResult run = testing::RunCommandLine(PELMAR_BINARY, {});

    EXPECT_EQ(ListFiles(), c.left);
    if (c.report.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
      EXPECT_EQ(run.output, kPlainTitle);
      EXPECT_EQ(ListFiles("P-ROOT"), (std::vector<std::string>{"LISTS", "SUPPORT.BBS"}));
      EXPECT_EQ(ReadFile("P-ROOT\\SUPPORT.BBS"), ExampleDisplayFile());
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output, Report(c.report));
      EXPECT_EQ(run.errors, c.errors);
      EXPECT_EQ(ListFiles("P-ROOT"), (std::vector<std::string>{"LISTS"}));
    }
  }
}

// A share of this test's own under wine, which maps \\server\share to the folder
// dosdevices\unc\server\share of its prefix: made for as long as the object lives.
class WineShare {
 public:
  WineShare(const std::string& server, const std::string& share) {
    const std::string prefix = WinePrefixUnixPath();
    if (prefix.empty()) return;
    server_folder_ = WindowsPathOfUnix(prefix + "/dosdevices/unc/" + server);
    std::error_code error;
    std::filesystem::create_directories(server_folder_ + "\\" + share, error);
    if (error) server_folder_.clear();
  }
  ~WineShare() {
    std::error_code error;
    if (!server_folder_.empty()) std::filesystem::remove_all(server_folder_, error);
  }
  WineShare(const WineShare&) = delete;
  WineShare& operator=(const WineShare&) = delete;

  bool ok() const { return !server_folder_.empty(); }

 private:
  std::string server_folder_;
};

// A symbolic link made on the Unix side of the current folder (as on a drive shared with
// Linux), from the entry `link` to `target`, for as long as the object lives: removed on the
// Unix side too, since a link left dangling is one that Windows programs cannot remove.
// `ok()` is false (and nothing is made) where no link can be made (only under wine).
class UnixLink {
 public:
  UnixLink(const std::string& target, const std::string& link) : link_(link) {
    const std::string folder = UnixPathOf(std::filesystem::current_path().string());
    if (WinePrefixUnixPath().empty() || folder.empty()) return;
    unix_path_ = folder + "/" + link;
    ok_ = RunUnixCommand("/bin/ln -s \"" + target + "\" \"" + unix_path_ + "\"",
                         [this] { return Listed(); });
  }
  ~UnixLink() {
    if (!unix_path_.empty()) {
      RunUnixCommand("/bin/rm -f \"" + unix_path_ + "\"", [this] { return !Listed(); });
    }
  }
  UnixLink(const UnixLink&) = delete;
  UnixLink& operator=(const UnixLink&) = delete;

  bool ok() const { return ok_; }

 private:
  bool Listed() const {
    const std::vector<std::string> names = ListFiles();
    return std::find(names.begin(), names.end(), link_) != names.end();
  }

  std::string link_;
  std::string unix_path_;  // empty when none was made
  bool ok_ = false;
};

// A display file that is a symbolic link is refused: replacing it would replace the link
// and leave what it leads to with the old bulletin. A link to a file of the run's own is
// that file, already open. A second name (a hard link) is written in place, so that both
// names show tonight's bulletin.
TEST(WindowsRunTest, ADisplayFileThatIsALink) {
  const std::string old_bulletin = "last night's bulletin\r\n";
  const struct {
    const char* label;
    const char* target;
    bool hard;           // a second name of the target, not a symbolic link
    std::string report;  // empty: the run completes
  } cases[] = {
      {"a link to another file", "REAL.BBS", false,
       "Permission denied in module PELMAR10 at address 0006:0002"},
      {"a link to the run's staging file", "OUTPLM.BIN", false,
       "File already open in module PELMAR10 at address 0006:0002"},
      {"a link to the configuration", "PELMAR.CFG", false,
       "File already open in module PELMAR10 at address 0006:0002"},
      {"a second name of another file", "REAL.BBS", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile("BOARDS.LST", ExampleBoards());
    WriteFile("PELMAR.CFG", ExampleConfig("BOARDS.LST", "SUPPORT"));
    WriteFile("REAL.BBS", old_bulletin);
    // A stale staging file, which the run makes new before the link is opened.
    WriteFile("OUTPLM.BIN", "stale");
    std::optional<UnixLink> link;
    if (c.hard) {
      ASSERT_TRUE(CreateHardLinkW(L"SUPPORT.BBS", L"REAL.BBS", nullptr));
    } else {
      link.emplace(c.target, "SUPPORT.BBS");
      if (!link->ok()) GTEST_SKIP() << "no link can be made here (only under wine)";
    }

    const testing::RunResult run = RunPelmar();

    EXPECT_EQ(ReadFile("PELMAR.CFG"), ExampleConfig("BOARDS.LST", "SUPPORT"));
    if (c.report.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_EQ(ReadFile("REAL.BBS"), ExampleDisplayFile());
      EXPECT_EQ(ReadFile("SUPPORT.BBS"), ExampleDisplayFile());
      EXPECT_EQ(ListFiles(),
                (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "REAL.BBS", "SUPPORT.BBS"}));
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output, Report(c.report));
      EXPECT_EQ(ReadFile("REAL.BBS"), old_bulletin);
      EXPECT_EQ(ListFiles(),
                (std::vector<std::string>{"BOARDS.LST", "OUTPLM.BAK", "OUTPLM.BIN", "OUTPLM.DAT",
                                          "PELMAR.CFG", "REAL.BBS", "SUPPORT.BBS"}));
    }
  }
}

// A \\server\share name reaches the share, whose server and share are taken as written; a
// share that is not there stops the run where the name is turned into a path.
TEST(WindowsRunTest, ShareNames) {
  ScopedTempDir dir;
  // The server's name is this test's own, as a drive letter is.
  const WineShare share("pelmar-test-server", "Board Lists");
  if (!share.ok()) GTEST_SKIP() << "no share can be made here (only under wine)";
  const std::string root = "\\\\pelmar-test-server\\Board Lists\\";
  std::filesystem::create_directories(root + "LISTS");
  const struct {
    std::string label;
    std::string list;
    std::string base;
    std::string report;       // empty: the display file is written in the share
    std::string folder = "";  // where the run starts; empty: the test's temporary folder
  } cases[] = {
      {"both on the share", root + "lists\\boards.lst", root + "SUPPORT", ""},
      // From a folder of the share, a name from the root is one from the share's root.
      {"from the share's root, run in a folder of the share", "\\LISTS\\BOARDS.LST", "\\SUPPORT",
       "", root + "LISTS"},
      {"with / and ..", "//pelmar-test-server/Board Lists/../LISTS/BOARDS.LST",
       "\\\\PELMAR-TEST-SERVER\\board lists\\SUPPORT", ""},
      {"a share that is not there", "\\\\pelmar-test-server\\Other\\BOARDS.LST", "SUPPORT",
       "Device unavailable in module PELMAR10 at address 0002:0001"},
      {"a server that is not there", "\\\\pelmar-no-server\\Board Lists\\BOARDS.LST", "SUPPORT",
       "Device unavailable in module PELMAR10 at address 0002:0001"},
      {"a folder of the share that is not there", root + "OTHER\\BOARDS.LST", "SUPPORT",
       "Path not found in module PELMAR10 at address 0002:0001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(root + "SUPPORT.BBS");
    WriteFile(root + "LISTS\\BOARDS.LST", ExampleBoards());
    const std::filesystem::path test_folder = std::filesystem::current_path();
    if (!c.folder.empty()) std::filesystem::current_path(c.folder);
    WriteFile("PELMAR.CFG", ExampleConfig(c.list, c.base));

    const testing::RunResult run = RunPelmar();

    const std::vector<std::string> left = ListFiles();
    std::filesystem::remove("PELMAR.CFG");
    std::filesystem::current_path(test_folder);
    if (c.report.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_EQ(run.output, kPlainTitle);
      EXPECT_EQ(ReadFile(root + "SUPPORT.BBS"), ExampleDisplayFile());
      const std::vector<std::string> only_inputs =
          c.folder.empty() ? std::vector<std::string>{"PELMAR.CFG"}
                           : std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG"};
      EXPECT_EQ(left, only_inputs);
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output, Report(c.report));
      EXPECT_FALSE(std::filesystem::exists(root + "SUPPORT.BBS"));
    }
  }
}

// The host holding the display file open all through: the run tries again for a minute,
// then stops with the old bulletin whole. It takes that minute (see cmake/windows.cmake).
TEST(WindowsRunTest, DisplayFileHeldPastTheMinuteOfRetries) {
  ScopedTempDir dir;
  const std::string old_bulletin = "last night's bulletin\r\n";
  WriteFile("BOARDS.LST", Boards());
  WriteFile("PELMAR.CFG", Config("BOARDS.LST", "SUPPORT"));
  WriteFile("SUPPORT.BBS", old_bulletin);
  testing::RunResult run;
  {
    // Shared for reading and writing, but not for deleting: the rename over it is refused.
    Holder holder(L"SUPPORT.BBS", GENERIC_READ, kShareReadWrite);
    run = RunPelmar();
  }
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, Report("Permission denied in module PELMAR10 at address 0006:000D"));
  EXPECT_EQ(ReadFile("SUPPORT.BBS"), old_bulletin);
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "OUTPLM.BAK", "OUTPLM.BIN",
                                                   "OUTPLM.DAT", "PELMAR.CFG", "SUPPORT.BBS"}));
}

}  // namespace
}  // namespace pelmar
