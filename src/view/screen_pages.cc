/*
 * Rows build up cell by cell and move into the page as they end; a page leaves when the next page
 * start arrives or Finish is called. Each path that adds to a page calls BeginPageIfNone first, so
 * AddCell and EndRow can use the page unchecked.
 */
#include "view/screen_pages.h"

#include <utility>

namespace pelmar::view {

std::optional<ScreenPage> ScreenPageBuilder::Add(const Token& token) {
  switch (token.kind) {
    case Token::Kind::kColour:
      colour_ = token.value;
      break;
    case Token::Kind::kPageStart: {
      std::optional<ScreenPage> ended = Finish();
      BeginPageIfNone();
      blank_start_line_ = true;
      return ended;
    }
    case Token::Kind::kLineEnd:
      BeginPageIfNone();
      // Colour tokens leave the flag set, so a line holding only the page start and colours still
      // takes no row.
      if (std::exchange(blank_start_line_, false)) break;
      EndRow(ScreenRow::End::kLineEnd);
      break;
    case Token::Kind::kCell:
      BeginPageIfNone();
      blank_start_line_ = false;
      AddCell(token.value);
      break;
  }
  return std::nullopt;
}

std::optional<ScreenPage> ScreenPageBuilder::Finish() {
  if (page_ && !row_.cells.empty()) EndRow(ScreenRow::End::kOpen);
  row_ = {};
  column_ = 0;
  // A moved-from optional still holds a value; the nullopt lets BeginPageIfNone start the next
  // page.
  return std::exchange(page_, std::nullopt);
}

void ScreenPageBuilder::BeginPageIfNone() {
  if (page_) return;
  page_.emplace();
  page_->number = ++pages_;
}

void ScreenPageBuilder::AddCell(unsigned char byte) {
  if (page_->rows.size() >= kMaxPageRows) {
    page_->cut = true;
    return;
  }
  row_.cells.push_back({byte, colour_});
  // A tab at column 78 adds 2 and ends the row at exactly 80.
  column_ += byte == '\t' ? kTabWidth - column_ % kTabWidth : 1;
  // The caller's screen goes on in the next row after the last column.
  if (column_ >= kScreenColumns) EndRow(ScreenRow::End::kWrap);
}

void ScreenPageBuilder::EndRow(ScreenRow::End end) {
  // Past the cap, empty rows are dropped without marking the page cut; only a cell does that.
  if (page_->rows.size() < kMaxPageRows) {
    row_.end = end;
    page_->rows.push_back(std::move(row_));
  }
  row_ = {};
  column_ = 0;
}

}  // namespace pelmar::view
