// The part of a file window that a floor above keeps: the first one put in stays, and it goes
// with the window, on a test's stack as in the program's heap.
#include "core/window_part.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/file_window_data.h"
#include "platform/app_heap.h"

namespace {

struct CountedPart : WindowPart {
  explicit CountedPart(int& alive) : alive(alive) { ++alive; }
  ~CountedPart() override { --alive; }
  int& alive;
};

// Fills the window's slot twice: the second part goes at once, the first stays.
void FillTwice(FileWindowData& window, int& alive) {
  EXPECT_EQ(window.treePart.Get(), nullptr);
  auto first = std::make_unique<CountedPart>(alive);
  WindowPart* kept = first.get();
  EXPECT_EQ(window.treePart.Fill(std::move(first)), kept);
  EXPECT_EQ(window.treePart.Fill(std::make_unique<CountedPart>(alive)), kept);
  EXPECT_EQ(window.treePart.Get(), kept);
  EXPECT_EQ(alive, 1);
}

TEST(WindowPartTest, TheFirstPartStaysAndGoesWithTheWindow) {
  int alive = 0;
  {
    FileWindowData window{};
    FillTwice(window, alive);
  }
  EXPECT_EQ(alive, 0);

  platform::AppHeap heap;
  FileWindowData* window = platform::NewRecord<FileWindowData>(heap);
  ASSERT_NE(window, nullptr);
  FillTwice(*window, alive);
  platform::DeleteRecord(heap, window);
  EXPECT_EQ(alive, 0);
}

}  // namespace
