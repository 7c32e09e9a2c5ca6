// Test support on POSIX: children through fork and exec, what they write kept in memory
// files, and terminals from openpty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "testing/child_program.h"

namespace pelmar::testing {
namespace {

// All of the memory file `fd`.
std::string ReadBack(int fd) {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  // Reads at offsets of its own: the child shares this descriptor's file position, which its
  // writing has moved to the end.
  for (ssize_t got; (got = pread(fd, buffer, sizeof buffer, at)) > 0; at += got) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Everything the master side `master` gets until the last slave side closes. A guard
// gives up on a program that hangs, not a measure of anything: no run takes this long.
std::string ReadTerminal(int master) {
  constexpr int kGiveUpMs = 60'000;
  std::string text;
  char buffer[4096];
  while (true) {
    pollfd ready{master, POLLIN, 0};
    // The limit is on each silence, not on the whole run: every read starts a new minute. What
    // came before it is still returned.
    if (poll(&ready, 1, kGiveUpMs) <= 0) {
      ADD_FAILURE() << "the program wrote nothing to its terminal for a minute";
      return text;
    }
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;  // EIO: every process has let go of the slave side
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// In the child: points descriptor `fd` where `stream` says.
void Lead(Stream stream, int fd, int captured, int slave) {
  switch (stream) {
    case Stream::kInherited:
      break;
    case Stream::kNull: {
      const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      // A child that cannot be set up leaves by _exit, so it never goes on to run the test's own
      // code or exit handlers. 126 means the setup failed, 127 below that the program could not be
      // started.
      if (null < 0 || dup2(null, fd) < 0) _exit(126);
      // If `fd` was closed before, open() may have returned `fd` itself, which must then stay
      // open.
      if (null != fd) close(null);
      break;
    }
    case Stream::kCaptured:
      if (dup2(captured, fd) < 0) _exit(126);
      break;
    case Stream::kTerminal:
      if (dup2(slave, fd) < 0) _exit(126);
      break;
  }
}

}  // namespace

// Prepares the files, the terminal and the argument list, then forks. When a step before the fork
// fails, pid_ stays -1: Wait() then returns an empty result and the destructor only closes what
// was opened.
ChildProgram::ChildProgram(const std::string& binary, const ProgramSetup& setup) {
  const Stream streams[] = {setup.input, setup.output, setup.errors};
  const bool terminal =
      std::find(std::begin(streams), std::end(streams), Stream::kTerminal) != std::end(streams);
  int slave = -1;
  if (terminal) {
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
      return;
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    termios modes;
    tcgetattr(slave, &modes);
    modes.c_lflag |= ICANON | ECHO;
    // Without this the terminal would turn each LF the program writes into CR LF.
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &modes);
  }
  // Memory files, where a full pipe cannot stop the program; closed in it when it starts.
  if (setup.output == Stream::kCaptured) output_ = memfd_create("output", MFD_CLOEXEC);
  if (setup.errors == Stream::kCaptured) errors_ = memfd_create("errors", MFD_CLOEXEC);
  int gate[2] = {-1, -1};
  if ((setup.output == Stream::kCaptured && output_ < 0) ||
      (setup.errors == Stream::kCaptured && errors_ < 0) ||
      (setup.gated && pipe2(gate, O_CLOEXEC) != 0)) {
    ADD_FAILURE() << "cannot make the files for the program's output: " << std::strerror(errno);
    return;
  }
  output_on_terminal_ = setup.output == Stream::kTerminal;
  std::string name = setup.name.value_or(std::filesystem::path(binary).filename().string());
  std::vector<std::string> args = setup.args;
  // execv takes pointers to writable characters, so they point into the local copies `name` and
  // `args`, which must not change from here on.
  std::vector<char*> argv = {name.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    if (terminal) {
      // The new terminal becomes its controlling terminal, as at a login (setsid(2)).
      setsid();
      if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
    }
    Lead(setup.input, STDIN_FILENO, -1, slave);
    Lead(setup.output, STDOUT_FILENO, output_, slave);
    Lead(setup.errors, STDERR_FILENO, errors_, slave);
    if (terminal) {
      close(master_);
      // The slave may itself have been given number 0, 1 or 2, and is then in use as a standard
      // file.
      if (slave > STDERR_FILENO) close(slave);
    }
    if (!setup.folder.empty() && chdir(setup.folder.c_str()) != 0) _exit(126);
    for (const std::string& variable : setup.environment) {
      // Splits at the first equals sign, so a value may hold more of them: "A=b=c" sets A to
      // "b=c".
      const std::size_t equals = variable.find('=');
      if (equals == std::string::npos) {
        unsetenv(variable.c_str());
      } else {
        setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
      }
    }
    if (setup.in_child) setup.in_child();
    if (setup.gated) {
      char go;
      // Waits here for the byte Release() writes. A child never released is killed by the
      // destructor.
      if (read(gate[0], &go, 1) != 1) _exit(126);
    }
    // Comes after the gate is read, since it closes the gate too.
    if (setup.only_standard_files) close_range(3, UINT_MAX, 0);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // While this process held the slave side open, ReadTerminal would never see the end of the
  // output.
  if (slave >= 0) close(slave);
  if (gate[0] >= 0) close(gate[0]);
  gate_ = gate[1];
  if (pid_ < 0) ADD_FAILURE() << "fork failed: " << std::strerror(errno);
}

ChildProgram::~ChildProgram() {
  // Once waited for, the pid may belong to another process, so it must not be signalled.
  if (pid_ > 0 && !waited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, gate_, output_, errors_}) {
    if (fd >= 0) close(fd);
  }
}

void ChildProgram::Release() {
  // A second call fails here too, as the first sets gate_ to -1.
  ASSERT_GE(gate_, 0) << "the program was not started gated";
  ASSERT_EQ(write(gate_, "g", 1), 1);
  close(gate_);
  gate_ = -1;
}

bool ChildProgram::Exited() const {
  siginfo_t info{};
  // WNOWAIT leaves the child for Wait() to collect. With WNOHANG the call also succeeds while the
  // child runs, but leaves si_pid at 0, hence the comparison.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

RunResult ChildProgram::Wait() {
  RunResult result;
  if (pid_ <= 0 || waited_) return result;
  // The terminal is read before the wait, because it holds only a little output and a program
  // writing more would block forever. Memory files have no such limit and are read after the end.
  if (output_on_terminal_) result.output = ReadTerminal(master_);
  int status = 0;
  rusage usage{};
  while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  waited_ = true;
  // A child ended by a signal has no exit code and gives -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.max_rss_kib = usage.ru_maxrss;
  if (output_ >= 0) result.output = ReadBack(output_);
  if (errors_ >= 0) result.errors = ReadBack(errors_);
  return result;
}

RunResult RunChild(const std::string& binary, const ProgramSetup& setup) {
  return ChildProgram(binary, setup).Wait();
}

std::string RequireProgram(std::string_view name, std::string_view package) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t end = std::min(dirs.find(':'), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, end)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    // Drops the entry and its colon; the last entry has no colon, so the count is held to what is
    // left.
    dirs.remove_prefix(std::min(end + 1, dirs.size()));
  }
  ADD_FAILURE() << name << " is missing: install the Debian package " << package;
  return "";
}

}  // namespace pelmar::testing
