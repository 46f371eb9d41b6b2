/*
 * Writes the status panel's file fields by window id and logs them as one line when they differ
 * from the last logged state. Without a panel, writing and logging do nothing.
 */
#include "filewin/panel_fields.h"

#include <cstdio>
#include <string>

#include "core/app_records.h"
#include "messages/message_log.h"
#include "platform/pm.h"

void SetPanelField(USHORT id, const char* text) {
  if (g_windows && g_windows->statusPanel) WinSetDlgItemText(g_windows->statusPanel, id, text);
}

void ClearFileFields() {
  for (USHORT id : {ID_SELECTED_BYTES, ID_CURSORED_NAME, ID_CURSORED_SIZE, ID_CURSORED_DATE, ID_CURSORED_TIME,
                    ID_CURSORED_ATTRIBUTES})
    SetPanelField(id, "");
}

void SelectedCountText(ULONG count, char* text, int size) {
  // A count of 7 gives "   7 files selected.". ForgetSelection builds the same text to recognise
  // it on the message line, so both must come from here.
  std::snprintf(text, static_cast<std::size_t>(size), "%4d%s", static_cast<int>(count), " files selected.");
}

// The harness reads what the window showed from the message log: the status panel's file
// fields after each change.
void LogFileWindowFields() {
  HWND panel = g_windows ? g_windows->statusPanel : nullptr;
  if (!panel) return;
  std::string line;
  for (USHORT id : {ID_SELECTED_BYTES, ID_CURSORED_NAME, ID_CURSORED_SIZE, ID_CURSORED_DATE, ID_CURSORED_TIME,
                    ID_CURSORED_ATTRIBUTES}) {
    if (!line.empty()) line += " | ";
    line += std::to_string(id) + "=" + WinQueryWindowText(WinWindowFromID(panel, id));
  }
  // Kept between calls, so repeated updates with equal fields add one log line.
  static std::string last;
  if (line == last) return;
  last = line;
  LogMessageLine("fields", line.c_str());
}
