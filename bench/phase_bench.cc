// Micro-benchmarks of the phases, one at a time: reading lines, selecting boards, the sort
// step, staging and the display file, each on its own files in a scratch folder, and the
// pure line-to-line steps on lines held in memory. The argument is the number of
// board-list lines the data comes from; about half of them are selected.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/board_list_gen.h"
#include "bench/scratch_folder.h"
#include "display/frame.h"
#include "display/pagination.h"
#include "files/run_files.h"
#include "select/board_format.h"
#include "select/select.h"
#include "sort/sort_step.h"
#include "stage/stage.h"
#include "testing/scratch.h"
#include "text/line_reader.h"
#include "threads/parallel.h"

namespace pelmar::bench {
namespace {

constexpr std::string_view kBoardListName = "BOARDS.LST";
constexpr std::string_view kAllAreasList = "0";

std::string TwentyAreas() {
  BoardListGenerator generator(kDefaultStart);
  std::string list;
  for (std::size_t i = 0; i < 20; ++i) list.append(generator.AreaCodes()[i]).append(",");
  return list;
}

// The SortLines of the selected boards, in board-list order.
std::vector<std::string> SortLines(const std::vector<std::string>& board_lines) {
  std::vector<std::string> sort_lines;
  std::string sort_line;
  for (const std::string& line : board_lines) {
    if (MakeSortLine(line, kAllAreasList, sort_line)) sort_lines.push_back(sort_line);
  }
  return sort_lines;
}

std::vector<std::string> RowTexts(const std::vector<std::string>& sort_lines) {
  std::vector<std::string> row_texts(sort_lines.size());
  for (std::size_t i = 0; i < sort_lines.size(); ++i) MakeRowText(sort_lines[i], row_texts[i]);
  return row_texts;
}

std::uint64_t TotalSize(const std::vector<std::string>& lines) {
  std::uint64_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  return size;
}

std::size_t ReadAllLines() {
  RunFiles files;
  LineReader reader(files.OpenInput(kBoardListName, FileRole::kBoardList));
  std::size_t bytes = 0;
  while (!reader.AtEnd()) bytes += reader.ReadLine().size();
  reader.Close();
  return bytes;
}

void BM_LineReader(benchmark::State& state) {
  ScratchFolder folder;
  std::vector<std::string> lines = BoardLines(static_cast<std::uint64_t>(state.range(0)));
  WriteBytes(std::string(kBoardListName), DosText(lines));
  for (auto _ : state) benchmark::DoNotOptimize(ReadAllLines());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(TotalSize(lines)));
}
BENCHMARK(BM_LineReader)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The same list with LF line ends, which end a line as CR LF does.
void BM_LineReaderUnix(benchmark::State& state) {
  ScratchFolder folder;
  std::string text;
  for (const std::string& line : BoardLines(static_cast<std::uint64_t>(state.range(0)))) {
    text.append(line).append("\n");
  }
  WriteBytes(std::string(kBoardListName), text);
  for (auto _ : state) benchmark::DoNotOptimize(ReadAllLines());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LineReaderUnix)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Selection alone: one board-list line in, one SortLine out. The second argument picks
// the area list: 0 for "0" (all areas), 1 for twenty area codes.
void BM_MakeSortLine(benchmark::State& state) {
  std::vector<std::string> lines = BoardLines(static_cast<std::uint64_t>(state.range(0)));
  const std::string area_list = state.range(1) == 0 ? std::string(kAllAreasList) : TwentyAreas();
  std::string sort_line;
  for (auto _ : state) {
    std::size_t selected = 0;
    const AreaMatcher areas(area_list);
    for (const std::string& line : lines) selected += MakeSortLine(line, areas, sort_line);
    benchmark::DoNotOptimize(selected);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_MakeSortLine)->Args({100'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond);

// The selection phase with its files: the board list in, OUTPLM.BAK out.
void BM_SelectBoards(benchmark::State& state) {
  ScratchFolder folder;
  std::vector<std::string> lines = BoardLines(static_cast<std::uint64_t>(state.range(0)));
  WriteBytes(std::string(kBoardListName), DosText(lines));
  for (auto _ : state) {
    // A pool of a run's own, whose threads start as the phase first needs them.
    RunFiles files;
    WorkerPool pool(WorkerCount());
    SelectBoards(files, kBoardListName, kAllAreasList, pool);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_SelectBoards)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The sort step: OUTPLM.BAK in board-list order in, OUTPLM.DAT out.
void BM_SortWorkFile(benchmark::State& state) {
  ScratchFolder folder;
  std::vector<std::string> sort_lines =
      SortLines(BoardLines(static_cast<std::uint64_t>(state.range(0))));
  const std::string work_file = DosText(sort_lines);
  for (auto _ : state) {
    // A phase reads back only what its own run wrote: each run makes OUTPLM.BAK first,
    // untimed.
    state.PauseTiming();
    RunFiles files;
    testing::WriteScratch(files, kWorkFileName, FileRole::kWorkFile, work_file);
    state.ResumeTiming();
    WorkerPool pool(WorkerCount());
    SortWorkFile(files, pool);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sort_lines.size()));
}
BENCHMARK(BM_SortWorkFile)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One SortLine in, one RowText out.
void BM_MakeRowText(benchmark::State& state) {
  std::vector<std::string> sort_lines =
      SortLines(BoardLines(static_cast<std::uint64_t>(state.range(0))));
  std::string row_text;
  for (auto _ : state) {
    for (const std::string& line : sort_lines) {
      MakeRowText(line, row_text);
      benchmark::DoNotOptimize(row_text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sort_lines.size()));
}
BENCHMARK(BM_MakeRowText)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The staging phase with its files: OUTPLM.DAT in, OUTPLM.BIN out.
void BM_StageBoards(benchmark::State& state) {
  ScratchFolder folder;
  std::vector<std::string> sort_lines =
      SortLines(BoardLines(static_cast<std::uint64_t>(state.range(0))));
  std::sort(sort_lines.begin(), sort_lines.end());
  const std::string sorted_file = DosText(sort_lines);
  for (auto _ : state) {
    state.PauseTiming();
    RunFiles files;
    testing::WriteScratch(files, kSortedFileName, FileRole::kSortedFile, sorted_file);
    state.ResumeTiming();
    StageBoards(files);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sort_lines.size()));
}
BENCHMARK(BM_StageBoards)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One RowText in, one framed board row out.
void BM_PutBoardRow(benchmark::State& state) {
  std::vector<std::string> row_texts =
      RowTexts(SortLines(BoardLines(static_cast<std::uint64_t>(state.range(0)))));
  std::string row(BoardRowSize(), '\0');
  for (auto _ : state) {
    for (const std::string& row_text : row_texts) {
      PutBoardRow(row_text, row.data());
      benchmark::DoNotOptimize(row.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(row_texts.size()));
}
BENCHMARK(BM_PutBoardRow)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The display phase with its files: OUTPLM.BIN in, SUPPORT.BBS out.
void BM_WriteDisplayFile(benchmark::State& state) {
  ScratchFolder folder;
  std::vector<std::string> sort_lines =
      SortLines(BoardLines(static_cast<std::uint64_t>(state.range(0))));
  std::sort(sort_lines.begin(), sort_lines.end());
  const std::string sorted_file = DosText(sort_lines);
  for (auto _ : state) {
    state.PauseTiming();
    RunFiles files;
    testing::WriteScratch(files, kSortedFileName, FileRole::kSortedFile, sorted_file);
    StageBoards(files);
    state.ResumeTiming();
    WorkerPool pool(WorkerCount());
    WriteDisplayFile(files, "SUPPORT", pool);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sort_lines.size()));
}
BENCHMARK(BM_WriteDisplayFile)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmar::bench
