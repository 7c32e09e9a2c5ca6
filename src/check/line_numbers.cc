#include "check/line_numbers.h"

namespace pelmar::check {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 16;
constexpr int kEndOfFile = 26;

}  // namespace

LineNumbers::LineNumbers(HostFile& file, LineReader::LineEnds line_ends, std::uint64_t offset,
                         std::uint64_t first)
    : file_(file), dos_(line_ends == LineReader::LineEnds::kDos), offset_(offset), line_(first) {}

int LineNumbers::Peek() {
  if (pos_ == buffer_.size()) {
    offset_ += buffer_.size();
    pos_ = 0;
    buffer_.resize(kReadSize);
    buffer_.resize(file_.ReadAt(buffer_.data(), kReadSize, offset_));
    if (buffer_.empty()) return -1;
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

std::uint64_t LineNumbers::Next() {
  const std::uint64_t number = line_;
  bool after_data_lf = false;  // in DOS text a CR right after an LF inside a line is data
  for (int byte; (byte = Peek()) >= 0;) {
    if (byte == kEndOfFile) {
      if (!end_mark_) end_mark_ = EndMark{offset_ + pos_, line_};
      break;
    }
    Take();
    if (byte == '\n') {
      ++line_;
      if (!dos_) break;
      after_data_lf = true;
      continue;
    }
    if (dos_ && byte == '\r' && !after_data_lf) {
      if (Peek() == '\n') {
        Take();
        ++line_;
      }
      break;
    }
    after_data_lf = false;
  }
  return number;
}

std::optional<LineNumbers::EndMark> LineNumbers::end_mark() {
  // A reader that ends at a line start takes no line more: the byte is next here.
  if (!end_mark_ && Peek() == kEndOfFile) end_mark_ = EndMark{offset_ + pos_, line_};
  return end_mark_;
}

}  // namespace pelmar::check
