// The staging file two ways: through RecordFile, which writes and reads runs of
// consecutive records in blocks, and with one positioned write or read of 128 bytes per
// record. Both leave the same bytes in the file; the argument is the number of records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/scratch_folder.h"
#include "files/run_files.h"
#include "host/aligned_buffer.h"
#include "host/host_file.h"
#include "stage/record_file.h"
#include "stage/staging_format.h"

namespace pelmar::bench {
namespace {

constexpr std::string_view kName = "OUTPLM.BIN";
constexpr std::uint64_t kRecords = 500'000;

// Built once, so the loops do not pay for making it. The leading blank is what the read benchmarks
// count, and the assertion stops the build if the row size moves away from this sample.
const std::string& SampleRowText() {
  static const std::string text = " Midnight Harbor                   0007 212-555-0178 9600  ";
  static_assert(kRowTextSize == 59);
  return text;
}

// The folder is declared first and so removed last, after the files in it are done with. Creating
// and closing the file are timed too, so work left until Close is counted.
void BM_RecordWriteBlocks(benchmark::State& state) {
  ScratchFolder folder;
  const auto records = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    RunFiles files;
    RecordFile file(files.CreateOutput(kName, FileRole::kStagingFile));
    for (std::uint64_t n = 1; n <= records; ++n) file.Write(n, SampleRowText());
    file.Close();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordWriteBlocks)->Arg(kRecords)->Unit(benchmark::kMillisecond);

void BM_RecordWriteEach(benchmark::State& state) {
  ScratchFolder folder;
  const auto records = static_cast<std::uint64_t>(state.range(0));
  char record[kRecordSize];
  for (auto _ : state) {
    // Created as the blocks above are, so that the two differ in their writes alone.
    RunFiles files;
    HostFile file = files.CreateOutput(kName, FileRole::kStagingFile);
    for (std::uint64_t n = 1; n <= records; ++n) {
      std::memcpy(record, SampleRowText().data(), kRowTextSize);
      // The text takes 59 bytes and the other 69 of the 128 are zeroed.
      std::memset(record + kRowTextSize, 0, kRecordSize - kRowTextSize);
      // Record numbers start at 1 and offsets at 0, so record 3 goes to byte 256.
      file.WriteAt(record, kRecordSize, (n - 1) * kRecordSize);
    }
    file.Close();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordWriteEach)->Arg(kRecords)->Unit(benchmark::kMillisecond);

// Reading as the display phase reads: the records of 64 pages of 15 boards at a time.
void BM_RecordReadBlocks(benchmark::State& state) {
  ScratchFolder folder;
  const auto records = static_cast<std::uint64_t>(state.range(0));
  {
    // Written once, outside the timed loop; the inner scope ends this RunFiles before the loop
    // makes its own.
    RunFiles files;
    RecordFile file(files.CreateOutput(kName, FileRole::kStagingFile));
    for (std::uint64_t n = 1; n <= records; ++n) file.Write(n, SampleRowText());
    file.Close();
  }
  for (auto _ : state) {
    RunFiles files;
    RecordFile file(files.ReopenOutput(kName, FileRole::kStagingFile));
    constexpr std::size_t kBlock = 64 * 15;
    AlignedBuffer block(kBlock * kRecordSize);
    std::size_t blanks = 0;
    // With 500,000 records this makes 521 reads. The last starts at record 499,201, where only 800
    // of the 960 asked for remain, so the loop below goes by `got`.
    for (std::uint64_t first = 1; first <= records; first += kBlock) {
      const std::size_t got = file.ReadRecords(first, kBlock, block.data());
      // Touching the first byte of each record makes the result depend on the data read, and
      // DoNotOptimize keeps the sum from being dropped.
      for (std::size_t i = 0; i < got; ++i) blanks += block.data()[i * kRecordSize] == ' ';
    }
    file.Close();
    benchmark::DoNotOptimize(blanks);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordReadBlocks)->Arg(kRecords)->Unit(benchmark::kMillisecond);

void BM_RecordReadEach(benchmark::State& state) {
  ScratchFolder folder;
  const auto records = static_cast<std::uint64_t>(state.range(0));
  {
    RunFiles files;
    RecordFile file(files.CreateOutput(kName, FileRole::kStagingFile));
    for (std::uint64_t n = 1; n <= records; ++n) file.Write(n, SampleRowText());
    file.Close();
  }
  // Opened after ScratchFolder has changed the current directory, since this must be the folder
  // that holds the file. It stays open across iterations and is not timed.
  const HostFolder here = HostFolder::OpenCurrent().OrThrow(FileRole::kStagingFile, FileOp::kOpen);
  char record[kRecordSize];
  for (auto _ : state) {
    HostFile file =
        here.OpenFile(std::string(kName), HostFile::Access::kRead, FileRole::kStagingFile)
            .OrThrow(FileRole::kStagingFile, FileOp::kOpen);
    std::size_t blanks = 0;
    for (std::uint64_t n = 1; n <= records; ++n) {
      // One positioned read per record, so 500,000 calls where the block version makes 521.
      file.ReadAt(record, kRecordSize, (n - 1) * kRecordSize);
      blanks += record[0] == ' ';
    }
    file.Close();
    benchmark::DoNotOptimize(blanks);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordReadEach)->Arg(kRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmar::bench
