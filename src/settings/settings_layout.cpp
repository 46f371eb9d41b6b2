/*
 * Saves and restores the places of the program's windows in the user profile, each under the
 * shared application name and a key of its own from windowNames. WindowOf turns a WN_ index into a
 * handle for both directions, so a window is written and read under the same key.
 */
#include <vector>

#include "core/app_records.h"
#include "core/window_ids.h"
#include "platform/pm.h"
#include "platform/profile.h"
#include "platform/window_pos.h"
#include "settings/settings.h"

namespace {

// Counts and buttons have no handle of their own in AppWindows and are looked up by id in their
// parent pane; an unlisted index gives null.
HWND WindowOf(const AppWindows& w, int name) {
  switch (name) {
    case WN_Frame: return w.frame;
    case WN_Drive: return w.drivePane;
    case WN_DrList: return w.driveList;
    case WN_Dir: return w.treePane;
    case WN_DirCnr1: return w.treeContainer1;
    case WN_DirCnr2: return w.treeContainer2;
    case WN_DirData1: return WinWindowFromID(w.treePane, ID_TREE_COUNT1);
    case WN_DirData2: return WinWindowFromID(w.treePane, ID_TREE_COUNT2);
    case WN_LWPB: return WinWindowFromID(w.treePane, ID_TREE_BUTTON1);
    case WN_RWPB: return WinWindowFromID(w.treePane, ID_TREE_BUTTON2);
    case WN_Win1: return w.fileWindow1;
    case WN_WinCnr1: return w.fileContainer1;
    case WN_WinData1: return WinWindowFromID(w.fileWindow1, ID_FILE_TOTALS1);
    case WN_Win2: return w.fileWindow2;
    case WN_WinCnr2: return w.fileContainer2;
    case WN_Button: return w.buttonBar;
    case WN_Help: return w.helpBar;
    case WN_Panel: return w.statusPanel;
    default: return nullptr;
  }
}

bool Restore(const AppGlobals& g, const AppWindows& w, int name) {
  HWND window = WindowOf(w, name);
  return window && WinRestoreWindowPos(g.windowNames[WN_Corvalin], g.windowNames[name], window);
}

}  // namespace

bool StoreWindowLayout(Settings& s, AppGlobals& g, const AppWindows& w) {
  WinSetFocus(HWND_DESKTOP, w.fileWindow1);
  if (s.buttonBar) {
    // The bar is stored as shown even while the help bar stands in its place.
    if (w.helpBar) WinShowWindow(w.helpBar, 0);
    WinShowWindow(w.buttonBar, 1);
  }
  static const int kOrder[] = {WN_Frame, WN_Drive, WN_DrList, WN_Dir,     WN_DirCnr1, WN_DirCnr2,
                               WN_DirData1, WN_DirData2, WN_LWPB, WN_RWPB, WN_Win1,    WN_WinCnr1,
                               WN_WinData1, WN_Win2,  WN_WinCnr2, WN_Button, WN_Help,   WN_Panel};
  bool ok = true;
  for (int name : kOrder) {
    HWND window = WindowOf(w, name);
    if (!window) {
      // The help bar may be absent without making the store fail; another missing window does,
      // though the loop goes on.
      if (name != WN_Help) ok = false;
      continue;
    }
    // The call stands before "&& ok" so that one failure does not stop the remaining windows from
    // being stored.
    ok = WinStoreWindowPos(g.windowNames[WN_Corvalin], g.windowNames[name], window) && ok;
  }
  return ok;
}

bool RestoreWindowLayout(Settings& s, AppGlobals& g, const AppWindows& w) {
  ULONG size = 0;
  // The status panel's entry stands for the whole layout: without it no window is touched.
  if (!PrfQueryProfileSize(HINI_USERPROFILE, g.windowNames[WN_Corvalin], g.windowNames[WN_Panel], &size)) return false;
  if (s.buttonBar) {
    Restore(g, w, WN_Help);
    Restore(g, w, WN_Button);
  }
  bool result = Restore(g, w, WN_Panel);
  // WN_Frame is stored but not restored here. Failures in this loop do not affect the answer,
  // which is the panel's alone.
  static const int kOrder[] = {WN_Drive,   WN_DrList,   WN_Dir,  WN_DirCnr2, WN_DirData2, WN_DirCnr1, WN_DirData1,
                               WN_LWPB,    WN_RWPB,     WN_Win2, WN_WinCnr2, WN_Win1,     WN_WinCnr1, WN_WinData1};
  for (int name : kOrder) Restore(g, w, name);
  return result;
}

// The null key name is what removes the whole application instead of a single key.
bool DeleteLayoutEntries() { return PrfWriteProfileString(HINI_USERPROFILE, "Corvalin", nullptr, nullptr) != 0; }
