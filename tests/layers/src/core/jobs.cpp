/*
 * Turns a Kind into a step count for Run: One gives 1, otherwise 2.
 */
#include "core/jobs.h"

#include "core/runner.h"

int RunJob(Kind kind) { return Run(kind == Kind::One ? 1 : 2); }
