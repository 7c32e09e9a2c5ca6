/*
 * Loads the work file into memory and turns it into NUL-terminated lines, counted by sort part.
 * ReadText fills the buffer, CutPieces divides the text it reports, and TakeLines then packs each
 * piece's lines within that piece. Since blocks and pieces touch separate ranges, a pool can work
 * on them at once.
 */
#include "sort/work_file_reading.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/text_pieces.h"

namespace pelmar {

std::size_t ReadText(HostFile& file, char* text, std::size_t length, std::size_t read_block,
                     WorkerPool& pool, std::size_t threads) {
  const std::size_t blocks = (length + read_block - 1) / read_block;
  std::vector<std::size_t> ends(blocks);
  std::vector<std::optional<RunError>> failures(blocks);
  pool.Run(
      blocks,
      [&](std::size_t b) {
        const std::size_t start = b * read_block;
        try {
          ends[b] =
              start +
              ReadTextAt(file, text + start, std::min(read_block, length - start), start).text;
        } catch (const RunError& failure) {
          failures[b] = failure;
        }
      },
      threads);
  // Going in file order, the first failed or short block decides: a failure past the end of the
  // text is ignored.
  for (std::size_t b = 0; b < blocks; ++b) {
    if (failures[b]) throw *failures[b];
    if (ends[b] < std::min(length, (b + 1) * read_block)) return ends[b];
  }
  return length;
}

std::vector<SortPiece> CutPieces(std::string_view text, std::size_t count) {
  std::vector<SortPiece> pieces;
  std::size_t begin = 0;
  for (std::size_t p = 1; begin < text.size(); ++p) {
    // A long line can carry a cut past later places, so the search starts no earlier than `begin`;
    // fewer than `count` pieces may result.
    const std::size_t end =
        p >= count ? text.size() : NextCut(text, std::max(begin, text.size() / count * p));
    pieces.emplace_back().begin = begin;
    pieces.back().end = end;
    begin = end;
  }
  return pieces;
}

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
    // The packed line may overlap its source, hence memmove.
    std::memmove(place, line.data(), line.size());
    place[line.size()] = '\0';
    std::size_t part = 0;
    if (parts > 1) {
      part = splitters.PartOf(PrefixOf(place, line.size()), place);
      piece.part_of_line.push_back(static_cast<std::uint8_t>(part));
    }
    ++piece.lines_in_part[part];
    // Counts sorted-file bytes: "AB" adds 4 here, but takes 3 in memory with its NUL.
    piece.bytes_in_part[part] += line.size() + kLineEnd.size();
    at += line.size() + 1;
  }
  piece.lines_end = at;
}

}  // namespace pelmar
