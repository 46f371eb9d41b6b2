// First-fit sub-allocator over one fixed block. Blocks lie back to back, each behind a
// 16-byte header, so a walk from the base finds every block and its neighbours.
#include "platform/app_heap.h"

#include <atomic>
#include <cstring>

namespace platform {

static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "the heap's storage must be 16-byte aligned");

namespace {
constexpr std::size_t kAlign = 16;
constexpr std::size_t kFreeMark = 0x46524545u;  // distinguishes headers from stray data
constexpr std::size_t kUsedMark = 0x55534544u;
std::atomic<AppHeap*> g_programHeap{nullptr};
}  // namespace

// The size is also the distance to the next header, so it must stay a multiple of 16, or the walks
// would miss the headers that follow.
struct AppHeap::Block {
  std::size_t size;  // header included
  std::size_t mark;
  std::byte* Payload() { return reinterpret_cast<std::byte*>(this) + 16; }
};


// Only whole 16-byte units are used: a capacity of 1000 gives one free block of 992. Under 32
// usable bytes there is no room for a header and a payload, so no block is made.
AppHeap::AppHeap(std::size_t capacity)
    : capacity_(capacity), storage_(std::make_unique<std::byte[]>(capacity > 0 ? capacity : 1)) {
  static_assert(sizeof(Block) == 16, "payloads stay 16-byte aligned");
  std::size_t usable = capacity & ~(kAlign - 1);
  if (usable >= sizeof(Block) + kAlign) {
    free_ = reinterpret_cast<Block*>(storage_.get());
    free_->size = usable;
    free_->mark = kFreeMark;
  }
}

void* AppHeap::Alloc(std::size_t size) {
  if (size > capacity_) return nullptr;
  // The payload is rounded up to 16 and the header added: 20 bytes need 32 + 16 = 48, and 0 bytes
  // still need 32.
  std::size_t need = ((size ? size : 1) + kAlign - 1) / kAlign * kAlign + sizeof(Block);
  std::lock_guard lock(mutex_);
  if (!free_) return nullptr;
  std::byte* end = storage_.get() + (capacity_ & ~(kAlign - 1));
  // The search can start at free_ because it is kept as the lowest free block.
  for (auto* p = reinterpret_cast<std::byte*>(free_); p < end;) {
    Block* b = reinterpret_cast<Block*>(p);
    if (b->mark == kFreeMark && b->size >= need) {
      // Split only when the rest can hold a header and 16 bytes. Needing 48 from a block of 64
      // would leave 16, so the caller gets the whole block.
      if (b->size - need >= sizeof(Block) + kAlign) {
        Block* rest = reinterpret_cast<Block*>(p + need);
        rest->size = b->size - need;
        rest->mark = kFreeMark;
        b->size = need;
      }
      b->mark = kUsedMark;
      inUse_ += b->size - sizeof(Block);
      if (b == free_) {
        free_ = nullptr;
        for (std::byte* q = p + b->size; q < end; q += reinterpret_cast<Block*>(q)->size)
          if (reinterpret_cast<Block*>(q)->mark == kFreeMark) {
            free_ = reinterpret_cast<Block*>(q);
            break;
          }
      }
      std::memset(b->Payload(), 0, b->size - sizeof(Block));
      return b->Payload();
    }
    p += b->size;
  }
  return nullptr;
}

// Walks from the base and accepts only the exact start of a used payload; null, an outside or
// inner pointer and a block already free answer false.
bool AppHeap::Free(void* block) {
  if (!block) return false;
  auto* target = static_cast<std::byte*>(block);
  std::byte* base = storage_.get();
  std::byte* end = base + (capacity_ & ~(kAlign - 1));
  if (target < base + sizeof(Block) || target >= end) return false;
  std::lock_guard lock(mutex_);
  Block* previous = nullptr;
  for (std::byte* p = base; p < end;) {
    Block* b = reinterpret_cast<Block*>(p);
    if (b->Payload() == target) {
      if (b->mark != kUsedMark) return false;
      b->mark = kFreeMark;
      inUse_ -= b->size - sizeof(Block);
      Block* next = p + b->size < end ? reinterpret_cast<Block*>(p + b->size) : nullptr;
      // Merging with both neighbours keeps free blocks from lying side by side, so one step each
      // way is enough. The cleared marks stop absorbed headers from passing as live ones.
      if (next && next->mark == kFreeMark) {
        b->size += next->size;
        next->mark = 0;
      }
      if (previous && previous->mark == kFreeMark) {
        previous->size += b->size;
        b->mark = 0;
        b = previous;
      }
      if (!free_ || b < free_) free_ = b;
      return true;
    }
    if (b->Payload() > target) return false;
    previous = b;
    p += b->size;
  }
  return false;
}

std::size_t AppHeap::BytesInUse() const {
  std::lock_guard lock(mutex_);
  return inUse_;
}

// The slot holds a bare pointer: neither function creates or deletes a heap.
AppHeap* ProgramHeap() { return g_programHeap.load(); }
void SetProgramHeap(AppHeap* heap) { g_programHeap.store(heap); }

}  // namespace platform
