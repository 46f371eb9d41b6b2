/*
 * Runs one job and exits with its result, 1 + 1 = 2.
 */
#include "core/jobs.h"

int main() { return RunJob(Kind::One); }
