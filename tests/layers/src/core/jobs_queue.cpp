// A further part of jobs: it has no header of its own name.
#include "core/jobs.h"
#include "core/jobs_hooks.h"

namespace {
void (*g_hook)() = nullptr;
}  // namespace

void SetJobHook(void (*hook)()) { g_hook = hook; }
int QueuedJobs() { return KindCount(); }
