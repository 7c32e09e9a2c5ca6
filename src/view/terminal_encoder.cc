#include "view/terminal_encoder.h"

#include "display/display_codes.h"
#include "text/cp437.h"
#include "view/colour_sequence.h"

namespace pelmar::view {

std::string PageSeparator(int page) {
  std::string line = "-- Page " + std::to_string(page) + " ";
  if (line.size() < kFrameWidth) line.append(kFrameWidth - line.size(), '-');
  return line;
}

void TerminalEncoder::Add(const Token& token, std::string& out) {
  switch (token.kind) {
    case Token::Kind::kColour:
      wanted_ = token.value;
      return;
    case Token::Kind::kPageStart:
      Reset(out);
      out += PageSeparator(++page_);
      return;
    case Token::Kind::kLineEnd:
      if (page_ == 0) page_ = 1;
      Reset(out);
      out += '\n';
      return;
    case Token::Kind::kCell:
      if (page_ == 0) page_ = 1;
      if (colours_ && wanted_ != shown_) {
        out += TerminalColour(*wanted_);
        shown_ = wanted_;
      }
      // A tab moves on to the next tab stop on every terminal; any other control byte
      // could steer the terminal, so it is shown as its glyph.
      if (token.value == '\t') {
        out += '\t';
      } else {
        out += Cp437ToUtf8(token.value);
      }
      return;
  }
}

void TerminalEncoder::Finish(std::string& out) { Reset(out); }

void TerminalEncoder::Reset(std::string& out) {
  if (shown_) out += kResetColours;
  shown_.reset();
}

}  // namespace pelmar::view
