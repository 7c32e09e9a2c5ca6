// Real faults, end to end: every case makes one fault happen for real (a full disk, a
// refused open, a lowered limit) in a fresh folder, runs the pelmar binary there and checks
// the one report the run ends with and every file it leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/boards.h"
#include "testing/nobody.h"
#include "testing/temp_dir.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

// Standard input, output and error, the run's folder and one more (the run's lock file
// then finds no descriptor, and the run goes on without it).
constexpr rlim_t kFileLimit = 5;
// Far less than the work file of 600 boards.
constexpr rlim_t kFileSizeLimit = 8192;
// Enough to start the program (it needs 6 MiB), not for a line of 64 MiB nor for sorting
// a work file of more than 16 MiB.
constexpr rlim_t kAddressSpaceLimit = 16 << 20;
constexpr std::size_t kLongLineTail = 64 << 20;

// ---------------------------------------------------------------------------------------
// What a run writes.

// The files a run writes, in the order it writes them.
enum class Output { kWork, kSorted, kStaging, kDisplay };

const char* OutputName(Output output) {
  switch (output) {
    case Output::kWork:
      return "OUTPLM.BAK";
    case Output::kSorted:
      return "OUTPLM.DAT";
    case Output::kStaging:
      return "OUTPLM.BIN";
    case Output::kDisplay:
      return "SUPPORT.BBS";
  }
  return "";
}

// ---------------------------------------------------------------------------------------
// What a folder holds: every entry below it by relative path, with its kind and its bytes
// (for a link, its target).

struct Entry {
  char kind = '?';  // 'f' file, 'd' directory, 'l' symbolic link, 'o' other (a socket)
  std::string bytes;
};
using Tree = std::map<std::string, Entry>;

Tree Snapshot(const fs::path& dir) {
  Tree tree;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    // Lexically: a link must keep its own name, not the name of what it leads to.
    std::string name = item.path().lexically_relative(dir).string();
    if (item.is_symlink()) {
      tree[name] = {'l', fs::read_symlink(item.path()).string()};
    } else if (item.is_directory()) {
      tree[name] = {'d', ""};
    } else if (!item.is_regular_file()) {
      tree[name] = {'o', ""};
    } else {
      tree[name] = {'f', ReadFile(item.path().string()).value_or("(unreadable)")};
    }
  }
  return tree;
}

// Where two byte strings part, without printing megabytes of them.
std::string Difference(const std::string& actual, const std::string& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return "holds " + std::to_string(actual.size()) + " bytes, expected " +
         std::to_string(expected.size()) + ", first difference at byte " + std::to_string(at);
}

// Checks that `left` holds exactly the entries of `expected`.
void ExpectSameTree(const Tree& left, const Tree& expected, std::string_view label) {
  for (const auto& [name, entry] : expected) {
    auto found = left.find(name);
    if (found == left.end()) {
      ADD_FAILURE() << label << ": " << name << " is gone";
    } else if (found->second.kind != entry.kind) {
      ADD_FAILURE() << label << ": " << name << " is of kind " << found->second.kind
                    << ", expected " << entry.kind;
    } else if (found->second.bytes != entry.bytes) {
      ADD_FAILURE() << label << ": " << name << " " << Difference(found->second.bytes, entry.bytes);
    }
  }
  for (const auto& [name, entry] : left) {
    if (!expected.count(name)) ADD_FAILURE() << label << ": the run left " << name;
  }
}

// ---------------------------------------------------------------------------------------
// The fixture: the run's folder as a case makes it. Calls only record what to make; Make()
// makes it, mounting a disk first when the case asks for one, so the files land on it.

class Folder {
 public:
  explicit Folder(const std::string& temp)
      : temp_(temp), run_(temp + "/RUN"), reference_(temp + "/REF") {}
  ~Folder() {
    if (lock_fd_ >= 0) close(lock_fd_);
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // --- inputs; by default PELMAR.CFG names BOARDS.LST, SUPPORT and all areas, and the
  // board list holds three support boards.
  void Config(std::vector<std::string> lines) { config_ = std::move(lines); }
  void NoConfig() { config_.reset(); }
  void Boards(int count) {
    boards_.clear();
    for (int i = 0; i < count; ++i) boards_.push_back(MakeBoard(i, count));
  }
  void BoardListName(std::string name) { board_list_name_ = std::move(name); }
  void NoBoardList() { board_list_name_.reset(); }
  // Ends the board list with one more support board whose line goes on for `tail` bytes.
  void LongLine(std::size_t tail) { long_line_tail_ = tail; }

  // --- more entries of the folder.
  void File(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    extra_bytes_ += bytes.size();
    steps_.emplace_back([this, name, bytes, mode] {
      WriteFile(At(name), bytes);
      chmod(At(name).c_str(), mode);
    });
  }
  void Dir(const std::string& name) {
    steps_.emplace_back([this, name] { fs::create_directory(At(name)); });
  }
  void Symlink(const std::string& name, const std::string& target) {
    steps_.emplace_back([this, name, target] { fs::create_symlink(target, At(name)); });
  }
  void Socket(const std::string& name) {
    steps_.emplace_back([this, name] {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(At(name).size(), sizeof address.sun_path) << "the folder's path is too long";
      At(name).copy(address.sun_path, sizeof address.sun_path - 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
          << std::strerror(errno);
      close(fd);
    });
  }
  // `from` renamed over `name`, as an editor saves a file.
  void Rename(const std::string& from, const std::string& name) {
    steps_.emplace_back([this, from, name] { fs::rename(At(from), At(name)); });
  }
  void HardLink(const std::string& name, const std::string& existing) {
    steps_.emplace_back([this, name, existing] { fs::create_hard_link(At(existing), At(name)); });
  }
  void Fifo(const std::string& name) {
    steps_.emplace_back([this, name] { ASSERT_EQ(mkfifo(At(name).c_str(), 0644), 0); });
  }
  // `name` is a device: a symbolic link to /dev/null.
  void Device(const std::string& name) { Symlink(name, "/dev/null"); }
  // Another run holds `name` locked while the run starts.
  void LockedByAnotherRun(const std::string& name) {
    steps_.emplace_back([this, name] {
      lock_fd_ = open(At(name).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(lock_fd_, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    });
  }
  // Another run writes `name` in place while the run starts: it holds the lock only a
  // writer of the file can take.
  void WriteLockedByAnotherRun(const std::string& name) {
    steps_.emplace_back([this, name] {
      lock_fd_ = open(At(name).c_str(), O_RDWR | O_CLOEXEC);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      ASSERT_EQ(fcntl(lock_fd_, F_OFD_SETLK, &whole), 0) << std::strerror(errno);
    });
  }

  // --- faults.
  // The folder is a disk of its own that fills up halfway through writing `output`.
  void DiskFullDuring(Output output) { disk_full_during_ = output; }
  // The folder is a disk of its own whose table of files is full once the inputs are on it
  // and `spare` more files have been made.
  void NoFreeDirectoryEntry(fsfilcnt_t spare = 0) {
    no_free_entry_ = true;
    spare_entries_ = spare;
  }
  // `name` is a folder on a read-only mount.
  void ReadOnlyMount(std::string name) { read_only_mounts_.push_back(std::move(name)); }
  // The run's folder is open to every user, who can read the inputs and make files in it.
  void OpenToEveryone() { open_to_everyone_ = true; }

  // Makes the folder. May skip the test (a mount refused); check IsSkipped() afterwards.
  void Make() {
    if (disk_full_during_ || no_free_entry_) {
      ASSERT_NO_FATAL_FAILURE(MountDisk());
      if (::testing::Test::IsSkipped()) return;
    } else {
      fs::create_directory(run_);
    }
    fs::permissions(run_, open_to_everyone_ ? fs::perms::all : fs::perms::owner_all);
    fs::permissions(temp_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (config_) WriteInput("PELMAR.CFG", ConfigBytes());
    if (board_list_name_) WriteInput(*board_list_name_, BoardListBytes(long_line_tail_));
    for (const auto& step : steps_) step();
    if (no_free_entry_) {
      ASSERT_NO_FATAL_FAILURE(FillFileTable());
    }
    for (const std::string& name : read_only_mounts_) {
      ASSERT_NO_FATAL_FAILURE(MountReadOnly(name));
      if (::testing::Test::IsSkipped()) return;
    }
  }

  // Runs `binary` in the folder; `in_child` runs in the child before the program starts.
  RunResult Run(const std::string& binary, const std::function<void()>& in_child = {}) {
    const std::string folder = run_;
    return RunProgram(binary, [&folder, &in_child] {
      // Only the descriptors the program is started with: 0, 1 and 2.
      close_range(3, UINT_MAX, 0);
      if (chdir(folder.c_str()) != 0) _exit(126);
      if (in_child) in_child();
    });
  }

  // What `output` holds after a run that wrote it whole.
  std::string Whole(Output output) {
    if (output == Output::kDisplay) return ReferenceDisplay();
    // The boards by their SortLines, which is the order sorting puts them in.
    std::vector<std::pair<std::string, const Board*>> sorted;
    for (const Board& b : boards_) sorted.emplace_back(SortLine(b), &b);
    if (output != Output::kWork) std::sort(sorted.begin(), sorted.end());
    std::string bytes;
    for (const auto& [sort_line, board] : sorted) {
      if (output == Output::kStaging) {
        bytes += StagingRecord(*board);
      } else {
        bytes += sort_line;
        bytes += "\r\n";
      }
    }
    return bytes;
  }

  // The display file of the same run on a folder without a fault. Its lines are cut after
  // column 65, the last one a run reads, so the display file does not change.
  std::string ReferenceDisplay() {
    if (reference_display_) return *reference_display_;
    fs::create_directory(reference_);
    WriteFile(reference_ + "/PELMAR.CFG", ConfigBytes());
    WriteFile(reference_ + "/BOARDS.LST", BoardListBytes(0));
    RunResult run = RunProgram(PELMAR_BINARY, [this] {
      if (chdir(reference_.c_str()) != 0) _exit(126);
    });
    EXPECT_EQ(run.exit_code, 0) << "the run without a fault: " << run.output;
    reference_display_ = ReadFile(reference_ + "/SUPPORT.BBS").value_or("");
    return *reference_display_;
  }

  const std::string& path() const { return run_; }

 private:
  std::string At(const std::string& name) const { return run_ + "/" + name; }

  std::string ConfigBytes() const { return config_ ? DosLines(*config_) : ""; }

  // The board list; its long line, if it has one, goes on for `tail` bytes.
  std::string BoardListBytes(std::size_t tail) const {
    std::string bytes;
    for (const Board& b : boards_) {
      bytes += ListLine(b);
      bytes += "\r\n";
    }
    if (long_line_tail_ > 0) {
      Board last = MakeBoard(static_cast<int>(boards_.size()), static_cast<int>(boards_.size()));
      bytes += ListLine(last);
      bytes.append(tail, 'x');
      bytes += "\r\n";
    }
    return bytes;
  }

  void WriteInput(const std::string& name, const std::string& bytes) {
    WriteFile(At(name), bytes);
    chmod(At(name).c_str(), 0644);
  }

  // Mounts a tmpfs on the run's folder. When it is to fill up while `disk_full_during_` is
  // written, it is sized so that the inputs and every output before that fit whole, and
  // half of that output.
  void MountDisk() {
    std::string options = "huge=never,mode=0700";
    if (disk_full_during_) {
      const Output output = *disk_full_during_;
      const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
      auto pages = [page](const std::string& bytes) { return (bytes.size() + page - 1) / page; };
      std::size_t size = pages(ConfigBytes()) + pages(BoardListBytes(long_line_tail_)) +
                         pages(std::string(extra_bytes_, ' '));
      for (Output before = Output::kWork; before < output;
           before = static_cast<Output>(static_cast<int>(before) + 1)) {
        size += pages(Whole(before));
      }
      const std::size_t failing = pages(Whole(output));
      ASSERT_GE(failing, 2u) << OutputName(output) << " is too short to fill a disk halfway";
      size += failing / 2;
      options += ",size=" + std::to_string(size * page);
    }
    fs::create_directory(run_);
    if (mount("tmpfs", run_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      GTEST_SKIP() << "this machine refuses to mount a tmpfs (" << std::strerror(errno)
                   << "); the full-disk case cannot be made here";
    }
    mounts_.push_back(run_);
  }

  // Shrinks the disk's table of files to the files already on it.
  void FillFileTable() {
    struct statvfs disk;
    ASSERT_EQ(statvfs(run_.c_str(), &disk), 0) << std::strerror(errno);
    const std::string options =
        "nr_inodes=" + std::to_string(disk.f_files - disk.f_ffree + spare_entries_);
    ASSERT_EQ(mount(nullptr, run_.c_str(), nullptr, MS_REMOUNT, options.c_str()), 0)
        << "cannot shrink the table of files: " << std::strerror(errno);
  }

  void MountReadOnly(const std::string& name) {
    const std::string source = temp_ + "/RW." + name;
    fs::create_directory(source);
    fs::create_directory(At(name));
    if (mount(source.c_str(), At(name).c_str(), nullptr, MS_BIND, nullptr) != 0) {
      GTEST_SKIP() << "this machine refuses a bind mount (" << std::strerror(errno)
                   << "); the read-only case cannot be made here";
    }
    mounts_.push_back(At(name));
    if (mount(nullptr, At(name).c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      GTEST_SKIP() << "this machine refuses to make a bind mount read-only ("
                   << std::strerror(errno) << ")";
    }
  }

  std::string temp_;
  std::string run_;
  std::string reference_;
  std::optional<std::vector<std::string>> config_ =
      std::vector<std::string>{"BOARDS.LST", "SUPPORT", "0"};
  std::optional<std::string> board_list_name_ = "BOARDS.LST";
  std::vector<Board> boards_ = {MakeBoard(0, 3), MakeBoard(1, 3), MakeBoard(2, 3)};
  std::size_t long_line_tail_ = 0;
  std::vector<std::function<void()>> steps_;
  std::size_t extra_bytes_ = 0;  // of the files made by File()
  int lock_fd_ = -1;
  std::optional<Output> disk_full_during_;
  bool no_free_entry_ = false;
  std::vector<std::string> read_only_mounts_;
  bool open_to_everyone_ = false;
  fsfilcnt_t spare_entries_ = 0;
  std::vector<std::string> mounts_;
  std::optional<std::string> reference_display_;
};

// ---------------------------------------------------------------------------------------
// How the program is started.

enum class Start {
  kPlain,
  kAsNobody,           // as the unprivileged user nobody
  kFewFiles,           // with no descriptor free beyond one
  kSmallAddressSpace,  // under an address-space limit, on a binary without sanitizers
  kSmallFileSize,      // under a file-size limit
  kOpenUmask,          // under umask 000, which takes no permission bit away
};

void Limit(int resource, rlim_t value) {
  rlimit limit{value, value};
  if (setrlimit(resource, &limit) != 0) _exit(125);
}

// True when an address-space limit holds here: an emulator that runs the tests and the
// program (qemu-user) accepts the limit and never applies it, as its own memory is in the
// same space.
bool AddressSpaceLimitHolds() {
  const pid_t child = fork();
  if (child == 0) {
    Limit(RLIMIT_AS, kAddressSpaceLimit);
    void* memory = mmap(nullptr, 4 * kAddressSpaceLimit, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    _exit(memory == MAP_FAILED ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// True when `binary` starts with only kFileLimit descriptors: one that is started through
// an emulator (qemu-user, through binfmt_misc) needs more for the emulator's own files.
bool StartsWithFewFiles(const std::string& binary) {
  ScopedTempDir temp;
  const RunResult run = RunProgram(binary, [] { Limit(RLIMIT_NOFILE, kFileLimit); });
  return run.output.starts_with(kPlainTitle);
}

// True when user nobody may run `binary`, which it cannot when a folder on the way is
// closed to other users.
// ---------------------------------------------------------------------------------------
// The cases.

struct FaultCase {
  std::string name;   // the test's name
  std::string label;  // the situation, for messages
  bool needs_root;
  std::function<void(Folder&)> make;
  Start start;
  std::string report;  // the report's line, without the CR LF around it
  // The outputs the run finished before the failure, which it must leave whole.
  std::vector<Output> whole;
  // The output that filled the disk, which must hold all that fitted.
  std::optional<Output> filled = std::nullopt;
};

const FaultCase kFixedCases[] = {
    {"DiskFullWhileStaging",
     "the disk fills up while OUTPLM.BIN is written",
     true,
     [](Folder& f) {
       f.Boards(600);
       f.DiskFullDuring(Output::kStaging);
     },
     Start::kPlain,
     "Disk full in module PELMAR10 at address 0005:0004",
     {Output::kWork, Output::kSorted},
     Output::kStaging},
    // A staging file of several blocks is written by a thread of its own, whose failure
    // ends the run all the same.
    {"DiskFullWhileStagingOnTheWriterThread",
     "the disk fills up while a thread writes the blocks of OUTPLM.BIN",
     true,
     [](Folder& f) {
       f.Boards(6000);
       f.DiskFullDuring(Output::kStaging);
     },
     Start::kPlain,
     "Disk full in module PELMAR10 at address 0005:0004",
     {Output::kWork, Output::kSorted},
     Output::kStaging},
    // The new display file is written beside the old one, which the disk filling up
    // leaves as it was; the new copy is removed.
    {"DiskFullWhileWritingTheDisplayFileKeepsTheOldOne",
     "the disk fills up while the new display file is written",
     true,
     [](Folder& f) {
       f.Boards(600);
       f.File("SUPPORT.BBS", "last week's bulletin\r\n");
       f.DiskFullDuring(Output::kDisplay);
     },
     Start::kPlain,
     "Disk full in module PELMAR10 at address 0006:0004",
     {Output::kWork, Output::kSorted, Output::kStaging}},
    {"DiskFullWhileWritingTheWorkFile",
     "the disk fills up while OUTPLM.BAK is written",
     true,
     [](Folder& f) {
       f.Boards(600);
       f.DiskFullDuring(Output::kWork);
     },
     Start::kPlain,
     "Disk full in module PELMAR10 at address 0003:0004",
     {},
     Output::kWork},
    // A list of several MiB is selected on several threads, where the machine has more than
    // one core: the chunks still held when the failure unwinds are dropped quietly, and the
    // run reports the write that failed.
    {"DiskFullWhileSelectingOnSeveralThreads",
     "the disk fills up while a large board list is selected into OUTPLM.BAK on several threads",
     true,
     [](Folder& f) {
       f.Boards(60000);
       f.DiskFullDuring(Output::kWork);
     },
     Start::kPlain,
     "Disk full in module PELMAR10 at address 0003:0004",
     {},
     Output::kWork},
    {"DiskFullWhileSorting",
     "the disk fills up while OUTPLM.DAT is written",
     true,
     [](Folder& f) {
       f.Boards(600);
       f.DiskFullDuring(Output::kSorted);
     },
     Start::kPlain,
     "Disk full in module PELMAR10 at address 0004:0004",
     {Output::kWork},
     Output::kSorted},
    {"DiskFullUnderAFileSizeLimit",
     "a file-size limit stops the writing of OUTPLM.BAK",
     false,
     [](Folder& f) { f.Boards(600); },
     Start::kSmallFileSize,
     "Disk full in module PELMAR10 at address 0003:0004",
     {},
     Output::kWork},

    {"PermissionDeniedAnotherRunHoldsTheLock",
     "another run of the same folder is under way",
     false,
     // The lock is the folder's lock file, which replacing PELMAR.CFG does not change.
     [](Folder& f) {
       f.File(".pelmar-lock", "", 0600);
       f.LockedByAnotherRun(".pelmar-lock");
       f.File("NEW.CFG", "BOARDS.LST\r\nSUPPORT\r\n0\r\n");
       f.Rename("NEW.CFG", "PELMAR.CFG");
     },
     Start::kPlain,
     "Permission denied in module PELMAR10 at address 0001:0009",
     {}},
    {"PermissionDeniedAnotherRunWritesTheSameDisplayFile",
     "a run of another folder is writing the same display file",
     false,
     // Its copy, private until it is complete, as a run's copy is.
     [](Folder& f) {
       f.File("SUPPORT.BBS", "last week's bulletin\r\n");
       f.File("SUPPORT.BBS.pelmar-new", "half of another run's bulletin", 0600);
       f.LockedByAnotherRun("SUPPORT.BBS.pelmar-new");
     },
     Start::kPlain,
     "Permission denied in module PELMAR10 at address 0006:0009",
     {Output::kWork, Output::kSorted, Output::kStaging}},

    {"PermissionDeniedAnotherRunWritesTheSameHardLinkedDisplayFile",
     "a run of another folder writes the same display file in place, through its second name",
     false,
     [](Folder& f) {
       f.File("SUPPORT.BBS", "last week's bulletin\r\n");
       f.HardLink("HOST.BBS", "SUPPORT.BBS");
       f.WriteLockedByAnotherRun("HOST.BBS");
     },
     Start::kPlain,
     "Permission denied in module PELMAR10 at address 0006:0009",
     {Output::kWork, Output::kSorted, Output::kStaging}},
    // A new copy that cannot be made for want of room is no reason to write in place. The
    // room left is for the lock file and the three scratch files.
    {"TooManyFilesNoFreeDirectoryEntryForTheCopy",
     "no directory entry is free for the display file's new copy",
     true,
     [](Folder& f) {
       f.File("SUPPORT.BBS", "last week's bulletin\r\n");
       f.NoFreeDirectoryEntry(4);
     },
     Start::kPlain,
     "Too many files in module PELMAR10 at address 0006:0002",
     {Output::kWork, Output::kSorted, Output::kStaging}},

    {"AccessErrorDisplayFileReadOnlyToTheUser",
     "the display file exists and the run's user may not write it",
     true,
     [](Folder& f) {
       f.OpenToEveryone();
       f.File("SUPPORT.BBS", "last week's bulletin\r\n", 0444);
     },
     Start::kAsNobody,
     "Path/File access error in module PELMAR10 at address 0006:0002",
     {Output::kWork, Output::kSorted, Output::kStaging}},
    {"AccessErrorDirectoryInPlaceOfTheDisplayFile",
     "a directory stands where the display file should be",
     false,
     [](Folder& f) { f.Dir("SUPPORT.BBS"); },
     Start::kPlain,
     "Path/File access error in module PELMAR10 at address 0006:0002",
     {Output::kWork, Output::kSorted, Output::kStaging}},

    {"PermissionDeniedDisplayFileOnReadOnlyMount",
     "the display file is on a read-only mount",
     true,
     [](Folder& f) {
       f.Config({"BOARDS.LST", "RO\\SUPPORT", "0"});
       f.ReadOnlyMount("RO");
     },
     Start::kPlain,
     "Permission denied in module PELMAR10 at address 0006:0002",
     {Output::kWork, Output::kSorted, Output::kStaging}},

    // Every phase holds two files at once, so a limit set at the start stops the first
    // phase that opens a second one: selection, when it creates OUTPLM.BAK. The run looks
    // the name up in the folder before creating the file, and that listing is what fails.
    {"TooManyFilesForTheWorkFile",
     "no descriptor is free to create OUTPLM.BAK",
     false,
     [](Folder&) {},
     Start::kFewFiles,
     "Too many files in module PELMAR10 at address 0003:0001",
     {}},

    {"DeviceUnavailableBoardListOnAnotherDrive",
     "the board list is on drive D:, which does not exist",
     false,
     [](Folder& f) {
       f.Config({"D:BOARDS.LST", "SUPPORT", "0"});
     },
     Start::kPlain,
     "Device unavailable in module PELMAR10 at address 0002:0001",
     {}},
    {"DeviceUnavailableDisplayFileIsASocket",
     "the display file is a socket, which no program can open",
     false,
     [](Folder& f) { f.Socket("SUPPORT.BBS"); },
     Start::kPlain,
     "Device unavailable in module PELMAR10 at address 0006:0002",
     {Output::kWork, Output::kSorted, Output::kStaging}},

    // The host reports a full table of files as a full disk (ENOSPC) when the file is
    // created, before anything is written.
    {"TooManyFilesNoFreeDirectoryEntry",
     "no directory entry is free for OUTPLM.BAK",
     true,
     [](Folder& f) { f.NoFreeDirectoryEntry(); },
     Start::kPlain,
     "Too many files in module PELMAR10 at address 0003:0002",
     {}},

    {"PathNotFoundBoardListFolderMissing",
     "a folder of the board-list path does not exist",
     false,
     [](Folder& f) {
       f.Config({"NODIR\\BOARDS.LST", "SUPPORT", "0"});
     },
     Start::kPlain,
     "Path not found in module PELMAR10 at address 0002:0001",
     {}},
    {"PathNotFoundBoardListFolderIsAFile",
     "a folder of the board-list path is a plain file",
     false,
     [](Folder& f) {
       f.Config({"PLAIN\\BOARDS.LST", "SUPPORT", "0"});
       f.File("PLAIN", "not a folder\r\n");
     },
     Start::kPlain,
     "Path not found in module PELMAR10 at address 0002:0001",
     {}},
    {"PathNotFoundDisplayFolderMissing",
     "a folder of the display file's name does not exist",
     false,
     [](Folder& f) {
       f.Config({"BOARDS.LST", "NODIR\\SUPPORT", "0"});
     },
     Start::kPlain,
     "Path not found in module PELMAR10 at address 0006:0001",
     {Output::kWork, Output::kSorted, Output::kStaging}},
    {"PathNotFoundDisplayFolderIsAFile",
     "a folder of the display file's name is a plain file",
     false,
     [](Folder& f) {
       f.Config({"BOARDS.LST", "PLAIN\\SUPPORT", "0"});
       f.File("PLAIN", "not a folder\r\n");
     },
     Start::kPlain,
     "Path not found in module PELMAR10 at address 0006:0001",
     {Output::kWork, Output::kSorted, Output::kStaging}},

    {"FileNotFoundNoConfig",
     "there is no PELMAR.CFG",
     false,
     [](Folder& f) { f.NoConfig(); },
     Start::kPlain,
     "File not found in module PELMAR10 at address 0001:0002",
     {}},
    {"FileNotFoundNoBoardList",
     "there is no board list",
     false,
     [](Folder& f) { f.NoBoardList(); },
     Start::kPlain,
     "File not found in module PELMAR10 at address 0002:0002",
     {}},

    {"FileAlreadyOpenBoardListIsTheWorkFileInLowerCase",
     "the board list is OUTPLM.BAK, written in lower case",
     false,
     [](Folder& f) {
       f.Config({"outplm.bak", "SUPPORT", "0"});
       f.BoardListName("OUTPLM.BAK");
     },
     Start::kPlain,
     "File already open in module PELMAR10 at address 0003:0002",
     {}},
    {"FileAlreadyOpenBoardListIsAHardLinkToTheWorkFile",
     "the board list is a hard link to OUTPLM.BAK",
     false,
     [](Folder& f) { f.HardLink("OUTPLM.BAK", "BOARDS.LST"); },
     Start::kPlain,
     "File already open in module PELMAR10 at address 0003:0002",
     {}},

    {"FileAlreadyOpenSortedFileIsAHardLinkToTheBoardList",
     "OUTPLM.DAT is a hard link to the board list",
     false,
     [](Folder& f) { f.HardLink("OUTPLM.DAT", "BOARDS.LST"); },
     Start::kPlain,
     "File already open in module PELMAR10 at address 0004:0002",
     {Output::kWork}},
    {"FileAlreadyOpenStagingFileIsALinkToTheConfiguration",
     "OUTPLM.BIN is a symbolic link to PELMAR.CFG",
     false,
     [](Folder& f) { f.Symlink("OUTPLM.BIN", "PELMAR.CFG"); },
     Start::kPlain,
     "File already open in module PELMAR10 at address 0005:0002",
     {Output::kWork, Output::kSorted}},
    {"FileAlreadyOpenStagingFileIsALinkToTheSortedFile",
     "OUTPLM.BIN is a symbolic link to OUTPLM.DAT, written earlier in the run",
     false,
     [](Folder& f) { f.Symlink("OUTPLM.BIN", "OUTPLM.DAT"); },
     Start::kPlain,
     "File already open in module PELMAR10 at address 0005:0002",
     {Output::kWork, Output::kSorted}},
    {"FileAlreadyOpenDisplayFileIsTheBoardList",
     "the board list is BOARDS.BBS and the base name BOARDS",
     false,
     [](Folder& f) {
       f.Config({"BOARDS.BBS", "BOARDS", "0"});
       f.BoardListName("BOARDS.BBS");
     },
     Start::kPlain,
     "File already open in module PELMAR10 at address 0006:0002",
     {Output::kWork, Output::kSorted, Output::kStaging}},
    {"FileAlreadyOpenDisplayFileIsALinkToTheConfiguration",
     "the display file is a symbolic link to PELMAR.CFG",
     false,
     [](Folder& f) { f.Symlink("SUPPORT.BBS", "PELMAR.CFG"); },
     Start::kPlain,
     "File already open in module PELMAR10 at address 0006:0002",
     {Output::kWork, Output::kSorted, Output::kStaging}},
    {"FileAlreadyOpenDisplayFileIsALinkToTheStagingFile",
     "the display file is a symbolic link to OUTPLM.BIN",
     false,
     [](Folder& f) { f.Symlink("SUPPORT.BBS", "OUTPLM.BIN"); },
     Start::kPlain,
     "File already open in module PELMAR10 at address 0006:0002",
     {Output::kWork, Output::kSorted, Output::kStaging}},

    {"OutOfStringSpaceLongLineUnderAnAddressSpaceLimit",
     "a board-list line of 64 MiB under a 16 MiB address-space limit",
     false,
     [](Folder& f) {
       f.Boards(2);
       f.LongLine(kLongLineTail);
     },
     Start::kSmallAddressSpace,
     "Out of string space in module PELMAR10 at address 0002:0003",
     // The two boards before the long line were selected; the work file keeps them.
     {Output::kWork}},

    // Sorting holds all of OUTPLM.BAK in memory: here 320000 boards, 17 MB of lines.
    {"OutOfMemorySortingUnderAnAddressSpaceLimit",
     "the work file does not fit in memory under a 16 MiB address-space limit",
     false,
     [](Folder& f) { f.Boards(320000); },
     Start::kSmallAddressSpace,
     "Out of memory in module PELMAR10 at address 0003:0008",
     {Output::kWork}},

    // A name is at most 129 characters: a line 1 longer than that is a bad name however
    // long it is, and is never held whole (the limit leaves no room for 64 MiB).
    {"BadFileNameConfigLineOf64MiBUnderAnAddressSpaceLimit",
     "line 1 of PELMAR.CFG is 64 MiB long, under a 16 MiB address-space limit",
     false,
     [](Folder& f) {
       f.Config({std::string(kLongLineTail, 'B'), "SUPPORT", "0"});
     },
     Start::kSmallAddressSpace,
     "Bad file name in module PELMAR10 at address 0002:0001",
     {}},
    // The scratch files are written by the run's user alone, also where the umask would let
    // anyone write them.
    {"ScratchFilesOfAFailedRunUnderAnOpenUmask",
     "a run under umask 000 fails after writing its scratch files",
     false,
     [](Folder& f) {
       f.Config({"BOARDS.LST", "SUPPORTERS", "0"});
     },
     Start::kOpenUmask,
     "Bad file name in module PELMAR10 at address 0006:0001",
     {Output::kWork, Output::kSorted, Output::kStaging}},

    {"InputPastEndConfigOfOneLine",
     "PELMAR.CFG has one line",
     false,
     [](Folder& f) { f.Config({"BOARDS.LST"}); },
     Start::kPlain,
     "Input past end of file in module PELMAR10 at address 0001:0003",
     {}},
    {"InputPastEndConfigEmpty",
     "PELMAR.CFG is empty",
     false,
     [](Folder& f) { f.Config({}); },
     Start::kPlain,
     "Input past end of file in module PELMAR10 at address 0001:0003",
     {}},
    {"BadFileNameBaseNameOfTenCharacters",
     "the display file's base name is SUPPORTERS",
     false,
     [](Folder& f) {
       f.Config({"BOARDS.LST", "SUPPORTERS", "0"});
     },
     Start::kPlain,
     "Bad file name in module PELMAR10 at address 0006:0001",
     {Output::kWork, Output::kSorted, Output::kStaging}},
    {"BadFileNameBaseNameWithAnExtension",
     "the display file's base name is SUPPORT.TXT, which gives SUPPORT.TXT.BBS",
     false,
     [](Folder& f) {
       f.Config({"BOARDS.LST", "SUPPORT.TXT", "0"});
     },
     Start::kPlain,
     "Bad file name in module PELMAR10 at address 0006:0001",
     {Output::kWork, Output::kSorted, Output::kStaging}},
    {"BadFileNameBoardListWithAPlus",
     "the board-list path holds a \"+\"",
     false,
     [](Folder& f) {
       f.Config({"BOARDS+.LST", "SUPPORT", "0"});
     },
     Start::kPlain,
     "Bad file name in module PELMAR10 at address 0002:0001",
     {}},
    {"BadFileNameOrNumberEmptyBoardListPath",
     "the board-list path is empty",
     false,
     [](Folder& f) {
       f.Config({"", "SUPPORT", "0"});
     },
     Start::kPlain,
     "Bad file name or number in module PELMAR10 at address 0002:0001",
     {}},
};

// Every file of a run must be a regular file: each role, with a file of every other kind in
// its place, is refused when it is opened, without waiting on a FIFO or a device.
std::vector<FaultCase> KindCases() {
  struct Role {
    const char* name;  // for the test's name
    const char* file;  // the file in the folder
    const char* digits;
    std::vector<Output> whole;  // the outputs before it
  };
  const Role roles[] = {
      {"Config", "PELMAR.CFG", "0001", {}},
      {"BoardList", "BOARDS.LST", "0002", {}},
      {"WorkFile", "OUTPLM.BAK", "0003", {}},
      {"SortedFile", "OUTPLM.DAT", "0004", {Output::kWork}},
      {"StagingFile", "OUTPLM.BIN", "0005", {Output::kWork, Output::kSorted}},
      {"DisplayFile", "SUPPORT.BBS", "0006", {Output::kWork, Output::kSorted, Output::kStaging}},
  };
  struct Kind {
    const char* name;
    const char* text;
    void (Folder::*make)(const std::string&);
  };
  const Kind kinds[] = {
      {"Fifo", "Device unavailable", &Folder::Fifo},
      {"Device", "Device unavailable", &Folder::Device},
      {"Socket", "Device unavailable", &Folder::Socket},
      {"Directory", "Path/File access error", &Folder::Dir},
  };
  std::vector<FaultCase> cases;
  for (const Role& role : roles) {
    for (const Kind& kind : kinds) {
      const std::string file = role.file;
      auto make = kind.make;
      cases.push_back(
          {std::string(kind.name) + "As" + role.name,
           std::string("a ") + kind.name + " in place of " + file, false,
           [file, make](Folder& f) {
             if (file == "PELMAR.CFG") f.NoConfig();
             if (file == "BOARDS.LST") f.NoBoardList();
             (f.*make)(file);
           },
           Start::kPlain,
           std::string(kind.text) + " in module PELMAR10 at address " + role.digits + ":0002",
           role.whole});
    }
  }
  return cases;
}

std::vector<FaultCase> AllCases() {
  std::vector<FaultCase> cases(std::begin(kFixedCases), std::end(kFixedCases));
  for (FaultCase& c : KindCases()) cases.push_back(std::move(c));
  return cases;
}

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, EndsWithTheReportAndKeepsEveryByteWritten) {
  const FaultCase& c = GetParam();
  SCOPED_TRACE(c.label);
  if (c.needs_root && geteuid() != 0) {
    GTEST_SKIP() << c.label << ": making this fault needs root (a mount or another user)";
  }
  std::string binary = PELMAR_BINARY;
  // The sanitizers reserve more address space than the limit allows: the same program
  // built without them, in the same tree.
  if (c.start == Start::kSmallAddressSpace) binary = PELMAR_PLAIN_BINARY;
  if (c.start == Start::kAsNobody && !NobodyCanRun(binary)) {
    GTEST_SKIP() << c.label << ": user nobody cannot run " << binary;
  }
  if (c.start == Start::kSmallAddressSpace && !AddressSpaceLimitHolds()) {
    GTEST_SKIP() << c.label << ": this system accepts an address-space limit and does not "
                 << "apply it (as qemu-user does), so no run can be made to run out of memory";
  }
  if (c.start == Start::kFewFiles && !StartsWithFewFiles(binary)) {
    GTEST_SKIP() << c.label << ": the program does not start here with " << kFileLimit
                 << " descriptors (an emulator such as qemu-user needs some of its own)";
  }

  ScopedTempDir temp;
  Folder folder(temp.path());
  c.make(folder);
  std::optional<std::string> filled;
  if (c.filled) filled = folder.Whole(*c.filled);
  ASSERT_NO_FATAL_FAILURE(folder.Make());
  if (IsSkipped()) return;
  // What the run may change: the outputs it writes; everything else stays as it is.
  Tree expected = Snapshot(folder.path());
  for (Output output : c.whole) expected[OutputName(output)] = {'f', folder.Whole(output)};

  RunResult run = folder.Run(binary, [&c] {
    switch (c.start) {
      case Start::kPlain:
        break;
      case Start::kAsNobody:
        BecomeNobody();
        break;
      case Start::kFewFiles:
        Limit(RLIMIT_NOFILE, kFileLimit);
        break;
      case Start::kSmallAddressSpace:
        Limit(RLIMIT_AS, kAddressSpaceLimit);
        break;
      case Start::kSmallFileSize:
        Limit(RLIMIT_FSIZE, kFileSizeLimit);
        break;
      case Start::kOpenUmask:
        umask(0);
        break;
    }
  });

  EXPECT_EQ(run.exit_code, 1) << c.label;
  EXPECT_EQ(run.output, Report(c.report)) << c.label;
  Tree left = Snapshot(folder.path());
  if (c.filled) {
    const std::string name = OutputName(*c.filled);
    const std::string got = left.count(name) ? left[name].bytes : "(missing)";
    EXPECT_LT(got.size(), filled->size()) << c.label << ": " << name << " was written whole";
    EXPECT_TRUE(filled->starts_with(got))
        << c.label << ": " << name << " is not what the run wrote: " << Difference(got, *filled);
    if (c.start == Start::kSmallFileSize) {
      EXPECT_EQ(got.size(), kFileSizeLimit) << c.label << ": all that the limit allows";
    } else {
      // All that fitted was written: not one more byte fits.
      int fd = open((folder.path() + "/" + name).c_str(), O_WRONLY | O_APPEND);
      errno = 0;
      EXPECT_EQ(write(fd, "x", 1), -1) << c.label << ": the disk still had room";
      EXPECT_EQ(errno, ENOSPC) << c.label;
      close(fd);
    }
    left.erase(name);
  }
  ExpectSameTree(left, expected, c.label);
  // What another user wrote into a scratch file a failed run left would end up in the
  // bulletin of a run that read it back: whatever the umask, only the run's user may write
  // them.
  for (const Output output : c.whole) {
    struct stat st {};
    if (output == Output::kDisplay ||
        stat((folder.path() + "/" + OutputName(output)).c_str(), &st) != 0) {
      continue;
    }
    EXPECT_EQ(st.st_mode & 0022, 0u)
        << c.label << ": group or others may write " << OutputName(output);
  }
}

INSTANTIATE_TEST_SUITE_P(RealFaults, FaultTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& test) {
                           return std::string(test.param.name);
                         });

// The line that the address-space limit stops is no problem without the limit: it is read
// whole, its board is listed, and the run ends as usual.
TEST(LongLineTest, ALineOf64MiBIsReadWholeWithoutALimit) {
  ScopedTempDir temp;
  Folder folder(temp.path());
  folder.Boards(2);
  folder.LongLine(kLongLineTail);
  ASSERT_NO_FATAL_FAILURE(folder.Make());
  const Tree before = Snapshot(folder.path());

  RunResult run = folder.Run(PELMAR_BINARY);

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kPlainTitle);
  Tree expected = before;
  expected["SUPPORT.BBS"] = {'f', folder.ReferenceDisplay()};
  ExpectSameTree(Snapshot(folder.path()), expected, "a line of 64 MiB without a limit");
  EXPECT_NE(expected["SUPPORT.BBS"].bytes.find("Fault Board 0002"), std::string::npos)
      << "the long line's board is listed";
}

}  // namespace
}  // namespace pelmar::testing
