#pragma once
// The worker convention: every long operation runs on a thread of its own, with an anchor block
// and a message queue while it runs, started with a typed body and one report when it cannot be.
#include <functional>

#include "platform/os2types.h"
#include "platform/threads.h"

// The stack each kind of worker asks for (the layer gives every worker at least 256 KiB).
constexpr ULONG kClockStack = 0x2000;   // the clock and system-information loops
constexpr ULONG kSelectStack = 0x4000;  // selecting and deselecting a window's files
constexpr ULONG kReadStack = 0x5000;    // reading a directory, counting, searching, entering the tree
constexpr ULONG kWorkStack = 0x8000;    // file jobs, rescans, archives, the drive thread, start-up

// Starts body on a worker of at least stackSize bytes. A thread that cannot be started is reported
// once (box msg::ThreadStartFailed, through the report set below) and answers false; body is not
// run. id, when given, receives the thread's id.
bool StartWorker(std::function<void()> body, ULONG stackSize, TID* id = nullptr);
// The same without the report, for callers whose failure means more (start-up ends on it).
bool StartWorkerQuietly(std::function<void()> body, ULONG stackSize, TID* id = nullptr);
// Who tells the user of a failed start; the shell sets it before the first worker starts.
void SetWorkerStartReport(void (*report)());

// Lets the GUI thread run until every worker has returned, or the time is up.
bool WaitForWorkers(int milliseconds);
// Sleeps; answers false as soon as the program is closing (once WakeSleepingWorkers has told it).
bool SleepUnlessClosing(ULONG milliseconds);
// Sleeps until done() holds or the program closes; it looks again only when woken, so whoever
// makes done() hold calls WakeSleepingWorkers.
void WaitUntilOrClosing(const std::function<bool()>& done);
// Wakes every sleeper after the closing flag or what a sleeper waits for was set.
void WakeSleepingWorkers();
