#include "text/line_reader.h"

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
// In a Unix text file a line end takes no byte with it; no byte is this value.
constexpr int kNoByte = 256;

using SpecialBytes = std::array<bool, 256>;

// The bytes that need a decision; every other byte is plain line data. In a Unix text
// file a CR is data (and comes only after a byte 26, which ends the file before it).
constexpr SpecialBytes MakeSpecialBytes(LineReader::LineEnds line_ends) {
  SpecialBytes special{};
  special[static_cast<unsigned char>(kCr)] = line_ends == LineReader::LineEnds::kDos;
  special[static_cast<unsigned char>(kLf)] = true;
  special[static_cast<unsigned char>(kNul)] = true;
  special[static_cast<unsigned char>(kEndOfFile)] = true;
  return special;
}
constexpr SpecialBytes kDosSpecial = MakeSpecialBytes(LineReader::LineEnds::kDos);
constexpr SpecialBytes kUnixSpecial = MakeSpecialBytes(LineReader::LineEnds::kUnix);

// The index of the first byte in [from, end) that needs a decision, or `end`. Eight bytes
// are tested at a time: a word with no byte below 27 holds none of CR, LF, NUL and Ctrl-Z,
// and the text of a line is almost all such words. In a word that has one, the test marks
// the first such byte in memory exactly (a false mark only ever follows a true one), which
// may still be plain data, a TAB say: the search then goes on after it.
std::size_t FindSpecial(const char* data, std::size_t from, std::size_t end, const bool* special) {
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
    if (special[static_cast<unsigned char>(data[i])]) return i;
    ++i;
  }
  for (; i < end; ++i) {
    if (special[static_cast<unsigned char>(data[i])]) return i;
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

// kCr or kEndOfFile, whichever comes first among `size` bytes, or kNul for neither. A
// Unix text file is searched whole, so this is two library searches rather than a loop.
char FindCrOrEndOfFile(const char* data, std::size_t size) {
  const void* cr = std::memchr(data, kCr, size);
  const std::size_t before_cr =
      cr == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(cr) - data);
  if (std::memchr(data, kEndOfFile, before_cr) != nullptr) return kEndOfFile;
  return cr == nullptr ? kNul : kCr;
}

}  // namespace

LineReader::LineReader(HostFile file)
    : file_(std::move(file)),
      role_(file_->role()),
      buffer_(kBufferSize),
      data_(buffer_.data()),
      special_(kDosSpecial.data()) {}

LineReader::LineReader(HostFile file, LineEnds line_ends) : LineReader(std::move(file)) {
  decided_ = true;
  SetLineEnds(line_ends);
}

LineReader::LineReader(std::string_view text, LineEnds line_ends, FileRole role)
    : role_(role), buffer_(0), data_(text.data()), text_(text), special_(kDosSpecial.data()) {
  decided_ = true;
  SetLineEnds(line_ends);
}

bool LineReader::Fill() {
  pos_ = 0;
  if (!file_) {
    end_ = text_read_ ? 0 : text_.size();
    text_read_ = true;
    return end_ > 0;
  }
  end_ = file_->Read(buffer_.data(), kBufferSize);
  if (!decided_) DecideLineEnds();
  return end_ > 0;
}

void LineReader::DecideLineEnds() {
  decided_ = true;
  char found = FindCrOrEndOfFile(buffer_.data(), end_);
  if (found == kNul && end_ > 0) {
    // A Unix text file, or a DOS one whose first CR lies further on. The rest is searched
    // through the same buffer by positioned reads, which leave the file's position where
    // it is; then the first block is read again, unless it was the whole file. A DOS file
    // whose first line fits in the first block never comes here.
    const std::size_t first_block = end_;
    std::uint64_t offset = first_block;
    while (found == kNul) {
      const std::size_t got = file_->ReadAt(buffer_.data(), kBufferSize, offset);
      if (got == 0) break;
      found = FindCrOrEndOfFile(buffer_.data(), got);
      offset += got;
    }
    if (offset > first_block) end_ = file_->ReadAt(buffer_.data(), first_block, 0);
  }
  SetLineEnds(found == kCr ? LineEnds::kDos : LineEnds::kUnix);
}

void LineReader::SetLineEnds(LineEnds line_ends) {
  line_ends_ = line_ends;
  if (line_ends_ == LineEnds::kUnix) {
    special_ = kUnixSpecial.data();
    line_end_ = kLf;
    taken_with_end_ = kNoByte;
  }
}

bool LineReader::AtEnd() {
  if (ended_) return true;
  if (pos_ == end_ && !Fill()) ended_ = true;
  if (!ended_ && data_[pos_] == kEndOfFile) ended_ = true;
  return ended_;
}

std::string_view LineReader::ReadLine() {
  if (AtEnd()) throw RunError{error_text::kInputPastEnd, {role_, FileOp::kRead}};
  // Most lines lie whole in the buffer, their line end and the byte after it included,
  // with no other byte that needs a decision: such a line is returned where it stands,
  // uncopied.
  {
    const char* data = data_;
    const std::size_t stop = FindSpecial(data, pos_, end_, special_);
    if (stop + 1 < end_ && data[stop] == line_end_) {
      std::string_view line(data + pos_, stop - pos_);
      pos_ = stop + (static_cast<unsigned char>(data[stop + 1]) == taken_with_end_ ? 2 : 1);
      return line;
    }
  }
  line_.clear();
  try {
    // True while the last byte of the file was a data LF: a CR right after it is data too.
    bool after_lf = false;
    for (;;) {
      if (pos_ == end_ && !Fill()) {
        ended_ = true;
        return line_;
      }
      const char* data = data_;
      std::size_t start = pos_;
      pos_ = FindSpecial(data, pos_, end_, special_);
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
      if (c == kNul) {
        pos_ = SkipNuls(data, pos_, end_);
        after_lf = false;
        continue;
      }
      if (line_ends_ == LineEnds::kUnix) return line_;  // at an LF
      if (c == kLf || after_lf) {
        line_.push_back(c);
        after_lf = c == kLf;
        continue;
      }
      // A CR that ends the line; an LF right after it belongs to the line end.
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
