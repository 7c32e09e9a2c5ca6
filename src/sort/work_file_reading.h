// Reading the work file into the sort's text: its blocks at once, then its lines from pieces at
// once.
#ifndef PELMAR_SORT_WORK_FILE_READING_H_
#define PELMAR_SORT_WORK_FILE_READING_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/host_file.h"
#include "sort/sort_keys.h"
#include "sort/splitters.h"
#include "threads/parallel.h"

namespace pelmar {

// Reads the first `length` bytes of `file` into `text`, blocks of `read_block` bytes (a
// multiple of the page size, so that every read fills page-aligned memory) at once on
// `threads` of the threads of `pool`, and returns how many of them count: those before the
// first Ctrl-Z, which ends the file, or before the end of a file that turned out shorter. A
// failing read counts only before that end, where reading from the start would have met it.
std::size_t ReadText(HostFile& file, char* text, std::size_t length, std::size_t read_block,
                     WorkerPool& pool, std::size_t threads);

// A stretch of the text that begins a line and ends after a line end, or where the text
// does: its lines are read by a reader of their own.
struct SortPiece {
  std::size_t begin = 0;      // where its bytes begin, and its lines once read
  std::size_t end = 0;        // where its bytes end
  std::size_t lines_end = 0;  // where its lines end, once read
  std::vector<std::uint8_t> part_of_line;
  std::vector<std::size_t> lines_in_part;
  std::vector<std::uint64_t> bytes_in_part;  // in the sorted file
};

// `text` cut into about `count` pieces.
std::vector<SortPiece> CutPieces(std::string_view text, std::size_t count);

// Reads the lines of `piece` and puts each, followed by a NUL, where the piece's bytes
// began, one after the other. A line is shorter than the bytes it was read from, its line
// end included, so it lands before the bytes the reader has yet to look at (which never
// looks back at bytes it has passed). Counts the lines and bytes of each part.
void TakeLines(SortText& text, SortPiece& piece, const Splitters& splitters);

}  // namespace pelmar

#endif  // PELMAR_SORT_WORK_FILE_READING_H_
