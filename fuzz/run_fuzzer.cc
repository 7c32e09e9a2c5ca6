// A whole run on any PELMAR.CFG and board list, in the target's own folder. An input is the
// configuration, the separator line "--BOARDS--" and the board list (BOARDS.LST).
//
// After every run: standard output holds the title and, after a failure, exactly one report
// with a text of the error table; the exit code is 0 or 1; the inputs are unchanged and no
// file stays open. After a run that succeeded: no scratch file is left, only the display
// file, which holds one board row for every selected line and one page for every 15 of
// them, and every frame line shows 74 cells.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/frame.h"
#include "files/file_name.h"
#include "run/run.h"
#include "text_model.h"
#include "work_folder.h"

namespace {

constexpr std::string_view kSeparator = "\n--BOARDS--\n";
// Sizes so small that an input of a few KiB is selected, sorted and paginated on three
// threads, in many segments, read parts, blocks and rounds of pages.
constexpr pelmar::ParallelSizes kSmallSizes{
    .threads = 3,
    .select = {.bytes_per_thread = 256, .segment = 1024, .read_part = 256},
    .sort = {.bytes_per_thread = 256, .read_block = 512, .write_block = 300},
    .pages = {.pages_per_task = 1}};
constexpr std::string_view kTitle = " Pelmarosa v1.0  by Orvanel \r\n";
constexpr std::string_view kModule = " in module PELMAR10 at address ";
constexpr std::string_view kErrorTexts[] = {
    "File not found",    "Path not found",          "Input past end of file",
    "Bad file name",     "Bad file name or number", "File already open",
    "Permission denied", "Path/File access error",  "Too many files",
    "Disk full",         "Disk not ready",          "Disk-media error",
    "Device I/O error",  "Device unavailable",      "Illegal function call",
    "Out of memory",     "Out of string space",
};
constexpr std::size_t kFrameCells = 74;
constexpr std::size_t kRowsPerPage = 15;
constexpr std::string_view kFrameStart = "@X0F\xdb";
constexpr std::string_view kRowStart = "@X0F\xdb@X07\xdb@X01\xdb";
constexpr std::string_view kPageStart = "@X0F@MOREON@@BREAKON@@CLS@";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsColourCode(std::string_view text, std::size_t at) {
  return text.substr(at, 2) == "@X" && at + 3 < text.size() && IsHexDigit(text[at + 2]) &&
         IsHexDigit(text[at + 3]);
}

std::size_t ColourCodes(std::string_view line) {
  std::size_t codes = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (IsColourCode(line, at)) {
      ++codes;
      at += 3;
    }
  }
  return codes;
}

// The cells a line shows on the caller's screen: every byte but those of colour codes.
std::size_t Cells(std::string_view line) { return line.size() - 4 * ColourCodes(line); }

std::string Standard() {
  struct stat st;
  fstat(STDOUT_FILENO, &st);
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  FUZZ_CHECK(pread(STDOUT_FILENO, out.data(), out.size(), 0) == st.st_size, "standard output");
  return out;
}

bool IsReport(std::string_view report) {
  if (report.substr(0, 2) != "\r\n" || report.size() < 2 + kModule.size() + 11) return false;
  report.remove_prefix(2);
  const std::string_view place = report.substr(report.size() - 11);
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u}) {
    if (!IsHexDigit(place[i])) return false;
  }
  if (place[4] != ':' || place.substr(9) != "\r\n") return false;
  const std::string_view text = report.substr(0, report.size() - 11 - kModule.size());
  if (report.substr(text.size(), kModule.size()) != kModule) return false;
  for (std::string_view known : kErrorTexts) {
    if (text == known) return true;
  }
  return false;
}

bool HasSeparator(std::string_view name) {
  return name.find('\\') != std::string_view::npos || name.find('/') != std::string_view::npos;
}

std::vector<std::string_view> DisplayLines(std::string_view display) {
  std::vector<std::string_view> lines;
  while (!display.empty()) {
    const std::size_t end = display.find("\r\n");
    FUZZ_CHECK(end != std::string_view::npos, "every display line ends with CR LF");
    lines.push_back(display.substr(0, end));
    display.remove_prefix(end + 2);
  }
  return lines;
}

// The board list the run read: BOARDS.LST or PELMAR.CFG, under any name that stands for them.
std::optional<std::string> BoardListRead(const std::string& name, const std::string& config,
                                         const std::string& boards) {
  const pelmar::DosPath path =
      pelmar::ParseDosName(name, pelmar::FileRole::kBoardList, pelmar::HostDrives{});
  if (path.absolute || path.components.size() != 1) return std::nullopt;
  if (path.components[0] == "BOARDS.LST") return boards;
  if (path.components[0] == "PELMAR.CFG") return config;
  return std::nullopt;
}

void CheckDisplay(const std::string& display, const pelmar::fuzz::ModelConfig& config,
                  const std::string& board_list) {
  // Every CR and LF ends a line, so no selected line holds one: each gives one row.
  std::size_t selected = 0;
  for (const std::string& line : pelmar::fuzz::ModelLines(board_list)) {
    if (pelmar::fuzz::ModelSelected(line, config.area_list)) ++selected;
  }

  std::string blank_row(pelmar::BoardRowSize(), '\0');
  pelmar::PutBoardRow(std::string(59, ' '), blank_row.data());
  const std::size_t row_codes = ColourCodes(blank_row);
  std::size_t rows = 0;
  std::size_t pages = 0;
  for (std::string_view line : DisplayLines(display)) {
    const bool row = line.starts_with(kRowStart);
    if (row) ++rows;
    if (line == kPageStart) ++pages;
    // A board's data may hold colour codes of its own, which take no cells either.
    if (line.starts_with(kFrameStart) && !(row && ColourCodes(line) > row_codes)) {
      FUZZ_CHECK(Cells(line) == kFrameCells,
                 "a frame line of " + std::to_string(Cells(line)) + " cells: " + std::string(line));
    }
  }
  FUZZ_CHECK(rows == selected,
             std::to_string(rows) + " rows for " + std::to_string(selected) + " selected boards");
  FUZZ_CHECK(pages == (selected + kRowsPerPage - 1) / kRowsPerPage, "pages of 15 boards");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmar::fuzz::EnterWorkFolder();
  // Standard output goes to memory, where each run's title and report are read back; it is
  // then no terminal, so a failed run does not wait for a key.
  const int out = memfd_create("pelmar-output", 0);
  if (out < 0 || dup2(out, STDOUT_FILENO) < 0) {
    pelmar::fuzz::Fail(__FILE__, __LINE__, "memfd_create", "standard output");
  }
  close(out);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(kSeparator);
  const std::string config(input.substr(0, split));
  const std::string boards(split == std::string_view::npos
                               ? std::string_view()
                               : input.substr(split + kSeparator.size()));
  // Names with a folder in them could reach outside the work folder; they are the file-name
  // target's concern.
  const std::vector<std::string> config_lines = pelmar::fuzz::ModelLines(config);
  for (std::size_t i = 0; i < 2 && i < config_lines.size(); ++i) {
    if (HasSeparator(config_lines[i])) return 0;
  }

  pelmar::fuzz::EmptyWorkFolder();
  pelmar::fuzz::WriteWorkFile("PELMAR.CFG", config);
  pelmar::fuzz::WriteWorkFile("BOARDS.LST", boards);
  ftruncate(STDOUT_FILENO, 0);
  lseek(STDOUT_FILENO, 0, SEEK_SET);
  const int descriptors = pelmar::fuzz::OpenDescriptors();

  const int exit_code = pelmar::Run(kSmallSizes);

  FUZZ_CHECK(pelmar::fuzz::OpenDescriptors() == descriptors, "no file stays open");
  FUZZ_CHECK(pelmar::fuzz::ReadWorkFile("PELMAR.CFG") == config, "PELMAR.CFG is unchanged");
  FUZZ_CHECK(pelmar::fuzz::ReadWorkFile("BOARDS.LST") == boards, "the board list is unchanged");
  const std::string out = Standard();
  FUZZ_CHECK(out.starts_with(kTitle), out);
  const std::string_view report = std::string_view(out).substr(kTitle.size());
  if (config_lines.size() < 2) {
    FUZZ_CHECK(report == "\r\nInput past end of file in module PELMAR10 at address 0001:0003\r\n",
               out);
  }
  if (exit_code == 1) {
    FUZZ_CHECK(IsReport(report), out);
    return 0;
  }
  FUZZ_CHECK(exit_code == 0, "exit code " + std::to_string(exit_code));
  FUZZ_CHECK(report.empty(), out);

  std::vector<std::string> files = pelmar::fuzz::WorkFiles();
  std::erase(files, "PELMAR.CFG");
  std::erase(files, "BOARDS.LST");
  FUZZ_CHECK(files.size() == 1 && files[0].ends_with(".BBS"),
             "only the display file is left beside the inputs");
  const pelmar::fuzz::ModelConfig model = pelmar::fuzz::ModelConfiguration(config_lines);
  if (auto board_list = BoardListRead(model.board_list, config, boards)) {
    CheckDisplay(*pelmar::fuzz::ReadWorkFile(files[0]), model, *board_list);
  }
  return 0;
}
