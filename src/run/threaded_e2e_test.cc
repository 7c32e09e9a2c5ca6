// Whole runs of the real program at the sizes where every phase goes onto several threads,
// checked against a producer of its own (the shell pipeline of the benchmarks), and the one
// rule for where a text ends, on one core and on several.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/boards.h"
#include "testing/temp_dir.h"

namespace pelmar::testing {
namespace {

// What the program exits with when the child could not make the fault: never pelmar's.
constexpr int kNoFault = 99;

// A board list of `lines` lines in CR LF, generated from `start`: most boards support boards
// of 212 and 415 and others, some unflagged, some without a dash in the telephone field, in
// an order that the sort turns round. With `mixed`, a line in four ends in an LF alone and
// one in sixteen in a CR alone, as in a DOS list with lines added by echo >> and pasted in.
std::string GeneratedList(int lines, std::uint32_t start, bool mixed = false) {
  static const char* const kAreas[] = {"212", "415", "617", "213"};
  std::string text;
  std::uint32_t x = start;
  for (int i = 0; i < lines; ++i) {
    x = x * 1103515245u + 12345u;
    const char* area = kAreas[(x >> 9) % 4];
    const std::string number = std::to_string(1000 + (x >> 13) % 9000);
    const bool dash = (x >> 5) % 17 != 0;
    text += BoardListLine("Board " + std::to_string((x >> 3) % 100000) + " of " + std::to_string(i),
                          std::to_string((x >> 11) % 10000),
                          std::string(area) + (dash ? "-555-" : " 555 ") + number,
                          (x >> 7) % 7 == 0 ? " " : "*", std::to_string((x >> 17) % 30000));
    const std::uint32_t end = (x >> 21) % 16;
    text += !mixed || end > 4 ? "\r\n" : end > 0 ? "\n" : "\r";
  }
  return text;
}

// Every read at a file offset of `from` or more (pread) fails with EIO, for this process
// and those it starts; false where the system refuses the filter.
bool FailReadsFrom(std::uint64_t from) {
#if defined(__x86_64__)
  const auto high = static_cast<std::uint32_t>(from >> 32);
  const auto low = static_cast<std::uint32_t>(from);
  constexpr std::uint32_t kOffset = offsetof(seccomp_data, args) + 3 * sizeof(std::uint64_t);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pread64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kOffset + 4),  // the offset's high half
      BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, high, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, high, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kOffset),  // and its low half
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, low, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  (void)from;
  return false;
#endif
}

// Keeps the process to the first core it may run on.
bool OnOneCore() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return sched_setaffinity(0, sizeof one, &one) == 0;
    }
  }
  return false;
}

int AllowedCores() {
  cpu_set_t allowed;
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

// About 200,000 lines: the board list is read in several segments, the work file sorted in
// many parts and the display file made in several rounds of pages, each on several
// threads. The display file is the shell pipeline's, byte for byte.
TEST(ThreadedRunTest, ALargeListGivesTheBulletinOfTheShellPipeline) {
  const struct {
    const char* label;
    const char* areas;  // the AreaList lines
    int lines;
    bool mixed = false;  // CR LF, LF and CR line ends
  } cases[] = {
      {"every area", "0", 200000},
      {"two areas", "212\r\n415\r\n0", 200000},
      {"every area, the lines ending at CR LF, LF or CR", "0", 200000, true},
  };
  const std::string pipeline = std::string(PELMAR_SOURCE_DIR) + "/bench/pipeline.sh";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    const std::string config = std::string("BOARDS.LST\r\nSUPPORT\r\n") + c.areas + "\r\n";
    WriteFile("PELMAR.CFG", config);
    const std::string list = GeneratedList(c.lines, 2024, c.mixed);
    ASSERT_GT(list.size(), std::size_t{4} * (2 << 20)) << "four segments of the board list";
    WriteFile("BOARDS.LST", list);

    RunResult expected = RunCommandLine("/bin/sh", {pipeline});
    ASSERT_EQ(expected.exit_code, 0) << "the pipeline (it needs mawk) failed: " << expected.errors;
    const std::string bulletin = ReadFile("SUPPORT.BBS").value_or("");
    ASSERT_GT(bulletin.size(), std::size_t{4} << 20) << "several rounds of pages";
    ASSERT_EQ(std::remove("SUPPORT.BBS"), 0);

    const RunResult run = RunPelmar();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, kPlainTitle);
    const std::string got = ReadFile("SUPPORT.BBS").value_or("");
    EXPECT_EQ(got.size(), bulletin.size());
    EXPECT_TRUE(got == bulletin) << "the display file is not the pipeline's";
    EXPECT_EQ(ListFiles(), (std::vector<std::string>{"BOARDS.LST", "PELMAR.CFG", "SUPPORT.BBS"}));
  }
}

// Nothing past the first Ctrl-Z of the board list is read: a read that would fail there
// fails no run, on one core or on several, and the boards before it are listed alone.
TEST(ThreadedRunTest, AReadThatFailsPastTheCtrlZFailsNoRun) {
  constexpr std::uint64_t kFailFrom = std::uint64_t{1} << 20;
  std::string list = GeneratedList(20000, 7);
  const std::size_t ctrl_z = list.find("\r\n", 300 << 10) + 2;
  ASSERT_LT(ctrl_z, kFailFrom);
  const std::string before = list.substr(0, ctrl_z);
  list.insert(ctrl_z, "\x1a");
  while (list.size() < std::size_t{6} << 20) list += GeneratedList(10000, 9);

  const struct {
    const char* label;
    bool one_core;
  } cases[] = {{"one core", true}, {"several cores", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.one_core && AllowedCores() < 2) {
      GTEST_SKIP() << "this machine lets the tests run on one core only";
    }
    ScopedTempDir dir;
    WriteFile("PELMAR.CFG", "BOARDS.LST\r\nSUPPORT\r\n0\r\n");
    WriteFile("BOARDS.LST", before);
    ASSERT_EQ(RunPelmar().exit_code, 0);
    const std::string expected = ReadFile("SUPPORT.BBS").value_or("");
    ASSERT_FALSE(expected.empty());
    WriteFile("BOARDS.LST", list);

    const RunResult run = RunPelmar([&c] {
      if (c.one_core && !OnOneCore()) _exit(kNoFault);
      if (!FailReadsFrom(kFailFrom)) _exit(kNoFault);
    });
    if (run.exit_code == kNoFault) {
      GTEST_SKIP() << "this system refuses a filter that fails reads (seccomp)";
    }
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, kPlainTitle);
    EXPECT_TRUE(ReadFile("SUPPORT.BBS").value_or("") == expected)
        << "the display file lists the boards before the Ctrl-Z";
  }
}

// The same filter, made sure of: a read it fails is reported as the run's read error, so
// the test above would see one.
TEST(ThreadedRunTest, AReadThatFailsBeforeTheCtrlZEndsTheRun) {
  ScopedTempDir dir;
  WriteFile("PELMAR.CFG", "BOARDS.LST\r\nSUPPORT\r\n0\r\n");
  std::string list = GeneratedList(100000, 7);
  list += "\x1a";
  WriteFile("BOARDS.LST", list);
  if (AllowedCores() < 2) GTEST_SKIP() << "this machine lets the tests run on one core only";
  const RunResult run = RunPelmar([] {
    if (!FailReadsFrom(std::uint64_t{1} << 20)) _exit(kNoFault);
  });
  if (run.exit_code == kNoFault) {
    GTEST_SKIP() << "this system refuses a filter that fails reads (seccomp)";
  }
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, std::string(kPlainTitle) +
                            "\r\nDevice I/O error in module PELMAR10 at address 0002:0003\r\n");
}

}  // namespace
}  // namespace pelmar::testing
