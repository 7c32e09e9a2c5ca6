#include "sort/sort_step.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "host/aligned_buffer.h"
#include "select/board_format.h"
#include "sort/block_gathering.h"
#include "sort/sort_keys.h"
#include "sort/splitters.h"
#include "sort/work_file_reading.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "threads/chunk_round.h"
#include "threads/ordered_writer.h"
#include "threads/parallel.h"

namespace pelmar {
namespace {

// The sort of one work file. A large file is read in blocks at once, its lines are taken
// from pieces at once and their keys put into parts (see splitters.h), the parts are
// sorted at once, and the sorted file is put together in blocks at once and written in
// order.
class WorkFileSort {
 public:
  // Works on `threads` of the threads of `pool`, and reads and writes in blocks as `sizes`
  // says.
  WorkFileSort(std::uint64_t file_length, WorkerPool& pool, std::size_t threads,
               const SortSizes& sizes)
      : text_(file_length),
        order_(text_),
        pool_(pool),
        threads_(threads),
        read_block_(sizes.read_block),
        write_block_(sizes.write_block) {}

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
  std::uint64_t SortedLength() const { return part_bytes_.back(); }

  SortText text_;
  LineOrder order_;
  WorkerPool& pool_;
  std::size_t threads_;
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
  const std::string_view text(text_.data(), ReadText(work.file(), text_.data(), text_.file_length(),
                                                     read_block_, pool_, threads_));
  const std::size_t threads = threads_;
  std::vector<SortPiece> pieces = CutPieces(text, threads > 1 ? threads * kPiecesPerThread : 1);
  const Splitters splitters =
      threads > 1 ? Splitters(text, std::min(threads * kPartsPerThread, kMostParts)) : Splitters();
  pool_.Run(
      pieces.size(), [&](std::size_t p) { TakeLines(text_, pieces[p], splitters); }, threads);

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
  // On a 32-bit host the keys of a file of short lines may need more bytes than there are.
  if (key_count_ > SIZE_MAX / sizeof(SortKey)) throw std::bad_alloc();
  key_memory_.emplace(key_count_ * sizeof(SortKey));
  keys_ = reinterpret_cast<SortKey*>(key_memory_->data());
  blocks_.resize(static_cast<std::size_t>((SortedLength() + write_block_ - 1) / write_block_));
  pool_.Run(
      pieces.size(),
      [&](std::size_t p) {
        const SortPiece& piece = pieces[p];
        std::size_t* piece_next = next.data() + p * parts;
        std::size_t line = 0;
        for (std::size_t at = piece.begin; at < piece.lines_end; ++line) {
          const std::size_t length = std::strlen(text_.data() + at);
          keys_[piece_next[parts == 1 ? 0 : piece.part_of_line[line]]++] = text_.Key(at, length);
          at += length + 1;
        }
      },
      threads);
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

// Two rounds of the pool: the parts are sorted, then the sorted file is put together in
// blocks, a round of them at a time, each block in a chunk of the file's writer, which
// writes them in order while the next round is put together. The first failing write
// ends the writing and is thrown.
void WorkFileSort::Write(HostFile& sorted) {
  const std::size_t blocks = blocks_.size();
  const std::size_t parts = part_keys_.size() - 1;
  pool_.Run(
      parts, [this](std::size_t part) { SortPart(part); }, threads_);

  // The chunks of two rounds are taken ahead of the writing: one being written while the
  // other is put together.
  const std::size_t round = std::min(threads_, std::max<std::size_t>(blocks, 1));
  OrderedWriter writer(sorted, write_block_, 2 * round);
  ChunkRound chunks(writer, round);
  for (std::size_t first = 0; first < blocks; first += round) {
    chunks.Run(pool_, threads_, std::min(round, blocks - first),
               [&](std::size_t i, OrderedWriter::Chunk& chunk) {
                 const std::size_t size = BlockSize(first + i);
                 GatherBlock(text_, keys_ + blocks_[first + i].key, keys_ + key_count_,
                             blocks_[first + i].skip, size, chunk.Extend(size));
               });
  }
  writer.Finish();
}

}  // namespace

void SortWorkFile(RunFiles& files, WorkerPool& pool, const SortSizes& sizes) {
  LineReader work(files.ReopenOutput(kWorkFileName, FileRole::kWorkFile));
  const std::uint64_t file_length = work.FileLength();
  const auto threads = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(file_length / sizes.bytes_per_thread, 1, pool.threads()));
  std::optional<WorkFileSort> sort;
  try {
    sort.emplace(file_length, pool, threads, sizes);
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
