#include "textio/line_reader.h"

#include <array>
#include <new>

#include "textio/file_name.h"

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

}  // namespace

LineReader::LineReader(std::string_view name, FileRole role)
    : file_(HostPath(name, role), HostFile::Mode::kRead, role),
      role_(role),
      buffer_(new char[kBufferSize]) {}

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
      while (pos_ < end_ && !kSpecial[static_cast<unsigned char>(data[pos_])]) ++pos_;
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
