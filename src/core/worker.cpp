#include "core/worker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/app_records.h"
#include "platform/dos.h"
#include "platform/pm.h"

namespace {

std::atomic<void (*)()> g_startReport{nullptr};

// Sleepers wait here, not in steps: an idle program takes no CPU between its clock ticks.
std::mutex g_sleepMutex;
std::condition_variable g_sleepWake;

// The body between the worker's anchor block and queue, which a worker may not run without.
std::function<void()> Framed(std::function<void()> body) {
  return [body = std::move(body)] {
    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    if (hab && queue) body();
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
  };
}

}  // namespace

void SetWorkerStartReport(void (*report)()) { g_startReport = report; }

bool StartWorkerQuietly(std::function<void()> body, ULONG stackSize, TID* id) {
  const TID tid = StartWorkerThread(Framed(std::move(body)), stackSize);
  if (id) *id = tid;
  return tid != THREAD_START_FAILED;
}

bool StartWorker(std::function<void()> body, ULONG stackSize, TID* id) {
  if (StartWorkerQuietly(std::move(body), stackSize, id)) return true;
  if (auto report = g_startReport.load()) report();
  return false;
}

bool WaitForWorkers(int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (RunningWorkerThreads() > 0) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

bool SleepUnlessClosing(ULONG milliseconds) {
  std::unique_lock lock(g_sleepMutex);
  g_sleepWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return !g_flags || g_flags->closing; });
  return g_flags && !g_flags->closing;
}

void WaitUntilOrClosing(const std::function<bool()>& done) {
  // Whoever sets what done() reads, or the closing flag, wakes the sleepers.
  std::unique_lock lock(g_sleepMutex);
  g_sleepWake.wait(lock, [&] { return done() || !g_flags || g_flags->closing; });
}

void WakeSleepingWorkers() {
  { std::lock_guard lock(g_sleepMutex); }
  g_sleepWake.notify_all();
}
