#include "shell/startup.h"

#include <strings.h>

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/file_window_data.h"
#include "core/pane_geometry.h"
#include "core/program_directory.h"
#include "core/window_ids.h"
#include "core/worker.h"
#include "dragdrop/drag_drop.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "fileops/pause_strip.h"
#include "launch/execute_dialog.h"
#include "launch/launch.h"
#include "filewin/file_window.h"
#include "filewin/file_window_hooks.h"
#include "filewin/status_panel.h"
#include "messages/help.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/menu_key.h"
#include "platform/selection_contrast.h"
#include "platform/threads.h"
#include "platform/window_pos.h"
#include "resources/artwork.h"
#include "resources/message_ids.h"
#include "settings/settings.h"
#include "shell/button_bar.h"
#include "shell/command_table.h"
#include "shell/cover_window.h"
#include "shell/focus_ring.h"
#include "shell/main_frame.h"
#include "shell/menus.h"
#include "shell/pane_layout.h"
#include "shell/shutdown.h"
#include "shell/startup_threads.h"
#include "shell/window_list_entry.h"
#include "sync/sync_runner.h"
#include "zip/zip_dialogs.h"
#include "zip/zip_jobs.h"
#include "tree/drive_pane.h"
#include "tree/tree_enter.h"
#include "tree/tree_pane.h"
#include "zip/library_members.h"
#include "zip/member_jobs.h"
#include "zip/viewer_actions.h"
#include "zip/zip_viewer.h"

namespace {

void StorePath(const char* argument, FileWindowData* window) {
  if (!window || !argument || !*argument) return;
  std::string path = argument;
  // A desktop hands over file: URIs; a file among them opens the directory that holds it.
  if (std::string native; platform::FileUriToNative(path, native)) {
    path = native;
  } else if (path.size() >= 5 && strncasecmp(path.c_str(), "file:", 5) == 0) {
    window->startPathError = ERROR_PATH_NOT_FOUND;  // another host's or a malformed URI
    return;
  }
  if (platform::IsNativeAbsolute(path)) path = platform::NativeStartDirectory(path);
  if (std::string drivePath; platform::IsNativeAbsolute(path) && platform::ToDrivePath(path, drivePath))
    path = drivePath;
  if (path.size() >= sizeof window->directory) {
    window->startPathError = ERROR_FILENAME_EXCED_RANGE;
    return;
  }
  path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  CopyText(window->directory, path);
}

}  // namespace

void StoreCommandLinePaths(int argc, char** argv, FileWindowData* window1, FileWindowData* window2) {
  if (argc > 1) StorePath(argv[1], window1);
  if (argc > 2) StorePath(argv[2], window2);
}

ScreenRect StartFramePlace(const ScreenRect* stored, const ScreenRect& area, int standardWidth) {
  // The first start's height: the panes' usual 600 pixels where the screen has them.
  if (!stored) return FirstFramePlace(area, standardWidth, 600);
  ScreenRect place = *stored;
  place.cx = std::max(place.cx, standardWidth);
  return FitInside(place, area);
}

bool LoadMainWindow(platform::AppHeap& heap) {
  // Steps 9 to 12: the frame and its client, the client slots.
  auto* frame = new MainFrame;
  HWND client = frame->Client();
  WinSetWindowId(frame, ID_MAIN_FRAME);
  g_windows->frame = frame;
  g_windows->client = client;
  WinSetWindowPtr(client, SlotSettings, g_settings);
  WinSetWindowPtr(client, SlotGlobals, g_globals);
  WinSetWindowPtr(client, SlotHeapBase, const_cast<void*>(heap.Base()));
  // The menu bar (resource 10000) comes with the frame, before it is first shown: added later,
  // it moved and painted the whole window once more.
  SetMenuBarLoader(BuildMenuBar);
  WinInstallMenuKeyAlias(frame);
  if (g_settings->standardMenu) g_windows->menu = LoadMenuBar(frame);

  // Steps 13 to 16: place and show the frame.
  bool restored = g_settings->saveConfig &&
                  WinRestoreWindowPos(g_globals->windowNames[WN_Corvalin], g_globals->windowNames[WN_Frame], frame);
  QRect desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                   : QRect(0, 0, 1024, 768);
  // Without a window manager's sizing border the layout keeps a border of its own.
  const int border = std::max(4, frame->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
  g_layout.desktopWidth = desktop.width();
  g_layout.desktopHeight = desktop.height();
  g_layout.border = border;
  g_layout.titleHeight = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  g_windows->buttonBar = LoadButtonBar(client);
  if (!g_windows->buttonBar) {
    ShowMessageBox(msg::ChildWindowInitFailed, BOX_ERROR, BOX_ALARM);
    return false;
  }
  const ScreenRect area{desktop.x(), desktop.y(), desktop.width(), desktop.height()};
  const int standardWidth = FittedStandardWidth(g_windows->buttonBar->width() + 2 * border + 2, area.cx);
  g_layout.standardWidth = standardWidth;
  // A frame restored maximised or minimised keeps what the window manager makes of it.
  if (!restored || !(frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
    // In the layout's terms the frame's size has its title and borders: the window manager's
    // decorations, which the area must hold as well. A stored place from a larger screen (or
    // a smaller scale) comes back inside this one.
    const QRect inner = frame->geometry();
    const int top = g_layout.titleHeight + border;
    const ScreenRect stored{inner.x() - border, inner.y() - top, inner.width() + 2 * border,
                            inner.height() + top + border};
    const ScreenRect place = StartFramePlace(restored ? &stored : nullptr, area, standardWidth);
    const QSize size = QtFrameSize(place.cx, place.cy);
    frame->setGeometry(place.x + border, place.y + top, size.width(), size.height());
  }
  SWP place{};
  WinQueryWindowPos(frame, &place);
  g_layout.frameX = place.x;
  g_layout.frameY = place.y;
  g_layout.frameWidth = FrameSizeOf(frame).cx;
  g_layout.frameHeight = FrameSizeOf(frame).cy;
  frame->show();
  DisableCloseItem(frame);  // step 17

  // Steps 18 to 21: the cover and the panes, hidden until start-up is done.
  g_windows->coverWindow = LoadCoverWindow(client);
  if (g_windows->coverWindow) g_windows->coverWindow->show();
  g_windows->fileWindow1 = LoadFileWindow(client, 1, &g_fileWindow1);
  g_windows->fileWindow2 = LoadFileWindow(client, 2, &g_fileWindow2);
  g_windows->drivePane = LoadDrivePane(client);
  g_windows->treePane = LoadTreePane(client);
  g_windows->statusPanel = LoadStatusPanel(client);
  DisableUnavailableButtons(g_windows->statusPanel);
  if (!g_windows->coverWindow || !g_windows->fileWindow1 || !g_windows->fileWindow2 || !g_windows->drivePane ||
      !g_windows->treePane || !g_windows->statusPanel) {
    ShowMessageBox(msg::ChildWindowInitFailed, BOX_ERROR, BOX_ALARM);
    return false;
  }
  g_windows->activeFileWindow = g_windows->fileWindow1;
  g_windows->driveList = WinWindowFromID(g_windows->drivePane, ID_DRIVE_LIST);
  g_windows->treeContainer1 = WinWindowFromID(g_windows->treePane, ID_TREE_CONTAINER1);
  g_windows->treeContainer2 = WinWindowFromID(g_windows->treePane, ID_TREE_CONTAINER2);
  g_windows->fileContainer1 = g_fileWindow1->container;
  g_windows->fileContainer2 = g_fileWindow2->container;
  g_fileWindow1->treeContainer = g_windows->treeContainer1;
  g_fileWindow2->treeContainer = g_windows->treeContainer2;
  StoreLayoutMetrics();
  LayoutPanes(g_windows->activeFileWindow);
  AttachDragAndDrop();
  // The accelerator table, once every control whose mnemonic it may take exists.
  InstallAccelerators(frame);
  ReleaseMnemonicsTakenByAccelerators(frame);

  return true;
}

void InstallShellServices() {
  ShellServices services;
  services.runCommand = RunCommandTable;
  services.clientCommand = ClientCommand;
  services.commandAvailable = TableCommandAvailable;
  services.layoutPanes = LayoutPanes;
  services.toggleCompactMode = ToggleCompactMode;
  SetShellServices(services);
  SetFrameCloseHandler(CloseMainWindow);
  FileWindowHooks hooks;
  hooks.showTree = ShowWindowTree;
  hooks.activated = [](FileWindowData*) { ShowActiveFileWindow(); };
  hooks.pauseOperation = [](FileWindowData* window) {
    if (OperationOf(window)) PauseOperation(window);
  };
  hooks.resized = CenterPauseStrip;
  hooks.enterDirectory = EnterLinkedDirectory;
  hooks.oneSelected = ExecuteDialogTrackSelection;
  SetFileWindowHooks(hooks);
  InstallTreeServices();
  SetWorkerStartReport([] { ShowMessageBox(msg::ThreadStartFailed, BOX_WARNING, BOX_ALARM); });
  InstallLaunchers();
  InstallZipJobs();
  InstallMemberJobs();
  dirsync::InstallSyncJobs();
  InstallArchiveRewrite();
  InstallZipViewer();
  InstallViewerActions();
  InstallFocusRing();
}

int RunProgram(int argc, char** argv) {
  // Steps 1 to 3: the heap and the records.
  static platform::AppHeap heap(platform::AppHeap::kReferenceSize);
  platform::SetProgramHeap(&heap);
  InstallShellServices();
  if (!CreateGlobalRecords(heap)) {
    BeepTimes(3);
    return 0;
  }
  // Steps 4 to 7: program directory, work directory, settings.
  FindProgramDirectory(*g_globals);
  g_globals->hab = WinInitialize(0);
  platform::InstallReadableSelection();
  LoadSettings(*g_settings, *g_globals);
  CleanSwitchSettings(*g_settings);

  InstallProgramIcon();
  if (!LoadMainWindow(heap)) return 0;
  MainFrame* frame = static_cast<MainFrame*>(g_windows->frame);

  // Step 22: the work directory.
  FILESTATUS3 status{};
  if (DosQueryPathInfo(g_globals->workDirectory, FIL_STANDARD, &status, sizeof status) != NO_ERROR) {
    if (std::strlen(g_globals->workDirectory) > 8) DosCreateDir(g_globals->workDirectory, nullptr);
    if (DosQueryPathInfo(g_globals->workDirectory, FIL_STANDARD, &status, sizeof status) != NO_ERROR) {
      ReportError(msg::TempDirectoryFailed, ERROR_BEEP, ERROR_HOLD);
      std::fprintf(stderr, "corvalin: %s\n", g_globals->errorText);
      return 0;
    }
  }

  // Steps 23 to 25: the start-up threads and the command-line paths.
  if (!StartWorkerQuietly([] { StartupThread(g_globals); }, kWorkStack)) {
    ShowMessageBox(msg::ThreadInitFailed, BOX_ERROR, BOX_ALARM);
    return 0;
  }
  StoreCommandLinePaths(argc, argv, g_fileWindow1, g_fileWindow2);
  if (!StartWorkerQuietly([] { WindowInitThread(g_fileWindow1); }, kWorkStack)) {
    ShowMessageBox(msg::ThreadInitFailed, BOX_ERROR, BOX_ALARM);
    return 0;
  }

  // Step 26: help. Without its library the program runs on without help.
  StartHelp(*g_globals, g_windows->buttonBar->width() + 2 * frame->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2);

  // Step 27: the window-list entry.
  AddWindowListEntry();

  // Step 29: the message loop.
  QApplication::exec();
  WaitForStartupThreads();
  ShutDown();
  delete frame;
  return 0;
}
