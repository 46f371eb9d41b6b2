#pragma once
// The run of a synchronization plan as one file job: each line that does something is an item;
// copies in the plan's order (a directory before what it holds), deletes of whole branches in
// one step. The plan is checked against the disk as the run reaches each line: a target that
// changed since the plan is asked about as an existing target, an entry to delete that changed
// stays.
#include <memory>

#include "core/file_job.h"
#include "sync/sync_plan.h"

namespace dirsync {

struct SyncRunOptions : JobKindOptions {
  std::shared_ptr<const SyncPlan> plan;
  bool deleteForGood = false;  // else what goes is moved into the Trash
  bool verify = false;         // each copied file's bytes are read back against its source
};

JobSummary RunSync(const FileJob& job, FileJobObserver& observer, JobControl& control);
// Hands the runner to the engine (once, at start-up).
void InstallSyncJobs();

// The job of a plan: an item (tagged with its line) for each line whose action does something.
FileJob SyncJobOf(std::shared_ptr<const SyncPlan> plan, bool deleteForGood, bool verify);

// The line an item of a sync job stands for.
inline const PlanLine& LineOf(const JobItem& item) { return *static_cast<const PlanLine*>(item.tag); }

}  // namespace dirsync
