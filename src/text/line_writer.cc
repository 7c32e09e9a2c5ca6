#include "text/line_writer.h"

#include <cstring>
#include <utility>

namespace pelmar {

LineWriter::LineWriter(HostFile file)
    : file_(std::move(file)), behind_(file_, kBufferSize), buffer_(behind_.Buffer()) {}

LineWriter::~LineWriter() {
  if (closed_) return;
  try {
    behind_.Finish(std::exchange(used_, 0));
  } catch (const RunError&) {
    // The run is already ending with the failure that brought us here.
  }
}

void LineWriter::Write(std::string_view bytes) {
  if (bytes.size() > kBufferSize - used_) {
    Flush();
    if (bytes.size() >= kBufferSize) {
      behind_.WriteNow(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void LineWriter::EndLine() { Write(kLineEnd); }

std::uint64_t LineWriter::WriteOwned(std::string_view bytes) {
  Flush();
  return behind_.WriteOwned(bytes.data(), bytes.size());
}

void LineWriter::Flush() {
  if (used_ == 0) return;
  behind_.Write(std::exchange(used_, 0));
  buffer_ = behind_.Buffer();
}

void LineWriter::Close() {
  closed_ = true;
  behind_.Finish(std::exchange(used_, 0));
  file_.Close();
}

}  // namespace pelmar
