#include "view/display_decoder.h"

#include <array>

namespace pelmar::view {
namespace {

constexpr unsigned char kNul = 0;
constexpr unsigned char kCtrlZ = 26;
constexpr std::size_t kColourCodeSize = kColourCodePrefix.size() + 2;
constexpr std::array<std::string_view, 3> kMacros = {kClearScreenMacro, kMoreOnMacro,
                                                     kBreakOnMacro};

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

enum class Match { kNone, kPartial, kComplete };

// How far `text`, which starts with "@", goes towards a colour code or a known macro.
Match MatchCode(std::string_view text) {
  if (text.starts_with(kColourCodePrefix)) {
    for (std::size_t i = kColourCodePrefix.size(); i < text.size(); ++i) {
      if (HexValue(text[i]) < 0) return Match::kNone;
    }
    return text.size() == kColourCodeSize ? Match::kComplete : Match::kPartial;
  }
  for (std::string_view macro : kMacros) {
    if (macro.starts_with(text)) {
      return text.size() == macro.size() ? Match::kComplete : Match::kPartial;
    }
  }
  return Match::kNone;
}

Token Cell(unsigned char byte) { return {Token::Kind::kCell, byte}; }

}  // namespace

void DisplayDecoder::Feed(std::string_view bytes, std::vector<Token>& tokens) {
  for (char byte : bytes) Take(static_cast<unsigned char>(byte), tokens);
}

void DisplayDecoder::Finish(std::vector<Token>& tokens) {
  ShowPending(tokens);
  ended_ = true;
}

void DisplayDecoder::Take(unsigned char byte, std::vector<Token>& tokens) {
  if (ended_ || byte == kNul) return;
  if (byte == kCtrlZ) {
    Finish(tokens);
    return;
  }
  if (byte == '\r' || byte == '\n') {
    ShowPending(tokens);
    // LF right after CR is the second half of one line end.
    if (byte == '\r' || !after_cr_) tokens.push_back({Token::Kind::kLineEnd});
    after_cr_ = byte == '\r';
    return;
  }
  after_cr_ = false;
  if (!pending_.empty()) {
    pending_.push_back(static_cast<char>(byte));
    switch (MatchCode(pending_)) {
      case Match::kPartial:
        return;
      case Match::kComplete:
        if (pending_.starts_with(kColourCodePrefix)) {
          tokens.push_back(
              {Token::Kind::kColour,
               static_cast<unsigned char>(HexValue(pending_[2]) * 16 + HexValue(pending_[3]))});
        } else if (pending_ == kClearScreenMacro) {
          tokens.push_back({Token::Kind::kPageStart});
        }
        pending_.clear();
        return;
      case Match::kNone:
        // What came before this byte is shown as it stands; the byte itself may begin a
        // code of its own, as the second "@" of "@@X1F" does.
        pending_.pop_back();
        ShowPending(tokens);
        break;
    }
  }
  if (byte == '@') {
    pending_.push_back('@');
  } else {
    tokens.push_back(Cell(byte));
  }
}

void DisplayDecoder::ShowPending(std::vector<Token>& tokens) {
  for (char byte : pending_) tokens.push_back(Cell(static_cast<unsigned char>(byte)));
  pending_.clear();
}

}  // namespace pelmar::view
