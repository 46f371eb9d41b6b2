#pragma once
// The Directory Info dialog (3700): the subdirectories, files, total and allocated size of the
// branch selected in the window's tree, counted by a worker that fills the dialog as it goes, and
// the directory's own attributes and date.
#include "core/file_window_data.h"
#include "platform/pm.h"

constexpr USHORT ID_DIRECTORY_INFO = 3700;

// Opens the dialog if it is not open and starts a count of the window's tree directory; a count
// still running stops and leaves the dialog to the new one. GUI thread.
HWND OpenDirectoryInfo(FileWindowData* window);
