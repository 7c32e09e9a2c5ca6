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
  // Set before the round number changes, so a helper that sees the new number also sees closed_
  // and leaves.
  closed_.store(true, std::memory_order_release);
  rounds_.fetch_add(1, std::memory_order_release);
  WakeSleepers();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::StartHelpers(std::size_t wanted) {
  helpers_.reserve(threads_ - 1);
  // A new thread waits for the next round: the ones before it are over.
  const std::uint32_t seen = rounds_.load(std::memory_order_relaxed);
  while (helpers_.size() + 1 < wanted) {
    try {
      helpers_.emplace_back(&WorkerPool::Serve, this, helpers_.size() + 1, seen);
    } catch (const std::system_error&) {
      // The threads started so far, and the caller's, share the work.
      start_failed_ = true;
      threads_ = helpers_.size() + 1;
      return;
    }
  }
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& work,
                     std::size_t threads) {
  assert(count <= 0xffffffff);
  if (count == 0) return;
  const std::size_t wanted = std::max<std::size_t>(1, std::min({threads, threads_, count}));
  if (wanted > helpers_.size() + 1 && !start_failed_) StartHelpers(wanted);
  const std::size_t round_threads = std::min(wanted, helpers_.size() + 1);
  work_ = &work;
  failure_ = nullptr;
  failed_.store(false, std::memory_order_relaxed);
  // Published with the round: a thread reads it once it sees the round (see Serve()).
  round_threads_.store(round_threads, std::memory_order_relaxed);
  left_.store(static_cast<std::uint32_t>(count), std::memory_order_relaxed);
  claims_.store(std::uint64_t{count} << 32, std::memory_order_release);
  if (round_threads > 1) {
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

void WorkerPool::Serve(std::size_t index, std::uint32_t seen) {
  bool took = true;
  for (;;) {
    // A thread that a round left out sleeps at once: the next round is most likely the same
    // phase's, which leaves it out too.
    seen = AwaitChange(rounds_, seen, took);
    if (closed_.load(std::memory_order_acquire)) return;
    took = index < round_threads_.load(std::memory_order_relaxed);
    if (took) Take();
  }
}

std::uint32_t WorkerPool::AwaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t old,
                                      bool look_first) {
  const auto give_up = std::chrono::steady_clock::now() + kLookFor;
  while (look_first) {
    for (int look = 0; look < 64; ++look) {
      const std::uint32_t now = value.load(std::memory_order_acquire);
      if (now != old) return now;
    }
    std::this_thread::yield();
    if (std::chrono::steady_clock::now() >= give_up) break;
  }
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
  // Helpers and the caller sleep on the same condition for different values, so all are woken and
  // each checks its own.
  if (sleepers_ > 0) wake_.notify_all();
}

}  // namespace pelmar
