#pragma once
// The directory tree pane (dialog 1300): one tree container per file window (1310, 1320), the
// count lines 1331 and 1332 and the buttons 1341 and 1342. Only the active window's container
// and count line are shown.
#include "filewin/file_window_data.h"
#include "platform/pm.h"

constexpr USHORT ID_TREE_PANE = 1300;
constexpr USHORT ID_TREE_MENU = 3040;

HWND LoadTreePane(HWND client);

// Makes the window the one the drive list and the tree pane show: its drive selected, its
// directory entered, its tree record selected and expanded, the target dialogs told, its
// container shown. With readFiles the tree scrolls to the record and the files are reread.
// False when the directory cannot be entered (the switch to the boot drive has been started).
// Callable from any thread.
bool ShowWindowTree(FileWindowData* window, bool readFiles);
// Scrolls the window's tree so that its selected record stands 60 pixels below the top of the
// visible area and 90 pixels right of its left edge, as far as the tree allows.
void ScrollTreeToRecord(FileWindowData* window);
