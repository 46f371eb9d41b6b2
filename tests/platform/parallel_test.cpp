/*
 * Counts how often each piece of a parallel loop runs, and compares the copy thread count with the
 * CPU mask and an environment override. The second test changes both the mask and
 * CORVALIN_COPY_THREADS, so each expectation holds only for the state set just before it, and both
 * are put back afterwards.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/parallel.h"

// Every piece runs exactly once, also when several callers share the helpers at the same time.
TEST(ParallelFor, RunsEveryPieceOnceForConcurrentCallers) {
  constexpr int kCallers = 4, kJobs = 200, kPieces = 97;
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      for (int j = 0; j < kJobs; ++j) {
        // Fresh counters for each job: a skipped piece leaves 0 and a repeated one gives 2 or
        // more. They die with this pass, so ParallelFor must be done with them on return.
        std::vector<std::atomic<int>> hits(kPieces);
        platform::ParallelFor(kPieces, [&](std::size_t i) { hits[i].fetch_add(1); });
        for (auto& h : hits)
          if (h.load() != 1) ++wrong;
      }
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  int calls = 0;
  platform::ParallelFor(0, [&](std::size_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// The copy pool's size follows the cores the process may use, not the machine's count.
TEST(CopyThreadCount, FollowsTheAffinityAndTheOverride) {
  const char* own = std::getenv("CORVALIN_COPY_THREADS");
  // Copied, since getenv's pointer may not outlive the changes below.
  const std::string old = own ? own : "";
  unsetenv("CORVALIN_COPY_THREADS");
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(platform::CopyThreadCount(), 1u) << "one core: one at a time";
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  // Eight usable cores give 4 threads, five give 1.
  EXPECT_EQ(platform::CopyThreadCount(), CPU_COUNT(&all) >= 6 ? 4u : 1u);
  for (const auto& [value, expected] : std::vector<std::pair<const char*, unsigned>>{{"3", 3u}, {"64", 64u}}) {
    setenv("CORVALIN_COPY_THREADS", value, 1);
    EXPECT_EQ(platform::CopyThreadCount(), expected) << value;
  }
  setenv("CORVALIN_COPY_THREADS", "0", 1);
  EXPECT_EQ(platform::CopyThreadCount(), CPU_COUNT(&all) >= 6 ? 4u : 1u) << "an override out of range is not taken";
  if (old.empty())
    unsetenv("CORVALIN_COPY_THREADS");
  else
    setenv("CORVALIN_COPY_THREADS", old.c_str(), 1);
}
