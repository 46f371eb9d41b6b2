#pragma once
// The system menu that frames and dialogs carry, and its Close item, which follows whether a
// file window runs an operation.
#include <vector>

#include "platform/pm.h"

class QMenu;
class QAction;

// System commands of the system menu.
constexpr USHORT SC_SIZE = 0x8000;
constexpr USHORT SC_MOVE = 0x8001;
constexpr USHORT SC_MINIMIZE = 0x8002;
constexpr USHORT SC_MAXIMIZE = 0x8003;
constexpr USHORT SC_CLOSE = 0x8004;
constexpr USHORT SC_RESTORE = 0x8008;
constexpr USHORT SC_TASKMANAGER = 0x8011;
constexpr USHORT SC_HIDE = 0x8012;
constexpr USHORT FID_SYSMENU = 0x8002;

// A window that handles the system commands itself (the main frame); other windows get the
// standard behaviour.
class SystemCommandTarget {
 public:
  virtual ~SystemCommandTarget() = default;
  // Answers whether it was a system command; what it was not goes to ClientCommand.
  virtual bool SystemCommand(USHORT command) = 0;
  virtual void ClientCommand(USHORT command) = 0;
};

// One pull-down of items with ids, shown by Alt+Space.
// Builds the standard pull-down: Restore, Move, Size, Minimize, Maximize, Hide, separator,
// Close, separator, Window List. Its items send their ids as system commands to the window.
QMenu* CreateSystemMenu(HWND window);
QMenu* SystemMenuOf(HWND window);
QAction* SystemMenuItem(HWND window, USHORT id);
// The ids of the pull-down's items in order; separators are 0.
std::vector<USHORT> SystemMenuIds(HWND window);
void SetSystemMenuItemEnabled(HWND window, USHORT id, bool enabled);
bool SystemMenuItemEnabled(HWND window, USHORT id);
// Appends a separator and "About..." (3200).
void AppendAboutItem(HWND frame);

// Close in the system menu, off during start-up and while windows are busy.
void DisableCloseItem(HWND frame);
void EnableCloseItem(HWND frame);
// Close is disabled while the file window's busy-operation value is not 0.
void SetCloseItemByBusy(HWND fileWindow);
// A file operation (not a drive change) runs on either window: what holds Close disabled.
bool FileOperationRunning();
