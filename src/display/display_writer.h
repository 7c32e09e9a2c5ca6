// The writer through which all display output goes.
#ifndef PELMAR_DISPLAY_DISPLAY_WRITER_H_
#define PELMAR_DISPLAY_DISPLAY_WRITER_H_

#include <cstdint>
#include <string_view>

#include "host/file_replacement.h"
#include "host/run_files.h"
#include "text/line_writer.h"

namespace pelmar {

// A LineWriter on the display file. How a line is divided into Put calls does not change
// the file. The new display file replaces the old one whole when it is closed: until then
// the host goes on showing the old one, and a run that fails leaves the old one as it was.
class DisplayWriter {
 public:
  // Opens the display file `name` (a DOS name) for writing. Throws RunError as
  // FileReplacement does.
  DisplayWriter(RunFiles& files, std::string_view name);

  // Appends bytes as they are: glyphs stay single bytes, board data passes unchanged.
  void Put(std::string_view bytes) { file_.Write(bytes); }
  void EndLine() { file_.EndLine(); }
  // Appends `bytes` without copying them, as LineWriter::WriteOwned() does.
  std::uint64_t PutOwned(std::string_view bytes) { return file_.WriteOwned(bytes); }
  void WaitWritten(std::uint64_t ticket) { file_.WaitWritten(ticket); }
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
