/*
 * Carries a job's state between the thread that works and the threads that steer it. Pause and
 * Continue only set a flag that the worker acts on, while Cancel also changes the state at once.
 * State changes go through Change, which tells the listeners. A run passes through EnterStage,
 * BeginRun, HonourPause between items, and Finish.
 */
#include "core/file_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "core/app_records.h"

namespace {

std::mutex g_liveMutex;
// Plain pointers, not owned: the constructor adds the control and the destructor takes it out, so
// an entry does not outlive its control.
std::vector<JobControl*> g_live;

}  // namespace

const char* JobStateName(JobState state) {
  switch (state) {
    case JobState::NotStarted: return "NotStarted";
    case JobState::Expanding: return "Expanding";
    case JobState::Running: return "Running";
    case JobState::Paused: return "Paused";
    case JobState::WaitingForAnswer: return "WaitingForAnswer";
    case JobState::Cancelling: return "Cancelling";
    case JobState::Finished: return "Finished";
  }
  return "?";
}

JobControl::JobControl() {
  std::lock_guard lock(g_liveMutex);
  g_live.push_back(this);
}

JobControl::~JobControl() {
  std::lock_guard lock(g_liveMutex);
  g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
}

// telling_ is taken before mutex_, here and in the listener methods, and held until the last
// listener returns. The callback runs under mutex_ and must not call a method that locks it; the
// listeners run from a copy after its release, so they can.
void JobControl::Change(const std::function<bool(JobState&)>& change) {
  std::lock_guard telling(telling_);
  JobState now;
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    const JobState before = state_;
    if (!change(state_) || state_ == before) {
      // Waiters wake even without a new state, since the callback may have changed only the flags,
      // as Cancel does on a finished job.
      changed_.notify_all();
      return;
    }
    now = state_;
    for (const auto& entry : listeners_) listeners.push_back(entry.second);
  }
  changed_.notify_all();
  for (const Listener& listener : listeners) listener(now);
}

// Reads without locking, so the caller must hold mutex_, as the callbacks of Change do.
JobState JobControl::Resumed() const { return cancelled_ ? JobState::Cancelling : stage_; }

void JobControl::Pause() {
  // Only a request: the state becomes Paused when the worker reaches WaitWhilePaused.
  std::lock_guard lock(mutex_);
  if (!cancelled_ && state_ != JobState::Finished) paused_ = true;
}

void JobControl::Continue() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

void JobControl::Cancel() {
  Change([this](JobState& state) {
    paused_ = false;
    cancelled_ = true;
    if (state != JobState::Finished) state = JobState::Cancelling;
    return true;
  });
}

bool JobControl::PauseRequested() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool JobControl::Cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

JobState JobControl::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

int JobControl::AddListener(Listener listener) {
  std::lock_guard telling(telling_);
  std::lock_guard lock(mutex_);
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void JobControl::RemoveListener(int id) {
  // Waits until a round of listener calls on another thread is over.
  std::lock_guard telling(telling_);
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

bool JobControl::WaitWhilePaused() {
  // A job that pauses after the close began would wait for a Continue no one can press.
  if (g_flags && g_flags->closing) Cancel();
  bool waits = false;
  Change([&](JobState& state) {
    waits = paused_ && !cancelled_;
    if (waits) state = JobState::Paused;
    return waits;
  });
  // A Continue that comes between the change and this wait is not lost, since the wait tests the
  // flags before it sleeps.
  if (waits) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !paused_ || cancelled_; });
  }
  Change([this](JobState& state) {
    if (state == JobState::Paused) state = Resumed();
    return true;
  });
  return !Cancelled();
}

bool JobControl::WaitUntilFinished(int milliseconds) const {
  // Finish wakes this before it calls the listeners, so they may still be running on return. A
  // time of 0 only checks the state.
  std::unique_lock lock(mutex_);
  auto finished = [this] { return state_ == JobState::Finished; };
  if (milliseconds < 0) {
    changed_.wait(lock, finished);
    return true;
  }
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), finished);
}

void JobControl::EnterStage(JobState stage) {
  Change([&](JobState& state) {
    stage_ = stage;
    // A control run again (tests do) starts over; a finished job stays finished otherwise.
    if (state == JobState::Finished && stage != JobState::Expanding) return false;
    state = Resumed();
    return true;
  });
}

void JobControl::Finish() {
  Change([](JobState& state) {
    state = JobState::Finished;
    return true;
  });
}

JobControl::Asking::Asking(JobControl& control) : control_(control) {
  control_.Change([&](JobState& state) {
    if (control_.cancelled_ || state == JobState::Finished) return false;
    state = JobState::WaitingForAnswer;
    return true;
  });
}

JobControl::Asking::~Asking() {
  control_.Change([&](JobState& state) {
    // There is nothing to undo when the constructor left the state alone or a Cancel replaced it
    // during the question.
    if (state != JobState::WaitingForAnswer) return false;
    state = control_.Resumed();
    return true;
  });
}

void CancelFileJobs() {
  // Under the list's lock: no control goes away meanwhile.
  std::lock_guard lock(g_liveMutex);
  // Cancel calls the listeners while the list is locked, so a listener must not create or destroy
  // a JobControl, which would lock g_liveMutex again.
  for (JobControl* control : g_live) control->Cancel();
}

void BeginRun(FileJobObserver& observer, JobControl& control, const JobTotals& totals) {
  observer.Totals(totals);
  control.EnterStage(JobState::Running);
}

JobTotals TotalsOfItems(const FileJob& job) {
  JobTotals totals;
  totals.items = static_cast<ULONG>(job.items.size());
  totals.files = totals.items;
  for (const JobItem& item : job.items) totals.bytes += item.size;
  return totals;
}

void HonourPause(FileJobObserver& observer, JobControl& control) {
  if (!control.PauseRequested() || control.Cancelled()) return;
  observer.Paused();
  // The answer is dropped here, so the caller has to ask Cancelled itself before the next item.
  control.WaitWhilePaused();
}

std::string NamePart(const std::string& path) {
  const std::size_t cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string DirectoryPart(const std::string& path) {
  std::string directory = path;
  const std::size_t cut = directory.rfind('\\');
  // In "C:\a.txt" the cut is 2 and three characters stay, "C:\"; in "C:\dir\a.txt" it is 6 and
  // "C:\dir" stays. A path without a backslash comes back whole.
  if (cut != std::string::npos) directory.resize(cut <= 2 ? cut + 1 : cut);
  return directory;
}
