#pragma once
// The two start-up threads: WindowInitThread brings both file windows to their first
// directories while the cover shows progress; StartupThread shows the panes once they are ready.

struct AppGlobals;
struct FileWindowData;

void StartupThread(AppGlobals* globals);
void WindowInitThread(FileWindowData* window1);
// The teardown waits for both to be out of the windows before it frees the records.
void WaitForStartupThreads();
