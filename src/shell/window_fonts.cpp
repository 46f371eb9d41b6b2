/*
 * Sets one font on a fixed set of windows per setting, inside a single lambda sent to the GUI
 * thread, and skips windows that do not exist.
 */
#include "shell/window_fonts.h"

#include "core/app_records.h"
#include "core/window_ids.h"
#include "platform/pres_font.h"

// Each in one trip to the GUI thread, as a worker applies them at start-up.
void ApplyWindowFont(const char* font) {
  if (!g_windows || !font) return;
  WinSendToGui([font] {
    for (HWND window : {g_windows->drivePane, g_windows->driveList, g_windows->treePane, g_windows->treeContainer1,
                        g_windows->treeContainer2, g_windows->fileWindow1, g_windows->fileWindow2,
                        g_windows->fileContainer1, g_windows->fileContainer2})
      if (window) WinSetPresParamFont(window, font);
  });
}

// The lambda captures the pointer and not the text, so the caller's string must stay valid until
// the lambda has run.
void ApplyPanelFont(const char* font) {
  if (!g_windows || !g_windows->statusPanel || !font) return;
  WinSendToGui([font] {
    for (USHORT id :
         {ID_DRIVE_USED, ID_DRIVE_FREE, ID_CURSORED_NAME, ID_CURSORED_SIZE, ID_CURSORED_DATE, ID_CURSORED_TIME,
          ID_CURSORED_ATTRIBUTES, ID_SELECTED_BYTES, ID_MESSAGE_LINE, ID_CLOCK_DATE, ID_CLOCK_TIME})
      if (HWND field = WinWindowFromID(g_windows->statusPanel, id)) WinSetPresParamFont(field, font);
  });
}
