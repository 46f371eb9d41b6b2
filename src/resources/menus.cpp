#include "resources/menus.h"

namespace {

using K = MenuEntryKind;
constexpr MenuEntry Item(USHORT id, const char* text) { return {K::Item, id, text, {}}; }
constexpr MenuEntry Separator() { return {K::Separator, 0, "", {}}; }

constexpr MenuEntry kDrive[] = {
    Item(3024, "~Rescan\tCtrl+R"), Separator(),       Item(3026, "Query...\tAlt+Q"),
    Item(3028, "Check..."),        Item(3030, "Format..."), Item(3032, "~Find File...\tAlt+F"),
    Item(3034, "Find Text...")};

// The key texts name the keys of the accelerator table.
constexpr MenuEntry kDirectory[] = {
    Item(3044, "Rescan\tCtrl+R"),     Item(3046, "Expand\tCtrl+E"),     Separator(),
    Item(3048, "Move...\tCtrl+M"),    Item(3050, "Rename...\tCtrl+N"),  Item(3052, "Create...\tCtrl+Ins"),
    Item(3054, "Delete\tCtrl+Del"),   Item(3056, "Query...\tCtrl+Q"),   Separator()};

constexpr MenuEntry kTreePopup[] = {
    {K::Static, 0, "Tree", {}},          Item(3044, "Rescan\tCtrl+R"),      Item(3046, "Expand\tCtrl+E"),
    {K::Static, 0, "Directory", {}},     Item(3048, "Move...\tCtrl+M"),     Item(3050, "Rename...\tCtrl+N"),
    Item(3052, "Create...\tCtrl+Ins"),   Item(3054, "Delete\tCtrl+Del"),    Item(3056, "Query...\tCtrl+Q")};

constexpr MenuEntry kFileList[] = {Item(3082, "Save List\tAlt+Y"), Item(3076, "Print List")};

constexpr MenuEntry kFiles[] = {
    Separator(),
    Item(3064, "~Copy...\tAlt+C"),
    Item(3066, "~Move...\tAlt+M"),
    Item(3070, "Delete \tAlt+Del"),
    Item(3088, "~Zip...\tAlt+Z"),
    Item(3090, "~Unzip...\tAlt+U"),
    Item(3078, "~Attributes...\tAlt+A"),
    Item(3079, "Date/Time..."),
    {K::Submenu, 0, "File List", kFileList},
    Separator(),
    Item(1110, "E~xecute...\tAlt+X"),
    Item(3068, "Re~name...\tAlt+N"),
    Item(3083, "~Edit\tAlt+E"),
    Item(3084, "~Browse\tAlt+B"),
    Item(3089, "~ZipView...\tAlt+V"),
    Item(3074, "Print\tAlt+P"),
    Separator(),
    Item(3120, "Selec~t All \tAlt+T"),
    Separator(),
    Item(3184, "Cut\tCtrl+X"),
    Item(3185, "Copy to Clipboard\tCtrl+C"),
    Item(3186, "Paste\tCtrl+V"),
    Item(3187, "Copy Path\tCtrl+Shift+C")};

constexpr MenuEntry kWindows[] = {Item(3135, "~OS/2\tAlt+O"), Item(3136, "DOS\tCtrl+O"), Separator(),
                                  Item(3138, "Message History...")};

constexpr MenuEntry kArrangement[] = {Item(3152, "Vertical\tCtrl+W"), Item(3153, "Reset\tShift+W")};
constexpr MenuEntry kViews[] = {Item(3094, "Text"), Item(3098, "Detail"), Item(3096, "Name"), Item(3100, "Icon")};
constexpr MenuEntry kSelection[] = {Item(3104, "Extended"), Item(3106, "Multiple")};
constexpr MenuEntry kSort[] = {Item(3110, "Name"), Item(3112, "Ext"), Item(3114, "Size"), Item(3116, "Date"),
                               Item(3118, "None")};

constexpr MenuEntry kSetup[] = {
    Item(3146, "Settings...\tAlt+S"),
    Item(3080, "Fi~lters...\tAlt+L"),
    {K::Submenu, 3148, "Windows", kArrangement},
    Separator(),
    {K::Static, 0, "Active File Window", {}},
    Separator(),
    {K::Submenu, 3092, "Select View", kViews},
    {K::Submenu, 3102, "Selection Type", kSelection},
    {K::Submenu, 3108, "Sort by", kSort}};

constexpr MenuEntry kHelp[] = {Item(3156, "Help ~index..."), Item(3158, "~General help..."),
                               Item(3160, "~Using help..."), Item(3162, "~Keys help..."),
                               Separator(),                  Item(3166, "Product information..."),
                               // Also in the system menu, which a window manager takes for its own.
                               Item(3200, "About...")};

constexpr MenuEntry kBar[] = {{K::Submenu, 3022, "~Drive", kDrive},     {K::Submenu, 3042, "Directory", kDirectory},
                              {K::Submenu, 3062, "Files", kFiles},      {K::Submenu, 3122, "~Windows", kWindows},
                              {K::Submenu, 3144, "Setup", kSetup},      {K::Submenu, 3154, "Help", kHelp}};

const MenuEntry* FindIn(std::span<const MenuEntry> entries, USHORT id) {
  for (const MenuEntry& entry : entries) {
    if ((entry.kind == K::Item || entry.kind == K::Submenu) && entry.id == id) return &entry;
    if (entry.kind == K::Submenu)
      if (const MenuEntry* found = FindIn(entry.items, id)) return found;
  }
  return nullptr;
}

}  // namespace

std::span<const MenuEntry> MainMenuBar() { return kBar; }

const MenuEntry* FindMenuEntry(USHORT id) { return id ? FindIn(kBar, id) : nullptr; }

std::span<const MenuEntry> TreePopupMenu() { return kTreePopup; }
