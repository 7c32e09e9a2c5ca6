// The numbers of a text file's lines as grep -n and an editor show them, for the lines a
// run reads.
#ifndef PELMAR_CHECK_LINE_NUMBERS_H_
#define PELMAR_CHECK_LINE_NUMBERS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "host/host_file.h"
#include "text/line_reader.h"

namespace pelmar::check {

// Walks the bytes of `file` from `offset` by the rules LineReader reads them by, in step
// with a reader of the same bytes, and tells where each of its lines starts as an editor
// counts: one more than the LFs before it. The two differ in a DOS text file, where an LF
// alone is data inside a line yet starts a new line in an editor. Reads with positioned
// reads, so a reader of the same open file is not moved.
class LineNumbers {
 public:
  // `file` must outlive this. `first` is the number of the line at `offset`.
  LineNumbers(HostFile& file, LineReader::LineEnds line_ends, std::uint64_t offset = 0,
              std::uint64_t first = 1);

  // The number of the line the reader returns next; moves past that line. Throws
  // RunError as a read of the file does.
  std::uint64_t Next();

  // Once the reader is at its end: the place of the byte 26 that ended the file, if one
  // did, and the number of the line it is in.
  struct EndMark {
    std::uint64_t offset;
    std::uint64_t line;
  };
  std::optional<EndMark> end_mark();

 private:
  // The next byte, or -1 at the physical end of the file; Take() moves past it.
  int Peek();
  void Take() { ++pos_; }

  HostFile& file_;
  bool dos_;
  std::uint64_t offset_;  // of buffer_[0]
  std::size_t pos_ = 0;   // in buffer_
  std::string buffer_;
  std::uint64_t line_;
  std::optional<EndMark> end_mark_;
};

}  // namespace pelmar::check

#endif  // PELMAR_CHECK_LINE_NUMBERS_H_
