#pragma once
// The complete command table of the dispatcher: every command the menu bar, the pop-up menus,
// the accelerators, the button bar, the help bar and the status panel send, with what it does
// for the active file window. Runs on the GUI thread.
#include <functional>
#include <span>

#include "core/commands.h"
#include "platform/os2types.h"
#include "platform/pm.h"

struct FileWindowData;

using CommandHandler = bool (*)(USHORT command, FileWindowData& window);
struct CommandEntry {
  USHORT id;
  CommandHandler handler;
};
std::span<const CommandEntry> CommandTable();

// The dispatcher's body (DispatchCommand): acts on the active file window; true when it
// handled the command.
bool RunCommandTable(USHORT command);
// False for a command without a row in the table: it answers false and does nothing, and the
// menus and buttons show it disabled.
bool TableCommandAvailable(USHORT command);
// The client window's command handling (menus and accelerators): only while the active file
// window has its record.
bool ClientCommand(USHORT command);

// Tests watch every command that reaches the dispatcher.
void SetCommandObserver(std::function<void(USHORT command)> observer);

// The all-drives totals of the status panel: fixed and network drives, not removable media.
void ShowDriveTotals();
