#include "check/line_numbers.h"

#include "text/text_bytes.h"

namespace pelmar::check {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 16;

}  // namespace

LineNumbers::LineNumbers(HostFile& file, std::uint64_t offset, std::uint64_t first)
    : file_(file), offset_(offset), line_(first) {}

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
  for (int byte; (byte = Peek()) >= 0;) {
    if (byte == kEndOfFile) {
      if (!end_mark_) end_mark_ = EndMark{offset_ + pos_, line_, true};
      break;
    }
    Take();
    if (byte == '\n') {
      ++line_;
      break;
    }
    if (byte == '\r') {
      if (Peek() == '\n') {
        Take();
        ++line_;
      }
      break;
    }
  }
  return number;
}

std::optional<LineNumbers::EndMark> LineNumbers::end_mark() {
  // A reader that ends at a line start takes no line more: the byte is next here.
  if (!end_mark_ && Peek() == kEndOfFile) end_mark_ = EndMark{offset_ + pos_, line_, false};
  return end_mark_;
}

namespace {

// Checks bytes for UTF-8 one at a time, as FindUtf8 reads them: a lead byte of 0xC2 to
// 0xF4, then its continuation bytes, the first of them narrowed where a wider form,
// a surrogate or a code point beyond U+10FFFF would come out.
class Utf8Check {
 public:
  void Take(unsigned char byte) {
    if (byte < 0x80 && need_ == 0) return;
    if (need_ == 0) {
      if (byte < 0xC2 || byte > 0xF4) {
        ok_ = false;
        return;
      }
      need_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
      low_ = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
      high_ = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
      return;
    }
    if (byte < low_ || byte > high_) {
      ok_ = false;
      need_ = 0;
      return;
    }
    low_ = 0x80;
    high_ = 0xBF;
    --need_;
  }
  // Ends a line: true when all of it was UTF-8. Starts the next.
  bool EndLine() {
    const bool ok = ok_ && need_ == 0;
    ok_ = true;
    need_ = 0;
    return ok;
  }

 private:
  int need_ = 0;  // continuation bytes still to come
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
  bool ok_ = true;
};

}  // namespace

LineSurvey SurveyLines(HostFile& file) {
  LineSurvey survey;
  Utf8Check utf8;
  std::string buffer(kReadSize, '\0');
  std::uint64_t line = 1;
  bool ended = false;     // a byte 26 came: the lines a run reads are over
  bool after_cr = false;  // the byte before was a CR, whose line end is yet to be told
  auto first = [&line](std::uint64_t& kind) {
    if (kind == 0) kind = line;
  };
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = file.ReadAt(buffer.data(), kReadSize, offset);
    if (got == 0) break;
    offset += got;
    for (std::size_t i = 0; i < got; ++i) {
      const auto byte = static_cast<unsigned char>(buffer[i]);
      if (byte == '\n') {
        if (!ended) first(after_cr ? survey.cr_lf : survey.lf);
        if (!utf8.EndLine() && survey.not_utf8 == 0) survey.not_utf8 = line;
        ++line;
        after_cr = false;
        continue;
      }
      utf8.Take(byte);
      if (after_cr) first(survey.cr);
      after_cr = !ended && byte == '\r';
      if (byte == kEndOfFile) ended = true;
    }
  }
  if (after_cr) first(survey.cr);
  if (!utf8.EndLine() && survey.not_utf8 == 0) survey.not_utf8 = line;
  return survey;
}

}  // namespace pelmar::check
