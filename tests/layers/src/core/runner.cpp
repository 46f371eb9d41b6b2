/*
 * Adds Base() to small step counts and sends counts above 3 back through RunJob.
 */
#include "core/runner.h"

#include "core/jobs.h"
#include "platform/base.h"

// Run(4) calls RunJob(Kind::Two), which calls Run(2) and gives 2 + 1 = 3. RunJob passes at most 2,
// so the calls end there.
int Run(int steps) { return steps > 3 ? RunJob(Kind::Two) : steps + Base(); }
