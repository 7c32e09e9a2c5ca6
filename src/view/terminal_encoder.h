// Shows a display file on a terminal: UTF-8 text, the host's colours as ECMA-48 sequences,
// and a separator line where the host would clear the screen.
#ifndef PELMAR_VIEW_TERMINAL_ENCODER_H_
#define PELMAR_VIEW_TERMINAL_ENCODER_H_

#include <optional>
#include <string>

#include "view/display_decoder.h"

namespace pelmar::view {

// The line shown in place of a page start: plain text naming page `page`, as wide as a
// frame line.
std::string PageSeparator(int page);

// Turns tokens into terminal text, one screen line per line of the file. The colours are
// reset at every line end and by Finish, so no colour leaks into the next line or the
// shell; a colour still in force is set again before the next cell. Control bytes are
// shown as their code page 437 glyphs and never reach the terminal, except the tab.
//
// Pages are numbered from 1. Text before the first page start, when there is any, is
// page 1 and has no separator of its own.
class TerminalEncoder {
 public:
  // With `colours` false no sequence is written at all.
  explicit TerminalEncoder(bool colours) : colours_(colours) {}

  // Appends the text of `token` to `out`.
  void Add(const Token& token, std::string& out);
  // Appends the reset that ends the output, if a colour is in force.
  void Finish(std::string& out);

 private:
  void Reset(std::string& out);

  bool colours_;
  int page_ = 0;
  std::optional<unsigned char> wanted_;  // set by the last colour code
  std::optional<unsigned char> shown_;   // what the terminal is set to
};

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_TERMINAL_ENCODER_H_
