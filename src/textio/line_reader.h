// Reading text files line by line, the way every input of a run is read.
#ifndef PELMAR_TEXTIO_LINE_READER_H_
#define PELMAR_TEXTIO_LINE_READER_H_

#include <memory>
#include <string>
#include <string_view>

#include "textio/host_file.h"

namespace pelmar {

// Lines end at a CR, which takes a directly following LF with it. An LF is data, and so
// is a CR right after such an LF. NUL bytes are dropped. A byte 26 (Ctrl-Z) ends the file.
// A last line without a line end is returned whole; lines have no length limit.
class LineReader {
 public:
  // Reads `file` (opened by RunFiles) from its start.
  explicit LineReader(HostFile file);

  // True when nothing is left to read: the end of the file or a byte 26 comes next.
  bool AtEnd();

  // The next line, valid until the next call of ReadLine() or AtEnd(): it may be a view
  // into the read buffer. Throws RunError: "Input past end of file"
  // when nothing is left, "Out of string space" when the line does not fit in memory.
  std::string_view ReadLine();

  // The length of the file in bytes, as it is now.
  std::uint64_t FileLength() { return file_.Length(); }

  void Close() { file_.Close(); }

 private:
  // Refills the buffer; false at the physical end of the file.
  bool Fill();

  HostFile file_;
  FileRole role_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  std::string line_;
};

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_LINE_READER_H_
