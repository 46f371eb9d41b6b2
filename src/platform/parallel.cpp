#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct Job {
  const std::function<void(std::size_t)>* piece;
  std::size_t count;
  std::atomic<std::size_t> next{0};

  // Pieces are taken a few at a time: one shared counter per piece kept the threads waiting on
  // each other's caches.
  void Work() {
    constexpr std::size_t kTaken = 8;
    for (std::size_t first; (first = next.fetch_add(kTaken, std::memory_order_relaxed)) < count;)
      for (std::size_t i = first, end = std::min(first + kTaken, count); i < end; ++i) (*piece)(i);
  }
};

class Helpers {
 public:
  Helpers() {
    unsigned cores = std::thread::hardware_concurrency();
    unsigned helpers = std::min(cores > 1 ? cores - 1 : 0u, 2u);
    for (unsigned i = 0; i < helpers; ++i) std::thread([this] { Serve(); }).detach();
    helperCount_ = helpers;
  }

  void Run(std::size_t count, const std::function<void(std::size_t)>& piece) {
    if (helperCount_ == 0 || count < 2 || !busy_.try_lock()) {
      for (std::size_t i = 0; i < count; ++i) piece(i);
      return;
    }
    Job job{&piece, count};
    {
      std::lock_guard lock(mutex_);
      current_ = &job;
      ++generation_;
    }
    wake_.notify_all();
    job.Work();
    {
      // No helper takes the job after this; wait for those that did.
      std::unique_lock lock(mutex_);
      current_ = nullptr;
      idle_.wait(lock, [this] { return active_ == 0; });
    }
    busy_.unlock();
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    unsigned long seen = 0;  // each helper joins each job at most once
    for (;;) {
      wake_.wait(lock, [&] { return current_ != nullptr && generation_ != seen; });
      Job* job = current_;
      seen = generation_;
      ++active_;
      lock.unlock();
      job->Work();
      lock.lock();
      if (--active_ == 0) idle_.notify_all();
    }
  }

  std::mutex busy_;  // one job at a time uses the helpers
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  Job* current_ = nullptr;
  unsigned long generation_ = 0;
  unsigned active_ = 0;
  unsigned helperCount_ = 0;
};

}  // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& piece) {
  static Helpers* helpers = new Helpers;  // lives as long as the process; never torn down
  helpers->Run(count, piece);
}

namespace {
constexpr long kPoolCores = 6;
}  // namespace

unsigned CopyThreadCount() {
  if (const char* own = std::getenv("CORVALIN_COPY_THREADS")) {
    const long count = std::strtol(own, nullptr, 10);
    if (count >= 1 && count <= 64) return static_cast<unsigned>(count);
  }
  // A process pinned to two cores of fifteen is a two-core machine for its copies.
  cpu_set_t set;
  CPU_ZERO(&set);
  long cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (cores <= 0) cores = std::thread::hardware_concurrency();
  // Copies that keep their order hand each file on to the next: below six cores the hand-offs
  // cost what the overlap gains (measured on two and four), so the files go one at a time.
  return cores < kPoolCores ? 1u : 4u;
}

ThreadGroup::ThreadGroup(unsigned count, const std::function<void()>& body) {
  threads_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads_.emplace_back(body);
    } catch (const std::system_error&) {
      break;  // the ones that started do the work
    }
  }
}

ThreadGroup::~ThreadGroup() {
  for (std::thread& thread : threads_) thread.join();
}

}  // namespace platform
