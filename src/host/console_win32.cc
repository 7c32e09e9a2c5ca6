// The console on Windows: virtual-terminal sequences where the console takes them, the
// console's attribute calls otherwise, and the key wait on the console's input.
#include <windows.h>
// The Windows headers name the A or W call so; here it is this program's own.
#undef WriteConsole

#include <atomic>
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

// A console, unlike a file, a pipe or NUL, has a console mode.
bool IsConsole(HANDLE handle, DWORD& mode) { return GetConsoleMode(handle, &mode) != 0; }

// The title through the console's own calls, for a console without virtual-terminal
// processing (before Windows 10, or with the legacy console).
void ShowTitleByAttributes(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!GetConsoleScreenBufferInfo(out, &screen)) return;
  const COORD home{0, 0};
  const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  DWORD done = 0;
  FillConsoleOutputCharacterW(out, L' ', cells, home, &done);
  FillConsoleOutputAttribute(out, screen.wAttributes, cells, home, &done);
  SetConsoleCursorPosition(out, home);
  constexpr WORD kCyanBack = BACKGROUND_GREEN | BACKGROUND_BLUE;
  constexpr WORD kLightGreyBack = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;
  SetConsoleTextAttribute(out, kCyanBack);
  WriteConsole(kTitle);
  SetConsoleTextAttribute(out, kLightGreyBack);
  WriteConsole(kAuthor);
  SetConsoleTextAttribute(out, screen.wAttributes);
  WriteConsole(kLineEnd);
}

}  // namespace

void WriteConsole(std::string_view bytes) {
  // Nothing is left to tell when the console itself fails, so failures are dropped.
  WriteAll(1, bytes);
}

void WriteErrorLine(std::string_view line) {
  // Lines end as those of standard output do here, so that a log of both (pelmar.log of a
  // scheduled task) has one kind of line end.
  std::string text(line);
  if (text.ends_with('\n') && !text.ends_with("\r\n")) {
    text.pop_back();
    text += "\r\n";
  }
  WriteAll(2, text);
}

void ShowTitle() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!IsConsole(out, mode)) {
    WriteConsole(std::string(kTitle).append(kAuthor).append(kLineEnd));
    return;
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
      !SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    ShowTitleByAttributes(out);
    return;
  }
  std::string screen(kClearScreen);
  screen.append(kBlackOnCyan).append(kTitle);
  screen.append(kBlackOnLightGrey).append(kAuthor);
  screen.append(kDefaultColours).append(kLineEnd);
  WriteConsole(screen);
}

namespace {

// Set by a Ctrl-C or Ctrl-Break that reaches the program as a signal while it waits for a
// key (a console that does not pass it on as a key, a terminal under wine): it ends the
// wait as a key does, instead of the program.
std::atomic<bool> broken_off{false};

BOOL WINAPI TakeBreakAsKey(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  broken_off.store(true);
  return TRUE;
}

// How often the wait looks whether a break came.
constexpr DWORD kBreakLookMs = 50;

}  // namespace

void WaitForKeyAfterFailure() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  if (!IsConsole(in, in_mode) || !IsConsole(out, out_mode)) return;
  WriteConsole("\r\nHit any key to return to system");
  // Without processed input, Ctrl-C is a key like any other; the mode is put back.
  SetConsoleMode(in, in_mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                   ENABLE_ECHO_INPUT));
  SetConsoleCtrlHandler(TakeBreakAsKey, TRUE);
  // A short pause, so that a key still bouncing from before is thrown away too.
  Sleep(200);
  FlushConsoleInputBuffer(in);
  broken_off.store(false);
  while (!broken_off.load()) {
    if (WaitForSingleObject(in, kBreakLookMs) != WAIT_OBJECT_0) continue;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  SetConsoleCtrlHandler(TakeBreakAsKey, FALSE);
  SetConsoleMode(in, in_mode);
  WriteConsole(kLineEnd);
}

}  // namespace pelmar
