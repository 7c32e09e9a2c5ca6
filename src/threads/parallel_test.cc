#include "threads/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pelmar {
namespace {

TEST(WorkerPoolTest, EveryCallOnceInEveryRound) {
  const struct {
    const char* label;
    std::size_t threads;
    std::vector<std::size_t> counts;  // the calls of each round, one round after the other
  } cases[] = {
      {"one thread, rounds of different sizes", 1, {0, 1, 1000, 3}},
      {"four threads, rounds of different sizes", 4, {0, 1, 1000, 3}},
      // As the segments of a large list give them: under ThreadSanitizer a round that is
      // published without release ordering races with the threads that take its calls.
      {"four threads, 20,000 short rounds of 4 calls", 4, std::vector<std::size_t>(20000, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WorkerPool pool(c.threads);
    std::vector<std::atomic<int>> calls(*std::max_element(c.counts.begin(), c.counts.end()));
    for (std::size_t round = 0; round < c.counts.size(); ++round) {
      const std::size_t count = c.counts[round];
      pool.Run(count, [&calls](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < count; ++i) {
        // One check for every call; a failure names its round.
        if (calls[i].exchange(0) != 1) {
          ADD_FAILURE() << "round " << round << " of " << count << " calls: call " << i;
          return;
        }
      }
    }
  }
}

// A round for fewer threads than the pool has runs on that many at most, and a round for
// one runs on the caller's alone. Right after a round for more threads, one of those may
// still be finishing its calls when the next round starts and take some of that round's
// too, so a round that asks for fewer is run once before it is looked at.
TEST(WorkerPoolTest, ARoundRunsOnTheThreadsItIsFor) {
  WorkerPool pool(4);
  const struct {
    const char* label;
    std::size_t threads;
    std::size_t most_seen;
  } rounds[] = {
      {"a round for one thread, before any other", 1, 1},
      {"a round for every thread", WorkerPool::kEveryThread, 4},
      {"a round for one, after one for every thread", 1, 1},
      {"a round for two", 2, 2},
      {"a round for every thread again", WorkerPool::kEveryThread, 4},
      {"a round for two, after one for every thread", 2, 2},
  };
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.label);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    const auto run = [&] {
      seen.clear();
      pool.Run(
          400,
          [&](std::size_t) {
            // Long enough a call that every thread that may take one does.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            std::lock_guard lock(mutex);
            seen.insert(std::this_thread::get_id());
          },
          round.threads);
    };
    // The share is soft: a thread still finishing the calls of the round before may go on
    // to some of this one's, however late the host lets it run. A round that such a thread
    // joined is run again; a pool that gives a round to threads it is not for shows them in
    // every one.
    run();
    for (int again = 0; again < 4 && seen.size() > round.most_seen; ++again) run();
    EXPECT_LE(seen.size(), round.most_seen);
    EXPECT_TRUE(seen.contains(std::this_thread::get_id())) << "the caller takes calls too";
  }
}

TEST(WorkerPoolTest, AFailingCallEndsTheRoundAndIsThrown) {
  WorkerPool pool(1);
  std::vector<std::size_t> called;
  EXPECT_THROW(pool.Run(10,
                        [&called](std::size_t i) {
                          called.push_back(i);
                          if (i == 3) throw std::runtime_error("call 3");
                        }),
               std::runtime_error);
  EXPECT_EQ(called, (std::vector<std::size_t>{0, 1, 2, 3}));
  // The pool is fit for the next round.
  std::atomic<std::size_t> sum = 0;
  pool.Run(4, [&sum](std::size_t i) { sum += i; });
  EXPECT_EQ(sum.load(), 6u);
}

// A run narrowed to some cores (taskset, a container) keeps only those busy.
TEST(WorkerCountTest, TheCoresTheProcessMayRunOn) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  std::size_t first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::size_t narrowed = WorkerCount();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(narrowed, 1u);
  EXPECT_EQ(WorkerCount(), static_cast<std::size_t>(CPU_COUNT(&saved)));
}

}  // namespace
}  // namespace pelmar
