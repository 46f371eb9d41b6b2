/*
 * Carries out menu, key and button commands by looking up their id in one table of handlers, each
 * working on the active file window. RunCommandTable tells the observer, finds the window and the
 * row, and passes on the handler's answer. True means the command was dealt with, which includes a
 * handler that quietly declines because a dialog is open or nothing is selected; false leaves it
 * to the caller. ClientCommand is the entry that routes through the client window when there is
 * one of the right class.
 */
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
#include "core/window_ids.h"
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
#include "launch/open_with.h"
#include "messages/help.h"
#include "messages/help_bar.h"
#include "messages/message_history.h"
#include "messages/messages.h"
#include "resources/command_ids.h"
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
#include "sync/compare_windows.h"
#include "sync/sync_dialog.h"
#include "tree/drive_thread.h"
#include "tree/directory_dialog.h"
#include "tree/directory_info.h"
#include "tree/directory_ops.h"
#include "tree/drive_pane.h"
#include "tree/drive_query_dialog.h"
#include "tree/drives.h"
#include "tree/find_dialog.h"
#include "tree/target_dialogs.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"
#include "zip/zip_dialogs.h"
#include "zip/zip_viewer.h"

namespace {

// Holds one observer at a time: setting another replaces it, and an empty function turns the calls
// off.
std::function<void(USHORT)> g_observer;

void FocusBack(FileWindowData& window) { SetFocusIfAllowed(window.dialog); }

void LayoutPanesNow() {
  if (g_windows) LayoutPanes(g_windows->activeFileWindow);
}

// --- drives and directories ---

bool Rescan(USHORT, FileWindowData& window) {
  // A busy window is left alone, from whichever menu or key the request comes.
  if (!BusyMark(window)) StartRescanThread(&window);  // reports msg::ThreadStartFailed itself
  // Answered as handled even when the window was busy, so that the caller does not go on to
  // process the command in another way.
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
    // No thread has started to act on the request, so the flag is withdrawn here. Left at 1, it
    // would still be standing when the next drive thread is started for this window.
    tree.expandOnly = 0;
    return false;
  }
  return true;
}

// --- directory operations ---

bool DirectoryMoveCommand(USHORT, FileWindowData& window) {
  // Any one of these six dialogs blocks the move, and the command still counts as handled. The
  // test looks at open dialogs only, not at the window's busy mark.
  for (DialogKind kind : {DialogKind::Directory, DialogKind::Copy, DialogKind::Move, DialogKind::Delete,
                          DialogKind::Zip, DialogKind::Unzip})
    if (OpenDialogOfKind(kind)) return true;
  OpenDirectoryDialog(&window, DID_DIRECTORY_MOVE_ENTRY);
  return true;
}

bool DirectoryRenameCommand(USHORT, FileWindowData& window) {
  // Either an operation on this window or a directory dialog already open, for whichever window,
  // makes the command do nothing.
  if (BusyMark(window) || OpenDialogOfKind(DialogKind::Directory)) return true;
  OpenDirectoryDialog(&window, DID_DIRECTORY_RENAME_ENTRY);
  return true;
}

bool DirectoryCreateCommand(USHORT, FileWindowData& window) {
  OpenDirectoryDialog(&window, DID_DIRECTORY_CREATE_ENTRY);
  return true;
}

bool DirectoryDeleteCommand(USHORT, FileWindowData& window) {
  if (g_settings && g_settings->confirmDirDelete)
    OpenDirectoryDialog(&window, DID_DIRECTORY_RENAME_ENTRY);
  else
    StartDeleteDirectoryWorker(&window);  // a drive root is refused there, whatever the settings
  return true;
}

bool DirectoryModifyCommand(USHORT, FileWindowData& window) {
  if (BusyMark(window) || OpenDialogOfKind(DialogKind::Directory)) return true;
  // A path of up to three characters, such as "C:\", is a drive root and cannot be renamed, so the
  // dialog starts at the create entry. "C:\WORK" has seven characters and starts at the rename
  // entry.
  OpenDirectoryDialog(&window,
                      std::strlen(window.directory) <= 3 ? DID_DIRECTORY_CREATE_ENTRY : DID_DIRECTORY_RENAME_ENTRY);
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
  // One copy dialog at a time: a second request leaves the open one as it is.
  if (g_windows->copyDialog) return true;
  if (!HasSelection(&window)) return true;
  OpenCopyDialog(&window);
  return true;
}

// The busy test has to come first. The checks for an open move dialog and for a selection return
// early, and would otherwise swallow the request to stop a move that is already running.
bool MoveCommand(USHORT, FileWindowData& window) {
  // During a move the command stops a running drop move.
  if (BusyMark(window) == OP_MOVE) {
    // This only raises a flag shared by the whole program and returns at once; the files are not
    // touched here.
    g_flags->operationAbort = 1;
    return true;
  }
  if (g_windows->moveDialog) return true;
  if (!HasSelection(&window)) return true;
  OpenMoveDialog(&window);
  return true;
}

// Cut and copy take the same path and differ only in the flag passed on, true for cut.
bool ClipboardCommand(USHORT command, FileWindowData& window) {
  switch (command) {
    case cmd::Cut: CopyFilesToClipboard(&window, true); break;
    case cmd::CopyToClipboard: CopyFilesToClipboard(&window, false); break;
    case cmd::Paste: PasteFromClipboard(&window); break;
    case cmd::CopyPath: CopyPathsToClipboard(&window); break;
    // The table sends just the four ids above, so this is reached only if a row is added without a
    // case to match. False then reports the command as not handled.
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
  // With confirmation switched off the deletion starts straight away, without a dialog. The
  // selection has been checked above in both cases.
  if (g_settings->confirmDelete)
    OpenDeleteDialog(&window);
  else
    StartDeleteNow(&window);
  return true;
}

// --- rename, filter, find ---

bool RenameCommand(USHORT, FileWindowData& window) {
  // An open rename dialog is not replaced; the focus goes back to the file window instead.
  if (g_windows->renameDialog) {
    FocusBack(window);
    return true;
  }
  if (!HasSelection(&window)) return true;
  // Unlike the directory commands, which decline silently, this one tells the user why. It comes
  // after the selection test, so the warning appears only when that test has passed.
  if (BusyMark(window)) {
    ReportWarning(msg::OperationRunning);
    return true;
  }
  OpenRenameDialog(&window);
  return true;
}

bool FilterCommand(USHORT, FileWindowData&) {
  // The dialog is given RefreshBothWindows as its callback, so a refresh that it asks for covers
  // both file windows and not just the active one.
  OpenFilterDialog(RefreshBothWindows);
  return true;
}

bool FindCommand(USHORT, FileWindowData& window) {
  // Until start-up has finished the command does nothing, yet it counts as handled.
  if (g_flags->initDone) OpenFindDialog(&window);
  return true;
}

// --- attributes, date/time and the file list ---

bool AttributesCommand(USHORT, FileWindowData& window) {
  if (!HasSelection(&window)) return true;
  // The selection is tested first, so with nothing selected the focus is not moved even when the
  // dialog is open.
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
  if (command == cmd::PrintList)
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
  // Must run before cursoredPath is read, so that the path belongs to the record chosen above. If
  // the path is empty no program is started, but the focus still returns to the window.
  ShowCursoredFile(&window);
  if (window.cursoredPath[0]) {
    switch (command) {
      case cmd::EditButton:
      case cmd::Edit: EditFile(window.cursoredPath, nullptr, 0); break;
      case cmd::BrowseButton:
      case cmd::Browse: ViewFile(window.cursoredPath); break;
      // Both print ids arrive here, the button's and the menu's, since the table sends no others
      // beyond the four above.
      default: PrintFile(window.cursoredPath, g_settings->printer); break;
    }
  }
  FocusBack(window);
  return true;
}

bool OpenWithCommand(USHORT, FileWindowData& window) {
  if (!HasSelection(&window)) return true;
  // A window without a current record takes the one under the cursor, as in CursoredFileCommand.
  // An existing record is kept.
  if (!window.currentRecord && window.model) window.currentRecord = window.model->Cursored();
  ShowCursoredFile(&window);
  OpenOpenWithDialog(&window);
  return true;
}

bool ZipView(USHORT, FileWindowData& window) {
  // There is no selection test here, unlike in the other commands on the cursored file: the record
  // under the cursor is enough.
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
  // A letter of 0 means that no drive is selected, and the tools then run on C.
  const char drive = selected ? selected : 'C';
  switch (command) {
    case cmd::DriveCheck: RunCheckDisk(drive); break;
    case cmd::DriveFormat: RunFormat(drive); break;
    default: RunFindText(drive); break;
  }
  FocusBack(window);
  return true;
}

bool CommandWindowCommand(USHORT command, FileWindowData&) {
  if (command == cmd::Os2Button || command == cmd::Os2Window)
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
    case cmd::ViewName: view = kNameView; break;
    case cmd::ViewIcon: view = kIconView; break;
    // The setting holds a complete view value, not a single switch. When it is 0, or there are no
    // settings, the built-in value is used.
    case cmd::ViewDetail: view = g_settings && g_settings->detailTitles ? g_settings->detailTitles : 0x108008; break;
    default: break;
  }
  SetFileWindowView(&window, view);
  FocusBack(window);
  return true;
}

bool SelectionType(USHORT command, FileWindowData& window) {
  // The two ids sent here become type 1 for extended and 2 for multiple selection.
  SetFileWindowSelectionType(&window, command == cmd::SelectExtended ? 1 : 2);
  return true;
}

// Select All and the status panel's "Selected" button: a second press deselects.
bool SelectAllCommand(USHORT, FileWindowData& window) { return ToggleSelectAll(&window); }

bool SynchronizeCommand(USHORT, FileWindowData&) {
  // Takes the two file windows in their fixed order, whichever of them is active; CompareCommand
  // does the same.
  dirsync::OpenSyncDialog(g_fileWindow1, g_fileWindow2);
  return true;
}

bool CompareCommand(USHORT command, FileWindowData&) {
  const auto criteria = command == cmd::CompareByContent ? dirsync::SyncCriteria::Content : dirsync::SyncCriteria::TimeAndSize;
  // A false answer is turned into the warning that two directories are needed, and the command
  // still counts as handled.
  if (!dirsync::CompareWindows(g_fileWindow1, g_fileWindow2, criteria)) ReportWarning(msg::SyncNeedsTwoDirectories);
  return true;
}

bool SortBy(USHORT command, FileWindowData& window) {
  // The command id doubles as the sort key, so the value kept in the window can be passed to
  // SortFileWindow again as it is.
  SortFileWindow(&window, command);
  window.sortKey = command;
  return true;
}

// Unsorted means the directory's own order: read it again.
bool SortNone(USHORT command, FileWindowData& window) {
  // Stored before the refresh is started, because the read runs on a worker thread and could
  // otherwise find the old key.
  window.sortKey = command;
  RefreshWindow(window.dialog);
  return true;
}

// --- windows, focus and setup ---

bool ToggleArrangement(USHORT, FileWindowData& window) {
  // The setting changes first, since both the menu text and the new layout follow from it. Going
  // from 0 to 1, for example, leaves the item reading "Vertical".
  g_settings->horizWindows = g_settings->horizWindows ? 0 : 1;
  // The item names the arrangement it switches to.
  SetMenuItemText(qobject_cast<QMenu*>(g_windows->setupMenu), cmd::SwitchArrangement,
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

// The help bar is tried only when HelpCommand declines the id. If both decline, the false answer
// goes back to the caller.
bool Help(USHORT command, FileWindowData&) { return HelpCommand(command) || HelpBarCommand(command); }

bool AboutCommand(USHORT, FileWindowData&) {
  ShowAboutWindow();
  return true;
}

bool CloseCommand(USHORT, FileWindowData&) {
  // Goes through Qt's normal close, so the frame's close event still runs and can refuse. Before
  // start-up has finished the request is ignored.
  if (g_flags->initDone && g_windows->frame) g_windows->frame->close();
  return true;
}

}  // namespace

namespace {

// Moves the focus with WinSetFocus itself, not through SetFocusIfAllowed as FocusBack does. When
// the pane offers no child to focus, the focus stays where it was.
void FocusDirectly(HWND pane) {
  if (HWND target = FocusChild(pane)) WinSetFocus(HWND_DESKTOP, target);
}

bool FocusPaneCommand(USHORT command, FileWindowData&) {
  switch (command) {
    case cmd::FocusButtonBar: FocusDirectly(g_windows->buttonBar); break;
    // Falls back to the pane as a whole while there is no drive list.
    case cmd::FocusDrives: FocusDirectly(g_windows->driveList ? g_windows->driveList : g_windows->drivePane); break;
    case cmd::FocusTree: {
      // The second tree is preferred when it is shown within the tree pane. isVisibleTo asks about
      // the pane only, so the choice is the same even if the pane itself is hidden at that moment.
      HWND tree = g_windows->treeContainer1;
      if (g_windows->treeContainer2 && g_windows->treeContainer2->isVisibleTo(g_windows->treePane))
        tree = g_windows->treeContainer2;
      FocusDirectly(tree ? tree : g_windows->treePane);
      break;
    }
    case cmd::FocusWindow1:
    case cmd::FocusWindow2: {
      FileWindowData* target = command == cmd::FocusWindow1 ? g_fileWindow1 : g_fileWindow2;
      // A busy window is reached at its pause strip, where the keys can pause or go on.
      if (target && !FocusPauseStrip(target)) FocusDirectly(target->container ? target->container : target->dialog);
      break;
    }
    case cmd::FocusStatusPanel: FocusDirectly(g_windows->statusPanel); break;
  }
  return true;
}

bool FocusFirstDialog(USHORT, FileWindowData&) {
  // The loop body returns on its first pass, so only the first entry gets the focus. The code
  // after the loop is reached only when the list is empty.
  for (const DialogEntry& entry : OpenDialogs(DialogRoleFirstFocus)) {
    entry.dialog->activateWindow();
    WinSetFocus(HWND_DESKTOP, FirstFocusControl(entry));
    return true;
  }
  // With no registered dialog, the settings notebook comes next, then the information dialog, each
  // only if it is visible, and at last the main frame.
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
    {cmd::DriveRescan, Rescan}, {cmd::TreeRescan, Rescan},
    {cmd::DriveQuery, DriveQueryCommand},
    {cmd::DriveCheck, DriveToolCommand}, {cmd::DriveFormat, DriveToolCommand}, {cmd::FindText, DriveToolCommand},
    {cmd::FindButton, FindCommand}, {cmd::FindFile, FindCommand},
    {cmd::TreeExpand, Expand},
    {cmd::DirectoryMove, DirectoryMoveCommand}, {cmd::DirectoryRename, DirectoryRenameCommand},
    {cmd::DirectoryCreate, DirectoryCreateCommand},
    {cmd::DirectoryDelete, DirectoryDeleteCommand}, {cmd::DirModButton, DirectoryModifyCommand},
    {cmd::DirectoryQuery, DirectoryInfoCommand},
    // files
    {cmd::CopyButton, CopyCommand}, {cmd::Copy, CopyCommand},
    {cmd::MoveButton, MoveCommand}, {cmd::Move, MoveCommand},
    {cmd::DeleteButton, DeleteCommand}, {cmd::Delete, DeleteCommand},
    {cmd::NameButton, RenameCommand}, {cmd::Rename, RenameCommand},
    {cmd::AttributesButton, AttributesCommand}, {cmd::Attributes, AttributesCommand},
    {cmd::DateButton, DateTimeCommand}, {cmd::TimeButton, DateTimeCommand}, {cmd::DateTime, DateTimeCommand},
    {cmd::Zip, ZipSelected}, {cmd::Unzip, UnzipSelected},
    {cmd::ZipView, ZipView}, {cmd::ViewerDelete, ZipViewerDelete},
    {cmd::Execute, ExecuteCommand},
    {cmd::EditButton, CursoredFileCommand}, {cmd::Edit, CursoredFileCommand},
    {cmd::BrowseButton, CursoredFileCommand},
    {cmd::Browse, CursoredFileCommand}, {cmd::PrintButton, CursoredFileCommand}, {cmd::Print, CursoredFileCommand},
    {cmd::OpenWith, OpenWithCommand},
    {cmd::SaveList, FileListCommand}, {cmd::PrintList, FileListCommand},
    {cmd::CompareDirectories, CompareCommand}, {cmd::CompareByContent, CompareCommand},
    {cmd::Synchronize, SynchronizeCommand},
    {cmd::SelectedButton, SelectAllCommand}, {cmd::SelectAll, SelectAllCommand},
    {cmd::Cut, ClipboardCommand}, {cmd::CopyToClipboard, ClipboardCommand}, {cmd::Paste, ClipboardCommand},
    {cmd::CopyPath, ClipboardCommand},
    {cmd::DriveUsedButton, DriveTotals}, {cmd::DriveFreeButton, DriveTotals},
    // views, selection types, sorting
    {cmd::ViewText, ViewCommand}, {cmd::ViewName, ViewCommand}, {cmd::ViewIcon, ViewCommand},
    {cmd::ViewDetail, ViewCommand},
    {cmd::SelectExtended, SelectionType}, {cmd::SelectMultiple, SelectionType},
    {cmd::SortName, SortBy}, {cmd::SortExt, SortBy}, {cmd::SortSize, SortBy}, {cmd::SortDate, SortBy},
    {cmd::SortNone, SortNone},
    // windows, focus, setup
    {cmd::Os2Button, CommandWindowCommand}, {cmd::Os2Window, CommandWindowCommand},
    {cmd::DosButton, CommandWindowCommand},
    {cmd::DosWindow, CommandWindowCommand},
    {cmd::SwitchArrangement, ToggleArrangement}, {cmd::SizeButton, ResetLayout}, {cmd::ResetLayout, ResetLayout},
    {cmd::MessageHistory, MessageHistoryCommand},
    {cmd::FilterButton, FilterCommand}, {cmd::Filters, FilterCommand},
    {cmd::SettingsButton, SettingsCommand}, {cmd::Settings, SettingsCommand},
    {cmd::HelpButton, Help}, {cmd::ExitHelp, Help},  // help bar
    {cmd::HelpIndex, Help}, {cmd::GeneralHelp, Help}, {cmd::KeysHelp, Help}, {cmd::UsingHelp, Help},
    {cmd::ProductInfo, Help}, {cmd::ProductInfoButton, Help},
    {cmd::About, AboutCommand},
    {cmd::Close, CloseCommand},
    {cmd::FocusButtonBar, FocusPaneCommand}, {cmd::FocusDrives, FocusPaneCommand},
    {cmd::FocusTree, FocusPaneCommand},
    {cmd::FocusWindow1, FocusPaneCommand}, {cmd::FocusWindow2, FocusPaneCommand},
    {cmd::FocusStatusPanel, FocusPaneCommand},
    {cmd::FocusDialog, FocusFirstDialog},
};

// Searches from the top and stops at the first match, so an id entered twice would always use its
// first row. Null means that there is no row.
const CommandEntry* Find(USHORT command) {
  for (const CommandEntry& entry : kTable)
    if (entry.id == command) return &entry;
  return nullptr;
}

}  // namespace

// The span refers to a constant table that lasts as long as the program, so callers may keep it.
std::span<const CommandEntry> CommandTable() { return kTable; }

// Says only that a row exists. The handler may still decline at the time, for instance because
// nothing is selected.
bool TableCommandAvailable(USHORT command) { return Find(command) != nullptr; }

void SetCommandObserver(std::function<void(USHORT)> observer) { g_observer = std::move(observer); }

// Adds up the fixed drives from C to Z, then writes the sums to the status panel and the message
// line. A drive that fails one of the queries that matter is left out, and the rest are still
// counted.
void ShowDriveTotals() {
  ULONG current = 0, map = 0;
  if (DosQueryCurrentDisk(&current, &map) != NO_ERROR) {
    ReportError(msg::DriveSelectError, ERROR_BEEP, ERROR_HOLD_LONG);
    return;
  }
  // Keeps hard-error pop-ups away while drives that may not be ready are probed. It must be paired
  // with the enabling call after the loop, so the loop skips a drive with continue and does not
  // return.
  DosError(FERR_DISABLEHARDERR);
  std::uint64_t total = 0, free = 0, used = 0;
  // Letters mapped into one file system share its space: it is counted once.
  std::vector<std::uint64_t> counted;
  for (int drive = 3; drive <= 26; ++drive) {
    // Bit 0 of the map stands for A, so drive 3, which is C, is tested with the mask 4.
    if (!(map & (1u << (drive - 1)))) continue;
    char name[3] = {static_cast<char>('A' + drive - 1), ':', '\0'};
    char attach[512];
    // Set anew for each drive, because the call takes the buffer's size in this variable and gives
    // back the length used.
    ULONG length = sizeof attach;
    APIRET rc = DosQueryFSAttach(name, 0, FSAIL_QUERYNAME, attach, &length);
    // Only these two answers rule the drive out; another error here still lets it go on to the
    // checks below.
    if (rc == ERROR_INVALID_DRIVE || rc == ERROR_NOT_READY) continue;
    BIOSPARAMETERBLOCK parameters{};
    rc = DosQueryDeviceParameters(name, &parameters);
    // A drive that cannot be opened for direct access (a network drive) counts.
    const bool counts = rc != NO_ERROR || (parameters.fsDeviceAttr & DEVATTR_NONREMOVABLE);
    if (!counts) continue;
    const char root[4] = {name[0], ':', '\\', '\0'};
    platform::FileIdentity identity;
    // If C and D both report device 42, D is skipped. When the identity cannot be read, the drive
    // is counted without this check.
    if (platform::QueryFileIdentity(root, identity) == NO_ERROR) {
      if (std::find(counted.begin(), counted.end(), identity.device) != counted.end()) continue;
      counted.push_back(identity.device);
    }
    FSALLOCATE allocation{};
    if (DosQueryFSInfo(static_cast<ULONG>(drive), FSIL_ALLOC, &allocation, sizeof allocation) != NO_ERROR) continue;
    // Widened to 64 bits before multiplying. With 8 sectors of 512 bytes a unit is 4096 bytes, and
    // 1,048,576 such units already come to 4 GB, more than 32 bits can hold.
    const std::uint64_t unit = std::uint64_t(allocation.cSectorUnit) * allocation.cbSector;
    const std::uint64_t driveTotal = allocation.cUnit * unit, driveFree = allocation.cUnitAvail * unit;
    total += driveTotal;
    free += driveFree;
    used += driveTotal - driveFree;
  }
  DosError(FERR_ENABLEHARDERR);
  const std::uint64_t totalKb = total >> 10, freeKb = free >> 10, usedKb = used >> 10;
  // Rounded down: 500 KB free of 2000 gives 50000 / 2000 = 25. A total of 0 gives 0 percent and
  // avoids the division.
  const unsigned percent = totalKb ? static_cast<unsigned>(freeKb * 100 / totalKb) : 0;
  char number[32], text[128];
  HWND panel = g_windows ? g_windows->statusPanel : nullptr;
  WinSetDlgItemText(panel, cmd::DriveUsedButton, "Total Used");
  // The same buffer serves the free figure below, so this text has to be handed to the panel
  // before the next one is formatted.
  WinSetDlgItemText(panel, ID_DRIVE_USED, FormatDriveKilobytes(usedKb, number));
  WinSetDlgItemText(panel, cmd::DriveFreeButton, "Total Free");
  WinSetDlgItemText(panel, ID_DRIVE_FREE, FormatDriveKilobytes(freeKb, number));
  char totalText[32];
  FormatThousands(totalKb, totalText);
  std::snprintf(text, sizeof text, "%s%s%s%d%s ", "Total disk space: ", totalText, " KB - ", percent, "% free");
  ReportInfoText(text);
}

bool RunCommandTable(USHORT command) {
  // Told before the lookup, so the observer also hears of ids without a row and of commands given
  // while no file window is active.
  if (g_observer) g_observer(command);
  FileWindowData* window = ActiveFileWindowData();
  const CommandEntry* entry = Find(command);
  // Checked here once for every row, which is why the handlers take the window by reference and do
  // not test it for null.
  if (!window || !entry) return false;
  return entry->handler(command, *window);
}

bool ClientCommand(USHORT command) {
  if (!g_windows) return false;
  // A client of this class decides for itself through its Command method. For another kind of
  // client the command goes to DispatchCommand, provided that the active window has file window
  // data.
  if (auto* client = qobject_cast<ClientWindow*>(g_windows->client)) return client->Command(command);
  if (!FileWindowDataOf(g_windows->activeFileWindow)) return false;
  return DispatchCommand(g_windows->client, command);
}
