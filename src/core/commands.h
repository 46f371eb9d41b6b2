#pragma once
// The one command dispatcher and what the panes below the shell ask of the main window. The
// dispatcher, its command table, the pane layout and compact mode belong to the shell, which
// hands them in here before the first window is made; menus, accelerators, the button bar, the
// help bar, the status panel and the panes reach them through these calls.
#include "platform/pm.h"

struct FileWindowData;

struct ShellServices {
  bool (*runCommand)(USHORT command) = nullptr;        // the command table, for the active file window
  bool (*clientCommand)(USHORT command) = nullptr;     // the client's own handling (menus, accelerators)
  bool (*commandAvailable)(USHORT command) = nullptr;  // false for a command the table lacks
  void (*layoutPanes)(HWND activeDialog) = nullptr;
  void (*toggleCompactMode)() = nullptr;
};
void SetShellServices(const ShellServices& services);

// Answers true when the command was handled. window is the window the command came from.
bool DispatchCommand(HWND window, USHORT command);
// A menu item or an accelerator key: the client window's command handling.
bool SendClientCommand(USHORT command);
// False for a command the command table has no row for.
bool CommandAvailable(USHORT command);
// Lays out every pane of the main window for the active file window's dialog. Any thread.
void RequestPaneLayout(HWND activeDialog);
// Enters or leaves compact mode.
void RequestCompactModeToggle();

// Gives window the focus only while the program holds the focus and the window exists.
void SetFocusIfAllowed(HWND window);
// The first control of a pane that takes the focus, or the pane itself.
HWND FocusChild(HWND pane);
// The kind of what runs on a window: non-zero while a drive, tree, file or drop worker, or a
// dialog setting an operation up, runs on it (its activity's control is busy).
USHORT BusyMark(const FileWindowData& window);
