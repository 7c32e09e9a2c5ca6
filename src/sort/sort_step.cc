#include "sort/sort_step.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/aligned_buffer.h"
#include "select/board_format.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/text_bytes.h"
#include "text/text_pieces.h"
#include "threads/ordered_writer.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

// A line's first eight bytes as a big-endian number, so that most comparisons are one
// integer comparison and never touch the text, and where the line lies in the text: its
// offset in the bits above kLengthBits and its length in those below, so that the sorted
// file can be laid out from the keys alone. A line of kLongLine bytes or more has its
// length looked up in the text.
struct SortKey {
  std::uint64_t prefix;
  std::uint64_t place;
};
constexpr int kLengthBits = 24;
constexpr std::uint64_t kLongLine = (std::uint64_t{1} << kLengthBits) - 1;
constexpr std::size_t kPrefixBytes = 8;

std::uint64_t PrefixOf(const char* line, std::size_t length) {
  std::uint64_t prefix = 0;
  if (length >= kPrefixBytes) {
    std::memcpy(&prefix, line, kPrefixBytes);
    if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
    return prefix;
  }
  for (std::size_t i = 0; i < kPrefixBytes; ++i) {
    prefix <<= 8;
    if (i < length) prefix |= static_cast<unsigned char>(line[i]);
  }
  return prefix;
}

// Whether line `a`, of prefix `a_prefix`, orders before line `b`: their bytes taken as
// unsigned values, a line before the longer lines that begin with it. Lines end in a NUL.
bool LineBefore(std::uint64_t a_prefix, const char* a, std::uint64_t b_prefix, const char* b) {
  if (a_prefix != b_prefix) return a_prefix < b_prefix;
  // A line holds no NUL, so equal prefixes that end in one (zeros after a short line) are
  // equal lines; otherwise both lines go on past their prefix. strcmp compares the bytes
  // as unsigned values.
  if ((a_prefix & 0xff) == 0) return false;
  return std::strcmp(a + kPrefixBytes, b + kPrefixBytes) < 0;
}

// All lines of the work file in one buffer, each followed by a NUL byte. The line reader
// drops NUL bytes, so a line never holds one: the NUL marks where it ends, and it sorts a
// line before the longer lines that begin with it. The file is read into the buffer and
// its lines are put back where its bytes were, each line end becoming the NUL, so the text
// is never longer than the file and the NUL after a last line that had no line end.
class Text {
 public:
  explicit Text(std::uint64_t file_length) : buffer_(Size(file_length)) {}

  char* data() { return buffer_.data(); }
  const char* data() const { return buffer_.data(); }
  const char* Line(const SortKey& key) const { return buffer_.data() + (key.place >> kLengthBits); }
  std::size_t Length(const SortKey& key) const {
    const std::size_t length = key.place & kLongLine;
    return length < kLongLine ? length : std::strlen(Line(key));
  }
  // The key of the line of `length` bytes at `offset`.
  SortKey Key(std::size_t offset, std::size_t length) const {
    return {PrefixOf(buffer_.data() + offset, length),
            std::uint64_t{offset} << kLengthBits | std::min<std::uint64_t>(length, kLongLine)};
  }

 private:
  // A key holds offsets below 2^40: a larger file would not fit in memory anyway.
  static std::size_t Size(std::uint64_t file_length) {
    if (file_length >= std::uint64_t{1} << (64 - kLengthBits)) throw std::bad_alloc();
    return static_cast<std::size_t>(file_length) + 1;
  }

  AlignedBuffer buffer_;
};

// Whole lines of the text in ascending order.
class LineOrder {
 public:
  explicit LineOrder(const Text& text) : text_(text) {}
  bool operator()(const SortKey& a, const SortKey& b) const {
    return LineBefore(a.prefix, text_.Line(a), b.prefix, text_.Line(b));
  }

 private:
  const Text& text_;
};

// Sorts keys [first, last), whose prefixes agree in their bytes before byte `byte` (0 is
// the first). A radix sort on the prefix, one byte a level and in place: the keys are
// counted by the value of their byte, moved into one bucket per value, and each bucket is
// sorted on the next byte. Small buckets, and keys whose prefixes agree throughout, are
// left to std::sort with the whole comparison. Prefixes are mostly unique, so the text is
// seldom looked at, and the keys are passed over a few times instead of compared about
// twenty times each.
void SortKeys(SortKey* first, SortKey* last, int byte, const LineOrder& order) {
  constexpr std::ptrdiff_t kSmall = 64;
  if (last - first <= kSmall || byte == static_cast<int>(kPrefixBytes)) {
    std::sort(first, last, order);
    return;
  }
  const int shift = 8 * (static_cast<int>(kPrefixBytes) - 1 - byte);
  auto value = [shift](const SortKey& key) { return (key.prefix >> shift) & 0xff; };

  std::array<std::size_t, 256> count{};
  for (const SortKey* key = first; key != last; ++key) ++count[value(*key)];
  std::array<SortKey*, 256> next;
  std::array<SortKey*, 256> end;
  SortKey* at = first;
  for (std::size_t v = 0; v < 256; ++v) {
    next[v] = at;
    at += count[v];
    end[v] = at;
  }
  // Each key taken out of place is swapped into its bucket, until the key in hand belongs
  // to the bucket being filled.
  for (std::size_t v = 0; v < 256; ++v) {
    while (next[v] != end[v]) {
      SortKey key = *next[v];
      for (std::size_t home = value(key); home != v; home = value(key)) {
        std::swap(key, *next[home]++);
      }
      *next[v]++ = key;
    }
  }
  SortKey* bucket = first;
  for (std::size_t v = 0; v < 256; ++v) {
    SortKey* bucket_end = bucket + count[v];
    if (count[v] > 1) SortKeys(bucket, bucket_end, byte + 1, order);
    bucket = bucket_end;
  }
}

// ---------------------------------------------------------------------------------------
// Reading OUTPLM.BAK.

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

// Strings that cut the keys into parts: a key belongs to the part after the last splitter
// that does not order after it, so each part can be sorted on its own and the parts, in
// turn, are the whole file in order. Any strings will do; these are taken from the file's
// bytes before its lines are read, to part the lines about evenly: at evenly spaced
// places, from the next line start up to a CR or LF, without NUL bytes, cut short.
class Splitters {
 public:
  // None: one part.
  Splitters() = default;
  // About `parts` parts of `text`, at most 256.
  Splitters(std::string_view text, std::size_t parts, LineReader::LineEnds line_ends);

  std::size_t parts() const { return prefixes_.size() + 1; }
  // The part of the line `line` whose prefix is `prefix`.
  std::size_t PartOf(std::uint64_t prefix, const char* line) const {
    if (prefixes_.empty()) return 0;
    // Splitters whose first two bytes are below the line's order before it, those whose
    // first two bytes are above it after it; those that share them are searched.
    const std::size_t top = static_cast<std::size_t>(prefix >> 48);
    std::size_t part = before_[top];
    std::size_t end = before_[top + 1];
    auto after_line = [&](std::size_t s) {
      return LineBefore(prefix, line, prefixes_[s], text_.data() + offsets_[s]);
    };
    while (end - part > 4) {
      const std::size_t middle = part + (end - part) / 2;
      if (after_line(middle)) {
        end = middle;
      } else {
        part = middle + 1;
      }
    }
    while (part < end && !after_line(part)) ++part;
    return part;
  }

 private:
  static constexpr std::size_t kSamplesPerPart = 4;
  static constexpr std::size_t kLongest = 32;

  std::vector<std::uint64_t> prefixes_;
  std::vector<std::size_t> offsets_;  // of each splitter in text_
  std::string text_;                  // the splitters, each followed by a NUL
  // For every value of a prefix's first two bytes, and one past the last, how many
  // splitters begin with a lower value.
  std::vector<std::uint8_t> before_;
};

Splitters::Splitters(std::string_view text, std::size_t parts, LineReader::LineEnds line_ends) {
  const std::size_t samples = parts * kSamplesPerPart;
  struct Sample {
    std::uint64_t prefix;
    std::size_t offset;  // in text_
  };
  std::vector<Sample> sample;
  sample.reserve(samples);
  text_.reserve(samples * (kLongest + 1));
  const std::size_t spacing = text.size() / samples;
  for (std::size_t i = 0; i < samples; ++i) {
    // A line start before the next place, so that text without one is searched once.
    const std::size_t next = i + 1 == samples ? text.size() : spacing * (i + 1);
    std::size_t at = i == 0 ? 0 : NextCut(text.substr(0, next), spacing * i, line_ends);
    if (at >= next) continue;
    // At most kLongest bytes are looked at, so that a run of NUL bytes costs no more.
    const std::size_t offset = text_.size();
    for (const std::size_t stop = std::min(text.size(), at + kLongest); at < stop; ++at) {
      const char c = text[at];
      if (c == '\r' || c == '\n') break;
      if (c != '\0') text_.push_back(c);
    }
    sample.push_back({PrefixOf(text_.data() + offset, text_.size() - offset), offset});
    text_.push_back('\0');
  }
  std::sort(sample.begin(), sample.end(), [this](const Sample& a, const Sample& b) {
    return LineBefore(a.prefix, text_.data() + a.offset, b.prefix, text_.data() + b.offset);
  });
  for (std::size_t j = 1; j < parts && !sample.empty(); ++j) {
    const Sample& splitter = sample[j * sample.size() / parts];
    prefixes_.push_back(splitter.prefix);
    offsets_.push_back(splitter.offset);
  }
  constexpr std::size_t kTops = std::size_t{1} << 16;
  before_.assign(kTops + 1, 0);
  std::size_t below = 0;
  for (std::size_t top = 0; top <= kTops; ++top) {
    while (below < prefixes_.size() && (prefixes_[below] >> 48) < top) ++below;
    before_[top] = static_cast<std::uint8_t>(below);
  }
}

// A stretch of the text that begins a line and ends after a line end, or where the text
// does: its lines are read by a reader of their own.
struct Piece {
  std::size_t begin = 0;      // where its bytes begin, and its lines once read
  std::size_t end = 0;        // where its bytes end
  std::size_t lines_end = 0;  // where its lines end, once read
  std::vector<std::uint8_t> part_of_line;
  std::vector<std::size_t> lines_in_part;
  std::vector<std::uint64_t> bytes_in_part;  // in the sorted file
};

// `text` cut into about `count` pieces.
std::vector<Piece> CutPieces(std::string_view text, std::size_t count,
                             LineReader::LineEnds line_ends) {
  std::vector<Piece> pieces;
  std::size_t begin = 0;
  for (std::size_t p = 1; begin < text.size(); ++p) {
    const std::size_t end =
        p >= count ? text.size()
                   : NextCut(text, std::max(begin, text.size() / count * p), line_ends);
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
void TakeLines(Text& text, Piece& piece, LineReader::LineEnds line_ends,
               const Splitters& splitters) {
  char* data = text.data();
  LineReader reader(std::string_view(data + piece.begin, piece.end - piece.begin), line_ends,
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

// ---------------------------------------------------------------------------------------
// Sorting and writing OUTPLM.DAT.

// Where a block of the sorted file begins: at a line's key, that many bytes into the line
// and its CR LF.
struct BlockStart {
  std::size_t key = 0;
  std::size_t skip = 0;
};

// The sort of one work file. A large file is read in blocks at once, its lines are taken
// from pieces at once and their keys put into parts (see Splitters), and the parts are
// sorted at once, in order, while the sorted file is put together in blocks from the
// parts already sorted and written in order.
class WorkFileSort {
 public:
  // Reads and writes in blocks as `sizes` says.
  WorkFileSort(std::uint64_t file_length, WorkerPool& pool, const ParallelSizes& sizes)
      : text_(file_length),
        order_(text_),
        pool_(pool),
        file_length_(file_length),
        read_block_(sizes.sort_read_block),
        write_block_(sizes.sort_write_block) {}

  // Reads the lines of `work` and gives every key its place in its part.
  void Read(LineReader& work);
  // Sorts the lines and writes them in order to `sorted`, each followed by CR LF.
  void Write(HostFile& sorted);

 private:
  static constexpr std::size_t kPiecesPerThread = 4;
  // More parts than threads, so that a thread done with a small part takes another; a
  // line's part is kept in a byte.
  static constexpr std::size_t kPartsPerThread = 16;
  static constexpr std::size_t kMostParts = 256;

  void SortPart(std::size_t part) noexcept;
  // The bytes of block `block` of the sorted file.
  std::size_t BlockSize(std::size_t block) const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(
        write_block_, SortedLength() - block * std::uint64_t{write_block_}));
  }
  void Gather(std::size_t block, char* out) const noexcept;
  std::uint64_t SortedLength() const { return part_bytes_.back(); }

  Text text_;
  LineOrder order_;
  WorkerPool& pool_;
  std::uint64_t file_length_;
  std::size_t read_block_;
  std::size_t write_block_;
  std::optional<AlignedBuffer> key_memory_;
  SortKey* keys_ = nullptr;
  std::size_t key_count_ = 0;
  // Where each part's keys begin and, after the last, their end.
  std::vector<std::size_t> part_keys_;
  // Where each part's lines begin in the sorted file and, after the last, its length.
  std::vector<std::uint64_t> part_bytes_;
  std::vector<BlockStart> blocks_;
};

void WorkFileSort::Read(LineReader& work) {
  const LineReader::LineEnds line_ends = work.line_ends();
  const std::string_view text(
      text_.data(), ReadText(work.file(), text_.data(), file_length_, read_block_, pool_));
  const std::size_t threads = pool_.threads();
  std::vector<Piece> pieces =
      CutPieces(text, threads > 1 ? threads * kPiecesPerThread : 1, line_ends);
  const Splitters splitters =
      threads > 1 ? Splitters(text, std::min(threads * kPartsPerThread, kMostParts), line_ends)
                  : Splitters();
  pool_.Run(pieces.size(),
            [&](std::size_t p) { TakeLines(text_, pieces[p], line_ends, splitters); });

  // Each piece's keys of a part follow those of the pieces before it.
  const std::size_t parts = splitters.parts();
  std::vector<std::size_t> next(pieces.size() * parts);
  part_keys_.assign(parts + 1, 0);
  part_bytes_.assign(parts + 1, 0);
  for (std::size_t j = 0; j < parts; ++j) {
    std::size_t key = part_keys_[j];
    std::uint64_t byte = part_bytes_[j];
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      next[p * parts + j] = key;
      key += pieces[p].lines_in_part[j];
      byte += pieces[p].bytes_in_part[j];
    }
    part_keys_[j + 1] = key;
    part_bytes_[j + 1] = byte;
  }
  key_count_ = part_keys_[parts];
  key_memory_.emplace(key_count_ * sizeof(SortKey));
  keys_ = reinterpret_cast<SortKey*>(key_memory_->data());
  blocks_.resize(static_cast<std::size_t>((SortedLength() + write_block_ - 1) / write_block_));
  pool_.Run(pieces.size(), [&](std::size_t p) {
    const Piece& piece = pieces[p];
    std::size_t* piece_next = next.data() + p * parts;
    std::size_t line = 0;
    for (std::size_t at = piece.begin; at < piece.lines_end; ++line) {
      const std::size_t length = std::strlen(text_.data() + at);
      keys_[piece_next[parts == 1 ? 0 : piece.part_of_line[line]]++] = text_.Key(at, length);
      at += length + 1;
    }
  });
}

// Sorts part `part` and notes where the blocks that begin among its lines begin.
void WorkFileSort::SortPart(std::size_t part) noexcept {
  SortKey* first = keys_ + part_keys_[part];
  SortKey* last = keys_ + part_keys_[part + 1];
  SortKeys(first, last, 0, order_);
  std::uint64_t at = part_bytes_[part];
  std::size_t block = static_cast<std::size_t>((at + write_block_ - 1) / write_block_);
  for (const SortKey* key = first; key != last; ++key) {
    const std::uint64_t end = at + text_.Length(*key) + kLineEnd.size();
    for (; block * std::uint64_t{write_block_} < end; ++block) {
      blocks_[block] = {static_cast<std::size_t>(key - keys_),
                        static_cast<std::size_t>(block * std::uint64_t{write_block_} - at)};
    }
    at = end;
  }
}

// The length of the long line `line` as far as a block needs it, when its first `skip`
// bytes are in earlier blocks and `room` bytes are left in this one: the length, or
// skip + room when the line goes on past the block. So each block looks only at its own
// bytes of a line, however long.
std::size_t LongLength(const char* line, std::size_t skip, std::size_t room) {
  if (skip > 0 && line[skip - 1] == '\0') return skip - 1;  // only the LF is left
  const void* end = std::memchr(line + skip, '\0', room);
  return end == nullptr ? skip + room
                        : static_cast<std::size_t>(static_cast<const char*>(end) - line);
}

// Puts block `block` of the sorted file, BlockSize(block) bytes, into `out`, once every
// part is sorted. In sorted order the lines come from all over the text; asking for each
// line a few lines ahead of its turn hides most of the wait for memory.
void WorkFileSort::Gather(std::size_t block, char* out) const noexcept {
  constexpr std::size_t kLookAhead = 16;
  const std::size_t size = BlockSize(block);
  const SortKey* key = keys_ + blocks_[block].key;
  const SortKey* const keys_end = keys_ + key_count_;
  std::size_t skip = blocks_[block].skip;
  std::size_t filled = 0;
  while (filled < size) {
    if (keys_end - key > static_cast<std::ptrdiff_t>(kLookAhead)) {
      __builtin_prefetch(text_.Line(key[kLookAhead]));
    }
    const char* line = text_.Line(*key);
    std::size_t length = key->place & kLongLine;
    if (length == kLongLine) length = LongLength(line, skip, size - filled);
    const std::size_t record = length + kLineEnd.size();
    if (skip == 0 && record <= size - filled) {
      std::memcpy(out + filled, line, length);
      std::memcpy(out + filled + length, kLineEnd.data(), kLineEnd.size());
      filled += record;
      ++key;
      continue;
    }
    // A line cut by the block's start or end: its bytes and its CR LF as one.
    const std::size_t stop = skip + std::min(record - skip, size - filled);
    if (skip < length) {
      const std::size_t bytes = std::min(length, stop) - skip;
      std::memcpy(out + filled, line + skip, bytes);
      filled += bytes;
      skip += bytes;
    }
    for (; skip < stop; ++skip) out[filled++] = kLineEnd[skip - length];
    if (skip == record) {
      skip = 0;
      ++key;
    }
  }
}

// Two rounds of the pool: the parts are sorted, then the sorted file is put together in
// blocks, a round of them at a time, each block in a chunk of the file's writer, which
// writes them in order while the next round is put together. The first failing write
// ends the writing and is thrown.
void WorkFileSort::Write(HostFile& sorted) {
  const std::size_t threads = pool_.threads();
  const std::size_t blocks = blocks_.size();
  const std::size_t parts = part_keys_.size() - 1;
  pool_.Run(parts, [this](std::size_t part) { SortPart(part); });

  // The chunks of two rounds are taken ahead of the writing: one being written while the
  // other is put together.
  const std::size_t round = std::min(threads, std::max<std::size_t>(blocks, 1));
  OrderedWriter writer(sorted, write_block_, 2 * round);
  std::vector<OrderedWriter::Chunk> chunks(round);
  for (std::size_t first = 0; first < blocks; first += round) {
    const std::size_t count = std::min(round, blocks - first);
    for (std::size_t i = 0; i < count; ++i) chunks[i] = writer.Take();
    pool_.Run(count, [&](std::size_t i) {
      OrderedWriter::Chunk& chunk = chunks[i];
      const std::size_t size = BlockSize(first + i);
      Gather(first + i, chunk.Extend(size));
      writer.Hand(std::move(chunk));
    });
  }
  writer.Finish();
}

}  // namespace

void SortWorkFile(RunFiles& files, const ParallelSizes& sizes) {
  LineReader work(files.ReopenOutput(kWorkFileName, FileRole::kWorkFile));
  const std::uint64_t file_length = work.FileLength();
  WorkerPool pool(std::clamp<std::uint64_t>(file_length / sizes.sort_bytes, 1, sizes.Threads()));
  std::optional<WorkFileSort> sort;
  try {
    sort.emplace(file_length, pool, sizes);
    sort->Read(work);
    work.Close();
  } catch (const std::bad_alloc&) {
    throw RunError{error_text::kOutOfMemory, {FileRole::kWorkFile, FileOp::kMemory}};
  }
  HostFile sorted = files.CreateOutput(kSortedFileName, FileRole::kSortedFile);
  sort->Write(sorted);
  sorted.Close();
}

}  // namespace pelmar
