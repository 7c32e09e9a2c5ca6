#include "select/select.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "config/config.h"
#include "host/aligned_buffer.h"
#include "select/board_format.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/text_pieces.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

// The longest SortLine, with its line end.
constexpr std::size_t kMaxSortLine =
    sort_column::kBaud.first - 1 + sort_column::kBaud.width + kLineEnd.size();

// The first of the three tests that `board_line` fails, or kSelected.
Selection TestBoardLine(std::string_view board_line, const AreaMatcher& areas) {
  if (Field(board_line, board_column::kSupportFlag) != kSupportMark) return Selection::kNotFlagged;
  if (!areas.Contains(Field(board_line, board_column::kAreaCode))) return Selection::kOtherArea;
  if (Field(board_line, board_column::kTelephone).find('-') == std::string_view::npos) {
    return Selection::kNoDash;
  }
  return Selection::kSelected;
}

// Writes the SortLine of the selected line `board_line` at `out`, which has room for
// kMaxSortLine bytes, and returns its end (without a line end). A selected line reaches
// column 54, so its name, registration and telephone fields are whole: they are copied at
// their full widths, and only the baud field can be short.
char* PutSortLine(std::string_view board_line, char* out) {
  assert(board_line.size() >= board_column::kSupportFlag.first);
  auto put_whole = [&out, board_line](Column column) {
    std::memcpy(out, board_line.data() + column.first - 1, column.width);
    out += column.width;
  };
  put_whole(board_column::kAreaCode);
  put_whole(board_column::kRegistration);
  put_whole(board_column::kName);
  put_whole({board_column::kTelephone.first + kTelephoneRest.first - 1, kTelephoneRest.width});
  const std::string_view baud = Field(board_line, board_column::kBaud);
  return std::copy(baud.begin(), baud.end(), out);
}

}  // namespace

Selection SelectBoardLine(std::string_view board_line, const AreaMatcher& areas,
                          std::string& sort_line) {
  const Selection selection = TestBoardLine(board_line, areas);
  if (selection == Selection::kSelected) {
    sort_line.resize(kMaxSortLine);
    sort_line.resize(
        static_cast<std::size_t>(PutSortLine(board_line, sort_line.data()) - sort_line.data()));
  }
  return selection;
}

namespace {

// Selects every line `lines` has left, handing each selected board-list line to `put`.
template <typename Put>
void SelectLines(LineReader& lines, const AreaMatcher& areas, Put&& put) {
  while (!lines.AtEnd()) {
    const std::string_view line = lines.ReadLine();
    if (TestBoardLine(line, areas) == Selection::kSelected) put(line);
  }
}

// Selects every line `lines` has left into `work`, one SortLine after the other.
void SelectInto(LineReader& lines, const AreaMatcher& areas, LineWriter& work) {
  char sort_line[kMaxSortLine];
  SelectLines(lines, areas, [&](std::string_view line) {
    work.Write(std::string_view(
        sort_line, static_cast<std::size_t>(PutSortLine(line, sort_line) - sort_line)));
    work.EndLine();
  });
}

// The SortLines of one piece, each with its line end: in the piece's share of the memory
// the pieces' texts have together, kept for the pieces to come, or in memory of its own
// once a piece needs more. Each on a cache line of its own: the threads filling
// neighbours would otherwise fight over the line that holds their sizes.
class alignas(64) PieceText {
 public:
  PieceText(char* share, std::size_t share_size) : data_(share), capacity_(share_size) {}

  std::string_view text() const { return {data_, size_}; }
  void Clear() { size_ = 0; }
  void Add(std::string_view board_line) {
    if (capacity_ - size_ < kMaxSortLine) Grow();
    char* end = PutSortLine(board_line, data_ + size_);
    end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
    size_ = static_cast<std::size_t>(end - data_);
  }

 private:
  void Grow() {
    const std::size_t capacity = 2 * capacity_ + kMaxSortLine;
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::copy(data_, data_ + size_, grown.get());
    data_ = grown.get();
    own_ = std::move(grown);
    capacity_ = capacity;
  }

  char* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  std::unique_ptr<char[]> own_;
};

// The SortLines of a segment's pieces one after the other, as they go to the work file.
// A piece is put in place as soon as the pieces before it have been, by the thread that
// ends it, or else by the thread that places the last piece before it; no thread waits
// for another, and the segment's text is whole when the round of its pieces is over.
class SegmentText {
 public:
  // A segment's text is never longer than the part of the board list it comes from, which
  // is less than two segments of `segment` bytes.
  SegmentText(std::size_t pieces, std::size_t segment)
      : text_(2 * segment), ended_(pieces, nullptr), starts_(pieces) {}

  // Makes ready for the pieces of another segment.
  void Reset() {
    std::fill(ended_.begin(), ended_.end(), nullptr);
    placed_ = 0;
    size_ = 0;
  }

  // Puts the text of piece `p`, which has ended, behind those of pieces 0 to p - 1 once
  // they are in place; `piece` must stay as it is until the round is over.
  void Place(std::size_t p, const PieceText& piece) {
    std::size_t first;
    std::size_t last;
    {
      std::lock_guard lock(mutex_);
      ended_[p] = &piece;
      if (p != placed_) return;
      first = placed_;
      for (; placed_ < ended_.size() && ended_[placed_] != nullptr; ++placed_) {
        starts_[placed_] = size_;
        size_ += ended_[placed_]->text().size();
      }
      last = placed_;
    }
    for (std::size_t q = first; q < last; ++q) {
      const std::string_view text = ended_[q]->text();
      std::copy(text.begin(), text.end(), text_.data() + starts_[q]);
    }
  }

  // The text of the pieces placed, once the round is over.
  std::string_view text() const { return {text_.data(), size_}; }
  std::size_t placed() const { return placed_; }

 private:
  AlignedBuffer text_;
  std::mutex mutex_;
  std::vector<const PieceText*> ended_;  // by piece: its text once it has ended
  std::vector<std::size_t> starts_;
  std::size_t placed_ = 0;  // pieces 0 to placed_ - 1 are in place
  std::size_t size_ = 0;
};

// The texts of the segments, handed in list order to the work file's writer without a
// copy, while the pieces of the next segment are selected into a second text. A failing
// write is thrown by the next call.
class WorkFileBehind {
 public:
  // Two texts for segments as `pieces` reads them (may throw std::bad_alloc).
  WorkFileBehind(LineWriter& work, const TextPieces& pieces)
      : work_(work),
        texts_{SegmentText(pieces.pieces(), pieces.segment()),
               SegmentText(pieces.pieces(), pieces.segment())} {}
  // The texts stay until the writer is done with them: a failure elsewhere is ending the
  // run, and the work file keeps every SortLine selected before it.
  ~WorkFileBehind() {
    try {
      for (const std::uint64_t ticket : tickets_) work_.WaitWritten(ticket);
    } catch (const RunError&) {
      // A failed write ends the writing: nothing is written from the texts any more.
    }
  }
  WorkFileBehind(const WorkFileBehind&) = delete;
  WorkFileBehind& operator=(const WorkFileBehind&) = delete;

  // The text the pieces of the next segment go to.
  SegmentText& Filling() { return texts_[filling_]; }

  // Hands over the text of the `pieces` pieces of a segment, to be written after the texts
  // handed over before. Waits while the text before is still being written.
  void Hand([[maybe_unused]] std::size_t pieces) {
    assert(texts_[filling_].placed() == pieces && "every piece is in place");
    tickets_[filling_] = work_.WriteOwned(texts_[filling_].text());
    filling_ = 1 - filling_;
    work_.WaitWritten(tickets_[filling_]);
    texts_[filling_].Reset();
  }

 private:
  LineWriter& work_;
  SegmentText texts_[2];
  std::uint64_t tickets_[2] = {0, 0};
  int filling_ = 0;
};

// A large board list is read in pieces on several threads (see text_pieces.h); each
// piece's SortLines are gathered in a text of their own, which is then put in place in the
// segment's text, and the segments' texts are written in list order.
void SelectInParallel(LineReader& boards, const AreaMatcher& areas, LineWriter& work,
                      WorkerPool& pool, TextPieces& pieces, std::vector<PieceText>& piece_texts,
                      WorkFileBehind& behind) {
  try {
    pieces.Read(
        boards, pool,
        [&](std::size_t p, LineReader& piece) {
          PieceText& out = piece_texts[p];
          out.Clear();
          SelectLines(piece, areas, [&out](std::string_view line) { out.Add(line); });
          behind.Filling().Place(p, out);
        },
        [&](std::size_t count) { behind.Hand(count); },
        [&](LineReader& rest) { SelectInto(rest, areas, work); });
  } catch (const std::bad_alloc&) {
    throw RunError{error_text::kOutOfStringSpace, {FileRole::kBoardList, FileOp::kRead}};
  }
}

}  // namespace

void SelectBoards(RunFiles& files, std::string_view board_list, std::string_view area_list,
                  const ParallelSizes& sizes) {
  LineReader boards(files.OpenInput(board_list, FileRole::kBoardList));
  LineWriter work(files.CreateOutput(kWorkFileName, FileRole::kWorkFile));
  const AreaMatcher areas(area_list);
  const std::size_t threads =
      std::min<std::uint64_t>(sizes.Threads(), boards.FileLength() / sizes.select_bytes);
  std::optional<TextPieces> pieces;
  std::optional<AlignedBuffer> piece_memory;
  std::vector<PieceText> piece_texts;
  std::optional<WorkFileBehind> behind;
  if (threads > 1) {
    try {
      pieces.emplace(threads * 2, sizes.select_segment, sizes.read_part);
      // A SortLine is never longer than its board-list line, so a piece's SortLines fit
      // in as many bytes as the piece, which is about its share of a segment (a text grows
      // for a longer piece).
      piece_memory.emplace(pieces->segment());
      const std::size_t share = pieces->segment() / pieces->pieces();
      piece_texts.reserve(pieces->pieces());
      for (std::size_t p = 0; p < pieces->pieces(); ++p) {
        piece_texts.emplace_back(piece_memory->data() + p * share, share);
      }
      behind.emplace(work, *pieces);
    } catch (const std::bad_alloc&) {
      // Too little memory to read ahead: one thread, one line at a time, as a small list.
      behind.reset();
      piece_texts.clear();
      piece_memory.reset();
      pieces.reset();
    }
  }
  if (pieces) {
    WorkerPool pool(threads);
    SelectInParallel(boards, areas, work, pool, *pieces, piece_texts, *behind);
  } else {
    SelectInto(boards, areas, work);
  }
  // The list was read as it was when it was opened; a list that changed meanwhile (cut
  // short, grown, rewritten) would give a bulletin of neither the old list nor the new.
  boards.file().RequireUnchanged(FileOp::kChanged);
  boards.Close();
  work.Close();
}

}  // namespace pelmar
