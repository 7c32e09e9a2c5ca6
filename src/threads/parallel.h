// Work on several threads: one pool of them for a run, each round on as many as it pays for.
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

// Threads that stay for many rounds of work, so a run pays for starting them once. Every
// parallel loop of a run is a round of its one pool. Between rounds a thread looks for the
// next one for a while before it sleeps, and a call is claimed with one atomic addition:
// a phase that runs many short rounds (one for every segment of a board list) would
// otherwise pay more for waking the threads than for its work.
class WorkerPool {
 public:
  // A round on every thread of the pool.
  static constexpr std::size_t kEveryThread = SIZE_MAX;

  // A pool of `threads` threads, the caller's among them; the others start when a round
  // first asks for them. Where no thread can be started, the caller does all the work.
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads a round may run on: those asked for, or those that could be started.
  std::size_t threads() const { return threads_; }

  // One round: calls `work(i)` for every i in [0, count), each once, every thread taking
  // the next i that nobody has taken, and returns when all calls have returned. The round
  // is for `threads` of the pool's threads at most (the caller's among them, at least it),
  // so that a small input starts no thread: the others do not begin on its calls, though
  // one still finishing the calls of the round before may go on to some of this one's
  // (any thread may make any call). When a call throws, no further call begins, and the
  // first exception is thrown here. Called by one thread, never from inside a round.
  void Run(std::size_t count, const std::function<void(std::size_t)>& work,
           std::size_t threads = kEveryThread);

 private:
  // Starts threads until `wanted` of them, the caller's among them, may take calls.
  void StartHelpers(std::size_t wanted);
  // The loop of pool thread `index` (from 1; the caller is 0), which has seen round `seen`.
  void Serve(std::size_t index, std::uint32_t seen);
  // Makes the calls of the round that nobody has taken yet.
  void Take();
  // Waits until `value` is no longer `old`, and returns what it is then; looks for the
  // change for a while before it sleeps, with `look_first`.
  std::uint32_t AwaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t old,
                            bool look_first = true);
  // Wakes the threads asleep in AwaitChange(), after a value they may wait on has changed.
  void WakeSleepers();

  std::size_t threads_;
  bool start_failed_ = false;  // a thread could not be started: no more are tried
  std::vector<std::thread> helpers_;
  const std::function<void(std::size_t)>* work_ = nullptr;
  // The number of calls of the round (high half) and the next call to take (low half) in
  // one word, so that a thread still taking from a round that has ended finds nothing,
  // never a call of the next round twice.
  std::atomic<std::uint64_t> claims_{0};
  std::atomic<std::uint32_t> left_{0};  // calls of the round that have not returned
  std::atomic<std::uint32_t> rounds_{0};
  std::atomic<std::size_t> round_threads_{1};  // the threads the round is for
  std::atomic<bool> failed_{false};
  std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t sleepers_ = 0;  // threads waiting on wake_
  std::exception_ptr failure_;
};

}  // namespace pelmar

#endif  // PELMAR_THREADS_PARALLEL_H_
