#include "text/line_writer.h"

#include <cstring>
#include <utility>

namespace pelmar {

LineWriter::LineWriter(HostFile file, std::size_t ahead)
    : file_(std::move(file)), writer_(file_, kBufferSize, ahead) {}

LineWriter::~LineWriter() {
  if (closed_) return;
  try {
    Flush();
  } catch (const RunError&) {
    // The run is already ending with the failure that brought us here.
  }
  // The writer, destroyed next, writes out what was handed over before it.
}

void LineWriter::Write(std::string_view bytes) {
  if (bytes.size() > kBufferSize - used_) {
    Flush();
    if (bytes.size() >= kBufferSize) {
      // As one write of its own, as large as it is.
      OrderedWriter::Chunk chunk = writer_.Take();
      chunk.Append(bytes);
      writer_.Hand(std::move(chunk));
      return;
    }
  }
  if (!buffer_.held()) {
    buffer_ = writer_.Take();
    data_ = buffer_.data();
  }
  std::memcpy(data_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void LineWriter::EndLine() { Write(kLineEnd); }

OrderedWriter& LineWriter::Chunks() {
  Flush();
  return writer_;
}

void LineWriter::Flush() {
  if (!buffer_.held()) return;
  buffer_.Resize(std::exchange(used_, 0));
  writer_.Hand(std::move(buffer_));
}

void LineWriter::Close() {
  closed_ = true;
  Flush();
  writer_.Finish();
  file_.Close();
}

}  // namespace pelmar
