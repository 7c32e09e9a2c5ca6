#include "check/check.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "check/line_check.h"
#include "config/config.h"
#include "display/pagination.h"
#include "host/file_name.h"
#include "host/run_error.h"
#include "host/run_files.h"
#include "run/command_line.h"
#include "run/run.h"
#include "select/board_format.h"
#include "select/select.h"
#include "text/line_reader.h"

namespace pelmar::check {
namespace {

constexpr int kExitWarning = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kUsage = "usage: pelmar-check [--all] [FOLDER]\n";
constexpr std::string_view kHelp =
    "\n"
    "Reads FOLDER/PELMAR.CFG (the current folder by default) and the board list it\n"
    "names, exactly as pelmar does, and writes nothing. It shows what it understood,\n"
    "then one warning for each board-list line that looks meant to be listed but is not,\n"
    "or that would show wrongly, in the form FILE:LINE: warning: REASON, then how many\n"
    "lines were read, listed and left out.\n"
    "\n"
    "  --all      also a note for each line left out for an ordinary reason: not\n"
    "             flagged, or of an area that is not chosen\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 without a warning; 1 with one, or when the configuration fails as a\n"
    "run would (the run's report then goes to standard error); 2 when the command line\n"
    "is wrong. The manual: man pelmar-check.\n";

struct Options {
  bool all = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> folder;
};

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  bool only_folders = false;  // after "--"
  for (const std::string& arg : args) {
    if (only_folders || arg == "-" || !arg.starts_with("-")) {
      if (options.folder) {
        error = "one folder at a time; '" + arg + "' is one too many";
        return std::nullopt;
      }
      options.folder = arg;
    } else if (arg == "--") {
      only_folders = true;
    } else if (arg == "--all") {
      options.all = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    }
  }
  return options;
}

void Complain(std::string_view text) {
  WriteAll(STDERR_FILENO, "pelmar-check: " + std::string(text) + "\n");
}

// Standard output, written a piece at a time as the report grows.
class Report {
 public:
  void Line(std::string_view text) {
    text_.append(text).append("\n");
    if (text_.size() >= kPiece) Flush();
  }
  // False once a write has failed.
  bool Flush() {
    ok_ = ok_ && WriteAll(STDOUT_FILENO, text_);
    text_.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{64} * 1024;
  std::string text_;
  bool ok_ = true;
};

// The first UTF-8 in PELMAR.CFG, as a warning; empty when there is none.
std::string Utf8InConfig(RunFiles& files) {
  LineReader config(files.OpenInput(kConfigFileName, FileRole::kConfig));
  for (std::uint64_t number = 1; !config.AtEnd(); ++number) {
    const std::string_view line = config.ReadLine();
    if (std::optional<Utf8Sequence> utf8 = FindUtf8(line)) {
      return std::string(kConfigFileName) + ":" + std::to_string(number) +
             ": warning: " + Utf8Warning(line, *utf8);
    }
  }
  return {};
}

std::string AreasText(const std::string& area_list) {
  if (area_list == kAllAreas) return "all";
  if (area_list.empty()) return "none: PELMAR.CFG has no line after line 2, so no board is listed";
  return Cp437Text(area_list) + " (a board's area code is chosen when it occurs in this text)";
}

std::string LineEndsText(LineReader::LineEnds line_ends) {
  return line_ends == LineReader::LineEnds::kDos ? "DOS text: lines end at CR or CR LF"
                                                 : "Unix text: lines end at LF";
}

std::string Count(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Reads the configuration and the board list as a run does and reports on them; throws
// RunError where a run would fail. Returns the number of warnings.
std::uint64_t Check(const Options& options, Report& report) {
  RunFiles files;
  const Configuration config = ReadConfiguration(files);
  const std::string config_warning = Utf8InConfig(files);
  LineReader boards(files.OpenInput(config.board_list, FileRole::kBoardList));
  const std::string board_file = HostPath(config.board_list, FileRole::kBoardList);
  // The outputs are checked as a run checks them before it creates them: OUTPLM.BAK while
  // the board list is open, the display file after the scratch files.
  files.CheckOutput(HostPath(kWorkFileName, FileRole::kWorkFile), FileRole::kWorkFile,
                    FileOp::kOpen);
  const std::string display_name = config.base_name + std::string(kDisplayExtension);
  const std::string display_file = HostPath(display_name, FileRole::kDisplayFile);
  const bool display_exists =
      files.CheckOutput(display_file, FileRole::kDisplayFile, FileOp::kOpen).kind !=
      PathInfo::Kind::kMissing;
  const LineReader::LineEnds line_ends = boards.line_ends();

  report.Line("board list:   " + Cp437Text(config.board_list) + " (the file " +
              Cp437Text(board_file) + ", " + LineEndsText(line_ends) + ")");
  report.Line("display file: " + Cp437Text(display_name) +
              (display_exists ? " (the file " + Cp437Text(display_file) + ", which a run replaces)"
                              : " (a new file " + Cp437Text(display_file) + ")"));
  report.Line("areas:        " + AreasText(config.area_list));

  std::uint64_t warnings = 0;
  if (!config_warning.empty()) {
    report.Line(config_warning);
    ++warnings;
  }
  const std::string list_name = Cp437Text(config.board_list);
  std::uint64_t lines = 0;
  std::uint64_t listed = 0;
  std::uint64_t not_flagged = 0;
  std::uint64_t other_area = 0;
  std::uint64_t left_out_with_warning = 0;
  const AreaMatcher areas(config.area_list);
  std::string sort_line;
  while (!boards.AtEnd()) {
    const std::string_view line = boards.ReadLine();
    ++lines;
    const Selection selection = SelectBoardLine(line, areas, sort_line);
    const std::optional<std::string> warning = LineWarning(line, selection, line_ends);
    auto place = [&] { return list_name + ":" + std::to_string(lines) + ": "; };
    if (warning) {
      report.Line(place() + "warning: " + *warning);
      ++warnings;
    }
    if (selection == Selection::kSelected) {
      ++listed;
    } else if (warning) {
      ++left_out_with_warning;
    } else {
      if (selection == Selection::kNotFlagged) ++not_flagged;
      if (selection == Selection::kOtherArea) ++other_area;
      if (options.all) report.Line(place() + "note: " + LeftOutNote(line, selection));
    }
  }
  boards.Close();
  if (lines == 0) {
    report.Line(list_name + ": warning: the board list is empty, so the display file will be too");
    ++warnings;
  }

  report.Line(Count(lines, "line", "lines") + " read: " + Count(listed, "board", "boards") +
              " listed, on " + Count(PageCount(listed), "page", "pages"));
  report.Line("left out: " + std::to_string(not_flagged) + " not flagged, " +
              std::to_string(other_area) + " of areas not chosen, " +
              std::to_string(left_out_with_warning) + " with a warning");
  report.Line(warnings == 0 ? "no warning" : Count(warnings, "warning", "warnings"));
  return warnings;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<Options> options = ParseOptions(args, error);
  if (!options) {
    Complain(error);
    WriteAll(STDERR_FILENO, kUsage);
    return kExitUsage;
  }
  if (options->help) {
    return WriteAll(STDOUT_FILENO, std::string(kUsage) + std::string(kHelp)) ? 0 : kExitWarning;
  }
  if (options->version) return WriteAll(STDOUT_FILENO, VersionText("pelmar-check")) ? 0 : 1;
  if (options->folder && chdir(options->folder->c_str()) != 0) {
    Complain("cannot enter the folder '" + *options->folder + "': " + std::strerror(errno));
    return kExitUsage;
  }

  Report report;
  RunError failure{error_text::kOutOfMemory, {FileRole::kNone, FileOp::kMemory}};
  try {
    const std::uint64_t warnings = Check(*options, report);
    if (!report.Flush()) return kExitWarning;
    return warnings == 0 ? 0 : kExitWarning;
  } catch (const RunError& run_error) {
    failure = run_error;
  } catch (const std::bad_alloc&) {
    // Any allocation that fails: the report set up above.
  }
  report.Flush();
  // The run's report, without the CR LF it has around it on the console.
  const std::string run_report = ErrorReport(failure);
  Complain(std::string_view(run_report).substr(2, run_report.size() - 4));
  return kExitWarning;
}

}  // namespace pelmar::check
