#pragma once
// The drive pane (dialog 1200) with the drive list 1204 and its pop-up menu 3020.
#include "core/file_window_data.h"
#include "platform/pm.h"

HWND LoadDrivePane(HWND client);
// One item "A:" ... "Z:" per set bit of the drive map, in letter order, drawn once when full.
// GUI thread only.
void FillDriveList(HWND list, ULONG driveMap);

// The drive the drive commands act on: the one last chosen in the drive list, else the
// window's own.
char SelectedDriveLetter(const FileWindowData& window);
// Which drive menu items the two windows allow.
struct DriveMenuState {
  bool rescan, check, format;
};
DriveMenuState DriveMenuRules(const FileWindowData& active, const FileWindowData& other);
// The one enable rule of the drive commands 3024 to 3034, for the drive list's pop-up and the
// menu bar alike. other may be null (the other window not made yet).
bool DriveCommandEnabled(USHORT command, const FileWindowData& active, const FileWindowData* other);
// Enables the pop-up menu's items for the active window as they stand now.
void UpdateDriveMenu(HWND menu);

// The drive list's notifications for the active window, after start-up: a selection makes
// "C:" the window's selected drive; Enter or a double click starts the drive thread for it,
// unless the window is busy (answers whether a thread was started).
void DriveListSelected(const char* itemText);
bool DriveListEntered(const char* itemText);
// The pop-up menu's commands, handed to the command dispatcher.
void DriveMenuCommand(USHORT command);
