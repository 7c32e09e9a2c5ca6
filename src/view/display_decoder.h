// Reads a display file the way the host does: into cells to show, colour changes, line ends
// and page starts.
#ifndef PELMAR_VIEW_DISPLAY_DECODER_H_
#define PELMAR_VIEW_DISPLAY_DECODER_H_

#include <string>
#include <string_view>
#include <vector>

namespace pelmar::view {

// The macros of a page start, one by one.
inline constexpr std::string_view kClearScreenMacro = "@CLS@";
inline constexpr std::string_view kMoreOnMacro = "@MOREON@";
inline constexpr std::string_view kBreakOnMacro = "@BREAKON@";
// A colour code is this, then two hexadecimal digits: background, foreground.
inline constexpr std::string_view kColourCodePrefix = "@X";

struct Token {
  enum class Kind {
    kCell,       // one character cell; `value` is its code page 437 byte
    kColour,     // `value` is background * 16 + foreground, each 0-15
    kLineEnd,    // CR LF, CR or LF
    kPageStart,  // "@CLS@": the host clears the screen
  };
  Kind kind = Kind::kCell;
  unsigned char value = 0;

  friend bool operator==(const Token&, const Token&) = default;
};

// Turns display-file bytes into tokens. The bytes may come in pieces of any size: a code
// cut between two pieces is still one code. Only the few bytes of a code not yet finished
// are held back, so a file of any size, and a line of any length, passes through in
// constant memory.
//
// "@X" and two hexadecimal digits (upper or lower case) is a colour code; "@CLS@" a page
// start; "@MOREON@" and "@BREAKON@" only set the host's paging and break keys and yield
// nothing. Anything else that begins with "@" is shown as it stands. NUL bytes are dropped
// and Ctrl-Z ends the file, as with every text file of this system.
class DisplayDecoder {
 public:
  // Appends the tokens of `bytes` to `tokens`.
  void Feed(std::string_view bytes, std::vector<Token>& tokens);
  // Appends the cells of an unfinished code at the end of the file. Call it once, last.
  void Finish(std::vector<Token>& tokens);

 private:
  void Take(unsigned char byte, std::vector<Token>& tokens);
  void ShowPending(std::vector<Token>& tokens);

  std::string pending_;  // "@" and what followed it, while it can still become a code
  bool after_cr_ = false;
  bool ended_ = false;
};

}  // namespace pelmar::view

#endif  // PELMAR_VIEW_DISPLAY_DECODER_H_
