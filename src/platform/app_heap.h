#pragma once
// The program's private, bounded heap: every global record and the transient buffers live in
// it. An allocation that does not fit fails (nullptr); the heap never grows.
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

namespace platform {

class AppHeap {
 public:
  static constexpr std::size_t kReferenceSize = 81920;
  explicit AppHeap(std::size_t capacity = kReferenceSize);
  AppHeap(const AppHeap&) = delete;
  AppHeap& operator=(const AppHeap&) = delete;

  // Zero-filled block of at least size bytes, aligned for any record; nullptr when full.
  void* Alloc(std::size_t size);
  // Answers false for a pointer that is not a live block of this heap.
  bool Free(void* block);
  std::size_t Capacity() const { return capacity_; }
  std::size_t BytesInUse() const;
  const void* Base() const { return storage_.get(); }

 private:
  struct Block;
  std::size_t capacity_;
  std::unique_ptr<std::byte[]> storage_;
  Block* free_ = nullptr;
  std::size_t inUse_ = 0;
  mutable std::mutex mutex_;
};

// The heap of the running program (set by start-up; tests set their own).
AppHeap* ProgramHeap();
void SetProgramHeap(AppHeap* heap);

// A record whose first field is its 16-bit size: value-initialised in the heap, size stored.
template <class T>
T* NewRecord(AppHeap& heap) {
  void* p = heap.Alloc(sizeof(T));
  if (!p) return nullptr;
  T* record = new (p) T{};
  record->cb = static_cast<decltype(record->cb)>(sizeof(T));
  return record;
}
template <class T>
void DeleteRecord(AppHeap& heap, T* record) {
  if (!record) return;
  record->~T();
  heap.Free(record);
}

}  // namespace platform
