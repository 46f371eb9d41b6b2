#pragma once
// Worker threads: a body and a stack size. The program's stack sizes were set for a leaner
// system; the C library and the toolkit need more, so every thread gets at least 256 KiB.
#include <functional>

#include "platform/os2types.h"

using ThreadBody = std::function<void()>;
constexpr TID THREAD_START_FAILED = 0xFFFFFFFFu;
constexpr ULONG kMinimumStack = 256 * 1024;

// Starts a detached thread; answers its id, or THREAD_START_FAILED (the body is not run).
TID StartWorkerThread(ThreadBody body, ULONG stackSize);
// Threads started above that have not returned yet.
unsigned RunningWorkerThreads();

// Priorities: the system schedules our threads itself; the call sites stay.
constexpr ULONG PRTYS_PROCESS = 0;
constexpr ULONG PRTYS_THREAD = 2;
constexpr ULONG PRTYC_NOCHANGE = 0;
constexpr ULONG PRTYC_REGULAR = 2;
constexpr ULONG PRTYC_TIMECRITICAL = 3;
inline APIRET DosSetPriority(ULONG, ULONG, LONG, ULONG) { return 0; }
