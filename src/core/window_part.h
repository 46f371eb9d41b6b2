#pragma once
// A part of a file window that a floor above keeps in its own terms (the tree's: src/tree/
// tree_state.h). That floor makes it on first use, from whichever thread comes first; it goes
// with the window, so a window on a test's stack frees its part as well.
#include <atomic>
#include <memory>

struct WindowPart {
  virtual ~WindowPart() = default;
};

class WindowPartSlot {
 public:
  WindowPartSlot() = default;
  WindowPartSlot(const WindowPartSlot&) = delete;
  WindowPartSlot& operator=(const WindowPartSlot&) = delete;
  ~WindowPartSlot() { delete part_.load(std::memory_order_acquire); }

  WindowPart* Get() const { return part_.load(std::memory_order_acquire); }
  // Puts part into the empty slot and answers it; when another thread filled the slot first,
  // part goes and the one in place is answered.
  WindowPart* Fill(std::unique_ptr<WindowPart> part) const {
    WindowPart* expected = nullptr;
    if (part_.compare_exchange_strong(expected, part.get(), std::memory_order_acq_rel, std::memory_order_acquire))
      return part.release();
    return expected;
  }

 private:
  // Filling an empty slot does not change the window, so a const window can be given its part.
  mutable std::atomic<WindowPart*> part_{nullptr};
};
