// Reading a large text file on several threads: in segments, each cut into pieces where a
// line starts, the pieces read at once and their results taken in file order.
#ifndef PELMAR_TEXT_TEXT_PIECES_H_
#define PELMAR_TEXT_TEXT_PIECES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "host/aligned_buffer.h"
#include "host/host_file.h"
#include "text/line_reader.h"
#include "threads/parallel.h"

namespace pelmar {

// The memory the reading works in, taken before it starts (it may throw std::bad_alloc):
// room for the text of two segments, one being read while the other's pieces are worked on.
// What is left of a segment after its last line start is at most a segment (a segment
// without a line start ends the reading in segments; a segment that ends in a CR only
// learns with the next byte whether a line starts after it), so two segments hold the text.
class TextPieces {
 public:
  // Segments of `segment` bytes, read in parts of `read_part` bytes at once (a segment is
  // a whole number of them), are cut into at most `pieces` pieces.
  TextPieces(std::size_t pieces, std::size_t segment, std::size_t read_part);
  std::size_t pieces() const { return pieces_; }
  std::size_t segment() const { return segment_; }

  // Calls `read(p, lines)` for the pieces of every segment of what `file` has left, a
  // reader of each piece's lines in `lines`, on `threads` of the threads of `pool`; after
  // each segment, `done(n)` on the caller's thread, n being the number of its pieces, which
  // were given 0 to n - 1 in file order. The first Ctrl-Z ends the file wherever it is: nothing
  // beyond it is handed out, and a read that failed beyond it is not reported, on any
  // number of threads, as a reader of one line at a time never gets there. A line longer than a
  // segment (or a long run of NUL bytes) hands the rest of the file, from that line's start, to
  // `rest` as one reader and ends the reading, so that no more of it than one line is ever held.
  // `file`'s reader is left where it stood. Each segment is one round of `pool`, its pieces
  // worked on while the next segment is read; `done` and `rest` run between rounds, and none
  // of the three may start a round of `pool` itself.
  void Read(LineReader& file, WorkerPool& pool, std::size_t threads,
            const std::function<void(std::size_t, LineReader&)>& read,
            const std::function<void(std::size_t)>& done,
            const std::function<void(LineReader&)>& rest);

 private:
  AlignedBuffer text_;
  std::size_t pieces_;
  std::size_t segment_;
  std::size_t read_part_;
};

// The first place in (from, size) of `text` where a piece may end so that the next one
// starts a line, or `size` when there is none: after any LF (alone, or the end of a CR LF),
// and after a CR whose byte after is in `text` and is not an LF (the CR ends a line alone).
std::size_t NextCut(std::string_view text, std::size_t from);

// One read of a text file's bytes, as the text rules take them: nothing from the first
// Ctrl-Z on is part of the text, however much the file holds after it.
struct TextRead {
  std::size_t bytes = 0;  // the bytes the read gave, fewer than asked only at the file's end
  std::size_t text = 0;   // those of them before the first Ctrl-Z: all, without one
};

// Reads up to `size` bytes of `file` at `offset` into `data`, leaving the file where it
// stands (so that reads of a file may run at once). Throws RunError as HostFile::ReadAt().
TextRead ReadTextAt(HostFile& file, char* data, std::size_t size, std::uint64_t offset);

}  // namespace pelmar

#endif  // PELMAR_TEXT_TEXT_PIECES_H_
