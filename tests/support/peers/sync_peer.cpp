// A synchronization run in a process of its own, for the test that kills it in the middle:
//   sync_peer <left> <right>   (drive form, drives from CORVALIN_DRIVES)
// builds the plan (left to right), runs it, and prints "done N" after each item and "end"
// at the end; each chunk of a file's data takes a little while, so a kill finds it at work.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/job_engine.h"
#include "sync/sync_plan.h"
#include "sync/sync_runner.h"

namespace {

class Slow : public FileJobObserver {
 public:
  void ItemProgress(const JobItem&, std::uint64_t, std::uint64_t) override { usleep(2000); }
  void Progress(ULONG done, ULONG) override {
    std::printf("done %lu\n", static_cast<unsigned long>(done));
    std::fflush(stdout);
  }
  JobAnswer AskOnError(const JobError&) override { return JobAnswer::Skip; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto plan = std::make_shared<dirsync::SyncPlan>();
  if (dirsync::BuildSyncPlan(argv[1], argv[2], {}, *plan) != NO_ERROR) return 1;
  dirsync::InstallSyncJobs();
  Slow observer;
  JobControl control;
  RunFileJob(dirsync::SyncJobOf(plan, false, false), observer, control);
  std::printf("end\n");
  return 0;
}
