#include "shell/commands.h"

#include <QMenu>

#include "filewin/file_window.h"
#include "filewin/status_panel.h"
#include "filewin/file_window_data.h"
#include "settings/settings.h"
#include "shell/about_window.h"
#include "shell/app_records.h"
#include "shell/pane_layout.h"

namespace {

void FocusBack() {
  if (g_windows) SetFocusIfAllowed(g_windows->activeFileWindow);
}

}  // namespace

void SetFocusIfAllowed(HWND window) {
  if (!window || !g_flags || !g_flags->appActive) return;
  WinSetFocus(HWND_DESKTOP, window);
}

bool DispatchCommand(HWND, USHORT command) {
  if (!g_windows || !g_settings) return false;
  switch (command) {
    case 3152:  // the file windows side by side or stacked
      g_settings->horizWindows = g_settings->horizWindows ? 0 : 1;
      SetMenuItemText(qobject_cast<QMenu*>(g_windows->setupMenu), 3152,
                      g_settings->horizWindows ? "Vertical\tCtrl+W" : "Horizontal\tCtrl+W");
      LayoutPanes(g_windows->activeFileWindow);
      FocusBack();
      return true;
    case 1012:  // "Size": lay out again, and free a window whose operation is stuck
    case 3153:
      LayoutPanes(g_windows->activeFileWindow);
      if (FileWindowData* data = FileWindowDataOf(g_windows->activeFileWindow)) data->operationCode = 0;
      return true;
    case 3200:
      ShowAboutWindow();
      return true;
    default:
      return false;
  }
}
