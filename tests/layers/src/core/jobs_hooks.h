#pragma once
// A further part of jobs (there is no jobs_hooks.cpp): jobs_queue.cpp defines its function.
void SetJobHook(void (*hook)());
