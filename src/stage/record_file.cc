#include "stage/record_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "stage/staging_format.h"

namespace pelmar {
namespace {

// Records are written kRecordWriteBlock at a time: the host takes 256 KiB at a time at a
// lower cost for each byte than 64 KiB, while writes of 1 MiB and more were slower, not
// faster, in whole runs (after the sort has taken and freed much memory).

// The blocks filled ahead of the writing.
constexpr std::size_t kBlocksAhead = 4;

std::uint64_t Offset(std::uint64_t n) { return (n - 1) * kRecordSize; }

}  // namespace

RecordFile::RecordFile(HostFile file)
    : file_(std::move(file)),
      role_(file_.role()),
      writer_(file_, kRecordWriteBlock * kRecordSize, kBlocksAhead) {}

RecordFile::~RecordFile() {
  if (closed_) return;
  try {
    Flush();
  } catch (const RunError&) {
    // The run is already ending with the failure that brought us here.
  }
  // The writer, destroyed next, writes out what was handed over before it.
}

void RecordFile::Flush() {
  if (!dirty_) return;
  dirty_ = false;
  block_.Resize(block_records_ * kRecordSize);
  block_.SetOffset(Offset(block_first_));
  writer_.Hand(std::move(block_));
}

char* RecordFile::NewRecord(std::uint64_t n) {
  if (!dirty_ || n != block_first_ + block_records_ || block_records_ == kRecordWriteBlock) {
    Flush();
    block_ = writer_.Take();
    block_first_ = n;
    block_records_ = 0;
    dirty_ = true;
  }
  return block_.data() + block_records_++ * kRecordSize;
}

void RecordFile::Write(std::uint64_t n, std::string_view row_text) {
  char* record = NewRecord(n);
  if (row_text.size() == kRowTextSize) {
    // The usual record, with copies of a fixed size that compile to a few moves.
    std::memcpy(record, row_text.data(), kRowTextSize);
    std::memset(record + kRowTextSize, 0, kRecordSize - kRowTextSize);
  } else {
    std::size_t size = std::min(row_text.size(), kRecordSize);
    std::memcpy(record, row_text.data(), size);
    std::memset(record + size, 0, kRecordSize - size);
  }
}

std::size_t RecordFile::ReadRecords(std::uint64_t first, std::size_t count, char* records) {
  return file_.ReadAt(records, count * kRecordSize, Offset(first)) / kRecordSize;
}

std::uint64_t RecordFile::Count() { return file_.Length() / kRecordSize; }

void RecordFile::Close() {
  closed_ = true;
  Flush();
  writer_.Finish();
  file_.Close();
}

}  // namespace pelmar
