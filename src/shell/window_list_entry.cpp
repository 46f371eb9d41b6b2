/*
 * Keeps the handle of the process's window-list entry, where 0 means none, so a second removal
 * does nothing.
 */
#include "shell/window_list_entry.h"

#include <unistd.h>

#include "platform/window_list.h"

namespace {
HSWITCH g_switchEntry = 0;
}  // namespace

void AddWindowListEntry() {
  g_switchEntry = WinAddSwitchEntry({"Corvalin/2", SWL_VISIBLE, SWL_JUMPABLE, static_cast<ULONG>(getpid())});
}

void RemoveWindowListEntry() {
  if (g_switchEntry) WinRemoveSwitchEntry(g_switchEntry);
  g_switchEntry = 0;
}
