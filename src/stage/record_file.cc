#include "stage/record_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "stage/staging_format.h"

namespace pelmar {
namespace {

constexpr std::size_t kBlockRecords = 512;

std::uint64_t Offset(std::uint64_t n) { return (n - 1) * kRecordSize; }

}  // namespace

RecordFile::RecordFile(HostFile file)
    : file_(std::move(file)), role_(file_.role()), block_(new char[kBlockRecords * kRecordSize]) {}

RecordFile::~RecordFile() {
  if (closed_ || !block_) return;
  try {
    Flush();
  } catch (const RunError&) {
    // The run is already ending with the failure that brought us here.
  }
}

void RecordFile::Flush() {
  if (!dirty_) return;
  dirty_ = false;
  file_.WriteAt(block_.get(), block_records_ * kRecordSize, Offset(block_first_));
}

void RecordFile::Write(std::uint64_t n, std::string_view row_text) {
  if (!dirty_ || n != block_first_ + block_records_ || block_records_ == kBlockRecords) {
    Flush();
    block_first_ = n;
    block_records_ = 0;
    dirty_ = true;
  }
  char* record = block_.get() + block_records_ * kRecordSize;
  if (row_text.size() == kRowTextSize) {
    // The usual record, with copies of a fixed size that compile to a few moves.
    std::memcpy(record, row_text.data(), kRowTextSize);
    std::memset(record + kRowTextSize, 0, kRecordSize - kRowTextSize);
  } else {
    std::size_t size = std::min(row_text.size(), kRecordSize);
    std::memcpy(record, row_text.data(), size);
    std::memset(record + size, 0, kRecordSize - size);
  }
  ++block_records_;
}

std::string_view RecordFile::Read(std::uint64_t n) {
  if (n == 0) throw RunError{error_text::kInputPastEnd, {role_, FileOp::kRead}};
  if (dirty_ || n < block_first_ || n >= block_first_ + block_records_) {
    Flush();
    std::size_t got = file_.ReadAt(block_.get(), kBlockRecords * kRecordSize, Offset(n));
    block_first_ = n;
    block_records_ = got / kRecordSize;
    if (block_records_ == 0) throw RunError{error_text::kInputPastEnd, {role_, FileOp::kRead}};
  }
  return {block_.get() + (n - block_first_) * kRecordSize, kRowTextSize};
}

std::uint64_t RecordFile::Count() {
  Flush();
  return file_.Length() / kRecordSize;
}

void RecordFile::Close() {
  closed_ = true;
  Flush();
  file_.Close();
}

}  // namespace pelmar
