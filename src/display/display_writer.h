// The writer through which all display output goes.
#ifndef PELMAR_DISPLAY_DISPLAY_WRITER_H_
#define PELMAR_DISPLAY_DISPLAY_WRITER_H_

#include <cstddef>
#include <string_view>

#include "files/file_replacement.h"
#include "files/run_files.h"
#include "text/line_writer.h"

namespace pelmar {

// A LineWriter on the display file. How a line is divided into Put calls does not change
// the file. The new display file replaces the old one whole when it is closed: until then
// the host goes on showing the old one, and a run that fails leaves the old one as it was.
class DisplayWriter {
 public:
  // Opens the display file `name` (a DOS name) for writing, with up to `ahead` chunks
  // taken ahead of the writing (see LineWriter). Throws RunError as FileReplacement does.
  DisplayWriter(RunFiles& files, std::string_view name,
                std::size_t ahead = LineWriter::kBuffersAhead);

  // Appends bytes as they are: glyphs stay single bytes, board data passes unchanged.
  void Put(std::string_view bytes) { file_.Write(bytes); }
  void EndLine() { file_.EndLine(); }
  // The file's writer, for chunks made elsewhere, as LineWriter::Chunks() gives it.
  OrderedWriter& Chunks() { return file_.Chunks(); }
  // Writes what is buffered, closes the file and puts it in place.
  void Close() {
    file_.Close();
    replacement_.Commit();
  }

 private:
  FileReplacement replacement_;
  LineWriter file_;
};

}  // namespace pelmar

#endif  // PELMAR_DISPLAY_DISPLAY_WRITER_H_
