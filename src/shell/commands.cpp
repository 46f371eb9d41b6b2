#include "shell/commands.h"

#include "core/app_records.h"
#include "shell/command_table.h"

// Every command goes through the one table; the layout, about and status-panel commands are
// rows of it.
bool DispatchCommand(HWND, USHORT command) {
  if (!g_windows || !g_settings) return false;
  return RunCommandTable(command);
}

void SetFocusIfAllowed(HWND window) {
  if (!window || !g_flags || !g_flags->appActive) return;
  WinSetFocus(HWND_DESKTOP, window);
}
