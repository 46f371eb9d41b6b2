#pragma once
// Menus built from the resource menus, whose items send their commands to the client's
// dispatcher, and the item states by command id.
#include <span>
#include <string>

#include "platform/os2types.h"
#include "platform/pm.h"
#include "resources/menus.h"

class QAction;
class QMenu;

// The items of a resource menu, appended to menu; submenus are built alike.
void FillMenu(QMenu* menu, std::span<const MenuEntry> entries);
// The command id and resource text an item carries.
void TagMenuAction(QAction* action, USHORT id, const char* text);
USHORT MenuActionId(const QAction* action);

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
