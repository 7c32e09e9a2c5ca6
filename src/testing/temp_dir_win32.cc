// Test support on Windows: a temporary folder of a random name, runs through CreateProcessW.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <random>
#include <thread>

#include "testing/temp_dir.h"

namespace pelmar::testing {

ScopedTempDir::ScopedTempDir() {
  previous_ = std::filesystem::current_path().string();
  std::random_device random;
  // create_directory() returns false for a name that exists already, so another number is tried,
  // up to 16 times. A folder left by another run is thus never taken over and later deleted.
  for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("pelmar-" + std::to_string(random() % 1'000'000'000u));
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) path_ = dir.string();
  }
  if (path_.empty()) {
    ADD_FAILURE() << "cannot create a temporary folder";
    return;
  }
  std::filesystem::current_path(path_);
}

// Under wine the source tree is reached through drive Z:, the Unix root.
std::string SourceFile(std::string_view relative) {
  std::string path = "Z:" + std::string(PELMAR_SOURCE_DIR) + "/" + std::string(relative);
  // Turns every separator, those of the source root included, into the Windows form: "/src/a.txt"
  // ends as "\src\a.txt".
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

namespace {

// The folder of this test program, where the programs under test are built beside it.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  // Keeps the final backslash, so a file name can be appended directly.
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The program's name, without its folder (which is this program's) and with ".exe".
std::wstring ProgramPath(const std::string& binary) {
  // A path such as "/build/pelmar" is reduced to "pelmar" and becomes "pelmar.exe" in this
  // program's folder. The name is widened byte by byte, not through Wide(), so it has to be ASCII.
  std::string name = binary.substr(binary.find_last_of("/\\") + 1);
  if (!name.ends_with(".exe")) name += ".exe";
  return ProgramFolder() + std::wstring(name.begin(), name.end());
}

// The UTF-16 of the UTF-8 text `text`.
std::wstring Wide(const std::string& text) {
  // UTF-16 never needs more units than UTF-8 needs bytes, so this size is enough. The returned
  // length then trims it: the two bytes of "é" become one unit. Empty text and a failed conversion
  // both give 0 and so an empty string.
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return wide;
}

// Reads all of `pipe` into `text` until the other end is closed.
void Drain(HANDLE pipe, std::string& text) {
  char buffer[4096];
  DWORD got = 0;
  // The leading :: picks the Windows function over this namespace's ReadFile(). The call fails
  // once all write ends are closed and the pipe is empty, which ends the loop.
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
    text.append(buffer, got);
}

// Standard input from NUL, standard output (and standard error with `errors`) through pipes.
RunResult Spawn(const std::string& binary, const std::vector<std::string>& args, bool errors) {
  RunResult result;
  // TRUE makes the handles created with it inheritable, which the child needs to use them as its
  // standard streams.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read, out_write, err_read = nullptr, err_write = nullptr;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
      (errors && !CreatePipe(&err_read, &err_write, &inherit, 0))) {
    ADD_FAILURE() << "CreatePipe failed";
    return result;
  }
  // The child has no use for the read ends, so they are taken out of the inheritance again.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  if (errors) SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = null_in;
  start.hStdOutput = out_write;
  // Without capturing, the child writes to the standard error of the test program.
  start.hStdError = errors ? err_write : GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring program = ProgramPath(binary);
  // The quotes keep a path or argument with blanks in one piece. CreateProcessW() may write into
  // the command line, so it is built in a string of its own and passed as mutable data.
  std::wstring command = L"\"" + program + L"\"";
  for (const std::string& arg : args) command += L" \"" + Wide(arg) + L"\"";
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &start, &process);
  // The child has its own copies by now. If the write ends stayed open here, Drain() would wait
  // forever after the child's exit.
  CloseHandle(out_write);
  if (errors) CloseHandle(err_write);
  CloseHandle(null_in);
  if (!started) {
    ADD_FAILURE() << "cannot start " << binary << ": error " << GetLastError();
    CloseHandle(out_read);
    if (errors) CloseHandle(err_read);
    return result;
  }
  std::thread error_reader;
  // Both pipes must be read at the same time: a child that fills the error pipe while this thread
  // waits for output would block, and neither side could go on. The thread writes to result.errors
  // alone, so the two readers share no string.
  if (errors) error_reader = std::thread([&] { Drain(err_read, result.errors); });
  Drain(out_read, result.output);
  // Without the join, result.errors could still be growing when the result is returned.
  if (error_reader.joinable()) error_reader.join();
  // Waits after both pipes are drained, since a child stuck on a full pipe would never end. The
  // exit code is final once the process handle is signaled.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exit_code = static_cast<int>(code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(out_read);
  if (errors) CloseHandle(err_read);
  return result;
}

}  // namespace

RunResult RunProgram(const std::string& binary, const std::function<void()>& in_child) {
  // The program still runs after this, but the test is marked as failed because in_child was not
  // called.
  if (in_child) ADD_FAILURE() << "Windows has no child to run code in before the program starts";
  return Spawn(binary, {}, false);
}

RunResult RunCommandLine(const std::string& binary, const std::vector<std::string>& args) {
  return Spawn(binary, args, true);
}

RunResult RunPelmar(const std::function<void()>& in_child) {
  return RunProgram(PELMAR_BINARY, in_child);
}

}  // namespace pelmar::testing
