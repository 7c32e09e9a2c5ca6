// The numbers of a text file's lines as grep -n and an editor show them, for the lines a
// run reads, and the first lines of the file that end each way or are not UTF-8.
#ifndef PELMAR_CHECK_LINE_NUMBERS_H_
#define PELMAR_CHECK_LINE_NUMBERS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "host/host_file.h"

namespace pelmar::check {

// Walks the bytes of `file` from `offset` by the rules LineReader reads them by, in step
// with a reader of the same bytes, and tells where each of its lines starts as an editor
// counts: one more than the LFs before it. The two differ where a CR alone ends a line,
// which starts no new line in an editor. Reads with positioned reads, so a reader of the
// same open file is not moved.
class LineNumbers {
 public:
  // `file` must outlive this. `first` is the number of the line at `offset`.
  explicit LineNumbers(HostFile& file, std::uint64_t offset = 0, std::uint64_t first = 1);

  // The number of the line the reader returns next; moves past that line. Throws
  // RunError as a read of the file does.
  std::uint64_t Next();

  // The place of the byte 26 that ended the file, if one did, the number of the line it is
  // in, and whether it cut that line (the reader's last line ended at it) or stood where a
  // line starts. Known once the reader is at its end.
  struct EndMark {
    std::uint64_t offset;
    std::uint64_t line;
    bool cuts_line;
  };
  std::optional<EndMark> end_mark();
  // The place of the byte 26 when it cut the line the last Next() moved past; looks no
  // further ahead, so that it reads no block before the reader does.
  std::optional<EndMark> cut_mark() const {
    return end_mark_ && end_mark_->cuts_line ? end_mark_ : std::nullopt;
  }

 private:
  // The next byte, or -1 at the physical end of the file; Take() moves past it.
  int Peek();
  void Take() { ++pos_; }

  HostFile& file_;
  std::uint64_t offset_;  // of buffer_[0]
  std::size_t pos_ = 0;   // in buffer_
  std::string buffer_;
  std::uint64_t line_;
  std::optional<EndMark> end_mark_;
};

// The first line of a text file, as grep -n numbers it, that ends each way a line may end,
// and the first that holds bytes that are not UTF-8; 0 for none.
struct LineSurvey {
  // Of the lines a run reads, up to the first byte 26: the first that ends at CR LF, at a
  // CR alone, at an LF alone.
  std::uint64_t cr_lf = 0;
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  // Of the whole file, as iconv reads it: the first line holding a byte above 127 that is
  // not part of a well-formed UTF-8 sequence (one cut short by the line's end included).
  std::uint64_t not_utf8 = 0;

  // True when lines end both at an LF alone and at a CR: DOS and Unix text in one file.
  bool Mixed() const { return lf != 0 && (cr_lf != 0 || cr != 0); }
};

// Surveys all of `file` with positioned reads, so a reader of it is not moved. Throws
// RunError as a read of the file does.
LineSurvey SurveyLines(HostFile& file);

}  // namespace pelmar::check

#endif  // PELMAR_CHECK_LINE_NUMBERS_H_
