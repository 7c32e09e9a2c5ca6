// Test support: a fresh folder to work in, files in and out of it, and runs of the program.
#ifndef PELMAR_TESTING_TEMP_DIR_H_
#define PELMAR_TESTING_TEMP_DIR_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar::testing {

// Creates a fresh temporary folder and makes it the current directory; the destructor
// goes back and removes the folder with everything in it.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes `bytes` to `path`, replacing what was there; fails the test on an error.
void WriteFile(const std::string& path, std::string_view bytes);
// The bytes of `path`, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);
// The names in folder `dir`, in byte order, without "." and "..".
std::vector<std::string> ListFiles(const std::string& dir = ".");

// The path of the source tree's file `relative` (written with "/"), as this host's programs
// open it.
std::string SourceFile(std::string_view relative);

// Joins lines with CR LF after each: the way every text file of a run is written.
std::string DosLines(const std::vector<std::string>& lines);
// Splits `text` at "\n", without the line ends; a last piece without one is a line too.
std::vector<std::string> SplitLines(std::string_view text);

struct RunResult {
  int exit_code = -1;    // or -1 when the program did not exit normally
  std::string output;    // everything it wrote to standard output
  std::string errors;    // and to standard error, when the run captured it
  long max_rss_kib = 0;  // the most memory the program held at once, where the host says
};

// Runs the pelmar binary in the current directory with standard input from /dev/null and
// standard output captured. `in_child` runs in the child just before the program starts
// (to lower a limit or change the user, say).
RunResult RunPelmar(const std::function<void()>& in_child = {});

// Runs the program `binary` the way RunPelmar runs the pelmar binary.
RunResult RunProgram(const std::string& binary, const std::function<void()>& in_child = {});

// Runs `binary` with the arguments `args` as RunProgram does, capturing standard error too.
RunResult RunCommandLine(const std::string& binary, const std::vector<std::string>& args);

// Runs pelmar on a copy of the example folder in the current directory and returns the
// name of the display file it wrote (SUPPORT.BBS); fails the test when there is none.
std::string MakeExampleDisplayFile();

// The title line a run writes when standard output is not a terminal.
inline constexpr std::string_view kPlainTitle = " Pelmarosa v1.0  by Orvanel \r\n";

// What a run writes there when it fails with the report line `line` (given without the CR
// LF around it): the title, then the report.
std::string Report(std::string_view line);
// The report line of `output`, what a failed run wrote there: the other way of Report().
std::string ReportLine(std::string_view output);

}  // namespace pelmar::testing

#endif  // PELMAR_TESTING_TEMP_DIR_H_
