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

// The menus by id: the menu bar's pull-downs and their submenus, and the pop-up menus.
namespace menu_id {
inline constexpr USHORT Drive = 3022, Directory = 3042, Files = 3062, Windows = 3122, Setup = 3144, Help = 3154;
inline constexpr USHORT Arrangement = 3148, SelectView = 3092, SelectionType = 3102, SortBy = 3108;
inline constexpr USHORT DrivePopup = 3020, TreePopup = 3040, FilePopup = 3060, OptionsPopup = 3091;
inline constexpr USHORT StatusSetupPopup = 3170;
}  // namespace menu_id

// The pull-downs of the menu bar, in order (each a Submenu entry).
std::span<const MenuEntry> MainMenuBar();
// The tree pane's pop-up menu (resource 3040).
std::span<const MenuEntry> TreePopupMenu();
// The entry with the command or submenu id anywhere in the menu bar, or nullptr.
const MenuEntry* FindMenuEntry(USHORT id);
