// Reading text files line by line, the way every input of a run is read.
#ifndef PELMAR_TEXT_LINE_READER_H_
#define PELMAR_TEXT_LINE_READER_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/aligned_buffer.h"
#include "host/host_file.h"

namespace pelmar {

// A byte 26 (Ctrl-Z) ends a file. A file with a CR before its end is a DOS text file:
// lines end at a CR, which takes the very next byte with it when that is an LF; an LF is
// data, and so is a CR right after such an LF. A file without one is a Unix text file:
// every LF ends a line. "Right after" and "very next" look at the bytes as they stand in
// the file; NUL bytes are then dropped from the lines. A last line without a line end is
// returned whole (an LF as the last byte of a Unix file leaves no empty line after it);
// lines have no length limit.
class LineReader {
 public:
  // The bytes read from the file at a time.
  static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

  enum class LineEnds {
    kDos,   // a CR comes before the end of the file
    kUnix,  // none does
  };

  // Reads `file` (opened by RunFiles) from its start.
  explicit LineReader(HostFile file);
  // Reads `file` from where it stands, with lines ending as `line_ends` says (the rest of
  // a file whose line ends were decided before, from a line start).
  LineReader(HostFile file, LineEnds line_ends);
  // Reads the bytes `text` as a file that holds just them, with lines ending as
  // `line_ends` says (a piece of a larger file, cut where a line starts); `text` must
  // outlive the reader.
  LineReader(std::string_view text, LineEnds line_ends, FileRole role);

  // True when nothing is left to read: the end of the file or a byte 26 comes next.
  bool AtEnd();

  // The next line, valid until the next call of ReadLine() or AtEnd(): it may be a view
  // into the read buffer. Throws RunError: "Input past end of file"
  // when nothing is left, "Out of string space" when the line does not fit in memory.
  std::string_view ReadLine();

  // How the file's lines end. The first read decides it, looking ahead as far as the
  // first CR or byte 26, without moving on; this reads as AtEnd() does and throws as it.
  LineEnds line_ends() {
    AtEnd();
    return line_ends_;
  }

  // The length of the file in bytes, as it is now.
  std::uint64_t FileLength() { return file_->Length(); }

  // The file itself, for positioned reads that leave the reader where it is.
  HostFile& file() { return *file_; }

  void Close() { file_->Close(); }

 private:
  // Refills the buffer; false at the physical end of the file.
  bool Fill();
  // Sets line_ends_, with the first block in the buffer.
  void DecideLineEnds();
  void SetLineEnds(LineEnds line_ends);

  std::optional<HostFile> file_;  // none when the reader reads a text in memory
  FileRole role_;
  AlignedBuffer buffer_;  // page-aligned: the kernel copies into it at full speed
  const char* data_;      // the bytes being read: the buffer's, or the text's
  std::string_view text_;
  bool text_read_ = false;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool decided_ = false;
  LineEnds line_ends_ = LineEnds::kDos;
  // For line_ends_: which bytes need a decision, the byte that ends a line, and the one
  // that a line end takes with it when it comes next (CR and LF for DOS text).
  const bool* special_;  // 256 entries
  char line_end_ = '\r';
  int taken_with_end_ = '\n';
  std::string line_;
};

}  // namespace pelmar

#endif  // PELMAR_TEXT_LINE_READER_H_
