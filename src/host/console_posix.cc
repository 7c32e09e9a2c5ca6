// The console on POSIX: a terminal through termios.
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/console.h"
#include "host/console_text.h"
#include "host/write_all.h"

namespace pelmar {
namespace {

using console_text::kAuthor;
using console_text::kBlackOnCyan;
using console_text::kBlackOnLightGrey;
using console_text::kClearScreen;
using console_text::kDefaultColours;
using console_text::kLineEnd;
using console_text::kTitle;

bool IsTerminal(int fd) { return isatty(fd) == 1; }

// A run started in the background of a shell is stopped by the terminal when it changes
// the terminal's settings or reads from it; only a run in the foreground waits for a key.
bool InForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

}  // namespace

void WriteConsole(std::string_view bytes) {
  // Nothing is left to tell when the console itself fails, so failures are dropped.
  WriteAll(STDOUT_FILENO, bytes);
}

void WriteErrorLine(std::string_view line) {
  // As with the console: nothing is left to tell when standard error fails.
  WriteAll(STDERR_FILENO, line);
}

void ShowTitle() {
  if (!IsTerminal(STDOUT_FILENO)) {
    WriteConsole(std::string(kTitle).append(kAuthor).append(kLineEnd));
    return;
  }
  std::string screen(kClearScreen);
  screen.append(kBlackOnCyan).append(kTitle);
  screen.append(kBlackOnLightGrey).append(kAuthor);
  screen.append(kDefaultColours).append(kLineEnd);
  WriteConsole(screen);
}

void WaitForKeyAfterFailure() {
  if (!IsTerminal(STDIN_FILENO) || !IsTerminal(STDOUT_FILENO) || !InForeground()) return;
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios quiet = saved;
  // Without ISIG, Ctrl-C is a key like any other, and the settings are always put back.
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  WriteConsole("\r\nHit any key to return to system");
  if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) {
    // A short pause, so that a key still bouncing from before is thrown away too.
    timespec pause{0, 200'000'000};
    nanosleep(&pause, nullptr);
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
  WriteConsole(kLineEnd);
}

}  // namespace pelmar
