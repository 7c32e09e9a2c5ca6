// The writer through which all display output goes.
#ifndef PELMAR_DISPLAY_DISPLAY_WRITER_H_
#define PELMAR_DISPLAY_DISPLAY_WRITER_H_

#include <string_view>

#include "textio/line_writer.h"

namespace pelmar {

// A LineWriter on the display file. How a line is divided into Put calls does not change
// the file.
class DisplayWriter {
 public:
  // Creates the display file `name` (a DOS name), or empties an existing one.
  explicit DisplayWriter(std::string_view name);

  // Appends bytes as they are: glyphs stay single bytes, board data passes unchanged.
  void Put(std::string_view bytes) { file_.Write(bytes); }
  void EndLine() { file_.EndLine(); }
  void Close() { file_.Close(); }

 private:
  LineWriter file_;
};

}  // namespace pelmar

#endif  // PELMAR_DISPLAY_DISPLAY_WRITER_H_
