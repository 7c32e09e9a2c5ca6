#include "textio/line_reader.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace pelmar {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kNul = 0;
constexpr char kEndOfFile = 26;

// The bytes that need a decision; every other byte is plain line data.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  special[static_cast<unsigned char>(kCr)] = true;
  special[static_cast<unsigned char>(kLf)] = true;
  special[static_cast<unsigned char>(kNul)] = true;
  special[static_cast<unsigned char>(kEndOfFile)] = true;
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

}  // namespace

LineReader::LineReader(HostFile file)
    : file_(std::move(file)), role_(file_.role()), buffer_(new char[kBufferSize]) {}

bool LineReader::Fill() {
  pos_ = 0;
  end_ = file_.Read(buffer_.get(), kBufferSize);
  return end_ > 0;
}

bool LineReader::AtEnd() {
  if (ended_) return true;
  if (pos_ == end_ && !Fill()) ended_ = true;
  if (!ended_ && buffer_[pos_] == kEndOfFile) ended_ = true;
  return ended_;
}

std::string_view LineReader::ReadLine() {
  if (AtEnd()) throw RunError{error_text::kInputPastEnd, {role_, FileOp::kRead}};
  // Most lines lie whole in the buffer, CR and the byte after it included, with no other
  // byte that needs a decision: such a line is returned where it stands, uncopied.
  {
    const char* data = buffer_.get();
    std::size_t stop = FindSpecial(data, pos_, end_);
    if (stop + 1 < end_ && data[stop] == kCr) {
      std::string_view line(data + pos_, stop - pos_);
      pos_ = stop + (data[stop + 1] == kLf ? 2 : 1);
      return line;
    }
  }
  line_.clear();
  try {
    // True while the last byte kept was an LF: a CR right after it is data too.
    bool after_lf = false;
    for (;;) {
      if (pos_ == end_ && !Fill()) {
        ended_ = true;
        return line_;
      }
      const char* data = buffer_.get();
      std::size_t start = pos_;
      pos_ = FindSpecial(data, pos_, end_);
      if (pos_ > start) {
        line_.append(data + start, pos_ - start);
        after_lf = false;
      }
      if (pos_ == end_) continue;
      char c = data[pos_];
      if (c == kEndOfFile) {
        ended_ = true;
        return line_;
      }
      ++pos_;
      if (c == kNul) continue;
      if (c == kLf || after_lf) {
        line_.push_back(c);
        after_lf = c == kLf;
        continue;
      }
      // A CR that ends the line; an LF right after it belongs to the line end.
      if (pos_ == end_ && !Fill()) {
        ended_ = true;
      } else if (buffer_[pos_] == kLf) {
        ++pos_;
      }
      return line_;
    }
  } catch (const std::bad_alloc&) {
    throw RunError{error_text::kOutOfStringSpace, {role_, FileOp::kRead}};
  }
}

}  // namespace pelmar
