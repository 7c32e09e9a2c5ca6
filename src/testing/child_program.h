// Test support on POSIX: the one way a test starts a program as a child process, and waits
// for it or watches it while it runs.
#ifndef PELMAR_TESTING_CHILD_PROGRAM_H_
#define PELMAR_TESTING_CHILD_PROGRAM_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_dir.h"

namespace pelmar::testing {

// Where one of the child's standard files leads.
enum class Stream {
  kInherited,  // to this process's own
  kNull,       // to /dev/null
  kCaptured,   // into memory, read back once the child has ended (it never waits on a reader)
  kTerminal,   // to a pseudo-terminal, the child's controlling terminal (see terminal())
};

// How a program is started besides its file.
struct ProgramSetup {
  std::optional<std::string> name;  // its name (argv[0]); by default its file's name
  std::vector<std::string> args;    // the arguments after it
  std::string folder;               // its current folder; this process's when empty
  Stream input = Stream::kNull;
  Stream output = Stream::kCaptured;
  Stream errors = Stream::kInherited;
  // Variables set for the program ("NAME=value"), and variables taken away ("NAME").
  std::vector<std::string> environment;
  // Runs in the child once its files are set, just before the program starts (to lower a
  // limit or change the user, say); the program starts in whatever process returns from it.
  std::function<void()> in_child;
  // The program starts only once Release() is called, so that a test can act first (type
  // keys ahead, say).
  bool gated = false;
  // Only descriptors 0, 1 and 2 are open when the program starts.
  bool only_standard_files = false;
};

// A program started as a child process. A terminal, where the setup asks for one, is set up
// as a console usually is (line input with echo), except that output reaches its master side
// unchanged, so that the bytes can be compared.
class ChildProgram {
 public:
  // Starts `binary`; fails the test when it cannot.
  ChildProgram(const std::string& binary, const ProgramSetup& setup = {});
  // Kills a child that has not been waited for, and waits for it.
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  pid_t pid() const { return pid_; }
  // The master side of the child's terminal, or -1 without one.
  int terminal() const { return master_; }
  // Lets a gated program start.
  void Release();
  // Whether the child has ended; it stays to be waited for.
  bool Exited() const;
  // Waits for the child. The output is what went to a captured standard output, or what its
  // terminal showed from now until every process let go of it; the errors are what went to
  // a captured standard error.
  RunResult Wait();

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int gate_ = -1;
  int output_ = -1;  // memory files of the captured streams
  int errors_ = -1;
  bool output_on_terminal_ = false;
  bool waited_ = false;
};

// Runs `binary` as `setup` says and waits for it.
RunResult RunChild(const std::string& binary, const ProgramSetup& setup = {});

// The path of program `name` found on PATH; fails the test, naming the Debian package
// that has it, when there is none.
std::string RequireProgram(std::string_view name, std::string_view package);

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_CHILD_PROGRAM_H_
