/*
 * Finds the fixed tip text for a button's control id by a linear search of a constant table;
 * nothing here changes at run time, so calls need no set-up or order.
 */
#include "resources/tooltips.h"

#include "resources/command_ids.h"

namespace {

struct TipEntry {
  USHORT id;
  const char* text;
};
// Row order matters only if an id appears twice, since the lookup takes the first match. Buttons
// that share a tip, such as DriveUsedButton and DriveFreeButton, each need a row of their own.
constexpr TipEntry kTips[] = {
    // The button bar (1100).
    {cmd::Os2Button, "Open a command window in the active window's directory (Alt+O)"},
    {cmd::DosButton, "Open a DOS command window through dosbox (Ctrl+O)"},
    {cmd::DirModButton, "Modify Directory: move, rename, create or delete the directory selected in the tree"},
    {cmd::Execute, "Execute a program or command (Alt+X)"},
    {cmd::EditButton, "Edit the selected file in your editor (Alt+E)"},
    {cmd::CopyButton, "Copy the selected files (Alt+C)"},
    {cmd::MoveButton, "Move the selected files (Alt+M)"},
    {cmd::PrintButton, "Print the selected file (Alt+P)"},
    {cmd::DeleteButton, "Delete the selected files (Alt+Del)"},
    {cmd::FilterButton, "File filter and sort options (Alt+L)"},
    {cmd::FindButton, "Find files (Alt+F)"},
    {cmd::SettingsButton, "The settings notebook (Alt+S)"},
    {cmd::HelpButton, "The help bar (Alt+H)"},
    // The status panel (1000).
    {cmd::DriveUsedButton, "Show the totals of all fixed and network drives"},
    {cmd::DriveFreeButton, "Show the totals of all fixed and network drives"},
    {cmd::SelectedButton, "Select all files, or deselect all"},
    {cmd::NameButton, "Rename the selected file (Alt+N)"},
    {cmd::SizeButton, "Lay the panes out again"},
    {cmd::DateButton, "Set the date and time of the selected files"},
    {cmd::TimeButton, "Set the date and time of the selected files"},
    {cmd::AttributesButton, "Change the attributes of the selected files"},
};

}  // namespace

// The text returned is a string literal, so the pointer stays valid for the whole run and the
// caller must not free it.
const char* ControlTip(USHORT id) {
  for (const TipEntry& tip : kTips)
    if (tip.id == id) return tip.text;
  return nullptr;
}
