/*
 * Describes the menu bar and the tree pane's pop-up as constant arrays of entries, each Submenu
 * entry holding a span over another array. The arrays are built from the inside out, because an
 * array must be defined before an entry can refer to it. They last for the whole run, so the spans
 * and entry pointers handed out stay valid and need no release. Lookup by id starts at the bar and
 * follows the submenu spans down; the pop-up hangs on no bar entry, so lookup does not reach it.
 */
#include "resources/menus.h"

#include "resources/command_ids.h"

namespace {

using K = MenuEntryKind;
// Keeps the pointer, not the characters, so the text must outlive the entry; the string literals
// used here do.
constexpr MenuEntry Item(USHORT id, const char* text) { return {K::Item, id, text, {}}; }
constexpr MenuEntry Separator() { return {K::Separator, 0, "", {}}; }

constexpr MenuEntry kDrive[] = {
    Item(cmd::DriveRescan, "~Rescan\tCtrl+R"),    Separator(),
    Item(cmd::DriveQuery, "Query...\tAlt+Q"),     Item(cmd::DriveCheck, "Check..."),
    Item(cmd::DriveFormat, "Format..."),          Item(cmd::FindFile, "~Find File...\tAlt+F"),
    Item(cmd::FindText, "Find Text...")};

// The key texts name the keys of the accelerator table.
constexpr MenuEntry kDirectory[] = {
    Item(cmd::TreeRescan, "Rescan\tCtrl+R"),            Item(cmd::TreeExpand, "Expand\tCtrl+E"),
    Separator(),                                        Item(cmd::DirectoryMove, "Move...\tCtrl+M"),
    Item(cmd::DirectoryRename, "Rename...\tCtrl+N"),    Item(cmd::DirectoryCreate, "Create...\tCtrl+Ins"),
    Item(cmd::DirectoryDelete, "Delete\tCtrl+Del"),     Item(cmd::DirectoryQuery, "Query...\tCtrl+Q"),
    Separator()};

// Offers the same seven commands as kDirectory, with the same texts, grouped under two Static
// headings. A changed command or key text has to be changed in both arrays.
constexpr MenuEntry kTreePopup[] = {
    {K::Static, 0, "Tree", {}},                         Item(cmd::TreeRescan, "Rescan\tCtrl+R"),
    Item(cmd::TreeExpand, "Expand\tCtrl+E"),            {K::Static, 0, "Directory", {}},
    Item(cmd::DirectoryMove, "Move...\tCtrl+M"),        Item(cmd::DirectoryRename, "Rename...\tCtrl+N"),
    Item(cmd::DirectoryCreate, "Create...\tCtrl+Ins"),  Item(cmd::DirectoryDelete, "Delete\tCtrl+Del"),
    Item(cmd::DirectoryQuery, "Query...\tCtrl+Q")};

constexpr MenuEntry kFileList[] = {Item(cmd::SaveList, "Save List\tAlt+Y"), Item(cmd::PrintList, "Print List")};

// The File List submenu has id 0, so it cannot be looked up itself, yet FindIn still descends into
// it and finds SaveList and PrintList.
constexpr MenuEntry kFiles[] = {
    Separator(),
    Item(cmd::Copy, "~Copy...\tAlt+C"),
    Item(cmd::Move, "~Move...\tAlt+M"),
    Item(cmd::Delete, "Delete \tAlt+Del"),
    Item(cmd::Zip, "~Zip...\tAlt+Z"),
    Item(cmd::Unzip, "~Unzip...\tAlt+U"),
    Item(cmd::Attributes, "~Attributes...\tAlt+A"),
    Item(cmd::DateTime, "Date/Time..."),
    {K::Submenu, 0, "File List", kFileList},
    Separator(),
    Item(cmd::Execute, "E~xecute...\tAlt+X"),
    Item(cmd::Rename, "Re~name...\tAlt+N"),
    Item(cmd::Edit, "~Edit\tAlt+E"),
    Item(cmd::Browse, "~Browse\tAlt+B"),
    Item(cmd::OpenWith, "Open ~With...\tShift+Enter"),
    Item(cmd::ZipView, "~ZipView...\tAlt+V"),
    Item(cmd::Print, "Print\tAlt+P"),
    Separator(),
    Item(cmd::CompareDirectories, "Compare ~Directories\tAlt+K"),
    Item(cmd::CompareByContent, "Compare by Content"),
    Item(cmd::Synchronize, "S~ynchronize..."),
    Separator(),
    Item(cmd::SelectAll, "Selec~t All \tAlt+T"),
    Separator(),
    Item(cmd::Cut, "Cut\tCtrl+X"),
    Item(cmd::CopyToClipboard, "Copy to Clipboard\tCtrl+C"),
    Item(cmd::Paste, "Paste\tCtrl+V"),
    Item(cmd::CopyPath, "Copy Path\tCtrl+Shift+C")};

constexpr MenuEntry kWindows[] = {
    Item(cmd::Os2Window, "~OS/2\tAlt+O"),             Item(cmd::DosWindow, "DOS\tCtrl+O"),
    Separator(),                                      Item(cmd::MessageHistory, "Message History...")};

// Shown as "Windows" inside Setup under menu_id::Arrangement (3148), distinct from the bar's own
// Windows pull-down (3122).
constexpr MenuEntry kArrangement[] = {
    Item(cmd::SwitchArrangement, "Vertical\tCtrl+W"),  Item(cmd::ResetLayout, "Reset\tShift+W")};
constexpr MenuEntry kViews[] = {
    Item(cmd::ViewText, "Text"),      Item(cmd::ViewDetail, "Detail"),
    Item(cmd::ViewName, "Name"),      Item(cmd::ViewIcon, "Icon")};
constexpr MenuEntry kSelection[] = {Item(cmd::SelectExtended, "Extended"), Item(cmd::SelectMultiple, "Multiple")};
constexpr MenuEntry kSort[] = {
    Item(cmd::SortName, "Name"),  Item(cmd::SortExt, "Ext"),    Item(cmd::SortSize, "Size"),
    Item(cmd::SortDate, "Date"),  Item(cmd::SortNone, "None")};

constexpr MenuEntry kSetup[] = {
    Item(cmd::Settings, "Settings...\tAlt+S"),
    Item(cmd::Filters, "Fi~lters...\tAlt+L"),
    {K::Submenu, menu_id::Arrangement, "Windows", kArrangement},
    Separator(),
    {K::Static, 0, "Active File Window", {}},
    Separator(),
    {K::Submenu, menu_id::SelectView, "Select View", kViews},
    {K::Submenu, menu_id::SelectionType, "Selection Type", kSelection},
    {K::Submenu, menu_id::SortBy, "Sort by", kSort}};

constexpr MenuEntry kHelp[] = {Item(cmd::HelpIndex, "Help ~index..."), Item(cmd::GeneralHelp, "~General help..."),
                               Item(cmd::UsingHelp, "~Using help..."), Item(cmd::KeysHelp, "~Keys help..."),
                               Separator(),                            Item(cmd::ProductInfo, "Product information..."),
                               // Also in the system menu, which a window manager takes for its own.
                               Item(cmd::About, "About...")};

constexpr MenuEntry kBar[] = {
    {K::Submenu, menu_id::Drive, "~Drive", kDrive},   {K::Submenu, menu_id::Directory, "Directory", kDirectory},
    {K::Submenu, menu_id::Files, "Files", kFiles},    {K::Submenu, menu_id::Windows, "~Windows", kWindows},
    {K::Submenu, menu_id::Setup, "Setup", kSetup},    {K::Submenu, menu_id::Help, "Help", kHelp}};

// Searches depth first and returns the first match, testing a submenu's own id before its
// contents. A branch without a match yields nullptr and the loop goes on with the next sibling.
// SortBy (3108), for example, is no pull-down: the search enters Setup (3144) and meets it among
// that array's entries. Separators and Static entries are passed over whatever their id.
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

// Zero means "no id" and is turned away first: FindIn would otherwise return the File List
// submenu, whose id is 0.
const MenuEntry* FindMenuEntry(USHORT id) { return id ? FindIn(kBar, id) : nullptr; }

std::span<const MenuEntry> TreePopupMenu() { return kTreePopup; }
