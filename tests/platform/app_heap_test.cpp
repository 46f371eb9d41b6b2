/*
 * Treats AppHeap as a fixed area that hands out zeroed, aligned blocks, joins neighbouring free
 * ones, refuses pointers that are not its own and can be shared by threads. Several tests end with
 * BytesInUse at 0, which shows that no block is left behind. The last one registers a heap for the
 * whole program and unregisters it before that heap is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/app_heap.h"

using platform::AppHeap;

namespace {

TEST(AppHeap, HandsOutZeroedAlignedBlocksUntilFull) {
  AppHeap heap;
  EXPECT_EQ(heap.Capacity(), 81920u);
  std::vector<void*> blocks;
  while (void* p = heap.Alloc(1000)) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    auto* bytes = static_cast<unsigned char*>(p);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(bytes[i], 0) << "block " << blocks.size();
    // Filling the block gives the later check its meaning: block 10 must come back zeroed after it
    // was dirty.
    std::memset(p, 0xAB, 1000);
    EXPECT_GE(p, heap.Base());
    EXPECT_LE(static_cast<unsigned char*>(p) + 1000, static_cast<const unsigned char*>(heap.Base()) + 81920);
    blocks.push_back(p);
  }
  // 81920 / 1000 allows at most 81 blocks; the lower bound of 75 leaves about 92 bytes a block for
  // bookkeeping and rounding.
  EXPECT_GE(blocks.size(), 75u);
  EXPECT_LE(blocks.size(), 81u);
  EXPECT_EQ(heap.Alloc(1000), nullptr) << "the heap never grows";
  EXPECT_EQ(heap.Alloc(100000), nullptr);

  // A freed block is reused, and comes back cleared.
  void* middle = blocks[10];
  ASSERT_TRUE(heap.Free(middle));
  void* again = heap.Alloc(1000);
  EXPECT_EQ(again, middle);
  EXPECT_EQ(static_cast<unsigned char*>(again)[999], 0);
  for (void* p : blocks) EXPECT_TRUE(heap.Free(p));
  EXPECT_EQ(heap.BytesInUse(), 0u);
}

TEST(AppHeap, CoalescesNeighboursSoALargeBlockFitsAgain) {
  AppHeap heap;
  void* a = heap.Alloc(20000);
  void* b = heap.Alloc(20000);
  void* c = heap.Alloc(20000);
  void* d = heap.Alloc(20000);
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(heap.Alloc(22880), nullptr);
  ASSERT_TRUE(heap.Free(b));
  ASSERT_TRUE(heap.Free(d));
  // Even joined with the at most 1920 bytes left at the end, d offers only 21920 bytes, less than
  // 22880.
  EXPECT_EQ(heap.Alloc(22880), nullptr) << "two separate holes are not one";
  ASSERT_TRUE(heap.Free(c));  // joins b, c and d
  void* big = heap.Alloc(60000);
  EXPECT_EQ(big, b);
  ASSERT_TRUE(heap.Free(big));
  ASSERT_TRUE(heap.Free(a));
  EXPECT_NE(heap.Alloc(81000), nullptr) << "everything freed is one block again";
}

TEST(AppHeap, RefusesPointersItDidNotHandOut) {
  AppHeap heap;
  int local = 0;
  void* p = heap.Alloc(64);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(heap.Free(&local));
  EXPECT_FALSE(heap.Free(nullptr));
  EXPECT_FALSE(heap.Free(static_cast<char*>(p) + 16)) << "inside a block, not its start";
  EXPECT_TRUE(heap.Free(p));
  EXPECT_FALSE(heap.Free(p)) << "a second free of the same block";
  AppHeap other(4096);
  void* q = other.Alloc(16);
  EXPECT_FALSE(heap.Free(q));
  EXPECT_TRUE(other.Free(q));
}

TEST(AppHeap, StaysConsistentUnderConcurrentUse) {
  AppHeap heap;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2000; ++round) {
        // Sizes run from 16 to 915 bytes: round 1 of thread 2 asks for 16 + (37 + 202) % 900 =
        // 255.
        std::size_t size = 16 + (round * 37 + t * 101) % 900;
        auto* p = static_cast<unsigned char*>(heap.Alloc(size));
        if (!p) continue;
        for (std::size_t i = 0; i < size; ++i)
          if (p[i] != 0) failures++;
        // Each thread writes its own non-zero value, so overlapping blocks show up as a wrong byte
        // here or in another thread.
        std::memset(p, t + 1, size);
        for (std::size_t i = 0; i < size; ++i)
          if (p[i] != t + 1) failures++;
        if (!heap.Free(p)) failures++;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(heap.BytesInUse(), 0u);
}

struct SizedRecord {
  std::uint16_t cb;
  int value;
  char text[40];
};

TEST(AppHeap, RecordsCarryTheirSize) {
  AppHeap heap;
  platform::SetProgramHeap(&heap);
  EXPECT_EQ(platform::ProgramHeap(), &heap);
  SizedRecord* r = platform::NewRecord<SizedRecord>(*platform::ProgramHeap());
  ASSERT_NE(r, nullptr);
  // NewRecord has stored the record's size in cb and left value zero.
  EXPECT_EQ(r->cb, sizeof(SizedRecord));
  EXPECT_EQ(r->value, 0);
  platform::DeleteRecord(heap, r);
  EXPECT_EQ(heap.BytesInUse(), 0u);
  platform::SetProgramHeap(nullptr);
}

}  // namespace
