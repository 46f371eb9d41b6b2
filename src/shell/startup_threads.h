#pragma once
// The two start-up threads: WindowInitThread brings both file windows to their first
// directories while the cover shows progress; StartupThread shows the panes once they are ready.

// Argument: AppGlobals.
void StartupThread(void* argument);
// Argument: the FileWindowData of file window 1.
void WindowInitThread(void* argument);
// The teardown waits for both to be out of the windows before it frees the records.
void WaitForStartupThreads();
