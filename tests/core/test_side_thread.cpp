// The side thread runs its tasks in order and hands back their failures; a
// lost wake-up and a job that starts jobs fail loudly, by name.

#include <sched.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <vector>

#include "core/stream/parallel_jobs.h"
#include "core/stream/side_thread.h"

namespace stankopis::core {
namespace {

TEST(SideThread, RunsTasksInOrderAndThrowsTheirFailureOnce) {
  std::vector<int> ran;
  {
    SideThread side("the test's thread");
    side.WaitForAll();  // nothing handed: nothing to wait for
    for (int k = 1; k <= 50; ++k) EXPECT_EQ(side.Hand([&ran, k] { ran.push_back(k); }), std::size_t(k));
    side.WaitFor(50);
    ASSERT_EQ(ran.size(), 50u);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(ran[k], k + 1);
    const std::size_t failing = side.Hand([] { throw std::runtime_error("task"); });
    side.Hand([&ran] { ran.push_back(99); });  // the thread goes on after a failure
    EXPECT_THROW(side.WaitFor(failing), std::runtime_error);
    side.WaitForAll();
    EXPECT_EQ(ran.back(), 99);
    // Left unwaited, the tasks end before the thread does.
    side.Hand([&ran] { ran.push_back(100); });
  }
  EXPECT_EQ(ran.back(), 100);
}

// In a child of its own, where the count is not yet settled.
TEST(JobThreadsDeathTest, FollowTheCoresTheProcessMayUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  cpu_set_t cores;
  CPU_ZERO(&cores);
  ASSERT_EQ(::sched_getaffinity(0, sizeof cores, &cores), 0);
  if (CPU_COUNT(&cores) < 2) GTEST_SKIP() << "one core only";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; taken < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &cores)) continue;
    CPU_SET(cpu, &two);
    ++taken;
  }
  EXPECT_EXIT(
      {
        ::sched_setaffinity(0, sizeof two, &two);
        std::exit(JobThreads() == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

#ifndef NDEBUG
TEST(SideThreadDeathTest, ALostWakeUpFailsByName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::promise<void> never;
        SideThread side("the test's thread", std::chrono::milliseconds(100));
        side.Hand([&never] { never.get_future().wait(); });
        side.WaitForAll();
      },
      "waited over 100 ms for the test's thread");
}

TEST(SideThreadDeathTest, AJobThatStartsJobsFailsByName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        BackgroundJobs outer;
        outer.Start(4, [](std::size_t) {
          BackgroundJobs inner;
          inner.Start(2, [](std::size_t) {});
        });
        outer.Wait();
      },
      "a job started jobs");
}
#endif

}  // namespace
}  // namespace stankopis::core
