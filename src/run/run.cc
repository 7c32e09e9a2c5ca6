#include "run/run.h"

#include <cstdio>
#include <new>
#include <vector>

#include "config/config.h"
#include "display/pagination.h"
#include "files/run_files.h"
#include "host/console.h"
#include "host/process.h"
#include "select/board_format.h"
#include "select/select.h"
#include "sort/sort_step.h"
#include "stage/stage.h"
#include "stage/staging_format.h"
#include "text/cp437.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

constexpr std::string_view kModuleName = "PELMAR10";

// All three deletes are tried; one that fails leaves its file, and the run is still done.
// Freeing a large file's blocks takes the host a while: the large ones are deleted at once
// on the pool, the others here.
void RemoveScratchFiles(const RunFiles& files, WorkerPool& pool) {
  constexpr std::uint64_t kLargeFile = std::uint64_t{8} << 20;
  std::vector<FileRole> large;
  for (const FileRole role : {FileRole::kWorkFile, FileRole::kSortedFile, FileRole::kStagingFile}) {
    if (files.ScratchLength(role) >= kLargeFile) {
      large.push_back(role);
    } else {
      files.DeleteScratch(role);
    }
  }
  pool.Run(large.size(), [&](std::size_t i) { files.DeleteScratch(large[i]); });
}

// The phases in order, each on the threads of `pool` that its input pays for.
void RunPhases(RunFiles& files, WorkerPool& pool, const ParallelSizes& sizes) {
  Configuration config = ReadConfiguration(files);
  SelectBoards(files, config.board_list, config.area_list, pool, sizes.select);
  SortWorkFile(files, pool, sizes.sort);
  StageBoards(files);
  WriteDisplayFile(files, config.base_name, pool, sizes.pages);
  RemoveScratchFiles(files, pool);
}

}  // namespace

std::string FailureLine(const RunError& error, const RunFiles::Subject& subject) {
  const auto text = Cp437Text;
  std::string line = "pelmar: ";
  if (!subject.name.empty()) {
    // As far as a name may go: a name of megabytes must not make a line of megabytes.
    const std::string_view name = subject.name;
    line += text(name.substr(0, kMaxNameLength));
    if (name.size() > kMaxNameLength) line += "\u2026";
    if (!subject.path.empty() && subject.path != subject.name) {
      line += " (" + text(subject.path) + ")";
    }
    line += ": ";
  }
  line.append(error.text);
  if (!subject.note.empty()) line += " (" + text(subject.note) + ")";
  return line + "\n";
}

std::string ErrorReport(const RunError& error) {
  char place[10];
  std::snprintf(place, sizeof place, "%04X:%04X", static_cast<unsigned>(error.place.file),
                static_cast<unsigned>(error.place.op));
  std::string report = "\r\n";
  report.append(error.text).append(" in module ").append(kModuleName);
  report.append(" at address ").append(place).append("\r\n");
  return report;
}

int Run(const ParallelSizes& sizes) {
  PrepareProcess();
  ShowTitle();
  RunError failure{error_text::kOutOfMemory, {FileRole::kNone, FileOp::kMemory}};
  RunFiles::Subject subject;
  try {
    // The run's files, and its lock, are released when this ends, before the report; its
    // threads are started as the phases first need them.
    RunFiles files;
    WorkerPool pool(sizes.threads != 0 ? sizes.threads : WorkerCount());
    try {
      RunPhases(files, pool, sizes);
      return 0;
    } catch (const RunError& error) {
      subject = files.Describe(error.place.file);
      throw;
    }
  } catch (const RunError& error) {
    failure = error;
    if (subject.name.empty() && error.place.file == FileRole::kConfig) {
      subject.name = kConfigFileName;
    }
  } catch (const std::bad_alloc&) {
    // Any other allocation that fails: the report set up above.
  }
  // Every file of the run has been closed by now, with all that was written to it.
  WriteConsole(ErrorReport(failure));
  WriteErrorLine(FailureLine(failure, subject));
  WaitForKeyAfterFailure();
  return 1;
}

}  // namespace pelmar
