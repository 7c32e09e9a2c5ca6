/*
 * Cuts a text into pieces that begin at line starts, has a pool read them at once, and carries the
 * unfinished line over to the next segment. LastCut bounds how much of a segment can be used and
 * NextCut divides it, both asking EndsALine which LFs count. The pieces are views into one buffer,
 * so the pool must be finished with them before the leftover bytes are moved.
 */
#include "textio/text_pieces.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

namespace pelmar {

bool EndsALine(std::string_view text, std::size_t lf, LineReader::LineEnds line_ends) {
  constexpr char kCr = 13;
  constexpr char kLf = 10;
  if (line_ends == LineReader::LineEnds::kUnix) return true;
  // For a, CR, LF the LF at 2 counts; for LF, CR, LF it does not. An LF at 0 or 1 lacks the two
  // bytes to look at and is passed over, which only gives up a possible cut.
  return lf >= 2 && text[lf - 1] == kCr && text[lf - 2] != kLf;
}

namespace {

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
  // At 0, lf - 1 would wrap round to npos and search from the end again without stopping.
  for (std::size_t lf = text.rfind('\n'); lf != std::string_view::npos;
       lf = lf == 0 ? std::string_view::npos : text.rfind('\n', lf - 1)) {
    if (EndsALine(text, lf, line_ends)) return lf + 1;
  }
  return 0;
}

}  // namespace

void TextPieces::Read(LineReader& file, WorkerPool& pool,
                      const std::function<void(std::size_t, LineReader&)>& read,
                      const std::function<void(std::size_t)>& done,
                      const std::function<void(LineReader&)>& rest) {
  constexpr char kEndOfFile = 26;
  const LineReader::LineEnds line_ends = file.line_ends();
  HostFile& host = file.file();
  std::vector<std::size_t> cuts;
  std::size_t kept = 0;  // bytes left of the last segment, at the buffer's start
  std::uint64_t offset = 0;
  bool at_end = false;
  while (!at_end) {
    // Kept bytes hold no cut, so the last cut falls among the new bytes and leaves less than one
    // read over.
    assert(kept < kTextSegment && "what is left of a segment has no line start");
    const std::size_t got = host.ReadAt(text_.data() + kept, kTextSegment, offset);
    offset += got;
    std::string_view text(text_.data(), kept + got);
    at_end = got == 0;
    const std::size_t end_of_file = text.find(kEndOfFile, kept);
    if (end_of_file != std::string_view::npos) {
      text = text.substr(0, end_of_file);
      at_end = true;
    }
    const std::size_t usable = at_end ? text.size() : LastCut(text, line_ends);
    if (usable == 0) {
      LineReader remaining(host.DuplicateAt(offset - text.size()), line_ends);
      rest(remaining);
      return;
    }

    const std::string_view ready = text.substr(0, usable);
    cuts.assign(1, 0);
    for (std::size_t p = 1; p < pieces_; ++p) {
      // With 100 usable bytes and 4 pieces the searches start at 25, 50 and 75; if a long line
      // moves the first cut to 60, the second search starts at 60, so cuts keep rising.
      const std::size_t cut =
          NextCut(ready, std::max(cuts.back(), usable * p / pieces_), line_ends);
      // The end is added after the loop, so stopping here avoids an empty last piece.
      if (cut >= usable) break;
      cuts.push_back(cut);
    }
    cuts.push_back(usable);
    const std::size_t pieces = cuts.size() - 1;
    pool.Run(pieces, [&](std::size_t p) {
      LineReader piece(ready.substr(cuts[p], cuts[p + 1] - cuts[p]), line_ends, host.role());
      read(p, piece);
    });
    done(pieces);
    kept = text.size() - usable;
    std::memmove(text_.data(), text.data() + usable, kept);
  }
}

}  // namespace pelmar
