/*
 * Maps a key with its modifiers to a command, and to the text a menu shows for it. Both start from
 * entries of one constant table: AcceleratorCommand brings a letter to upper case and looks it up
 * through Exact, if need be a second time without Shift, while AcceleratorKeyName formats an entry
 * the caller passes in. Nothing is changed at run time.
 */
#include "resources/accelerators.h"

#include <cstdio>

#include "resources/command_ids.h"

namespace {

// The first match wins, so a key and modifier pair may stand here once. Letters must be upper
// case, because lookups are folded to that. A command may have two keys: Alt+R and Ctrl+N both
// send DirectoryRename.
constexpr Accelerator kTable[] = {
    {'A', AF_ALT, cmd::Attributes},             {'B', AF_ALT, cmd::Browse},
    {'C', AF_ALT, cmd::Copy},                   {'E', AF_ALT, cmd::Edit},
    {'F', AF_ALT, cmd::FindFile},               {'H', AF_ALT, cmd::HelpButton},
    {'K', AF_ALT, cmd::CompareDirectories},
    {'L', AF_ALT, cmd::Filters},                {'M', AF_ALT, cmd::Move},
    {'N', AF_ALT, cmd::Rename},                 {'O', AF_ALT, cmd::Os2Window},
    {'P', AF_ALT, cmd::Print},                  {'Q', AF_ALT, cmd::DriveQuery},
    {'R', AF_ALT, cmd::DirectoryRename},        {'S', AF_ALT, cmd::Settings},
    {'T', AF_ALT, cmd::SelectAll},              {'U', AF_ALT, cmd::Unzip},
    {'V', AF_ALT, cmd::ZipView},                {'X', AF_ALT, cmd::Execute},
    {'Z', AF_ALT, cmd::Zip},                    {'Y', AF_ALT, cmd::SaveList},
    {'O', AF_CTRL, cmd::DosWindow},             {'Q', AF_CTRL, cmd::DirectoryQuery},
    {'W', AF_CTRL, cmd::SwitchArrangement},     {'W', AF_SHIFT, cmd::ResetLayout},
    {'R', AF_CTRL, cmd::DriveRescan},           {'M', AF_CTRL, cmd::DirectoryMove},
    {'N', AF_CTRL, cmd::DirectoryRename},       {'E', AF_CTRL, cmd::TreeExpand},
    {'X', AF_CTRL, cmd::Cut},                   {'C', AF_CTRL, cmd::CopyToClipboard},
    {'V', AF_CTRL, cmd::Paste},                 {'C', AF_CTRL | AF_SHIFT, cmd::CopyPath},
    {VK_INSERT, AF_CTRL, cmd::DirectoryCreate}, {VK_DELETE, AF_CTRL, cmd::DirectoryDelete},
    {VK_DELETE, AF_ALT, cmd::Delete},           {VK_DELETE, AF_SHIFT, cmd::ViewerDelete},
    {VK_F2, 0, cmd::FocusButtonBar},            {VK_F3, 0, cmd::Close},
    {VK_F4, 0, cmd::FocusDialog},               {VK_F5, 0, cmd::FocusDrives},
    {VK_F6, 0, cmd::FocusTree},                 {VK_F7, 0, cmd::FocusWindow1},
    {VK_F8, 0, cmd::FocusWindow2},              {VK_F9, 0, cmd::FocusStatusPanel},
    {VK_ENTER, AF_SHIFT, cmd::OpenWith}};

// Compares the modifiers as a whole, so Ctrl+Alt+C does not find Alt+C. As 0 means "none", no
// entry may use it as its command.
USHORT Exact(USHORT key, USHORT modifiers) {
  for (const Accelerator& a : kTable)
    if (a.key == key && a.modifiers == modifiers) return a.command;
  return 0;
}

}  // namespace

std::span<const Accelerator> AcceleratorTable() { return kTable; }

USHORT AcceleratorCommand(USHORT key, USHORT modifiers) {
  if (key >= 'a' && key <= 'z') key = static_cast<USHORT>(key - 'a' + 'A');
  // The exact key goes first: Ctrl+Shift+C is CopyPath and must not fall back to Ctrl+C.
  // Ctrl+Shift+X has no entry and ends as Ctrl+X, Cut.
  if (USHORT command = Exact(key, modifiers)) return command;
  // The other case of a letter: Shift (or Caps Lock) with the listed Alt or Ctrl key.
  if (key >= 'A' && key <= 'Z' && (modifiers & AF_SHIFT) && (modifiers & (AF_ALT | AF_CTRL)))
    return Exact(key, static_cast<USHORT>(modifiers & ~AF_SHIFT));
  return 0;
}

const char* AcceleratorKeyName(const Accelerator& a, char* buffer, unsigned size) {
  // Indexed by the distance from VK_INSERT, so the order must follow AccelKey: VK_DELETE is 0x101
  // and picks entry 1, "Del". A new key there needs its name here.
  static constexpr const char* kNames[] = {"Ins", "Del", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "Enter"};
  char key[8];
  if (a.key >= VK_INSERT && a.key <= VK_ENTER)
    std::snprintf(key, sizeof key, "%s", kNames[a.key - VK_INSERT]);
  else
    std::snprintf(key, sizeof key, "%c", static_cast<char>(a.key));
  // Cut to size when too long. The longest possible text, "Ctrl+Alt+Shift+Enter", needs 21 bytes
  // with its terminator.
  std::snprintf(buffer, size, "%s%s%s%s", (a.modifiers & AF_CTRL) ? "Ctrl+" : "",
                (a.modifiers & AF_ALT) ? "Alt+" : "", (a.modifiers & AF_SHIFT) ? "Shift+" : "", key);
  return buffer;
}
