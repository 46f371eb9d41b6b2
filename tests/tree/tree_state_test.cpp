// The tree floor's part of a file window, made by whichever thread reaches the window first.
#include "tree/tree_state.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

TEST(TreeStateTest, ThreadsReachingAFreshWindowAtOnceShareOneState) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    FileWindowData window{};
    const FileWindowData& reader = window;
    std::latch start(kThreads);
    std::vector<const TreeState*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        // Readers and writers alike: a const window is given its state too.
        seen[i] = i % 2 ? &TreeStateOf(reader) : &TreeStateOf(window);
        ++TreeStateOf(window).directoryCount;
      });
    for (std::thread& t : threads) t.join();
    for (const TreeState* s : seen) ASSERT_EQ(s, seen[0]) << "round " << round;
    // No thread counted into a state that was then dropped.
    EXPECT_EQ(TreeStateOf(window).directoryCount, ULONG(kThreads)) << "round " << round;
  }
}

}  // namespace
