/*
 * Shares the indexes below a count among the caller and short-lived helper threads through one
 * atomic counter. The first exception stops further indexes from being taken and is rethrown once
 * the helpers are joined.
 */
#include "textio/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pelmar {

// hardware_concurrency may return 0 when the number is unknown.
std::size_t WorkerCount() { return std::max<std::size_t>(1, std::thread::hardware_concurrency()); }

void ParallelFor(std::size_t count, std::size_t threads,
                 const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto take_work = [&] {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      try {
        work(i);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min(threads, count);
  // Reserved up front, so adding a thread never reallocates while others run.
  helpers.reserve(wanted);
  // Starts at 1 because the caller works too: 8 threads for 3 items start 2 helpers.
  for (std::size_t t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(take_work);
    } catch (const std::system_error&) {
      break;  // the threads started so far, and this one, share the work
    }
  }
  take_work();
  // The helpers use this function's locals by reference, so all must finish before it returns or
  // throws.
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace pelmar
