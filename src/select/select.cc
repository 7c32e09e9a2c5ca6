#include "select/select.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "config/config.h"
#include "select/board_format.h"
#include "textio/aligned_buffer.h"
#include "textio/line_reader.h"
#include "textio/line_writer.h"
#include "textio/parallel.h"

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

// Whether the LF at `lf` in `text` ends a line that the next one starts right after: every
// LF does in a Unix text file; in a DOS one, an LF right after a CR whose own byte before is
// not an LF (such a CR ends a line whatever came before it, and takes the LF with it).
bool EndsALine(std::string_view text, std::size_t lf, LineReader::LineEnds line_ends) {
  constexpr char kCr = 13;
  constexpr char kLf = 10;
  if (line_ends == LineReader::LineEnds::kUnix) return true;
  return lf >= 2 && text[lf - 1] == kCr && text[lf - 2] != kLf;
}

// The first place in [from, size) of `text` where a piece may end so that the next one
// starts a line, or `size` when there is none.
std::size_t NextCut(std::string_view text, std::size_t from, LineReader::LineEnds line_ends) {
  for (std::size_t lf = text.find('\n', from); lf != std::string_view::npos;
       lf = text.find('\n', lf + 1)) {
    if (EndsALine(text, lf, line_ends)) return lf + 1;
  }
  return text.size();
}

// The last such place in `text`, or 0.
std::size_t LastCut(std::string_view text, LineReader::LineEnds line_ends) {
  for (std::size_t lf = text.rfind('\n'); lf != std::string_view::npos;
       lf = lf == 0 ? std::string_view::npos : text.rfind('\n', lf - 1)) {
    if (EndsALine(text, lf, line_ends)) return lf + 1;
  }
  return 0;
}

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

// A large board list is read in segments. Each segment, up to its last line start, is cut
// into pieces at line starts; the pieces are selected at once on several threads, and
// their SortLines written in list order. The rest of a segment goes on with the next one.
// Ctrl-Z ends the file wherever it is, so the text is never looked at beyond it.
constexpr std::size_t kSegment = std::size_t{4} << 20;

// The memory a parallel selection works in, taken before it starts. What is left of a
// segment after its last line start is less than a segment (a segment without a line
// start ends the reading in segments), so two segments hold the text.
struct Segments {
  explicit Segments(std::size_t pieces) : text(2 * kSegment), outs(pieces) {
    // A SortLine is never longer than its board-list line.
    for (std::string& out : outs) out.reserve(2 * kSegment / pieces);
  }
  AlignedBuffer text;
  std::vector<std::string> outs;
};

void SelectInParallel(LineReader& boards, const AreaMatcher& areas, LineWriter& work,
                      WorkerPool& pool, Segments& segments) {
  constexpr char kEndOfFile = 26;
  const LineReader::LineEnds line_ends = boards.line_ends();
  HostFile& file = boards.file();
  std::vector<std::string>& outs = segments.outs;
  std::vector<std::size_t> cuts;
  std::size_t kept = 0;  // bytes left of the last segment, at the buffer's start
  std::uint64_t offset = 0;
  bool at_end = false;
  try {
    while (!at_end) {
      assert(kept < kSegment && "what is left of a segment has no line start");
      const std::size_t got = file.ReadAt(segments.text.data() + kept, kSegment, offset);
      offset += got;
      std::string_view text(segments.text.data(), kept + got);
      at_end = got == 0;
      const std::size_t end_of_file = text.find(kEndOfFile, kept);
      if (end_of_file != std::string_view::npos) {
        text = text.substr(0, end_of_file);
        at_end = true;
      }
      const std::size_t usable = at_end ? text.size() : LastCut(text, line_ends);
      if (usable == 0) {
        // A line longer than a segment (or a long run of NUL bytes): the rest of the file
        // is read one line at a time from that line's start, as a small list is, so that
        // no more of it than one line is ever held.
        LineReader rest(file.DuplicateAt(offset - text.size()), line_ends);
        SelectLines(rest, areas, [&work](std::string_view line) { WriteSortLine(work, line); });
        return;
      }

      const std::string_view ready = text.substr(0, usable);
      cuts.assign(1, 0);
      for (std::size_t p = 1; p < outs.size(); ++p) {
        const std::size_t cut =
            NextCut(ready, std::max(cuts.back(), usable * p / outs.size()), line_ends);
        if (cut >= usable) break;
        cuts.push_back(cut);
      }
      cuts.push_back(usable);
      const std::size_t pieces = cuts.size() - 1;
      pool.Run(pieces, [&](std::size_t p) {
        std::string& out = outs[p];
        out.clear();
        LineReader piece(ready.substr(cuts[p], cuts[p + 1] - cuts[p]), line_ends,
                         FileRole::kBoardList);
        SelectLines(piece, areas, [&out](std::string_view line) {
          out += line;
          out += kLineEnd;
        });
      });
      for (std::size_t p = 0; p < pieces; ++p) work.Write(outs[p]);
      kept = text.size() - usable;
      std::memmove(segments.text.data(), text.data() + usable, kept);
    }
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
  std::optional<Segments> segments;
  if (threads > 1) {
    try {
      segments.emplace(threads * 2);
    } catch (const std::bad_alloc&) {
      // Too little memory to read ahead: one thread, one line at a time, as a small list.
    }
  }
  if (segments) {
    WorkerPool pool(threads);
    SelectInParallel(boards, areas, work, pool, *segments);
  } else {
    SelectLines(boards, areas, [&work](std::string_view line) { WriteSortLine(work, line); });
  }
  boards.Close();
  work.Close();
}

}  // namespace pelmar
