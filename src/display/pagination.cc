#include "display/pagination.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "display/display_codes.h"
#include "display/display_writer.h"
#include "display/frame.h"
#include "host/aligned_buffer.h"
#include "host/run_error.h"
#include "stage/record_file.h"
#include "stage/staging_format.h"
#include "text/line_writer.h"
#include "threads/chunk_round.h"
#include "threads/ordered_writer.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

constexpr std::size_t kPageNumberIndent = 31;

// The threads that make pages. A few make them faster than the display file takes them;
// more would only take memory bandwidth from the writing.
constexpr std::uint64_t kPageThreads = 4;

void AppendLine(OrderedWriter::Chunk& out, std::string_view line) {
  out.Append(line);
  out.Append(kLineEnd);
}

// Appends page `page` of `pages` (of `boards` boards in all), whose boards are the first
// `rows` staging records at `records`. Fewer rows than the page's boards are a page cut
// short by a failure: it ends after them.
void AppendPage(const PageLines& lines, std::uint64_t page, std::uint64_t pages,
                std::uint64_t boards, const char* records, std::uint64_t rows,
                OrderedWriter::Chunk& out) {
  AppendLine(out, lines.page_start);
  AppendLine(out, lines.title_bar);
  AppendLine(out, lines.heading);
  const std::size_t row_size = BoardRowSize();
  for (std::uint64_t row = 0; row < rows; ++row) {
    char* at = out.Extend(row_size + kLineEnd.size());
    at = PutBoardRow(std::string_view(records + row * kRecordSize, kRowTextSize), at);
    std::copy(kLineEnd.begin(), kLineEnd.end(), at);
  }
  if (rows < std::min(kRowsPerPage, boards - kRowsPerPage * (page - 1))) return;
  AppendLine(out, lines.bottom_border);
  AppendLine(out, lines.footer_bar);
  if (pages > 1) AppendLine(out, PageNumberLine(page, pages));
  if (page < pages) AppendLine(out, lines.separator);
}

}  // namespace

void MakePages(const PageLines& lines, RecordFile& staging, std::uint64_t first, std::uint64_t end,
               std::uint64_t pages, std::uint64_t boards, char* records,
               OrderedWriter::Chunk& out) {
  std::optional<RunError> failure;
  const std::uint64_t first_board = kRowsPerPage * (first - 1) + 1;
  const std::uint64_t wanted = std::min(boards + 1, kRowsPerPage * (end - 1) + 1) - first_board;
  std::uint64_t got = 0;
  try {
    // At most the records of pages [first, end), which `records` holds.
    got = staging.ReadRecords(first_board, static_cast<std::size_t>(wanted), records);
    if (got < wanted) {
      throw RunError{error_text::kInputPastEnd, {FileRole::kStagingFile, FileOp::kRead}};
    }
  } catch (const RunError& error) {
    failure = error;
  }
  for (std::uint64_t page = first; page < end; ++page) {
    const std::uint64_t before = kRowsPerPage * (page - first);
    if (failure && before > got) break;
    AppendPage(lines, page, pages, boards, records + before * kRecordSize,
               std::min(kRowsPerPage, got - std::min(got, before)), out);
  }
  if (failure) throw *failure;
}

std::uint64_t PageCount(std::uint64_t boards) { return (boards + kRowsPerPage - 1) / kRowsPerPage; }

std::string PictureNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  if (digits.size() > 2) return "%" + digits;
  return std::string(2 - digits.size(), ' ') + digits;
}

std::string PageNumberLine(std::uint64_t page, std::uint64_t pages) {
  return std::string(kPageNumberIndent, ' ') + std::string(colour::kYellowOnBlack) + "Page " +
         PictureNumber(page) + " of " + PictureNumber(pages);
}

// The pages are made in rounds of tasks, each task a run of pages that one thread reads
// and makes into a chunk of the display file's writer, several at once where the file is
// large; each chunk is handed back as soon as it is made, and written by the writer's
// thread in order while the rest are made. The pages up to a failed read go to the file,
// none after it.
void WriteDisplayFile(RunFiles& files, std::string_view base_name, WorkerPool& pool,
                      const PageSizes& sizes) {
  // The chunks of two rounds are taken ahead of the writing: one being written while the
  // other is made.
  DisplayWriter display(files, std::string(base_name) + std::string(kDisplayExtension),
                        std::size_t{2} * 2 * kPageThreads);
  RecordFile staging(files.ReopenOutput(kStagingFileName, FileRole::kStagingFile));
  const std::uint64_t boards = staging.Count();
  const std::uint64_t pages = PageCount(boards);
  const PageLines lines;

  const std::uint64_t task_pages = sizes.pages_per_task;
  const auto threads = static_cast<std::size_t>(std::max<std::uint64_t>(
      1, std::min({std::uint64_t{pool.threads()}, kPageThreads, pages / task_pages})));
  // A few tasks for every thread, so that none waits long for the slowest.
  const std::size_t round_tasks = threads > 1 ? 2 * threads : 1;
  const std::uint64_t round_pages = round_tasks * task_pages;
  const std::size_t task_count = static_cast<std::size_t>(
      std::min<std::uint64_t>(round_tasks, (pages + task_pages - 1) / task_pages));
  std::vector<AlignedBuffer> records;
  records.reserve(task_count);
  while (records.size() < task_count) {
    records.emplace_back(static_cast<std::size_t>(task_pages * kRowsPerPage * kRecordSize));
  }
  ChunkRound round(display.Chunks(), task_count);
  for (std::uint64_t first_page = 1; first_page <= pages; first_page += round_pages) {
    const std::uint64_t end_page = std::min(pages + 1, first_page + round_pages);
    const auto tasks =
        static_cast<std::size_t>((end_page - first_page + task_pages - 1) / task_pages);
    round.Run(pool, threads, tasks, [&](std::size_t t, OrderedWriter::Chunk& chunk) {
      const std::uint64_t from = first_page + t * task_pages;
      MakePages(lines, staging, from, std::min(end_page, from + task_pages), pages, boards,
                records[t].data(), chunk);
    });
  }
  // Every check is made before the new display file is put in place: after that, nothing
  // may fail.
  staging.Close();
  display.Close();
}

}  // namespace pelmar
