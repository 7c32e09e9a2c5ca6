#include "run/run.h"

#include <cstdio>
#include <new>

#include "config/config.h"
#include "display/pagination.h"
#include "run/console.h"
#include "select/board_format.h"
#include "select/select.h"
#include "select/sort_step.h"
#include "stage/stage.h"
#include "stage/staging_format.h"
#include "textio/file_name.h"
#include "textio/host_file.h"

namespace pelmar {
namespace {

constexpr std::string_view kModuleName = "PELMAR10";

void RemoveScratchFiles() {
  DeleteHostFile(HostPath(kWorkFileName, FileRole::kWorkFile), FileRole::kWorkFile);
  DeleteHostFile(HostPath(kSortedFileName, FileRole::kSortedFile), FileRole::kSortedFile);
  DeleteHostFile(HostPath(kStagingFileName, FileRole::kStagingFile), FileRole::kStagingFile);
}

void RunPhases() {
  Configuration config = ReadConfiguration();
  SelectBoards(config.board_list, config.area_list);
  SortWorkFile();
  StageBoards();
  WriteDisplayFile(config.base_name);
  RemoveScratchFiles();
}

}  // namespace

std::string ErrorReport(const RunError& error) {
  char place[10];
  std::snprintf(place, sizeof place, "%04X:%04X", static_cast<unsigned>(error.place.file),
                static_cast<unsigned>(error.place.op));
  std::string report = "\r\n";
  report.append(error.text).append(" in module ").append(kModuleName);
  report.append(" at address ").append(place).append("\r\n");
  return report;
}

int Run() {
  ShowTitle();
  RunError failure;
  try {
    RunPhases();
    return 0;
  } catch (const RunError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    failure = {error_text::kOutOfMemory, {FileRole::kNone, FileOp::kMemory}};
  }
  // Every file of the run has been closed by now, with all that was written to it.
  WriteConsole(ErrorReport(failure));
  WaitForKeyAfterFailure();
  return 1;
}

}  // namespace pelmar
