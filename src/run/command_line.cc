/*
 * Decides between answering a question about the program and doing its job. A lone --help or
 * --version has its text built here and written out through WriteAll; everything else goes to
 * Run(), whose result becomes the exit status.
 */
#include "run/command_line.h"

#include "host/tool_hints.h"
#include "run/run.h"

namespace pelmar {
namespace {

constexpr std::string_view kUsage =
    "usage: pelmar\n"
    "\n"
    "Writes the support-board bulletin of a bulletin-board system. It reads PELMAR.CFG\n"
    "in the current folder and the board list named there, and writes the display file\n"
    "named there: the flagged boards of the chosen area codes, sorted, in pages of 15.\n"
    "Run it in the folder that holds its PELMAR.CFG. It takes no options: any command\n"
    "line other than --help or --version is ignored.\n"
    "\n"
    "Exit status: 0 when the display file is complete, 1 after a failure, which the\n"
    "report on standard output names.\n"
    "\n"
    "pelmar-check tells which boards a run lists and why it leaves others out.\n";

std::string Usage() {
  // The place of the manual comes from the host's hints, so it is joined on here rather than fixed
  // in the text above.
  return std::string(kUsage) +
         "The manual: " + tool_hints::Manual({"pelmar", "pelmar-check", "pelmar-view"}) + ".\n";
}

}  // namespace

std::string VersionText(std::string_view program) {
  return std::string(program) + " " + PELMAR_VERSION + "\n";
}

int PelmarMain(const std::vector<std::string>& args) {
  // The count matters: "--help" with a second argument starts a run.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    const std::string text = args[0] == "--help" ? Usage() : VersionText("pelmar");
    return WriteAll(kStandardOutput, text) ? 0 : 1;
  }
  return Run();
}

}  // namespace pelmar
