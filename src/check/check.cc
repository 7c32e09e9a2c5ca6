#include "check/check.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "check/line_check.h"
#include "check/line_numbers.h"
#include "check/utf16.h"
#include "config/config.h"
#include "display/pagination.h"
#include "files/file_name.h"
#include "files/run_files.h"
#include "host/run_error.h"
#include "host/tool_hints.h"
#include "host/user_files.h"
#include "host/write_all.h"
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
    "is wrong.\n";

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
  WriteText(kStandardError, "pelmar-check: " + std::string(text) + "\n");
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
    ok_ = ok_ && WriteText(kStandardOutput, text_);
    text_.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{64} * 1024;
  std::string text_;
  bool ok_ = true;
};

// How a file is named in warnings: its host path as seen from the folder pelmar-check was
// started in, so that an editor opens it from there.
std::string ShownPath(const std::string& host_path, const Options& options) {
  if (!options.folder || IsAbsoluteHostPath(host_path)) return host_path;
  return JoinPath(*options.folder, host_path);
}

std::string WarningAt(const std::string& file, std::uint64_t line, std::string_view text) {
  return file + ":" + std::to_string(line) + ": warning: " + std::string(text);
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// What makes `name`, line 1 or 2 of PELMAR.CFG, another name than a sysop reads: a blank
// at its start or end, or byte 255, which shows as a blank; empty when nothing does.
std::string HiddenInName(std::string_view name) {
  constexpr char kShownAsBlank = '\xFF';
  if (name.starts_with(' ')) return "starts with a blank";
  if (name.ends_with(' ')) return "ends with a blank";
  if (std::size_t at = name.find(kShownAsBlank); at != std::string_view::npos) {
    return "holds byte 255 in column " + std::to_string(at + 1) + ", which shows as a blank";
  }
  return {};
}

// `name` as a sysop reads it: without blanks at its ends and without byte 255.
std::string AsRead(std::string_view name) {
  std::string read(name);
  std::erase(read, '\xFF');
  const std::size_t first = read.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return read.substr(first, read.find_last_not_of(' ') - first + 1);
}

// A second descriptor of `file` at its start, for the reader of its lines after a survey
// of it: on Windows a positioned read moves the file's own position, so the survey leaves
// that anywhere.
HostFile FromTheStart(const HostFile& file) { return file.DuplicateAt(0); }

// How the lines of a file that mixes DOS and Unix text end, in the order they first do:
// "at CR LF, first in line 1, and at an LF alone, first in line 4".
std::string MixedLineEnds(const LineSurvey& survey) {
  std::vector<std::pair<std::uint64_t, std::string_view>> kinds = {
      {survey.cr_lf, "CR LF"}, {survey.cr, "a CR alone"}, {survey.lf, "an LF alone"}};
  std::erase_if(kinds, [](const auto& kind) { return kind.first == 0; });
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text = "mixed text: lines end";
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    text += i == 0 ? " " : i + 1 == kinds.size() ? ", and " : ", ";
    text +=
        "at " + std::string(kinds[i].second) + ", first in line " + std::to_string(kinds[i].first);
  }
  return text + "; a run ends a line at each";
}

// What pelmar-check says about PELMAR.CFG: its lines, and how many of them are warnings.
struct ConfigReport {
  std::vector<std::string> lines;
  std::uint64_t warnings = 0;
};

// The report on PELMAR.CFG, `file` being its name as shown: a note when it mixes line ends;
// warnings about a byte-order mark, what hides in the names of lines 1 and 2, area entries
// that are not "0" or digits, and the first UTF-8 text.
ConfigReport ConfigWarnings(RunFiles& files, const std::string& file) {
  std::vector<std::string> warnings;
  HostFile file_itself = files.OpenInput(kConfigFileName, FileRole::kConfig);
  const LineSurvey survey = SurveyLines(file_itself);
  LineReader config(FromTheStart(file_itself));
  LineNumbers numbers(config.file());
  bool utf8_named = false;
  for (std::uint64_t index = 1; !config.AtEnd(); ++index) {
    std::string_view line = config.ReadLine();
    const std::uint64_t number = numbers.Next();
    if (index == 1) {
      if (std::optional<std::string> mark =
              ByteOrderMark(line, file, "a run takes as part of the board list's name")) {
        warnings.push_back(WarningAt(file, number, *mark));
        line.remove_prefix(kByteOrderMark.size());
      }
    }
    if (!utf8_named) {
      if (std::optional<Utf8Sequence> utf8 = FindUtf8(line)) {
        warnings.push_back(
            WarningAt(file, number, Utf8Warning(line, *utf8, {file, survey.not_utf8})));
        utf8_named = true;
        continue;
      }
    }
    if (index <= 2) {
      const std::string hidden = HiddenInName(line);
      if (hidden.empty()) continue;
      std::string text = index == 1 ? "the board list's name " : "the display file's base name ";
      text += "\"" + ShownText(line) + "\" " + hidden + ", which a run keeps as part of it";
      if (index == 2) {
        text += ": it writes \"" + ShownText(std::string(line) + std::string(kDisplayExtension)) +
                "\", not \"" + ShownText(AsRead(line) + std::string(kDisplayExtension)) + "\"";
      }
      warnings.push_back(WarningAt(file, number, text + "; take it out"));
    } else if (line == kAllAreas) {
      break;  // a run reads no further
    } else if (!IsDigits(line)) {
      std::string text = "the area entry \"" + ShownText(line) +
                         "\" is not \"0\" or digits alone: a run adds it to the area text as "
                         "written, \"" +
                         ShownText(std::string(line) + ",") + "\"";
      if (AsRead(line) == kAllAreas) text += ", and it does not list every area as \"0\" does";
      warnings.push_back(WarningAt(file, number, text + "; write the digits alone"));
    }
  }
  config.Close();
  ConfigReport report;
  if (survey.Mixed()) report.lines.push_back(file + ": note: " + MixedLineEnds(survey));
  report.warnings = warnings.size();
  report.lines.insert(report.lines.end(), warnings.begin(), warnings.end());
  return report;
}

std::string AreasText(const std::string& area_list) {
  if (area_list == kAllAreas) return "all";
  if (area_list.empty()) return "none: PELMAR.CFG has no line after line 2, so no board is listed";
  return ShownText(area_list) + " (a board's area code is chosen when it occurs in this text)";
}

std::string LineEndsText(const LineSurvey& survey) {
  if (survey.Mixed()) return MixedLineEnds(survey);
  if (survey.cr_lf != 0 || survey.cr != 0) return "DOS text: lines end at CR or CR LF";
  return "Unix text: lines end at LF";
}

// Reports each board after the byte 26 that ended the board list, at `mark`, that a run
// would list but never reads, and returns how many there are. Boards after a later byte 26
// are as lost as those before it.
std::uint64_t BoardsAfterTheEnd(LineReader& boards, const LineNumbers::EndMark& mark,
                                const AreaMatcher& areas, const std::string& file, Report& report) {
  const std::string why = "a Ctrl-Z (byte 26) in line " + std::to_string(mark.line) +
                          " ends the file, so a run never reads this board, which it would "
                          "list; take the Ctrl-Z out (an editor may show it as ^Z)";
  std::string sort_line;
  std::uint64_t listed = 0;
  for (std::optional<LineNumbers::EndMark> at = mark; at;) {
    LineReader rest(boards.file().DuplicateAt(at->offset + 1));
    LineNumbers numbers(boards.file(), at->offset + 1, at->line);
    while (!rest.AtEnd()) {
      const std::string_view line = rest.ReadLine();
      const std::uint64_t number = numbers.Next();
      if (SelectBoardLine(line, areas, sort_line) != Selection::kSelected) continue;
      report.Line(WarningAt(file, number, AboutBoard(line, why)));
      ++listed;
    }
    at = numbers.end_mark();
  }
  return listed;
}

std::string Count(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// What a look at the board list's lines counts.
struct Tally {
  std::uint64_t lines = 0;
  std::uint64_t listed = 0;
  std::uint64_t not_flagged = 0;
  std::uint64_t other_area = 0;
  std::uint64_t left_out_with_warning = 0;
  std::uint64_t after_the_end = 0;  // boards after the Ctrl-Z that ends the list
  std::uint64_t warnings = 0;
};

// The lines that say what a run would read and write: the board list and the display file
// (with how the DOS rules read their names, where that differs) and the areas.
void DescribeFiles(const Configuration& config, const std::string& board_file,
                   const LineSurvey& survey, const std::string& display_name,
                   const std::string& display_file, bool display_exists, Report& report) {
  const auto name_note = [&](const std::string& name) {
    if (const std::string note = DosNameNote(name, DrivesOfHost(name)); !note.empty()) {
      report.Line("              " + Cp437Text(note));
    }
  };
  report.Line("board list:   " + Cp437Text(config.board_list) + " (the file " +
              Cp437Text(board_file) + ", " + LineEndsText(survey) + ")");
  name_note(config.board_list);
  report.Line("display file: " + Cp437Text(display_name) +
              (display_exists ? " (the file " + Cp437Text(display_file) + ", which a run replaces)"
                              : " (a new file " + Cp437Text(display_file) + ")"));
  name_note(display_name);
  report.Line("areas:        " + AreasText(config.area_list));
}

// Reads every line of the board list as a run does, warning about each that looks meant to
// be listed but is not or that would show wrongly (a note for each other line left out,
// with --all), and counts them into `tally`.
void CheckBoardLines(LineReader& boards, const std::string& area_list, const std::string& list_name,
                     const LineSurvey& survey, const Options& options, Report& report,
                     Tally& tally) {
  const AreaMatcher areas(area_list);
  const Conversion conversion{list_name, survey.not_utf8};
  LineNumbers numbers(boards.file());
  std::string sort_line;
  while (!boards.AtEnd()) {
    const std::string_view line = boards.ReadLine();
    ++tally.lines;
    const std::uint64_t number = numbers.Next();
    const Selection selection = SelectBoardLine(line, areas, sort_line);
    std::optional<std::string> warning =
        tally.lines == 1
            ? ByteOrderMark(line, list_name, "moves every column of line 1 three to the right")
            : std::nullopt;
    if (const std::optional<LineNumbers::EndMark> mark = numbers.cut_mark(); !warning && mark) {
      // The last line, cut by a Ctrl-Z: what it would be without that byte.
      LineReader tail(boards.file().DuplicateAt(mark->offset + 1));
      std::string whole(line);
      if (!tail.AtEnd()) whole += tail.ReadLine();
      warning = CutByEndOfFile(line, whole, areas);
    }
    if (!warning) warning = LineWarning(line, selection, conversion);
    auto place = [&] { return list_name + ":" + std::to_string(number) + ": "; };
    if (warning) {
      report.Line(place() + "warning: " + *warning);
      ++tally.warnings;
    }
    if (selection == Selection::kSelected) {
      ++tally.listed;
    } else if (warning) {
      ++tally.left_out_with_warning;
    } else {
      if (selection == Selection::kNotFlagged) ++tally.not_flagged;
      if (selection == Selection::kOtherArea) ++tally.other_area;
      if (options.all) report.Line(place() + "note: " + LeftOutNote(line, selection));
    }
  }
  if (const std::optional<LineNumbers::EndMark> mark = numbers.end_mark()) {
    tally.after_the_end = BoardsAfterTheEnd(boards, *mark, areas, list_name, report);
    tally.warnings += tally.after_the_end;
  }
}

// The closing lines: how many lines were read, listed and left out, and the warnings.
void Summarize(const Tally& tally, Report& report) {
  report.Line(Count(tally.lines, "line", "lines") +
              " read: " + Count(tally.listed, "board", "boards") + " listed, on " +
              Count(PageCount(tally.listed), "page", "pages"));
  report.Line("left out: " + std::to_string(tally.not_flagged) + " not flagged, " +
              std::to_string(tally.other_area) + " of areas not chosen, " +
              std::to_string(tally.left_out_with_warning) + " with a warning" +
              (tally.after_the_end == 0 ? std::string()
                                        : ", " + Count(tally.after_the_end, "board", "boards") +
                                              " after the Ctrl-Z that ends the file"));
  report.Line(tally.warnings == 0 ? "no warning" : Count(tally.warnings, "warning", "warnings"));
}

// Reads the configuration and the board list as a run does and reports on them; throws
// RunError where a run would fail. Returns the number of warnings.
// The report on PELMAR.CFG goes into `config_report` first, so that a configuration
// that fails still has it told.
std::uint64_t CheckFiles(const Options& options, Report& report, ConfigReport& config_report,
                         RunFiles& files) {
  // A PELMAR.CFG in UTF-16 reads as another file altogether: said before all else, and told
  // also when the run it gives fails.
  const std::string config_file = ShownPath(HostPath(kConfigFileName, FileRole::kConfig), options);
  const std::optional<std::string> config_utf16 =
      Utf16Warning(files.OpenInput(kConfigFileName, FileRole::kConfig), config_file);
  if (config_utf16) config_report = {{WarningAt(config_file, 1, *config_utf16)}, 1};
  const Configuration config = ReadConfiguration(files);
  if (!config_utf16) config_report = ConfigWarnings(files, config_file);
  HostFile list = files.OpenInput(config.board_list, FileRole::kBoardList);
  const std::string board_file = files.HostPathOf(config.board_list, FileRole::kBoardList);
  // The outputs are checked as a run checks them before it creates them: OUTPLM.BAK while
  // the board list is open, the display file after the scratch files.
  files.LookAtOutput(kWorkFileName, FileRole::kWorkFile, LastLink::kKeep);
  const std::string display_name = config.base_name + std::string(kDisplayExtension);
  const bool display_exists =
      files.LookAtOutput(display_name, FileRole::kDisplayFile, LastLink::kFollow).kind !=
      PathInfo::Kind::kMissing;
  const LineSurvey survey = SurveyLines(list);
  LineReader boards(FromTheStart(list));
  DescribeFiles(config, board_file, survey, display_name,
                files.HostPathOf(display_name, FileRole::kDisplayFile), display_exists, report);

  Tally tally;
  tally.warnings = config_report.warnings;
  for (const std::string& line : config_report.lines) report.Line(line);
  config_report = {};
  const std::string list_name = ShownPath(board_file, options);
  // Opened once more, so that its own reads move no other reader of the list.
  if (std::optional<std::string> utf16 =
          Utf16Warning(files.OpenInput(config.board_list, FileRole::kBoardList), list_name)) {
    report.Line(WarningAt(list_name, 1, *utf16));
    ++tally.warnings;
  }
  CheckBoardLines(boards, config.area_list, list_name, survey, options, report, tally);
  boards.Close();
  if (tally.lines == 0) {
    report.Line(list_name + ": warning: the board list is empty, so the display file will be too");
    ++tally.warnings;
  }
  Summarize(tally, report);
  return tally.warnings;
}

// Check() on the run's own files; `name_note` gets how the DOS rules read the name of the
// file that failed, where they refused or changed it.
std::uint64_t Check(const Options& options, Report& report, ConfigReport& config_report,
                    std::string& name_note) {
  // It writes nothing: the run's lock is looked at, never taken.
  RunFiles files(RunFiles::Locking::kLookOnly);
  try {
    return CheckFiles(options, report, config_report, files);
  } catch (const RunError& error) {
    // How the DOS rules read the name of the file that failed, where they changed it.
    const RunFiles::Subject subject = files.Describe(error.place.file);
    if (!subject.note.empty()) name_note = ShownText(subject.name) + ": " + ShownText(subject.note);
    throw;
  }
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<Options> options = ParseOptions(args, error);
  if (!options) {
    Complain(error);
    WriteText(kStandardError, kUsage);
    return kExitUsage;
  }
  if (options->help) {
    const std::string help = std::string(kUsage) + std::string(kHelp) +
                             "The manual: " + tool_hints::Manual({"pelmar-check"}) + ".\n";
    return WriteText(kStandardOutput, help) ? 0 : kExitWarning;
  }
  if (options->version) return WriteText(kStandardOutput, VersionText("pelmar-check")) ? 0 : 1;
  if (options->folder) {
    if (const std::string why = EnterFolder(*options->folder); !why.empty()) {
      Complain("cannot enter the folder '" + *options->folder + "': " + why);
      return kExitUsage;
    }
  }

  Report report;
  RunError failure{error_text::kOutOfMemory, {FileRole::kNone, FileOp::kMemory}};
  ConfigReport config_report;
  std::string name_note;
  try {
    const std::uint64_t warnings = Check(*options, report, config_report, name_note);
    if (!report.Flush()) return kExitWarning;
    return warnings == 0 ? 0 : kExitWarning;
  } catch (const RunError& run_error) {
    failure = run_error;
  } catch (const std::bad_alloc&) {
    // Any allocation that fails: the report set up above.
  }
  for (const std::string& line : config_report.lines) report.Line(line);
  report.Flush();
  // The run's report, without the CR LF it has around it on the console.
  const std::string run_report = ErrorReport(failure);
  Complain(std::string_view(run_report).substr(2, run_report.size() - 4));
  if (!name_note.empty()) Complain(name_note);
  return kExitWarning;
}

}  // namespace pelmar::check
