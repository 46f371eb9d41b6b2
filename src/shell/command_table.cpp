#include "shell/command_table.h"

#include <QAbstractItemView>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "dragdrop/clipboard.h"
#include "fileops/attribute_dialogs.h"
#include "fileops/operation_dialogs.h"
#include "fileops/pause_strip.h"
#include "fileops/rename_dialog.h"
#include "filewin/drive_space.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "filewin/file_window.h"
#include "filewin/filter_dialog.h"
#include "filewin/read_directory.h"
#include "filewin/select_workers.h"
#include "filewin/status_panel.h"
#include "launch/execute_dialog.h"
#include "launch/launch.h"
#include "messages/help.h"
#include "messages/help_bar.h"
#include "messages/message_history.h"
#include "messages/messages.h"
#include "resources/message_ids.h"
#include "settings/settings.h"
#include "shell/about_window.h"
#include "shell/background_threads.h"
#include "shell/file_list.h"
#include "shell/main_frame.h"
#include "shell/pane_layout.h"
#include "shell/settings_notebook.h"
#include <QMenu>
#include "platform/dos.h"
#include "platform/drive_info.h"
#include "tree/drive_thread.h"
#include "tree/directory_dialog.h"
#include "tree/directory_info.h"
#include "tree/directory_ops.h"
#include "tree/drive_pane.h"
#include "tree/drive_query_dialog.h"
#include "tree/drives.h"
#include "tree/find_dialog.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"
#include "zip/zip_dialogs.h"
#include "zip/zip_viewer.h"

namespace {

std::function<void(USHORT)> g_observer;

void FocusBack(FileWindowData& window) { SetFocusIfAllowed(window.dialog); }

void LayoutPanesNow() {
  if (g_windows) LayoutPanes(g_windows->activeFileWindow);
}

// --- drives and directories ---

bool Rescan(USHORT, FileWindowData& window) {
  // A busy window is left alone, from whichever menu or key the request comes.
  if (!BusyMark(window)) StartRescanThread(&window);  // reports 7040 itself
  return true;
}

// Modeless and not remembered: one may stand open for each drive.
bool DriveQueryCommand(USHORT, FileWindowData& window) {
  OpenDriveQueryDialog(g_windows->client, SelectedDriveLetter(window));
  return true;
}

// The tree is rebuilt in the other mode; the file list stays as it is.
bool Expand(USHORT, FileWindowData& window) {
  TreeState& tree = TreeStateOf(window);
  tree.expandedMode = tree.expandedMode ? 0 : 1;
  tree.expandOnly = 1;
  if (!StartDriveThread(&window)) {
    tree.expandOnly = 0;
    return false;
  }
  return true;
}

// --- directory operations ---

bool DirectoryMoveCommand(USHORT, FileWindowData& window) {
  for (DialogKind kind : {DialogKind::Directory, DialogKind::Copy, DialogKind::Move, DialogKind::Delete,
                          DialogKind::Zip, DialogKind::Unzip})
    if (OpenDialogOfKind(kind)) return true;
  OpenDirectoryDialog(&window, 2314);
  return true;
}

bool DirectoryRenameCommand(USHORT, FileWindowData& window) {
  if (BusyMark(window) || OpenDialogOfKind(DialogKind::Directory)) return true;
  OpenDirectoryDialog(&window, 2316);
  return true;
}

bool DirectoryCreateCommand(USHORT, FileWindowData& window) {
  OpenDirectoryDialog(&window, 2318);
  return true;
}

bool DirectoryDeleteCommand(USHORT, FileWindowData& window) {
  if (g_settings && g_settings->confirmDirDelete)
    OpenDirectoryDialog(&window, 2316);
  else
    StartDeleteDirectoryWorker(&window);  // a drive root is refused there, whatever the settings
  return true;
}

bool DirectoryModifyCommand(USHORT, FileWindowData& window) {
  if (BusyMark(window) || OpenDialogOfKind(DialogKind::Directory)) return true;
  OpenDirectoryDialog(&window, std::strlen(window.directory) <= 3 ? 2318 : 2316);
  return true;
}

bool DirectoryInfoCommand(USHORT, FileWindowData& window) {
  OpenDirectoryInfo(&window);
  return true;
}

bool DriveTotals(USHORT, FileWindowData&) {
  ShowDriveTotals();
  return true;
}

// --- copy, move and delete ---

bool CopyCommand(USHORT, FileWindowData& window) {
  if (g_windows->copyDialog) return true;
  if (!HasSelection(&window)) return true;
  OpenCopyDialog(&window);
  return true;
}

bool MoveCommand(USHORT, FileWindowData& window) {
  // During a move the command stops a running drop move.
  if (BusyMark(window) == OP_MOVE) {
    g_flags->operationAbort = 1;
    return true;
  }
  if (g_windows->moveDialog) return true;
  if (!HasSelection(&window)) return true;
  OpenMoveDialog(&window);
  return true;
}

bool ClipboardCommand(USHORT command, FileWindowData& window) {
  switch (command) {
    case 3184: CopyFilesToClipboard(&window, true); break;
    case 3185: CopyFilesToClipboard(&window, false); break;
    case 3186: PasteFromClipboard(&window); break;
    case 3187: CopyPathsToClipboard(&window); break;
    default: return false;
  }
  return true;
}

bool ZipSelected(USHORT, FileWindowData& window) {
  ZipCommand(&window);
  return true;
}

bool UnzipSelected(USHORT, FileWindowData& window) {
  UnzipCommand(&window);
  return true;
}

bool DeleteCommand(USHORT, FileWindowData& window) {
  if (IsOperationDialogOpen()) return true;
  if (!HasSelection(&window)) return true;
  if (g_settings->confirmDelete)
    OpenDeleteDialog(&window);
  else
    StartDeleteNow(&window);
  return true;
}

// --- rename, filter, find ---

bool RenameCommand(USHORT, FileWindowData& window) {
  if (g_windows->renameDialog) {
    FocusBack(window);
    return true;
  }
  if (!HasSelection(&window)) return true;
  if (BusyMark(window)) {
    ReportWarning(msg::OperationRunning);
    return true;
  }
  OpenRenameDialog(&window);
  return true;
}

bool FilterCommand(USHORT, FileWindowData&) {
  OpenFilterDialog(RefreshBothWindows);
  return true;
}

bool FindCommand(USHORT, FileWindowData& window) {
  if (g_flags->initDone) OpenFindDialog(&window);
  return true;
}

// --- attributes, date/time and the file list ---

bool AttributesCommand(USHORT, FileWindowData& window) {
  if (!HasSelection(&window)) return true;
  if (g_windows->attributesDialog)
    FocusBack(window);
  else
    OpenAttributesDialog(&window);
  return true;
}

bool DateTimeCommand(USHORT, FileWindowData& window) {
  if (!HasSelection(&window)) return true;
  OpenDateTimeDialog(&window);
  return true;
}

bool FileListCommand(USHORT command, FileWindowData& window) {
  if (!HasSelection(&window)) return true;
  if (command == 3076)
    PrintFileList();
  else
    SaveFileList();
  FocusBack(window);
  return true;
}

// --- programs ---

// The cursored file goes to the editor, the viewer or the print program.
bool CursoredFileCommand(USHORT command, FileWindowData& window) {
  if (!HasSelection(&window)) return true;
  // The path of the record the command works on, as it stands now.
  if (!window.currentRecord && window.model) window.currentRecord = window.model->Cursored();
  ShowCursoredFile(&window);
  if (window.cursoredPath[0]) {
    switch (command) {
      case 1113: case 3083: EditFile(window.cursoredPath, nullptr, 0); break;
      case 1112: case 3084: ViewFile(window.cursoredPath); break;
      default: PrintFile(window.cursoredPath, g_settings->printer); break;
    }
  }
  FocusBack(window);
  return true;
}

bool ZipView(USHORT, FileWindowData& window) {
  if (!window.currentRecord && window.model) window.currentRecord = window.model->Cursored();
  ShowCursoredFile(&window);
  ZipViewCommand(&window);
  return true;
}

// Shift+Del: the selected members of the open zip viewer; without one, default processing.
bool ZipViewerDelete(USHORT command, FileWindowData&) {
  ZipViewData* viewer = OpenViewer();
  if (viewer) ViewerCommand(viewer, command);
  return viewer != nullptr;
}

bool ExecuteCommand(USHORT, FileWindowData& window) {
  if (!HasSelection(&window)) return true;
  if (!window.currentRecord && window.model) window.currentRecord = window.model->Cursored();
  ShowCursoredFile(&window);
  OpenExecuteDialog(&window);
  return true;
}

bool DriveToolCommand(USHORT command, FileWindowData& window) {
  const char selected = SelectedDriveLetter(window);
  const char drive = selected ? selected : 'C';
  switch (command) {
    case 3028: RunCheckDisk(drive); break;
    case 3030: RunFormat(drive); break;
    default: RunFindText(drive); break;
  }
  FocusBack(window);
  return true;
}

bool CommandWindowCommand(USHORT command, FileWindowData&) {
  if (command == 1104 || command == 3135)
    OpenOs2Window();
  else
    OpenDosWindow();
  return true;
}

// --- views, selection types and sorting ---

constexpr ULONG kTextView = 0x100011;
constexpr ULONG kNameView = 0x100012;
constexpr ULONG kIconView = 0x100004;

// Name and icon views draw file icons; the model loads them as they are drawn, so the window
// needs no re-read to get them.
bool ViewCommand(USHORT command, FileWindowData& window) {
  ULONG view = kTextView;
  switch (command) {
    case 3096: view = kNameView; break;
    case 3100: view = kIconView; break;
    case 3098: view = g_settings && g_settings->detailTitles ? g_settings->detailTitles : 0x108008; break;
    default: break;
  }
  SetFileWindowView(&window, view);
  FocusBack(window);
  return true;
}

bool SelectionType(USHORT command, FileWindowData& window) {
  SetFileWindowSelectionType(&window, command == 3104 ? 1 : 2);
  return true;
}

// Select All and the status panel's "Selected" button: a second press deselects.
bool SelectAllCommand(USHORT, FileWindowData& window) { return ToggleSelectAll(&window); }

bool SortBy(USHORT command, FileWindowData& window) {
  SortFileWindow(&window, command);
  window.sortKey = command;
  return true;
}

// Unsorted means the directory's own order: read it again.
bool SortNone(USHORT command, FileWindowData& window) {
  window.sortKey = command;
  RefreshWindow(window.dialog);
  return true;
}

// --- windows, focus and setup ---

bool ToggleArrangement(USHORT, FileWindowData& window) {
  g_settings->horizWindows = g_settings->horizWindows ? 0 : 1;
  // The item names the arrangement it switches to.
  SetMenuItemText(qobject_cast<QMenu*>(g_windows->setupMenu), 3152,
                  g_settings->horizWindows ? "Vertical\tCtrl+W" : "Horizontal\tCtrl+W");
  LayoutPanesNow();
  FocusBack(window);
  return true;
}

bool ResetLayout(USHORT, FileWindowData& window) {
  LayoutPanesNow();
  window.activity.Drop();
  return true;
}

bool MessageHistoryCommand(USHORT, FileWindowData&) {
  ShowMessageHistory();
  return true;
}

bool SettingsCommand(USHORT, FileWindowData&) {
  OpenSettingsNotebook();
  return true;
}

bool Help(USHORT command, FileWindowData&) { return HelpCommand(command) || HelpBarCommand(command); }

bool AboutCommand(USHORT, FileWindowData&) {
  ShowAboutWindow();
  return true;
}

bool CloseCommand(USHORT, FileWindowData&) {
  if (g_flags->initDone && g_windows->frame) g_windows->frame->close();
  return true;
}

}  // namespace

namespace {

void FocusDirectly(HWND pane) {
  if (HWND target = FocusChild(pane)) WinSetFocus(HWND_DESKTOP, target);
}

bool FocusPaneCommand(USHORT command, FileWindowData&) {
  switch (command) {
    case 3125: FocusDirectly(g_windows->buttonBar); break;
    case 3126: FocusDirectly(g_windows->driveList ? g_windows->driveList : g_windows->drivePane); break;
    case 3128: {
      HWND tree = g_windows->treeContainer1;
      if (g_windows->treeContainer2 && g_windows->treeContainer2->isVisibleTo(g_windows->treePane))
        tree = g_windows->treeContainer2;
      FocusDirectly(tree ? tree : g_windows->treePane);
      break;
    }
    case 3130:
    case 3132: {
      FileWindowData* target = command == 3130 ? g_fileWindow1 : g_fileWindow2;
      // A busy window is reached at its pause strip, where the keys can pause or go on.
      if (target && !FocusPauseStrip(target)) FocusDirectly(target->container ? target->container : target->dialog);
      break;
    }
    case 3134: FocusDirectly(g_windows->statusPanel); break;
  }
  return true;
}

bool FocusFirstDialog(USHORT, FileWindowData&) {
  for (const DialogEntry& entry : OpenDialogs(DialogRoleFirstFocus)) {
    entry.dialog->activateWindow();
    WinSetFocus(HWND_DESKTOP, FirstFocusControl(entry));
    return true;
  }
  if (HWND notebook = g_windows->settingsNotebook; notebook && notebook->isVisible()) {
    SetFocusIfAllowed(notebook);
  } else if (HWND info = g_windows->informationDialog; info && info->isVisible()) {
    SetFocusIfAllowed(info);
  } else if (HWND frame = g_windows->frame) {
    frame->activateWindow();
    WinSetFocus(HWND_DESKTOP, frame);
  }
  return true;
}

// Synonyms share a handler; rows are in the order of the menus they come from.
constexpr CommandEntry kTable[] = {
    // drive and directory
    {3024, Rescan}, {3044, Rescan},
    {3026, DriveQueryCommand},
    {3028, DriveToolCommand}, {3030, DriveToolCommand}, {3034, DriveToolCommand},
    {1124, FindCommand}, {3032, FindCommand},
    {3046, Expand},
    {3048, DirectoryMoveCommand}, {3050, DirectoryRenameCommand}, {3052, DirectoryCreateCommand},
    {3054, DirectoryDeleteCommand}, {1108, DirectoryModifyCommand},
    {3056, DirectoryInfoCommand},
    // files
    {1114, CopyCommand}, {3064, CopyCommand},
    {1116, MoveCommand}, {3066, MoveCommand},
    {1120, DeleteCommand}, {3070, DeleteCommand},
    {1010, RenameCommand}, {3068, RenameCommand},
    {1018, AttributesCommand}, {3078, AttributesCommand},
    {1014, DateTimeCommand}, {1016, DateTimeCommand}, {3079, DateTimeCommand},
    {3088, ZipSelected}, {3090, UnzipSelected},
    {3089, ZipView}, {2614, ZipViewerDelete},
    {1110, ExecuteCommand},
    {1113, CursoredFileCommand}, {3083, CursoredFileCommand}, {1112, CursoredFileCommand},
    {3084, CursoredFileCommand}, {1118, CursoredFileCommand}, {3074, CursoredFileCommand},
    {3082, FileListCommand}, {3076, FileListCommand},
    {1008, SelectAllCommand}, {3120, SelectAllCommand},
    {3184, ClipboardCommand}, {3185, ClipboardCommand}, {3186, ClipboardCommand}, {3187, ClipboardCommand},
    {1004, DriveTotals}, {1006, DriveTotals},
    // views, selection types, sorting
    {3094, ViewCommand}, {3096, ViewCommand}, {3100, ViewCommand}, {3098, ViewCommand},
    {3104, SelectionType}, {3106, SelectionType},
    {3110, SortBy}, {3112, SortBy}, {3114, SortBy}, {3116, SortBy}, {3118, SortNone},
    // windows, focus, setup
    {1104, CommandWindowCommand}, {3135, CommandWindowCommand}, {1106, CommandWindowCommand},
    {3136, CommandWindowCommand},
    {3152, ToggleArrangement}, {1012, ResetLayout}, {3153, ResetLayout},
    {3138, MessageHistoryCommand},
    {1122, FilterCommand}, {3080, FilterCommand},
    {1126, SettingsCommand}, {3146, SettingsCommand},
    {1128, Help}, {14008, Help},  // help bar
    {3156, Help}, {3158, Help}, {3162, Help}, {3160, Help}, {3166, Help}, {14006, Help},
    {3200, AboutCommand},
    {3174, CloseCommand},
    {3125, FocusPaneCommand}, {3126, FocusPaneCommand}, {3128, FocusPaneCommand},
    {3130, FocusPaneCommand}, {3132, FocusPaneCommand}, {3134, FocusPaneCommand},
    {3124, FocusFirstDialog},
};

const CommandEntry* Find(USHORT command) {
  for (const CommandEntry& entry : kTable)
    if (entry.id == command) return &entry;
  return nullptr;
}

}  // namespace

std::span<const CommandEntry> CommandTable() { return kTable; }

bool TableCommandAvailable(USHORT command) { return Find(command) != nullptr; }

void SetCommandObserver(std::function<void(USHORT)> observer) { g_observer = std::move(observer); }

void ShowDriveTotals() {
  ULONG current = 0, map = 0;
  if (DosQueryCurrentDisk(&current, &map) != NO_ERROR) {
    ReportError(msg::DriveSelectError, ERROR_BEEP, ERROR_HOLD_LONG);
    return;
  }
  DosError(FERR_DISABLEHARDERR);
  std::uint64_t total = 0, free = 0, used = 0;
  // Letters mapped into one file system share its space: it is counted once.
  std::vector<std::uint64_t> counted;
  for (int drive = 3; drive <= 26; ++drive) {
    if (!(map & (1u << (drive - 1)))) continue;
    char name[3] = {static_cast<char>('A' + drive - 1), ':', '\0'};
    char attach[512];
    ULONG length = sizeof attach;
    APIRET rc = DosQueryFSAttach(name, 0, FSAIL_QUERYNAME, attach, &length);
    if (rc == ERROR_INVALID_DRIVE || rc == ERROR_NOT_READY) continue;
    BIOSPARAMETERBLOCK parameters{};
    rc = DosQueryDeviceParameters(name, &parameters);
    // A drive that cannot be opened for direct access (a network drive) counts.
    const bool counts = rc != NO_ERROR || (parameters.fsDeviceAttr & DEVATTR_NONREMOVABLE);
    if (!counts) continue;
    const char root[4] = {name[0], ':', '\\', '\0'};
    platform::FileIdentity identity;
    if (platform::QueryFileIdentity(root, identity) == NO_ERROR) {
      if (std::find(counted.begin(), counted.end(), identity.device) != counted.end()) continue;
      counted.push_back(identity.device);
    }
    FSALLOCATE allocation{};
    if (DosQueryFSInfo(static_cast<ULONG>(drive), FSIL_ALLOC, &allocation, sizeof allocation) != NO_ERROR) continue;
    const std::uint64_t unit = std::uint64_t(allocation.cSectorUnit) * allocation.cbSector;
    const std::uint64_t driveTotal = allocation.cUnit * unit, driveFree = allocation.cUnitAvail * unit;
    total += driveTotal;
    free += driveFree;
    used += driveTotal - driveFree;
  }
  DosError(FERR_ENABLEHARDERR);
  const std::uint64_t totalKb = total >> 10, freeKb = free >> 10, usedKb = used >> 10;
  const unsigned percent = totalKb ? static_cast<unsigned>(freeKb * 100 / totalKb) : 0;
  char number[32], text[128];
  HWND panel = g_windows ? g_windows->statusPanel : nullptr;
  WinSetDlgItemText(panel, 1004, "Total Used");
  WinSetDlgItemText(panel, 1032, FormatDriveKilobytes(usedKb, number));
  WinSetDlgItemText(panel, 1006, "Total Free");
  WinSetDlgItemText(panel, 1036, FormatDriveKilobytes(freeKb, number));
  char totalText[32];
  FormatThousands(totalKb, totalText);
  std::snprintf(text, sizeof text, "%s%s%s%d%s ", "Total disk space: ", totalText, " KB - ", percent, "% free");
  ReportInfoText(text);
}

bool RunCommandTable(USHORT command) {
  if (g_observer) g_observer(command);
  FileWindowData* window = ActiveFileWindowData();
  const CommandEntry* entry = Find(command);
  if (!window || !entry) return false;
  return entry->handler(command, *window);
}

bool ClientCommand(USHORT command) {
  if (!g_windows) return false;
  if (auto* client = qobject_cast<ClientWindow*>(g_windows->client)) return client->Command(command);
  if (!FileWindowDataOf(g_windows->activeFileWindow)) return false;
  return DispatchCommand(g_windows->client, command);
}
