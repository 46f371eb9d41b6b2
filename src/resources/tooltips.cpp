#include "resources/tooltips.h"

namespace {

struct TipEntry {
  USHORT id;
  const char* text;
};
constexpr TipEntry kTips[] = {
    // The button bar (1100).
    {1104, "Open a command window in the active window's directory (Alt+O)"},
    {1106, "Open a DOS command window through dosbox (Ctrl+O)"},
    {1108, "Modify Directory: move, rename, create or delete the directory selected in the tree"},
    {1110, "Execute a program or command (Alt+X)"},
    {1113, "Edit the selected file in your editor (Alt+E)"},
    {1114, "Copy the selected files (Alt+C)"},
    {1116, "Move the selected files (Alt+M)"},
    {1118, "Print the selected file (Alt+P)"},
    {1120, "Delete the selected files (Alt+Del)"},
    {1122, "File filter and sort options (Alt+L)"},
    {1124, "Find files (Alt+F)"},
    {1126, "The settings notebook (Alt+S)"},
    {1128, "The help bar (Alt+H)"},
    // The status panel (1000).
    {1004, "Show the totals of all fixed and network drives"},
    {1006, "Show the totals of all fixed and network drives"},
    {1008, "Select all files, or deselect all"},
    {1010, "Rename the selected file (Alt+N)"},
    {1012, "Lay the panes out again"},
    {1014, "Set the date and time of the selected files"},
    {1016, "Set the date and time of the selected files"},
    {1018, "Change the attributes of the selected files"},
};

}  // namespace

const char* ControlTip(USHORT id) {
  for (const TipEntry& tip : kTips)
    if (tip.id == id) return tip.text;
  return nullptr;
}
