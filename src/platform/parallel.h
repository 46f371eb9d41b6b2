#pragma once
// Spreads independent pieces of one job over the machine's cores. The caller works along; when
// the helpers are busy with another job, the caller does the whole job itself.
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace platform {

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& piece);

// How many threads one job's files may be copied on at once, from the cores this process may
// run on (its CPU affinity, not the machine's count): four with six cores or more, else 1 (one
// at a time). CORVALIN_COPY_THREADS (1-64) decides instead, for measuring.
unsigned CopyThreadCount();

// A few threads that each run body until it returns; the destructor waits for them. The body
// decides when to return (the owner tells it before the group goes).
class ThreadGroup {
 public:
  ThreadGroup(unsigned count, const std::function<void()>& body);
  ~ThreadGroup();
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  // The threads that did start (fewer when the system refused some).
  unsigned Count() const { return static_cast<unsigned>(threads_.size()); }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace platform
