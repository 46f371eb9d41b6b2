#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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
