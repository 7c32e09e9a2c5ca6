#include "threads/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelmar {
namespace {

TEST(WorkerPoolTest, EveryCallOnceInEveryRound) {
  for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
    WorkerPool pool(threads);
    // Rounds of different sizes one after the other, as a phase runs them.
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{3}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " calls");
      std::vector<std::atomic<int>> calls(count);
      pool.Run(count, [&calls](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << "call " << i;
    }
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
