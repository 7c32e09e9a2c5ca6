/*
 * Gathers small writes in a buffer and hands them to the HostFile when the next piece does not
 * fit, or at Close. Close reports a failed write; the destructor swallows it.
 */
#include "textio/line_writer.h"

#include <cstring>
#include <utility>

namespace pelmar {
LineWriter::LineWriter(HostFile file) : file_(std::move(file)), buffer_(new char[kBufferSize]) {}

LineWriter::~LineWriter() {
  if (closed_ || !buffer_) return;
  try {
    Flush();
  } catch (const RunError&) {
    // The run is already ending with the failure that brought us here.
  }
}

void LineWriter::Write(std::string_view bytes) {
  if (bytes.size() > kBufferSize - used_) {
    Flush();
    // The flush above keeps the order: earlier bytes reach the file before this oversized piece.
    if (bytes.size() >= kBufferSize) {
      file_.Write(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void LineWriter::EndLine() { Write("\r\n"); }

void LineWriter::Flush() {
  std::size_t size = used_;
  // Cleared before the write, so that after a throw the destructor does not write the same bytes
  // again.
  used_ = 0;
  file_.Write(buffer_.get(), size);
}

void LineWriter::Close() {
  closed_ = true;
  Flush();
  file_.Close();
}

}  // namespace pelmar
