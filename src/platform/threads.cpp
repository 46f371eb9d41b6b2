/*
 * Runs each body on a detached pthread. StartWorkerThread hands the body over in a heap block that
 * the new thread frees, and an atomic count follows it until it has returned.
 */
#include "platform/threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

struct StartBlock {
  ThreadBody body;
};

std::atomic<TID> g_nextId{2};  // 1 is the main thread
std::atomic<unsigned> g_running{0};

void* Trampoline(void* raw) {
  {
    // The inner scope destroys the body and its captures before the count drops.
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(raw));
    block->body();
  }
  --g_running;
  return nullptr;
}

}  // namespace

unsigned RunningWorkerThreads() { return g_running.load(); }

TID StartWorkerThread(ThreadBody body, ULONG stackSize) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return THREAD_START_FAILED;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, std::max<ULONG>(stackSize, kMinimumStack));
  auto* block = new StartBlock{std::move(body)};
  pthread_t thread;
  // Counted before the thread exists: a quick body could otherwise decrement first and wrap the
  // count below 0.
  ++g_running;
  int rc = pthread_create(&thread, &attr, Trampoline, block);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    --g_running;
    delete block;
    return THREAD_START_FAILED;
  }
  return g_nextId++;
}
