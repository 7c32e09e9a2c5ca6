// Reading a large text file on several threads: in segments, each cut into pieces where a
// line starts, the pieces read at once and their results taken in file order.
#ifndef PELMAR_TEXTIO_TEXT_PIECES_H_
#define PELMAR_TEXTIO_TEXT_PIECES_H_

#include <cstddef>
#include <functional>
#include <string_view>

#include "textio/aligned_buffer.h"
#include "textio/line_reader.h"
#include "textio/parallel.h"

namespace pelmar {

// The bytes of a file read at a time, unless a reader is made with fewer. What is left of a
// segment after its last line start is less than a segment (a segment without a line start
// ends the reading in segments), so two segments hold the text.
inline constexpr std::size_t kTextSegment = std::size_t{4} << 20;
// A segment is read in parts of this many bytes at once, a whole number of them.
inline constexpr std::size_t kTextReadPart = std::size_t{256} << 10;

// The memory the reading works in, taken before it starts (it may throw std::bad_alloc):
// room for the text of two segments, one being read while the other's pieces are worked on.
class TextPieces {
 public:
  // Segments of `segment` bytes (a multiple of kTextReadPart) are cut into at most
  // `pieces` pieces.
  explicit TextPieces(std::size_t pieces, std::size_t segment = kTextSegment);
  std::size_t pieces() const { return pieces_; }
  std::size_t segment() const { return segment_; }

  // Calls `read(p, lines)` for the pieces of every segment of what `file` has left, a
  // reader of each piece's lines in `lines`, on the threads of `pool`; after each segment,
  // `done(n)` on the caller's thread, n being the number of its pieces, which were given
  // 0 to n - 1 in file order. Ctrl-Z ends the file wherever it is, so the text is never
  // looked at beyond it. A line longer than a segment (or a long run of NUL bytes) hands
  // the rest of the file, from that line's start, to `rest` as one reader and ends the
  // reading, so that no more of it than one line is ever held. `file`'s line ends must
  // have been decided (see LineReader::line_ends()); its reader is left where it stood.
  // The whole file is read in a single round of `pool`, not one for every segment: the
  // threads go from the pieces of one segment to the next without being woken for each,
  // which pays where the pieces are quickly done. `read`, `done` and `rest` run inside
  // that round and must not start one of `pool` themselves.
  void Read(LineReader& file, WorkerPool& pool,
            const std::function<void(std::size_t, LineReader&)>& read,
            const std::function<void(std::size_t)>& done,
            const std::function<void(LineReader&)>& rest);

 private:
  AlignedBuffer text_;
  std::size_t pieces_;
  std::size_t segment_;
};

// Whether the LF at `lf` in `text` ends a line that the next one starts right after: every
// LF does in a Unix text file; in a DOS one, an LF right after a CR whose own byte before is
// not an LF (such a CR ends a line whatever came before it, and takes the LF with it).
bool EndsALine(std::string_view text, std::size_t lf, LineReader::LineEnds line_ends);

// The first place in [from, size) of `text` where a piece may end so that the next one
// starts a line, or `size` when there is none.
std::size_t NextCut(std::string_view text, std::size_t from, LineReader::LineEnds line_ends);

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_TEXT_PIECES_H_
