/*
 * Hands commands and layout requests from the core to the shell through the callbacks
 * SetShellServices stores; a callback not set makes its call do nothing or answer false. The rest
 * decides where keyboard focus may go.
 */
#include "core/commands.h"

#include <QWidget>
#include <atomic>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/file_job.h"

namespace {

ShellServices g_services;

}  // namespace

void SetShellServices(const ShellServices& services) { g_services = services; }

// Every command goes through the one table; the layout, about and status-panel commands are
// rows of it.
bool DispatchCommand(HWND, USHORT command) {
  // Unlike the calls below, this also needs the window and settings records, so a command before
  // they exist answers false.
  if (!g_windows || !g_settings || !g_services.runCommand) return false;
  return g_services.runCommand(command);
}

bool SendClientCommand(USHORT command) { return g_services.clientCommand && g_services.clientCommand(command); }

bool CommandAvailable(USHORT command) { return g_services.commandAvailable && g_services.commandAvailable(command); }

void RequestPaneLayout(HWND activeDialog) {
  if (g_services.layoutPanes) g_services.layoutPanes(activeDialog);
}

void RequestCompactModeToggle() {
  if (g_services.toggleCompactMode) g_services.toggleCompactMode();
}

void SetFocusIfAllowed(HWND window) {
  // While appActive is 0 the request is dropped, not kept for later.
  if (!window || !g_flags || !g_flags->appActive) return;
  WinSetFocus(HWND_DESKTOP, window);
}

HWND FocusChild(HWND pane) {
  if (!pane) return nullptr;
  if (pane->focusPolicy() != Qt::NoFocus) return pane;
  if (QWidget* proxy = pane->focusProxy()) return proxy;
  for (QWidget* child : pane->findChildren<QWidget*>()) {
    // isVisibleTo ignores whether the pane itself is hidden, so a child can be chosen before the
    // pane shows.
    if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(pane) && child->isEnabled()) return child;
  }
  return pane;
}

USHORT BusyMark(const FileWindowData& window) { return window.activity.Kind(); }
