#include "text/text_pieces.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>
#include <vector>

#include "text/text_bytes.h"

namespace pelmar {

namespace {

constexpr std::string_view kLineEndBytes = "\r\n";

// Where a piece may end after the CR or LF at `at`, as NextCut says; 0 where it may not.
std::size_t CutAfter(std::string_view text, std::size_t at) {
  if (text[at] == kLf) return at + 1;
  // The byte after a CR decides whether it takes an LF with it.
  if (at + 1 >= text.size()) return 0;
  return text[at + 1] == kLf ? at + 2 : at + 1;
}

}  // namespace

std::size_t NextCut(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find_first_of(kLineEndBytes, from); at != std::string_view::npos;
       at = text.find_first_of(kLineEndBytes, at + 1)) {
    if (const std::size_t cut = CutAfter(text, at); cut != 0) return cut;
  }
  return text.size();
}

namespace {

// The last such place in `text`, or 0.
std::size_t LastCut(std::string_view text) {
  for (std::size_t at = text.find_last_of(kLineEndBytes); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : text.find_last_of(kLineEndBytes, at - 1)) {
    if (const std::size_t cut = CutAfter(text, at); cut != 0) return cut;
  }
  return 0;
}

// One part of a segment read, and the failure of its read, kept until the reading gets to
// it in file order.
struct ReadPart {
  TextRead read;
  std::exception_ptr failure;
};

// Where a segment's text lies in one half of the buffer: what was left of the segment
// before sits right in front of the place the new bytes are read to, which starts a page.
struct Half {
  char* read_to;        // a segment's room, after a segment's room for `kept`
  std::size_t kept;     // bytes before read_to, the rest of the segment before
  std::uint64_t start;  // the file offset of the text's first byte
  std::string_view text;
  bool at_end;  // the text is all the file has left before its end or a Ctrl-Z
};

// Reads part `part` of the segment at `offset`, in parts of `read_part` bytes. A segment is
// read in parts, all at once on the pool's threads: copies out of the page cache into
// page-aligned memory, several at a time, run far faster than one thread copying a whole
// segment.
void ReadPartAt(HostFile& host, const Half& half, std::uint64_t offset, std::size_t read_part,
                std::size_t part, ReadPart& result) {
  try {
    result.read =
        ReadTextAt(host, half.read_to + part * read_part, read_part, offset + part * read_part);
  } catch (...) {
    result.failure = std::current_exception();
  }
}

// Puts together the text of `half` from its parts of `read_part` bytes as a reader of one
// line at a time would have found it: the parts up to the first that came short (the end of
// the file) or holds a Ctrl-Z, which ends the text. Throws the failure of the first part
// read that failed before that end; none after it counts.
void Assemble(Half& half, const std::vector<ReadPart>& parts, std::size_t read_part) {
  std::size_t got = 0;
  bool ctrl_z = false;
  for (const ReadPart& part : parts) {
    if (part.failure) std::rethrow_exception(part.failure);
    got += part.read.text;
    ctrl_z = part.read.text < part.read.bytes;
    if (ctrl_z || part.read.bytes < read_part) break;
  }
  half.at_end = got == 0 || ctrl_z;
  half.text = std::string_view(half.read_to - half.kept, half.kept + got);
}

// Reads `file` in segments of `segment` bytes, in parts of `read_part`, as TextPieces::Read
// says, in `text_memory` (four segments long), each round of work run by `rounds` on
// `threads` of its threads.
void ReadSegments(char* text_memory, std::size_t segment, std::size_t read_part,
                  std::size_t max_pieces, LineReader& file, WorkerPool& rounds, std::size_t threads,
                  const std::function<void(std::size_t, LineReader&)>& read,
                  const std::function<void(std::size_t)>& done,
                  const std::function<void(LineReader&)>& rest) {
  HostFile& host = file.file();
  Half halves[2] = {{text_memory + segment, 0, 0, {}, false},
                    {text_memory + 3 * segment, 0, 0, {}, false}};
  const std::size_t read_parts = segment / read_part;
  std::vector<ReadPart> parts(read_parts);
  std::vector<std::size_t> cuts;

  // The next segment is read while the pieces of this one are worked on, in the same rounds.
  rounds.Run(
      read_parts,
      [&](std::size_t part) { ReadPartAt(host, halves[0], 0, read_part, part, parts[part]); },
      threads);
  Assemble(halves[0], parts, read_part);
  for (int current = 0;; current = 1 - current) {
    Half& half = halves[current];
    Half& next = halves[1 - current];
    const std::string_view text = half.text;
    // Less than a segment is left after the last line start, but for one case: whether a
    // line starts after a CR that ends a segment's text is learnt only from the next byte,
    // so when one does and the next segment has no place to cut, a whole segment is left.
    assert(half.kept <= segment && "more than a segment left after the last line start");
    const std::size_t usable = half.at_end ? text.size() : LastCut(text);
    if (usable == 0) {
      LineReader remaining(host.DuplicateAt(half.start));
      rest(remaining);
      return;
    }

    const std::string_view ready = text.substr(0, usable);
    cuts.assign(1, 0);
    for (std::size_t p = 1; p < max_pieces; ++p) {
      const std::size_t cut = NextCut(ready, std::max(cuts.back(), usable * p / max_pieces));
      if (cut >= usable) break;
      cuts.push_back(cut);
    }
    cuts.push_back(usable);
    const std::size_t pieces = cuts.size() - 1;

    const std::size_t reads = half.at_end ? 0 : read_parts;
    if (reads > 0) {
      next.kept = text.size() - usable;
      next.start = half.start + usable;
      std::memcpy(next.read_to - next.kept, text.data() + usable, next.kept);
      parts.assign(read_parts, {});
    }
    const std::uint64_t read_from = half.start + text.size();
    // The reads come first, so that the pieces, which are shorter, even out the round.
    rounds.Run(
        reads + pieces,
        [&](std::size_t i) {
          if (i < reads) {
            ReadPartAt(host, next, read_from, read_part, i, parts[i]);
            return;
          }
          const std::size_t p = i - reads;
          LineReader piece(ready.substr(cuts[p], cuts[p + 1] - cuts[p]), host.role());
          read(p, piece);
        },
        threads);
    done(pieces);
    if (reads == 0) return;
    Assemble(next, parts, read_part);
  }
}

}  // namespace

TextPieces::TextPieces(std::size_t pieces, std::size_t segment, std::size_t read_part)
    : text_(4 * segment), pieces_(pieces), segment_(segment), read_part_(read_part) {
  assert(read_part > 0 && segment > 0 && segment % read_part == 0);
}

void TextPieces::Read(LineReader& file, WorkerPool& pool, std::size_t threads,
                      const std::function<void(std::size_t, LineReader&)>& read,
                      const std::function<void(std::size_t)>& done,
                      const std::function<void(LineReader&)>& rest) {
  ReadSegments(text_.data(), segment_, read_part_, pieces_, file, pool, threads, read, done, rest);
}

TextRead ReadTextAt(HostFile& file, char* data, std::size_t size, std::uint64_t offset) {
  TextRead read;
  read.bytes = file.ReadAt(data, size, offset);
  const void* end_of_file = std::memchr(data, kEndOfFile, read.bytes);
  read.text = end_of_file == nullptr
                  ? read.bytes
                  : static_cast<std::size_t>(static_cast<const char*>(end_of_file) - data);
  return read;
}

}  // namespace pelmar
