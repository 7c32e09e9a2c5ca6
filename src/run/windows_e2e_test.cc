// Runs of pelmar.exe on Windows (under wine in the build): what Windows changes. The
// source tree is reached through wine's drive Z:, the Unix root.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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
using testing::WriteFile;

// A file of the source tree, by its Windows path.
std::string SourceFile(const std::string& relative) {
  std::string path = "Z:" + std::string(PELMAR_SOURCE_DIR) + "/" + relative;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

std::string Report(const std::string& line) {
  return std::string(kPlainTitle) + "\r\n" + line + "\r\n";
}

// A small board list of flagged boards, and what a run makes of it.
std::string Boards() { return testing::BoardListText(testing::MakeBoards(40)); }
std::string Config(const std::string& list, const std::string& base) {
  return DosLines({list, base, "212", "415"});
}

TEST(WindowsRunTest, ExampleGivesTheLinuxDisplayFileByteForByte) {
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", *ReadFile(SourceFile("example/PELMAR.CFG")));
  WriteFile("BOARDS.LST", *ReadFile(SourceFile("example/BOARDS.LST")));

  const testing::RunResult run = RunPelmar();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kPlainTitle);
  EXPECT_EQ(ReadFile("SUPPORT.BBS"), ReadFile(SourceFile("src/run/testdata/SUPPORT.BBS")));
  EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
}

// Every name that Windows opens as a device in any folder, with or without an extension,
// is refused before it is opened, as the board list and as the display file.
TEST(WindowsRunTest, ReservedDeviceNamesAreRefusedInEveryRole) {
  std::vector<std::string> devices = {"CON", "NUL", "AUX", "PRN"};
  for (char digit = '1'; digit <= '9'; ++digit) {
    devices.push_back(std::string("COM") + digit);
    devices.push_back(std::string("LPT") + digit);
  }
  for (const std::string& device : devices) {
    const struct {
      std::string label;
      std::string list;
      std::string base;
      const char* place;
    } cases[] = {
        {"board list " + device, device, "SUPPORT", "0002:0002"},
        {"board list " + device + ".LST in a folder", "SUB\\" + device + ".LST", "SUPPORT",
         "0002:0002"},
        {"display file " + device + ".BBS", "BOARDS.LST", device, "0006:0002"},
        {"a folder named " + device, device + "\\BOARDS.LST", "SUPPORT", "0002:0001"},
    };
    for (const auto& c : cases) {
      ScopedTempDir dir;
      std::filesystem::create_directory("SUB");
      WriteFile("BOARDS.LST", Boards());
      WriteFile("PELMAR.CFG", Config(c.list, c.base));

      const testing::RunResult run = RunPelmar();

      EXPECT_EQ(run.exit_code, 1) << c.label;
      EXPECT_EQ(run.output,
                Report(std::string("Device unavailable in module PELMAR10 at address ") + c.place))
          << c.label;
      // A failure at the display file leaves the scratch files, as everywhere.
      std::vector<std::string> left = {"BOARDS.LST", "PELMAR.CFG", "SUB"};
      if (c.base != "SUPPORT")
        left = {"BOARDS.LST", "OUTPLM.BAK", "OUTPLM.BIN", "OUTPLM.DAT", "PELMAR.CFG", "SUB"};
      EXPECT_EQ(ListFiles(), left) << c.label;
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
      {"display file read, sharing reading alone", L"SUPPORT.BBS", GENERIC_READ, kShareRead, 0,
       "Permission denied in module PELMAR10 at address 0006:0002"},
      {"display file read, sharing reading and writing, let go after 2 s", L"SUPPORT.BBS",
       GENERIC_READ, kShareReadWrite, 2, ""},
      {"display file read, sharing everything, let go after 2 s", L"SUPPORT.BBS", GENERIC_READ,
       kShareAll, 2, ""},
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

// The run's lock, held by another process (this one), keeps a second run out.
TEST(WindowsRunTest, TheFolderLockKeepsASecondRunOut) {
  ScopedTempDir dir;
  WriteFile("BOARDS.LST", Boards());
  WriteFile("PELMAR.CFG", Config("BOARDS.LST", "SUPPORT"));
  {
    const HostFolder folder = HostFolder::OpenCurrent(FileRole::kConfig, FileOp::kOpen);
    ASSERT_TRUE(folder.Lock());
    const testing::RunResult run = RunPelmar();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, Report("Permission denied in module PELMAR10 at address 0001:0009"));
    EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG"}));
  }
  // And once it is let go, the run goes ahead.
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

}  // namespace
}  // namespace pelmar
