#pragma once
// A file window (dialog 1400 or 1500): its container (1410 or 1510) over the window's records,
// and the totals line (1420 or 1520).
#include "platform/pm.h"

struct FileWindowData;

// Loads the window and creates its FileWindowData in the program heap; nullptr on failure.
HWND LoadFileWindow(HWND client, int windowNumber, FileWindowData** data);
// The FileWindowData of a file window dialog.
FileWindowData* FileWindowDataOf(HWND dialog);
