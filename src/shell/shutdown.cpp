/*
 * Ends the program in two phases. CloseMainWindow runs while the message loop is alive: it saves
 * the layout and settings, clears the file windows, signals the workers and queues the quit.
 * ShutDown runs after the loop has returned and removes the work files, the remaining windows and
 * the records. Saving belongs to the first phase, because the second frees the shared records.
 */
#include "shell/shutdown.h"

#include "filewin/file_window.h"
#include "launch/launch.h"

#include <QApplication>
#include <QWidget>
#include <cctype>
#include <memory>
#include <string>

#include "core/app_records.h"
#include "core/worker.h"
#include "core/file_job.h"
#include "core/file_window_data.h"
#include "core/program_directory.h"
#include "fileops/operation_state.h"
#include "filewin/read_directory.h"
#include "core/dialog_registry.h"
#include "messages/help.h"
#include "platform/app_heap.h"
#include "platform/directory_listing.h"
#include "platform/dos.h"
#include "platform/dos_delete.h"
#include "platform/drive_map.h"
#include "platform/window_list.h"
#include "settings/settings.h"
#include "shell/settings_notebook.h"
#include "shell/window_list_entry.h"

bool CloseOpenDialogs() {
  if (!g_windows) return false;
  const std::vector<DialogEntry> open = OpenDialogs(DialogRoleCloseFirst);
  if (open.empty()) return false;
  open.front().dialog->close();
  return true;
}

void CloseMainWindow() {
  CloseOpenDialogs();
  if (g_globals->windowMode != WindowModeMinimized && g_windows->fileWindow1)
    WinSetFocus(HWND_DESKTOP, g_windows->fileContainer1 ? g_windows->fileContainer1 : g_windows->fileWindow1);
  const bool minimized = g_globals->windowMode == WindowModeMinimized;
  WinShowWindow(g_windows->frame, 0);
  // The detail view's split bars are kept by the file containers until now.
  StoreSplitBars();
  // A minimized window leaves the previously stored layout as it was.
  if (g_settings->saveConfig && !minimized) StoreWindowLayout(*g_settings, *g_globals);
  SaveSettings();
  if (g_fileWindow1) ClearFileWindow(g_fileWindow1);
  if (g_fileWindow2) ClearFileWindow(g_fileWindow2);
  // Set before the wake-up, so that workers waiting with WaitUntilOrClosing find the flag when
  // they wake.
  g_flags->closing = 1;
  WakeSleepingWorkers();
  CancelFileJobs();
  WinPostToGui([] { QApplication::quit(); });
}

bool EmptyWorkDirectory(const char* workDirectory) {
  std::string dir = workDirectory ? workDirectory : "";
  if (dir.empty()) return false;
  if (!platform::IsNativeAbsolute(dir)) {
    // Drives count from 1: a path starting with "c:" is upper-cased to C, and 'C' - 'A' + 1
    // selects drive 3.
    dir[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(dir[0])));
    if (DosSetDefaultDisk(static_cast<ULONG>(dir[0] - 'A' + 1)) != NO_ERROR) return false;
  }
  if (DosSetCurrentDir(dir.c_str()) != NO_ERROR) return false;

  // Its files only: the subdirectories are the runs' parts and the copies the viewer kept.
  platform::EmptyRule rule;
  rule.filesOnly = true;
  platform::EmptyDirectory(dir, rule);
  return true;
}

void ShutDown() {
  RemoveLaunchers();  // sessions that end later find no records to report in
  EmptyWorkDirectory(g_globals->workDirectory);
  RemoveRunWorkDirectory();
  RemoveWindowListEntry();
  DestroyHelp();
  // The notebook's destructor uses g_windows and the program heap, so it has to run before
  // FreeGlobalRecords.
  DestroySettingsNotebook();
  platform::AppHeap* heap = platform::ProgramHeap();
  platform::DeleteRecord(*heap, g_fileWindow1);
  platform::DeleteRecord(*heap, g_fileWindow2);
  g_fileWindow1 = g_fileWindow2 = nullptr;
  FreeGlobalRecords(*heap);
}
