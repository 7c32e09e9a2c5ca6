// Writing text files: every line is its bytes followed by CR LF.
#ifndef PELMAR_TEXT_LINE_WRITER_H_
#define PELMAR_TEXT_LINE_WRITER_H_

#include <cstddef>
#include <string_view>

#include "host/host_file.h"
#include "threads/ordered_writer.h"

namespace pelmar {

// What ends every line of a text file a run writes: CR LF.
inline constexpr std::string_view kLineEnd = "\r\n";

// Output is buffered; Close() writes what is left and reports any failure. A writer
// destroyed without Close() (a failure is ending the run) still writes out what it
// holds, so the file keeps everything written before the failure. The buffers are chunks
// of an OrderedWriter (see ordered_writer.h): a file of more than one is written by a
// thread of its own while the next one fills, and a failing write is reported by a later
// call, with its place.
class LineWriter {
 public:
  // Large enough that a file's system calls cost little next to copying its bytes.
  static constexpr std::size_t kBufferSize = 1 << 18;
  // The buffers filled ahead of the writing, by default.
  static constexpr std::size_t kBuffersAhead = 4;

  // Writes to `file` (created or emptied by RunFiles), with up to `ahead` chunks taken and
  // not yet written.
  explicit LineWriter(HostFile file, std::size_t ahead = kBuffersAhead);
  ~LineWriter();

  // Appends bytes unchanged: nothing is translated, inserted or wrapped.
  void Write(std::string_view bytes);
  // Appends CR LF.
  void EndLine();
  // Hands over what is buffered, and returns the file's writer, so that chunks made
  // elsewhere (on other threads) follow the bytes written so far; Write() may be called
  // again once every chunk taken has been handed back.
  OrderedWriter& Chunks();
  // Writes everything still buffered and closes the file.
  void Close();

 private:
  void Flush();

  HostFile file_;
  OrderedWriter writer_;
  OrderedWriter::Chunk buffer_;
  char* data_ = nullptr;  // buffer_'s bytes
  std::size_t used_ = 0;
  bool closed_ = false;
};

}  // namespace pelmar

#endif  // PELMAR_TEXT_LINE_WRITER_H_
