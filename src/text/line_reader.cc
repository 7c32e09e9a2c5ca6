#include "text/line_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "text/text_bytes.h"

namespace pelmar {
namespace {

constexpr char kNul = 0;

// The bytes that need a decision; every other byte is plain line data.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (char c : {kCr, kLf, kNul, kEndOfFile}) special[static_cast<unsigned char>(c)] = true;
  return special;
}();

// The index of the first byte in [from, end) that needs a decision, or `end`. Eight bytes
// are tested at a time: a word with no byte below 27 holds none of CR, LF, NUL and Ctrl-Z,
// and the text of a line is almost all such words. In a word that has one, the test marks
// the first such byte in memory exactly (a false mark only ever follows a true one), which
// may still be plain data, a TAB say: the search then goes on after it.
std::size_t FindSpecial(const char* data, std::size_t from, std::size_t end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  constexpr std::uint64_t kLimit = kOnes * (kEndOfFile + 1);
  auto marks_at = [data](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, data + at, 8);
    return (word - kLimit) & ~word & kHighBits;
  };
  std::size_t i = from;
  while (i + 8 <= end) {
    // Inside a line, two words at a time.
    while (i + 16 <= end && (marks_at(i) | marks_at(i + 8)) == 0) i += 16;
    if (i + 8 > end) break;
    const std::uint64_t marks = marks_at(i);
    if (marks == 0) {
      i += 8;
      continue;
    }
    const int first_mark = std::endian::native == std::endian::little ? std::countr_zero(marks)
                                                                      : std::countl_zero(marks);
    i += static_cast<std::size_t>(first_mark / 8);
    if (kSpecial[static_cast<unsigned char>(data[i])]) return i;
    ++i;
  }
  for (; i < end; ++i) {
    if (kSpecial[static_cast<unsigned char>(data[i])]) return i;
  }
  return end;
}

// The index of the first byte in [from, end) that is not NUL, or `end`. A run of NUL bytes
// (a list padded with them) is passed over eight bytes at a time.
std::size_t SkipNuls(const char* data, std::size_t from, std::size_t end) {
  std::size_t i = from;
  for (; i + 8 <= end; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (word != 0) break;
  }
  while (i < end && data[i] == kNul) ++i;
  return i;
}

}  // namespace

LineReader::LineReader(HostFile file)
    : file_(std::move(file)), role_(file_->role()), buffer_(kBufferSize), data_(buffer_.data()) {}

LineReader::LineReader(std::string_view text, FileRole role)
    : role_(role), buffer_(0), data_(text.data()), text_(text) {}

bool LineReader::Fill() {
  pos_ = 0;
  if (!file_) {
    end_ = text_read_ ? 0 : text_.size();
    text_read_ = true;
    return end_ > 0;
  }
  end_ = file_->Read(buffer_.data(), kBufferSize);
  return end_ > 0;
}

bool LineReader::AtEnd() {
  if (ended_) return true;
  if (pos_ == end_ && !Fill()) ended_ = true;
  if (!ended_ && data_[pos_] == kEndOfFile) ended_ = true;
  return ended_;
}

std::string_view LineReader::ReadLine() { return ReadLine(std::string_view::npos); }

std::string_view LineReader::ReadLine(std::size_t most) {
  if (AtEnd()) throw RunError{error_text::kInputPastEnd, {role_, FileOp::kRead}};
  // Most lines lie whole in the buffer, their line end and the byte after a CR included,
  // with no other byte that needs a decision: such a line is returned where it stands,
  // uncopied.
  {
    const char* data = data_;
    const std::size_t stop = FindSpecial(data, pos_, end_);
    if (stop < end_ && data[stop] == kLf) {
      std::string_view line(data + pos_, std::min(stop - pos_, most));
      pos_ = stop + 1;
      return line;
    }
    if (stop + 1 < end_ && data[stop] == kCr) {
      std::string_view line(data + pos_, std::min(stop - pos_, most));
      pos_ = stop + (data[stop + 1] == kLf ? 2 : 1);
      return line;
    }
  }
  line_.clear();
  try {
    for (;;) {
      if (pos_ == end_ && !Fill()) {
        ended_ = true;
        return line_;
      }
      const char* data = data_;
      std::size_t start = pos_;
      pos_ = FindSpecial(data, pos_, end_);
      // Beyond `most`, the bytes are passed over: a line of gigabytes takes no memory.
      if (pos_ > start) line_.append(data + start, std::min(pos_ - start, most - line_.size()));
      if (pos_ == end_) continue;
      char c = data[pos_];
      if (c == kEndOfFile) {
        ended_ = true;
        return line_;
      }
      ++pos_;
      if (c == kNul) {
        pos_ = SkipNuls(data, pos_, end_);
        continue;
      }
      if (c == kLf) return line_;
      // A CR; an LF right after it belongs to the line end.
      if (pos_ == end_ && !Fill()) {
        ended_ = true;
      } else if (data_[pos_] == kLf) {
        ++pos_;
      }
      return line_;
    }
  } catch (const std::bad_alloc&) {
    throw RunError{error_text::kOutOfStringSpace, {role_, FileOp::kRead}};
  }
}

}  // namespace pelmar
