/*
 * Sets a presentation font on a group of windows by sending one function to the GUI thread;
 * windows that do not exist are skipped.
 */
#include "shell/window_fonts.h"

#include "core/app_records.h"
#include "platform/pres_font.h"

// Each in one trip to the GUI thread, as a worker applies them at start-up.
void ApplyWindowFont(const char* font) {
  if (!g_windows || !font) return;
  // The pointer is captured, not the text, so the string must stay valid until the GUI thread has
  // run this.
  WinSendToGui([font] {
    for (HWND window : {g_windows->drivePane, g_windows->driveList, g_windows->treePane, g_windows->treeContainer1,
                        g_windows->treeContainer2, g_windows->fileWindow1, g_windows->fileWindow2,
                        g_windows->fileContainer1, g_windows->fileContainer2})
      if (window) WinSetPresParamFont(window, font);
  });
}

void ApplyPanelFont(const char* font) {
  if (!g_windows || !g_windows->statusPanel || !font) return;
  WinSendToGui([font] {
    for (USHORT id : {1032, 1036, 1044, 1048, 1052, 1056, 1060, 1040, 1064, 1074, 1078})
      if (HWND field = WinWindowFromID(g_windows->statusPanel, id)) WinSetPresParamFont(field, font);
  });
}
