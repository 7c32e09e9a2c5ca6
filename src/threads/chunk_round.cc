/*
 * Fills a round of ordered chunks on several threads while keeping the file as one thread would
 * have left it. Take() fixes the order, Fill() may then run in any order, and End() settles the
 * outcome. The fills share first_failed_, the lowest failed index.
 */
#include "threads/chunk_round.h"

#include <cassert>
#include <utility>

namespace pelmar {

ChunkRound::ChunkRound(OrderedWriter& writer, std::size_t most)
    : writer_(writer), chunks_(most), failures_(most), first_failed_(0) {}

void ChunkRound::Take(std::size_t count) {
  assert(count_ == 0 && count <= chunks_.size());
  for (std::size_t i = 0; i < count; ++i) chunks_[i] = writer_.Take();
  count_ = count;
  // The count stands for no failure: every index of the round is below it, so Fill() skips none.
  first_failed_.store(count, std::memory_order_relaxed);
}

void ChunkRound::Fill(std::size_t i, const std::function<void(OrderedWriter::Chunk&)>& fill) {
  assert(i < count_ && chunks_[i].held());
  // What a chunk after a failed one would hold is never written.
  if (i > first_failed_.load(std::memory_order_relaxed)) return;
  OrderedWriter::Chunk& chunk = chunks_[i];
  try {
    fill(chunk);
  } catch (...) {
    failures_[i] = std::current_exception();
    // Keeps the lowest index: after 24, a 21 replaces it; after 21, a 24 ends the loop. A failed
    // exchange reloads first for another test.
    for (std::size_t first = first_failed_.load(std::memory_order_relaxed);
         i < first && !first_failed_.compare_exchange_weak(first, i, std::memory_order_relaxed);) {
    }
    writer_.HandLast(std::move(chunk));
    return;
  }
  writer_.Hand(std::move(chunk));
}

void ChunkRound::End() {
  // Zeroed before anything can throw, so that Take() accepts another round after a failure.
  const std::size_t count = std::exchange(count_, 0);
  const std::size_t first_failed = first_failed_.load(std::memory_order_relaxed);
  if (first_failed < count) {
    // The chunks after it go unwritten: they are dropped.
    for (std::size_t i = 0; i < count; ++i) chunks_[i] = OrderedWriter::Chunk();
    std::exception_ptr failure = std::exchange(failures_[first_failed], nullptr);
    for (std::exception_ptr& other : failures_) other = nullptr;
    std::rethrow_exception(failure);
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Chunks handed over in Fill() were moved from, so they no longer count as held.
    if (chunks_[i].held()) writer_.Hand(std::move(chunks_[i]));
  }
}

void ChunkRound::Run(WorkerPool& pool, std::size_t threads, std::size_t count,
                     const std::function<void(std::size_t, OrderedWriter::Chunk&)>& fill) {
  Take(count);
  pool.Run(
      count, [&](std::size_t i) { Fill(i, [&](OrderedWriter::Chunk& chunk) { fill(i, chunk); }); },
      threads);
  End();
}

}  // namespace pelmar
