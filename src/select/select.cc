#include "select/select.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "config/config.h"
#include "select/board_format.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/text_pieces.h"
#include "threads/chunk_round.h"
#include "threads/ordered_writer.h"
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

// Appends the SortLine of the selected line `board_line`, with its line end, to `out`.
void AddSortLine(std::string_view board_line, OrderedWriter::Chunk& out) {
  const std::size_t size = out.size();
  char* end = PutSortLine(board_line, out.Extend(kMaxSortLine));
  end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
  out.Resize(size + static_cast<std::size_t>(end - (out.data() + size)));
}

// A large board list is read in pieces on several threads (see text_pieces.h). The SortLines
// of each piece go into a chunk of the work file's writer, which writes the chunks in the
// order they were taken: the chunks of a segment's pieces are taken in list order before
// its pieces are selected, and each is handed back by the thread that selected its piece,
// so the writing starts as soon as the first piece is done. The chunks of the pieces a
// segment did not have go back empty at the round's end, and keep the order.
void SelectInParallel(LineReader& boards, const AreaMatcher& areas, LineWriter& work,
                      WorkerPool& pool, std::size_t threads, TextPieces& pieces) {
  ChunkRound round(work.Chunks(), pieces.pieces());
  try {
    round.Take(pieces.pieces());
    pieces.Read(
        boards, pool, threads,
        [&](std::size_t p, LineReader& piece) {
          round.Fill(p, [&](OrderedWriter::Chunk& out) {
            SelectLines(piece, areas, [&out](std::string_view line) { AddSortLine(line, out); });
          });
        },
        [&](std::size_t) {
          round.End();
          round.Take(pieces.pieces());
        },
        [&](LineReader& rest) {
          round.End();
          SelectInto(rest, areas, work);
        });
    round.End();
  } catch (const std::bad_alloc&) {
    throw RunError{error_text::kOutOfStringSpace, {FileRole::kBoardList, FileOp::kRead}};
  }
}

}  // namespace

void SelectBoards(RunFiles& files, std::string_view board_list, std::string_view area_list,
                  WorkerPool& pool, const SelectSizes& sizes) {
  LineReader boards(files.OpenInput(board_list, FileRole::kBoardList));
  const auto threads = static_cast<std::size_t>(
      std::min<std::uint64_t>(pool.threads(), boards.FileLength() / sizes.bytes_per_thread));
  const std::size_t piece_count = threads * 2;
  // On several threads the chunks of two segments' pieces are taken ahead of the writing:
  // those of one segment while the other's are written.
  LineWriter work(files.CreateOutput(kWorkFileName, FileRole::kWorkFile),
                  threads > 1 ? 2 * piece_count : LineWriter::kBuffersAhead);
  const AreaMatcher areas(area_list);
  std::optional<TextPieces> pieces;
  if (threads > 1) {
    try {
      pieces.emplace(piece_count, sizes.segment, sizes.read_part);
    } catch (const std::bad_alloc&) {
      // Too little memory to read ahead: one thread, one line at a time, as a small list.
    }
  }
  if (pieces) {
    SelectInParallel(boards, areas, work, pool, threads, *pieces);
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
