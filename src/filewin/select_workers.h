#pragma once
// Select all and deselect all of a file window, each on a worker of its own, so that a window of
// many thousand files stays responsive while its selection and the status panel are updated.
#include "platform/os2types.h"

struct FileWindowData;

// Start the worker; false (after box msg::ThreadStartFailed) when it cannot be started.
bool SelectAllFiles(FileWindowData* window);
bool DeselectAllFiles(FileWindowData* window);
// The workers' bodies, callable on any thread but the GUI thread's own message loop.
void SelectAllWorker(FileWindowData* window);
void DeselectAllWorker(FileWindowData* window);
// Select All (3120, the "Selected" button): select all when fewer than 2 files are selected,
// else deselect all.
bool ToggleSelectAll(FileWindowData* window);
