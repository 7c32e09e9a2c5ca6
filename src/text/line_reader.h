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

// A byte 26 (Ctrl-Z) ends a file. A line ends at a CR, which takes the very next byte with
// it when that is an LF, or at an LF alone: so DOS text (CR LF or CR), Unix text (LF) and a
// file that mixes them (a Unix list with DOS lines pasted in, a DOS list with a line added
// by `echo >>`) all read line by line. "Very next" looks at the bytes as they stand in the
// file; NUL bytes are then dropped from the lines. A last line without a line end is
// returned whole (a line end as the last byte leaves no empty line after it); lines have no
// length limit.
class LineReader {
 public:
  // The bytes read from the file at a time.
  static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

  // Reads `file` (opened by RunFiles) from where it stands: a file just opened from its
  // start, a duplicate from the offset it was made at.
  explicit LineReader(HostFile file);
  // Reads the bytes `text` as a file that holds just them (a piece of a larger file, cut
  // where a line starts); `text` must outlive the reader.
  LineReader(std::string_view text, FileRole role);

  // True when nothing is left to read: the end of the file or a byte 26 comes next.
  bool AtEnd();

  // The next line, valid until the next call of ReadLine() or AtEnd(): it may be a view
  // into the read buffer. Throws RunError: "Input past end of file"
  // when nothing is left, "Out of string space" when the line does not fit in memory.
  std::string_view ReadLine();
  // The same, but only the first `most` bytes of the line (NUL bytes dropped) are kept and
  // returned; the rest of it is read and passed over, so that memory stays bounded however
  // long the line is.
  std::string_view ReadLine(std::size_t most);

  // The length of the file in bytes, as it is now.
  std::uint64_t FileLength() { return file_->Length(); }

  // The file itself, for positioned reads that leave the reader where it is.
  HostFile& file() { return *file_; }

  void Close() { file_->Close(); }

 private:
  // Refills the buffer; false at the physical end of the file.
  bool Fill();

  std::optional<HostFile> file_;  // none when the reader reads a text in memory
  FileRole role_;
  AlignedBuffer buffer_;  // page-aligned: the kernel copies into it at full speed
  const char* data_;      // the bytes being read: the buffer's, or the text's
  std::string_view text_;
  bool text_read_ = false;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  std::string line_;
};

}  // namespace pelmar

#endif  // PELMAR_TEXT_LINE_READER_H_
