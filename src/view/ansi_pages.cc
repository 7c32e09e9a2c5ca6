#include "view/ansi_pages.h"

#include <utility>

#include "view/colour_sequence.h"

namespace pelmar::view {
namespace {

constexpr unsigned char kEscape = 27;
constexpr std::size_t kTabWidth = 8;

}  // namespace

std::optional<AnsiPage> AnsiPageBuilder::Add(const Token& token) {
  switch (token.kind) {
    case Token::Kind::kColour:
      wanted_ = token.value;
      break;
    case Token::Kind::kPageStart: {
      std::optional<AnsiPage> ended = std::exchange(page_, std::nullopt);
      BeginPageIfNone();
      blank_start_line_ = true;
      return ended;
    }
    case Token::Kind::kLineEnd:
      BeginPageIfNone();
      if (std::exchange(blank_start_line_, false)) break;
      if (rows_ < kMaxPageRows) {
        page_->ansi += "\r\n";
        EndRow();
      }
      break;
    case Token::Kind::kCell:
      BeginPageIfNone();
      blank_start_line_ = false;
      AddCell(token.value);
      break;
  }
  return std::nullopt;
}

std::optional<AnsiPage> AnsiPageBuilder::Finish() { return std::exchange(page_, std::nullopt); }

void AnsiPageBuilder::BeginPageIfNone() {
  if (page_) return;
  page_.emplace();
  page_->number = ++pages_;
  rows_ = 0;
  column_ = 0;
  // Each page is drawn on a fresh screen, in the renderer's default colours.
  shown_.reset();
}

void AnsiPageBuilder::AddCell(unsigned char byte) {
  if (rows_ >= kMaxPageRows) {
    page_->cut = true;
    return;
  }
  if (wanted_ != shown_) {
    page_->ansi += AnsiArtColour(*wanted_);
    shown_ = wanted_;
  }
  // ESC would begin a sequence for the renderer, which has no way to draw its glyph: it
  // takes a blank cell instead.
  page_->ansi += static_cast<char>(byte == kEscape ? ' ' : byte);
  column_ += byte == '\t' ? kTabWidth - column_ % kTabWidth : 1;
  // The renderer, like the caller's screen, goes on in the next row after the last column.
  if (column_ >= kScreenColumns) EndRow();
}

void AnsiPageBuilder::EndRow() {
  ++rows_;
  column_ = 0;
}

}  // namespace pelmar::view
