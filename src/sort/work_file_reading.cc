#include "sort/work_file_reading.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/text_bytes.h"
#include "text/text_pieces.h"

namespace pelmar {

// Reads the first `length` bytes of `file` into `text`, blocks of `read_block` bytes (a
// multiple of the page size, so that every read fills page-aligned memory) at once on the
// threads of `pool`, and returns how many of them count: those before the first byte 26, which ends
// the file, or before the end of a file that turned out shorter. A failing read counts
// only before that end, where reading from the start would have met it.
std::size_t ReadText(HostFile& file, char* text, std::size_t length, std::size_t read_block,
                     WorkerPool& pool) {
  const std::size_t blocks = (length + read_block - 1) / read_block;
  std::vector<std::size_t> ends(blocks);
  std::vector<std::optional<RunError>> failures(blocks);
  pool.Run(blocks, [&](std::size_t b) {
    const std::size_t start = b * read_block;
    try {
      // Positioned reads leave the file where it stands, so they may run at once.
      const std::size_t got =
          file.ReadAt(text + start, std::min(read_block, length - start), start);
      const void* end_of_file = std::memchr(text + start, kEndOfFile, got);
      ends[b] = end_of_file == nullptr
                    ? start + got
                    : static_cast<std::size_t>(static_cast<const char*>(end_of_file) - text);
    } catch (const RunError& failure) {
      failures[b] = failure;
    }
  });
  for (std::size_t b = 0; b < blocks; ++b) {
    if (failures[b]) throw *failures[b];
    if (ends[b] < std::min(length, (b + 1) * read_block)) return ends[b];
  }
  return length;
}

// `text` cut into about `count` pieces.
std::vector<SortPiece> CutPieces(std::string_view text, std::size_t count) {
  std::vector<SortPiece> pieces;
  std::size_t begin = 0;
  for (std::size_t p = 1; begin < text.size(); ++p) {
    const std::size_t end =
        p >= count ? text.size() : NextCut(text, std::max(begin, text.size() / count * p));
    pieces.emplace_back().begin = begin;
    pieces.back().end = end;
    begin = end;
  }
  return pieces;
}

// Reads the lines of `piece` and puts each, followed by a NUL, where the piece's bytes
// began, one after the other. A line is shorter than the bytes it was read from, its line
// end included, so it lands before the bytes the reader has yet to look at (which never
// looks back at bytes it has passed). Counts the lines and bytes of each part.
void TakeLines(SortText& text, SortPiece& piece, const Splitters& splitters) {
  char* data = text.data();
  LineReader reader(std::string_view(data + piece.begin, piece.end - piece.begin),
                    FileRole::kWorkFile);
  const std::size_t parts = splitters.parts();
  piece.lines_in_part.assign(parts, 0);
  piece.bytes_in_part.assign(parts, 0);
  std::size_t at = piece.begin;
  while (!reader.AtEnd()) {
    const std::string_view line = reader.ReadLine();
    char* place = data + at;
    std::memmove(place, line.data(), line.size());
    place[line.size()] = '\0';
    std::size_t part = 0;
    if (parts > 1) {
      part = splitters.PartOf(PrefixOf(place, line.size()), place);
      piece.part_of_line.push_back(static_cast<std::uint8_t>(part));
    }
    ++piece.lines_in_part[part];
    piece.bytes_in_part[part] += line.size() + kLineEnd.size();
    at += line.size() + 1;
  }
  piece.lines_end = at;
}

}  // namespace pelmar
