#pragma once
// The directory tree pane (dialog 1300): one tree container per file window (1310, 1320), the
// count lines 1331 and 1332 and the buttons 1341 and 1342. Only the active window's container
// and count line are shown.
#include "core/file_window_data.h"
#include "core/window_ids.h"
#include "platform/pm.h"

struct TreeRecord;

HWND LoadTreePane(HWND client);
// Hands the pane, the drive worker and the tree cache to the tree's lower units
// (tree_services.h); the shell calls it once at start-up.
void InstallTreeServices();

// Makes the window the one the drive list and the tree pane show: its drive selected, its
// directory entered, its tree record selected and expanded, the target dialogs told, its
// container shown. With readFiles the tree scrolls to the record and the files are reread.
// False when the directory cannot be entered (the switch to the boot drive has been started).
// Callable from any thread.
bool ShowWindowTree(FileWindowData* window, bool readFiles);
// Scrolls the window's tree so that its selected record stands 60 pixels below the top of the
// visible area and 90 pixels right of its left edge, as far as the tree allows.
void ScrollTreeToRecord(FileWindowData* window);

// Which items of the tree pop-up menu the two windows allow (before the commands' own
// availability).
struct TreeMenuState {
  bool rescan, move, rename, create, remove;
};
TreeMenuState TreeMenuRules(const FileWindowData& active, const FileWindowData& other);
// The directory commands' items of a menu (the pop-up's or the menu bar's) by those rules.
void EnableTreeMenuItems(HWND menu, const TreeMenuState& s);
// The pop-up menu's states, texts and check mark for the active window as they stand now.
void UpdateTreeMenu(HWND menu);

// The pane's notifications for the active window's container (GUI thread):
// an emphasis change makes record the selected record and tells the target dialogs: all of
// them when it came from the keys, else the first one, which takes the focus;
void TreeRecordSelected(FileWindowData* window, TreeRecord* record, bool keyboard);
// Enter or a double click makes the current record the window's directory and starts the
// tree-enter thread, unless the window is busy with anything but a drive change; answers
// whether the thread was started;
bool TreeRecordEntered(FileWindowData* window);
// buttons 1341 and 1342 bring file window 1 or 2 forward.
void TreeButtonPressed(USHORT buttonId);
