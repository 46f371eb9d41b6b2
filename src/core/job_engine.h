#pragma once
// Runs a file job by its kind's runner: the engine's own kinds from the start, the kinds of a
// higher floor once it has handed their runners in.
#include <memory>

#include "core/file_job.h"

// Who runs a kind: the engine's own kinds have their runners from the start, a higher floor
// hands in those of its kinds (zip, unzip ...) once at start-up.
using JobKindRunner = JobSummary (*)(const FileJob&, FileJobObserver&, JobControl&);
void SetJobKindRunner(JobKind kind, JobKindRunner runner);

// Runs the job on the calling thread (tests, benchmarks, a worker of the caller's own): its
// runner, then Finished in the control.
JobSummary RunFileJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
// Starts it on a worker; the worker keeps observer and control until Finished has returned.
// False when no thread could start (reported once, by StartWorker); nothing ran then, and the
// control is Finished.
bool StartFileJob(FileJob job, std::shared_ptr<FileJobObserver> observer, std::shared_ptr<JobControl> control);
