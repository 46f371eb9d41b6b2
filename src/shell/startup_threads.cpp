#include "shell/startup_threads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <atomic>
#include <cstdio>
#include <string>

#include "core/app_records.h"
#include "core/worker.h"
#include "core/file_window_data.h"
#include "core/program_directory.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/threads.h"
#include "platform/window_pos.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"
#include "settings/settings.h"
#include "shell/background_threads.h"
#include "shell/command_table.h"
#include "shell/config_sys.h"
#include "shell/cover_window.h"
#include "shell/main_frame.h"
#include "shell/menus.h"
#include "shell/pane_layout.h"
#include "shell/window_fonts.h"
#include "tree/drive_pane.h"
#include "tree/drives.h"
#include "tree/tree_scan.h"

namespace {

// What the settings load found wrong with the profile, said once start-up is done.
void ReportProfileNote() {
  SettingsLoadNote note = LastSettingsLoadNote();
  if (note.kind == SettingsLoadNote::DamagedKeptAside) {
    std::string_view format;
    if (!LookupMessage(msg::ProfileDamaged, &format)) return;
    std::string kept = note.keptName.substr(note.keptName.find_last_of("\\/") + 1);
    char text[128];
    std::snprintf(text, sizeof text, std::string(format).c_str(), kept.c_str(), static_cast<unsigned long>(note.lostKeys));
    ReportWarningText(text);
  } else if (note.kind != SettingsLoadNote::None) {
    ReportWarning(msg::ProfileOpenError);
  }
}

// The program directory, or, when no drive holds it, the root of the boot drive (of the first
// drive when the boot drive is not mapped).
std::string FallbackDirectory() {
  std::string programDirectory(FieldText(g_globals->programDirectory));
  // A directory still in native form has no drive letter to show, so the root of a mapped drive is
  // looked for instead.
  if (!platform::IsNativeAbsolute(programDirectory)) return programDirectory;
  const platform::DriveMap& map = platform::CurrentDriveMap();
  int drive = map.bootDrive;
  // A boot drive that is out of range or unmapped starts a search from A; 27 after the loop means
  // that no drive is mapped. A mapped boot drive 3 gives "C:\".
  if (drive < 1 || drive > 26 || map.roots[drive - 1].empty())
    for (drive = 1; drive <= 26 && map.roots[drive - 1].empty(); ++drive) {
    }
  if (drive > 26) return programDirectory;
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
}

USHORT StartPathMessage(APIRET rc) {
  switch (rc) {
    case ERROR_NOT_READY: return msg::DriveNotReady;            // "Drive is not ready!"
    case ERROR_INVALID_DRIVE: return msg::DriveNotInstalled;        // "Drive not installed."
    case ERROR_FILENAME_EXCED_RANGE: return msg::NameTooLong;  // "Name exceeded range."
    case ERROR_ACCESS_DENIED: return msg::AccessDenied;        // "Access denied."
    default: return msg::PathNotFound;                         // "Invalid path/path not found."
  }
}

void ShowPanes() {
  HWND panes[] = {g_settings->buttonBar ? g_windows->buttonBar : nullptr, g_windows->statusPanel,
                  g_windows->drivePane,   g_windows->treePane,
                  g_windows->fileWindow1, g_windows->fileWindow2};
  for (HWND pane : panes)
    if (pane) WinShowWindow(pane, 1);
}

// The Windows loader along PATH; this system's is wine.
void FindWindowsLoader(AppGlobals& globals) {
  // The first name found along PATH wins; when none is found the field is left empty.
  for (const char* name : {"WINOS2.COM", "WIN.COM", "wine"}) {
    if (DosSearchPath(SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS, "PATH", name, globals.windowsLoader,
                      sizeof globals.windowsLoader) == NO_ERROR)
      return;
  }
  globals.windowsLoader[0] = '\0';
}

}  // namespace

void StartupThread(AppGlobals* globals) {
  // What runs that died left in the work directory goes while the windows come up; this run's
  // own part is held from now on.
  RemoveDeadRunDirectories(globals->workDirectory);
  std::string ownPart;
  RunWorkDirectory(globals->workDirectory, ownPart);
  // "About..." in the system menu.
  AppendAboutItem(g_windows->frame);
  StoreLayoutMetrics();
  ApplyWindowFont(g_settings->windowFont);
  ApplyPanelFont(g_settings->panelFont);
  LayoutPanes(g_windows->activeFileWindow);
  FindWindowsLoader(*globals);
  WaitUntilOrClosing([] { return g_flags->initDone != 0; });
  if (g_flags->closing) {
    return;
  }
  DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, 0);
  // The panes appear in one step, painted once: shown, laid out and uncovered one call at a
  // time, each call painted the whole window again.
  WinSendToGui([] {
    HWND client = g_windows->client;
    client->setUpdatesEnabled(false);
    SetFocusIfAllowed(g_windows->fileContainer1);
    if (!g_settings->saveConfig || !RestoreWindowLayout(*g_settings, *g_globals)) ShowPanes();
    LayoutPanes(g_windows->activeFileWindow);
    EnableCloseItem(g_windows->frame);
    DestroyCover();
    CopyText(g_globals->statusText, " Ready!");
    // A start-up warning (a start directory that could not be opened) stays readable for its
    // time; " Ready!" follows it.
    SetMessageLineTextWhenFree(g_globals->statusText);
    client->setUpdatesEnabled(true);
  });
  ReportProfileNote();
}

void WindowInitThread(FileWindowData* window1) {
  FileWindowData* window2 = g_fileWindow2;
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 20, 0);
  if (DosQueryCurrentDisk(&window1->driveNumber, &window1->driveMap) != NO_ERROR) {
    ReportError(msg::DriveSelectError, ERROR_BEEP, ERROR_HOLD_LONG);
    return;
  }
  const ULONG map = window1->driveMap;
  WinSendToGui([map] { FillDriveList(g_windows->driveList, map); });

  FileWindowData* windows[] = {window1, window2};
  for (int i = 0; i < 2; ++i) {
    FileWindowData* window = windows[i];
    APIRET rc = window->startPathError;
    // A directory outside every drive cannot be shown in drive form.
    if (!rc && platform::IsNativeAbsolute(window->directory)) rc = ERROR_PATH_NOT_FOUND;
    if (!rc && window->directory[0]) {
      FILESTATUS3 status{};
      rc = DosQueryPathInfo(window->directory, FIL_STANDARD, &status, sizeof status);
      if (!rc && !(status.attrFile & FILE_DIRECTORY)) rc = ERROR_PATH_NOT_FOUND;
    }
    if (rc || !window->directory[0]) CopyText(window->directory, FallbackDirectory());
    if (rc) ReportWarning(StartPathMessage(rc));
    std::string drive(FieldText(window->directory).substr(0, 2));
    WinSetWindowText(g_windows->drivePane, drive.c_str());
    CopyText(window->driveRoot, drive + "\\");
    std::string progress = (i == 0 ? "Initializing Window 1 - " : "Initializing Window 2 - ") +
                           std::string(FieldText(window->directory));
    WinSetDlgItemText(g_windows->coverWindow, DID_COVER_PROGRESS, progress.c_str());
    SelectDrive(window);
    g_windows->activeFileWindow = window->dialog;
    LoadDriveTree(window, true);
    if (window->readError && window->readError != ERROR_FILE_NOT_FOUND) ReportWarning(StartPathMessage(window->readError));
  }
  WinSetDlgItemText(g_windows->coverWindow, DID_COVER_PROGRESS, "");
  g_windows->activeFileWindow = window1->dialog;
  g_flags->initDone = 1;
  WakeSleepingWorkers();
  DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &g_globals->bootDrive, sizeof g_globals->bootDrive);
  ReadConfigSys(*g_globals);
  StartWorker([windows = g_windows] { ClockThread(windows); }, kClockStack, &g_globals->clockThread);
  StartWorker([globals = g_globals] { SystemInfoThread(globals); }, kClockStack, &g_globals->systemInfoThread);
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, -31, g_globals->clockThread);
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, -31, g_globals->systemInfoThread);
}

void WaitForStartupThreads() { WaitForWorkers(5000); }
