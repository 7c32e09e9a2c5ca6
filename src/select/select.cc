#include "select/select.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "config/config.h"
#include "select/board_format.h"
#include "textio/line_reader.h"
#include "textio/line_writer.h"
#include "textio/parallel.h"
#include "textio/text_pieces.h"

namespace pelmar {

Selection SelectBoardLine(std::string_view board_line, const AreaMatcher& areas,
                          std::string& sort_line) {
  if (Field(board_line, board_column::kSupportFlag) != kSupportMark) return Selection::kNotFlagged;
  std::string_view area_code = Field(board_line, board_column::kAreaCode);
  if (!areas.Contains(area_code)) return Selection::kOtherArea;
  std::string_view telephone = Field(board_line, board_column::kTelephone);
  if (telephone.find('-') == std::string_view::npos) return Selection::kNoDash;

  sort_line.assign(area_code);
  sort_line += Field(board_line, board_column::kRegistration);
  sort_line += Field(board_line, board_column::kName);
  sort_line += Field(telephone, kTelephoneRest);
  sort_line += Field(board_line, board_column::kBaud);
  return Selection::kSelected;
}

namespace {

// Selects every line `lines` has left, handing each SortLine to `write`.
template <typename Write>
void SelectLines(LineReader& lines, const AreaMatcher& areas, Write&& write) {
  std::string sort_line;
  while (!lines.AtEnd()) {
    if (MakeSortLine(lines.ReadLine(), areas, sort_line)) write(sort_line);
  }
}

void WriteSortLine(LineWriter& work, std::string_view sort_line) {
  work.Write(sort_line);
  work.EndLine();
}

// A large board list is read in pieces on several threads (see text_pieces.h); each
// piece's SortLines are gathered in a text of their own and written in list order.
void SelectInParallel(LineReader& boards, const AreaMatcher& areas, LineWriter& work,
                      WorkerPool& pool, TextPieces& pieces, std::vector<std::string>& outs) {
  try {
    pieces.Read(
        boards, pool,
        [&](std::size_t p, LineReader& piece) {
          std::string& out = outs[p];
          out.clear();
          SelectLines(piece, areas, [&out](std::string_view line) {
            out += line;
            out += kLineEnd;
          });
        },
        [&](std::size_t count) {
          for (std::size_t p = 0; p < count; ++p) work.Write(outs[p]);
        },
        [&](LineReader& rest) {
          SelectLines(rest, areas, [&work](std::string_view line) { WriteSortLine(work, line); });
        });
  } catch (const std::bad_alloc&) {
    throw RunError{error_text::kOutOfStringSpace, {FileRole::kBoardList, FileOp::kRead}};
  }
}

}  // namespace

void SelectBoards(RunFiles& files, std::string_view board_list, std::string_view area_list) {
  LineReader boards(files.OpenInput(board_list, FileRole::kBoardList));
  LineWriter work(files.CreateOutput(kWorkFileName, FileRole::kWorkFile, HostFile::Access::kWrite));
  const AreaMatcher areas(area_list);
  const std::size_t threads =
      std::min<std::uint64_t>(WorkerCount(), boards.FileLength() / kParallelSelectBytes);
  std::optional<TextPieces> pieces;
  std::vector<std::string> outs;
  if (threads > 1) {
    try {
      pieces.emplace(threads * 2);
      outs.resize(pieces->pieces());
      // A SortLine is never longer than its board-list line.
      for (std::string& out : outs) out.reserve(2 * kTextSegment / outs.size());
    } catch (const std::bad_alloc&) {
      // Too little memory to read ahead: one thread, one line at a time, as a small list.
      pieces.reset();
      outs = {};
    }
  }
  if (pieces) {
    WorkerPool pool(threads);
    SelectInParallel(boards, areas, work, pool, *pieces, outs);
  } else {
    SelectLines(boards, areas, [&work](std::string_view line) { WriteSortLine(work, line); });
  }
  boards.Close();
  work.Close();
}

}  // namespace pelmar
