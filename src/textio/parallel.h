// Work on several threads: as many as the machine has cores, and one where it does not pay.
#ifndef PELMAR_TEXTIO_PARALLEL_H_
#define PELMAR_TEXTIO_PARALLEL_H_

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmar {

// The threads a run may keep busy: the hardware threads it may run on, at least 1.
std::size_t WorkerCount();

// Threads that stay for many rounds of work, so a phase pays for starting them once.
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
  // throws, no further i is taken, and the first exception is thrown here.
  void Run(std::size_t count, const std::function<void(std::size_t)>& work);

 private:
  void Serve();
  void TakeWork();

  std::size_t threads_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t busy_ = 0;   // threads inside the round
  std::size_t round_ = 0;  // counts rounds, so that a helper takes part in each once
  bool stop_ = false;
  std::exception_ptr failure_;
};

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_PARALLEL_H_
