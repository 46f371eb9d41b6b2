#pragma once
// The menu bar (resource 10000): pull-downs, items, separators and submenus with their command
// ids and texts. "~" marks the mnemonic, "\t" separates the key text.
#include <span>

#include "platform/os2types.h"

enum class MenuEntryKind { Item, Separator, Static, Submenu };

struct MenuEntry {
  MenuEntryKind kind;
  USHORT id;  // command id of an item, id of a submenu (0 when it has none)
  const char* text;
  std::span<const MenuEntry> items;  // of a submenu
};

constexpr USHORT ID_MAIN_MENU = 10000;

// The pull-downs of the menu bar, in order (each a Submenu entry).
std::span<const MenuEntry> MainMenuBar();
// The tree pane's pop-up menu (resource 3040).
constexpr USHORT ID_TREE_POPUP_MENU = 3040;
std::span<const MenuEntry> TreePopupMenu();
// The entry with the command or submenu id anywhere in the menu bar, or nullptr.
const MenuEntry* FindMenuEntry(USHORT id);
