// Rounds of chunks of one ordered file: taken together in file order, filled on the pool's
// threads, handed back as each is filled.
#ifndef PELMAR_THREADS_CHUNK_ROUND_H_
#define PELMAR_THREADS_CHUNK_ROUND_H_

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

#include "threads/ordered_writer.h"
#include "threads/parallel.h"

namespace pelmar {

// Holds the chunks of one round at a time, so that a phase never holds a chunk itself. A
// round's chunks are taken in file order, each is filled once, on any thread, and handed back
// as soon as it is, so that the writer writes while the rest are filled. A fill that fails
// ends the file after what its chunk holds: the file keeps every byte made before the
// failure, as from one thread filling the chunks in turn, and nothing after it. Chunks still
// held when the round is destroyed (a failure elsewhere is ending the work) are dropped, which
// ends the file before them.
class ChunkRound {
 public:
  // Rounds of at most `most` chunks of `writer`, which must let as many be taken ahead.
  ChunkRound(OrderedWriter& writer, std::size_t most);

  // Takes the next `count` chunks of the file (at most `most`) for a round, in order; the
  // round before must have ended. Throws the writer's RunError.
  void Take(std::size_t count);
  // Fills chunk `i` of the round with `fill` and hands it back: once for each chunk, on any
  // thread. When `fill` throws, the chunk is handed back with what it holds as the last one
  // the file gets, and the exception is kept for End(); a chunk after it that is not filled
  // yet is filled no more. Throws the writer's RunError.
  void Fill(std::size_t i, const std::function<void(OrderedWriter::Chunk&)>& fill);
  // Ends the round, on the thread that took it, once no Fill() runs: throws the exception of
  // the first chunk, in file order, whose fill failed; without one, hands back, empty and
  // in order, the chunks that were not filled (they only keep their place), and throws the
  // writer's RunError. Ending a round without chunks does nothing.
  void End();

  // A whole round on `pool`, on at most `threads` of its threads: takes `count` chunks,
  // fills chunk i with `fill(i, chunk)` and ends the round, throwing as End() does.
  void Run(WorkerPool& pool, std::size_t threads, std::size_t count,
           const std::function<void(std::size_t, OrderedWriter::Chunk&)>& fill);

 private:
  OrderedWriter& writer_;
  std::vector<OrderedWriter::Chunk> chunks_;
  std::vector<std::exception_ptr> failures_;  // of the fills, by chunk
  std::size_t count_ = 0;                     // the chunks of this round
  std::atomic<std::size_t> first_failed_;     // the first chunk whose fill failed, or count_
};

}  // namespace pelmar

#endif  // PELMAR_THREADS_CHUNK_ROUND_H_
