#pragma once
// The frame's menu bar (resource 10000) with its run-time states, and the accelerator table
// registered on the frame. Every item and key sends its command to the client's dispatcher.
#include <span>
#include <string>

#include "platform/os2types.h"
#include "platform/pm.h"
#include "resources/menus.h"

struct FileWindowData;

// Builds the menu bar from the resource, for the frame to take (leaving compact mode).
HWND BuildMenuBar(HWND frame);
// Builds the menu bar and gives it to the frame; answers the menu bar.
HWND LoadMenuBar(HWND frame);

// A pop-up menu of owner built from a resource menu; its items send their commands to the
// client's dispatcher like the menu bar's.
HWND BuildPopupMenu(HWND owner, std::span<const MenuEntry> entries);

// Item states by command id, in any menu (the menu bar or a pop-up); false when the menu holds
// no such item.
bool SetMenuItemEnabled(HWND menu, USHORT id, bool enabled);
bool SetMenuItemChecked(HWND menu, USHORT id, bool checked);
bool SetMenuItemText(HWND menu, USHORT id, const char* resourceText);
// A framed item acts at once, without a dialog; it is drawn in bold.
bool SetMenuItemFramed(HWND menu, USHORT id, bool framed);
struct MenuItemState {
  bool found = false, enabled = false, checked = false, framed = false;
  std::string text;  // as the resource writes it: "~" mnemonic, "\t" key text
};
MenuItemState QueryMenuItem(HWND menu, USHORT id);

// The menu bar's states and texts for the active file window, before a pull-down opens.
void InitMenu(HWND menu, const FileWindowData& window);
void InitMenu(const FileWindowData& window);

// Registers each key of the accelerator table once on the frame, letters in both cases.
void InstallAccelerators(HWND frame);
// A button mnemonic that is also an accelerator key would make the key ambiguous, and then
// neither fires: such buttons keep their underlined letter, and the key reaches the command
// through the accelerator alone.
void ReleaseMnemonicsTakenByAccelerators(HWND root);
