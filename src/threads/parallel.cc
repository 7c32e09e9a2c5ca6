#include "threads/parallel.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <system_error>
#include <utility>

#include "host/process.h"

namespace pelmar {

std::size_t WorkerCount() { return std::max<std::size_t>(1, AllowedCores()); }

namespace {

// How long a thread looks for a change before it sleeps: longer than the caller's work
// between two rounds takes, as a rule.
constexpr std::chrono::microseconds kLookFor{50};

}  // namespace

WorkerPool::WorkerPool(std::size_t threads) : threads_(std::max<std::size_t>(1, threads)) {}

WorkerPool::~WorkerPool() {
  if (helpers_.empty()) return;
  closed_.store(true, std::memory_order_release);
  rounds_.fetch_add(1, std::memory_order_release);
  WakeSleepers();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::StartHelpers() {
  started_ = true;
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

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& work) {
  assert(count <= 0xffffffff);
  if (count == 0) return;
  if (!started_ && threads_ > 1 && count > 1) StartHelpers();
  work_ = &work;
  failure_ = nullptr;
  failed_.store(false, std::memory_order_relaxed);
  left_.store(static_cast<std::uint32_t>(count), std::memory_order_relaxed);
  claims_.store(std::uint64_t{count} << 32, std::memory_order_release);
  if (!helpers_.empty()) {
    rounds_.fetch_add(1, std::memory_order_release);
    WakeSleepers();
  }
  Take();
  for (std::uint32_t left = left_.load(std::memory_order_acquire); left != 0;
       left = left_.load(std::memory_order_acquire)) {
    AwaitChange(left_, left);
  }
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkerPool::Take() {
  for (;;) {
    const std::uint64_t claim = claims_.fetch_add(1, std::memory_order_acq_rel);
    const auto count = static_cast<std::size_t>(claim >> 32);
    const auto i = static_cast<std::size_t>(claim & 0xffffffff);
    if (i >= count) return;
    if (!failed_.load(std::memory_order_acquire)) {
      try {
        (*work_)(i);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        failed_.store(true, std::memory_order_release);
      }
    }
    if (left_.fetch_sub(1, std::memory_order_acq_rel) == 1) WakeSleepers();
  }
}

void WorkerPool::Serve() {
  std::uint32_t seen = 0;
  for (;;) {
    seen = AwaitChange(rounds_, seen);
    if (closed_.load(std::memory_order_acquire)) return;
    Take();
  }
}

std::uint32_t WorkerPool::AwaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t old) {
  const auto give_up = std::chrono::steady_clock::now() + kLookFor;
  do {
    for (int look = 0; look < 64; ++look) {
      const std::uint32_t now = value.load(std::memory_order_acquire);
      if (now != old) return now;
    }
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < give_up);
  // The change is looked for under the lock that WakeSleepers() takes after making it, so
  // that it cannot come between the last look and the sleep.
  std::unique_lock lock(mutex_);
  ++sleepers_;
  wake_.wait(lock, [&] { return value.load(std::memory_order_acquire) != old; });
  --sleepers_;
  return value.load(std::memory_order_acquire);
}

void WorkerPool::WakeSleepers() {
  std::lock_guard lock(mutex_);
  if (sleepers_ > 0) wake_.notify_all();
}

}  // namespace pelmar
