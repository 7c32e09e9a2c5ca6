// Writing text files: every line is its bytes followed by CR LF.
#ifndef PELMAR_TEXT_LINE_WRITER_H_
#define PELMAR_TEXT_LINE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host_file.h"
#include "threads/write_behind.h"

namespace pelmar {

// What ends every line of a text file a run writes: CR LF.
inline constexpr std::string_view kLineEnd = "\r\n";

// Output is buffered; Close() writes what is left and reports any failure. A writer
// destroyed without Close() (a failure is ending the run) still writes out what it
// holds, so the file keeps everything written before the failure. A file of more than one
// buffer is written by a thread of its own while the next buffer fills (see
// write_behind.h); a failing write is reported by the call after it, with its place.
class LineWriter {
 public:
  // Large enough that a file's system calls cost little next to copying its bytes.
  static constexpr std::size_t kBufferSize = 1 << 18;

  // Writes to `file` (created or emptied by RunFiles).
  explicit LineWriter(HostFile file);
  ~LineWriter();

  // Appends bytes unchanged: nothing is translated, inserted or wrapped.
  void Write(std::string_view bytes);
  // Appends CR LF.
  void EndLine();
  // Appends `bytes` without copying them: the caller keeps them as they are until
  // WaitWritten() of the ticket this returns has returned, or the writer is gone.
  std::uint64_t WriteOwned(std::string_view bytes);
  void WaitWritten(std::uint64_t ticket) { behind_.WaitWritten(ticket); }
  // Writes everything still buffered and closes the file.
  void Close();

 private:
  void Flush();

  HostFile file_;
  WriteBehind behind_;
  char* buffer_;
  std::size_t used_ = 0;
  bool closed_ = false;
};

}  // namespace pelmar

#endif  // PELMAR_TEXT_LINE_WRITER_H_
