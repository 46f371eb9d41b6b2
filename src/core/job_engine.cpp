/*
 * Chooses the function that carries out a file job by the job's kind and runs it, on the calling
 * thread or on a worker. A runner stored in the table is taken before the engine's own, and a kind
 * with neither ends as a job with nothing done. The table's slots are atomic, so storing and
 * loading a runner needs no lock. The control is finished after the runner has returned.
 */
#include "core/job_engine.h"

#include <array>
#include <atomic>
#include <utility>

#include "core/archive_job.h"
#include "core/change_runner.h"
#include "core/copy_move_runner.h"
#include "core/delete_runner.h"
#include "core/worker.h"

namespace {

// Room for the kinds to come; a kind past it has no runner.
constexpr std::size_t kKindSlots = 32;
std::array<std::atomic<JobKindRunner>, kKindSlots> g_runners{};  // static: all nullptr

// Null for a kind past the table; SetJobKindRunner then stores nothing and RunFileJob falls back
// to OwnRunner.
std::atomic<JobKindRunner>* SlotOf(JobKind kind) {
  const auto at = static_cast<std::size_t>(kind);
  return at < kKindSlots ? &g_runners[at] : nullptr;
}

JobKindRunner OwnRunner(JobKind kind) {
  switch (kind) {
    case JobKind::Copy:
    case JobKind::Move: return RunCopyMove;
    case JobKind::Delete: return RunDelete;
    case JobKind::Attributes:
    case JobKind::DateTime: return RunChange;
    default: return nullptr;
  }
}

}  // namespace

void SetJobKindRunner(JobKind kind, JobKindRunner runner) {
  if (auto* slot = SlotOf(kind)) slot->store(runner);
}

JobSummary RunFileJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  control.EnterStage(JobState::Expanding);
  JobKindRunner runner = nullptr;
  if (auto* slot = SlotOf(job.kind)) runner = slot->load();
  if (!runner) runner = OwnRunner(job.kind);
  JobSummary summary;
  if (runner) {
    summary = runner(job, observer, control);
  } else {
    // Nobody runs it: nothing was done.
    summary.total = static_cast<ULONG>(job.items.size());
    ArchiverFailed(observer, nullptr, "this kind of job cannot run here", false);
    observer.Finished(summary);
  }
  control.Finish();
  return summary;
}

bool StartFileJob(FileJob job, std::shared_ptr<FileJobObserver> observer, std::shared_ptr<JobControl> control) {
  if (!observer || !control) return false;
  // The closure takes over control, so this second reference is what can still finish it when no
  // thread started.
  const std::shared_ptr<JobControl> token = control;
  const bool started = StartWorker(
      [job = std::move(job), observer = std::move(observer), control = std::move(control)] {
        RunFileJob(job, *observer, *control);
      },
      kWorkStack);
  if (!started) token->Finish();
  return started;
}
