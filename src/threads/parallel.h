// Work on several threads: as many as the machine has cores, and one where it does not pay.
#ifndef PELMAR_THREADS_PARALLEL_H_
#define PELMAR_THREADS_PARALLEL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmar {

// The threads a run may keep busy: the hardware threads it may run on, at least 1.
std::size_t WorkerCount();

// The sizes at which a phase goes onto several threads, and the sizes of what those threads
// work on. A run passes the program's own (these defaults) down to every phase; tests and
// fuzzers pass small ones, so that a few KiB of input take every threaded path.
struct ParallelSizes {
  // The most threads a phase uses; 0 for WorkerCount().
  std::size_t threads = 0;
  // Board lists of at least this many bytes for every thread are selected on several.
  std::uint64_t select_bytes = std::uint64_t{1} << 20;
  // The bytes of the board list read at a time. A segment's pieces are soon selected, so
  // smaller segments pay: the writing starts sooner after the first and ends sooner after
  // the last, and there is less memory to touch and give back.
  std::size_t select_segment = std::size_t{2} << 20;
  // A segment is read in parts of this many bytes at once, a whole number of them.
  std::size_t read_part = std::size_t{256} << 10;
  // Work files of at least this many bytes for every thread are sorted on several.
  std::uint64_t sort_bytes = std::uint64_t{1} << 20;
  // The bytes one read of the work file asks for: a multiple of the page size.
  std::size_t sort_read_block = std::size_t{1} << 20;
  // The bytes one write of the sorted file writes, as many as a line writer's.
  std::size_t sort_write_block = std::size_t{1} << 18;
  // The display file's pages that one thread reads and makes at a time (about a quarter
  // of a megabyte of display file); a file of two such runs is made on several threads.
  std::uint64_t pages_per_task = 64;

  // The threads a phase may use: `threads`, or WorkerCount().
  std::size_t Threads() const { return threads != 0 ? threads : WorkerCount(); }
};

// Threads that stay for many rounds of work, so a phase pays for starting them once. Every
// parallel loop of a run is a round of one of these. Between rounds a thread looks for the
// next one for a while before it sleeps, and a call is claimed with one atomic addition:
// a phase that runs many short rounds (one for every segment of a board list) would
// otherwise pay more for waking the threads than for its work.
class WorkerPool {
 public:
  // A pool of `threads` threads, the caller's among them; the others start with the first
  // round. Where no thread can be started, the caller does all the work.
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t threads() const { return threads_; }

  // One round: calls `work(i)` for every i in [0, count), each once, every thread taking
  // the next i that nobody has taken, and returns when all calls have returned. When a call
  // throws, no further call begins, and the first exception is thrown here. Called by one
  // thread, never from inside a round.
  void Run(std::size_t count, const std::function<void(std::size_t)>& work);

 private:
  void StartHelpers();
  void Serve();
  // Makes the calls of the round that nobody has taken yet.
  void Take();
  // Waits until `value` is no longer `old`, and returns what it is then.
  std::uint32_t AwaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t old);
  // Wakes the threads asleep in AwaitChange(), after a value they may wait on has changed.
  void WakeSleepers();

  std::size_t threads_;
  bool started_ = false;
  std::vector<std::thread> helpers_;
  const std::function<void(std::size_t)>* work_ = nullptr;
  // The number of calls of the round (high half) and the next call to take (low half) in
  // one word, so that a thread still taking from a round that has ended finds nothing,
  // never a call of the next round twice.
  std::atomic<std::uint64_t> claims_{0};
  std::atomic<std::uint32_t> left_{0};  // calls of the round that have not returned
  std::atomic<std::uint32_t> rounds_{0};
  std::atomic<bool> failed_{false};
  std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t sleepers_ = 0;  // threads waiting on wake_
  std::exception_ptr failure_;
};

}  // namespace pelmar

#endif  // PELMAR_THREADS_PARALLEL_H_
