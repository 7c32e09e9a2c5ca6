#include "threads/parallel.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "host/process.h"

namespace pelmar {

std::size_t WorkerCount() { return std::max<std::size_t>(1, AllowedCores()); }

WorkerPool::WorkerPool(std::size_t threads) : threads_(std::max<std::size_t>(1, threads)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (helpers_.empty() && threads_ > 1 && count > 1) {
    helpers_.reserve(threads_ - 1);
    for (std::size_t t = 1; t < threads_; ++t) {
      try {
        helpers_.emplace_back(&WorkerPool::Serve, this);
      } catch (const std::system_error&) {
        break;  // the threads started so far, and the caller's, share the work
      }
    }
    threads_ = helpers_.size() + 1;
  }
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    count_ = count;
    next_ = 0;
    failure_ = nullptr;
    busy_ = 1;  // the caller
    ++round_;
  }
  changed_.notify_all();
  TakeWork();
  std::unique_lock lock(mutex_);
  --busy_;
  // Every helper that joined the round has left it; a late one finds nothing to take.
  changed_.wait(lock, [this] { return busy_ == 0; });
  work_ = nullptr;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkerPool::TakeWork() {
  for (;;) {
    std::size_t i;
    const std::function<void(std::size_t)>* work;
    {
      std::lock_guard lock(mutex_);
      if (failure_ || next_ >= count_) return;
      i = next_++;
      work = work_;
    }
    try {
      (*work)(i);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
}

void WorkerPool::Serve() {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || (round_ != seen && work_ != nullptr); });
      if (stop_) return;
      seen = round_;
      ++busy_;
    }
    TakeWork();
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    changed_.notify_all();
  }
}

}  // namespace pelmar
