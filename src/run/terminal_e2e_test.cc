// The console on a terminal: a cleared screen and the coloured title, and after a failure
// the one key the run waits for. With standard input or output redirected there is no
// prompt and no wait. The program runs on a pseudo-terminal, as it would on the console.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "testing/child_program.h"
#include "testing/temp_dir.h"

namespace pelmar::testing {
namespace {

constexpr std::string_view kColouredTitle =
    "\x1b[0m\x1b[2J\x1b[H"
    "\x1b[30;46m Pelmarosa v1.0 \x1b[30;47m by Orvanel \x1b[0m\r\n";
constexpr std::string_view kNoConfigReport =
    "\r\nFile not found in module PELMAR10 at address 0001:0002\r\n";
// The line on standard error that names the missing file; "@" stands for the run's folder.
constexpr std::string_view kNoConfigLine = "pelmar: PELMAR.CFG (@/PELMAR.CFG): File not found\n";
constexpr std::string_view kPrompt = "\r\nHit any key to return to system";
// Keys the sysop types before the prompt shows; the terminal echoes them as they come.
constexpr std::string_view kTypedAhead = "abc";
constexpr std::string_view kKey = "k";
// A guard against a run that hangs, not a measure of anything: no step takes this long.
constexpr std::chrono::seconds kGiveUp{30};

// Which of the program's standard files are not the terminal.
enum class Redirect {
  kNone,
  kInput,       // standard input from /dev/null
  kOutput,      // standard output into a pipe
  kBackground,  // none, but the run is a job in the background of the terminal's shell
};

// The pelmar binary in the current folder, on a pseudo-terminal set up as a console usually
// is (see ChildProgram). The program waits at a gate until Start(), so that keys can be
// typed before it runs.
class TerminalRun {
 public:
  explicit TerminalRun(Redirect redirect)
      : child_(PELMAR_BINARY, Setup(redirect)), master_(child_.terminal()) {}

  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  void Start() { child_.Release(); }

  // Reads what the terminal shows until it shows `text`; false when the run ended first.
  bool Shows(std::string_view text) {
    const auto give_up = std::chrono::steady_clock::now() + kGiveUp;
    while (screen_.find(text) == std::string::npos) {
      if (!Pump() || std::chrono::steady_clock::now() > give_up) return false;
    }
    return true;
  }

  // How /proc shows a process blocked in read(2) on standard input.
  inline static const std::string kReadOfStandardInput = std::to_string(SYS_read) + " 0x0 ";

  // Waits until the program is blocked reading standard input; false when it ended first.
  bool WaitsForKey() {
    const std::string syscall = "/proc/" + std::to_string(child_.pid()) + "/syscall";
    const auto give_up = std::chrono::steady_clock::now() + kGiveUp;
    while (std::chrono::steady_clock::now() < give_up) {
      // The number of read(2), then descriptor 0: "0 0x0 ..." on x86-64, "63 0x0 ..." on
      // ARM64.
      if (ReadFile(syscall).value_or("").starts_with(kReadOfStandardInput)) return true;
      if (child_.Exited()) return false;
      Pump();
    }
    return false;
  }

  // Reads everything to the end and returns the program's exit code (-1 when it did not
  // exit by itself).
  int Finish() {
    const auto give_up = std::chrono::steady_clock::now() + kGiveUp;
    while (Pump()) {
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "the run did not end by itself";
        return -1;
      }
    }
    const RunResult result = child_.Wait();
    piped_ = result.output;
    return result.exit_code;
  }

  // The terminal's modes now (on the master side of a pseudo-terminal, the slave's).
  termios Modes() const {
    termios modes{};
    tcgetattr(master_, &modes);
    return modes;
  }

  const std::string& screen() const { return screen_; }
  const std::string& piped() const { return piped_; }

 private:
  static ProgramSetup Setup(Redirect redirect) {
    ProgramSetup setup;
    setup.name = "pelmar";
    setup.gated = true;
    setup.only_standard_files = true;
    setup.input = redirect == Redirect::kInput ? Stream::kNull : Stream::kTerminal;
    // Captured, a redirected standard output is what piped() returns.
    setup.output = redirect == Redirect::kOutput ? Stream::kCaptured : Stream::kTerminal;
    setup.errors = Stream::kTerminal;
    if (redirect == Redirect::kBackground) {
      setup.in_child = [] {
        // As a shell starts `pelmar &`: a process group of its own, which is not the
        // terminal's foreground group, here that of the process that waits for it.
        const pid_t job = fork();
        if (job < 0) _exit(126);
        if (job > 0) {
          int status = 0;
          while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
          }
          _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
        }
        setpgid(0, 0);
      };
    }
    return setup;
  }

  // Takes in what arrived within a short while; false once the terminal is at its end.
  bool Pump() {
    if (!master_open_) return false;
    pollfd ready{master_, POLLIN, 0};
    poll(&ready, 1, 10);
    if (ready.revents != 0) {
      // The master reports EIO once the program and its children have let go of the slave.
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) screen_.append(buffer, static_cast<std::size_t>(got));
      if (got <= 0 && errno != EINTR && errno != EAGAIN) master_open_ = false;
    }
    return master_open_;
  }

  ChildProgram child_;
  int master_;
  bool master_open_ = true;
  std::string screen_;
  std::string piped_;
};

struct TerminalCase {
  const char* name;   // the test's name
  const char* label;  // the situation, for messages
  Redirect redirect;
  bool fails;          // the run finds no PELMAR.CFG
  bool waits_for_key;  // and waits for a key, which the test then types
  std::string screen;  // what the terminal shows, starting with the echo of the typed-ahead keys
  std::string piped;   // what reaches a redirected standard output
  int exit_code;
  std::string_view key = kKey;  // the key typed at the prompt
};

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

const TerminalCase kCases[] = {
    {"TitleOnAClearedScreenInColour", "a run that succeeds on the terminal", Redirect::kNone, false,
     false, Join({kTypedAhead, kColouredTitle}), "", 0},
    // The key typed is not echoed, and the keys typed before the prompt are not taken for it.
    {"FailureWaitsForOneUnseenKey", "a run that fails on the terminal", Redirect::kNone, true, true,
     Join({kTypedAhead, kColouredTitle, kNoConfigReport, kNoConfigLine, kPrompt, "\r\n"}), "", 1},
    {"NoPromptWithInputRedirected", "a failed run with standard input from /dev/null",
     Redirect::kInput, true, false,
     Join({kTypedAhead, kColouredTitle, kNoConfigReport, kNoConfigLine}), "", 1},
    {"NoPromptWithOutputRedirected", "a failed run with standard output into a pipe",
     Redirect::kOutput, true, false, Join({kTypedAhead, kNoConfigLine}),
     Join({kPlainTitle, kNoConfigReport}), 1},
    // Ctrl-C at the prompt is the key: the run ends as after any key, and the terminal gets
    // its settings back instead of being left without echo.
    {"CtrlCAtThePromptIsTheKey", "Ctrl-C typed at the prompt after a failure", Redirect::kNone,
     true, true,
     Join({kTypedAhead, kColouredTitle, kNoConfigReport, kNoConfigLine, kPrompt, "\r\n"}), "", 1,
     "\x03"},
    // A job in the background is stopped by the terminal when it touches its settings or
    // reads from it: the run ends at once instead of waiting for a key.
    {"NoPromptInTheBackground", "a failed run in the background of an interactive shell",
     Redirect::kBackground, true, false,
     Join({kTypedAhead, kColouredTitle, kNoConfigReport, kNoConfigLine}), "", 1},
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.label; }

class TerminalTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalTest, ShowsTheTitleAndWaitsOnlyOnATerminal) {
  const TerminalCase& c = GetParam();
  SCOPED_TRACE(c.label);
  ScopedTempDir dir;
  if (!c.fails) {
    WriteFile("PELMAR.CFG", DosLines({"BOARDS.LST", "SUPPORT", "0"}));
    WriteFile("BOARDS.LST", DosLines({"Terminal Board                    0001  212-555-0101 *"}));
  }
  if (c.waits_for_key && !ReadFile("/proc/self/syscall")) {
    GTEST_SKIP() << c.label << ": this system does not show in /proc which system call a "
                 << "process waits in, so the test cannot tell when the run waits for a key";
  }
  // Reading the file is itself a read(2), which it shows by the host's own number: under
  // an emulator (qemu-user) that is another machine's, not this program's SYS_read.
  if (c.waits_for_key &&
      !ReadFile("/proc/self/syscall")->starts_with(std::to_string(SYS_read) + " ")) {
    GTEST_SKIP() << c.label << ": /proc shows the system calls of another machine than this "
                 << "program's (an emulator such as qemu-user runs it), so the test cannot tell "
                 << "when the run waits for a key";
  }
  TerminalRun run(c.redirect);
  ASSERT_FALSE(HasFailure());
  const termios before = run.Modes();

  ASSERT_NO_FATAL_FAILURE(run.Type(kTypedAhead));
  // Once echoed the keys are in the terminal's input, before the program writes anything.
  ASSERT_TRUE(run.Shows(kTypedAhead)) << c.label;
  ASSERT_NO_FATAL_FAILURE(run.Start());
  if (c.waits_for_key) {
    ASSERT_TRUE(run.Shows(kPrompt))
        << c.label << ": no prompt; the terminal shows " << ::testing::PrintToString(run.screen());
    ASSERT_TRUE(run.WaitsForKey()) << c.label << ": the run ended without waiting for a key";
    ASSERT_NO_FATAL_FAILURE(run.Type(c.key));
  }
  const int exit_code = run.Finish();

  EXPECT_EQ(exit_code, c.exit_code) << c.label;
  std::string screen = c.screen;
  if (const std::size_t at = screen.find('@'); at != std::string::npos) {
    screen.replace(at, 1, dir.path());
  }
  EXPECT_EQ(run.screen(), screen) << c.label;
  EXPECT_EQ(run.piped(), c.piped) << c.label;
  const termios after = run.Modes();
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG))
      << c.label << ": the terminal's line input, echo and signal keys are not as they were";
}

INSTANTIATE_TEST_SUITE_P(Console, TerminalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TerminalCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace pelmar::testing
