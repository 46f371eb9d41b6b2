#pragma once
// A file window (dialog 1400 or 1500): its container (1410 or 1510) over the window's records,
// and the totals line (1420 or 1520); activation, selection tracking, Enter, the two pop-up
// menus and the window's keys.
#include <Qt>

#include "filewin/panel_fields.h"
#include "platform/pm.h"

struct FileRecord;
struct RGBColor;

struct FileWindowData;
class QKeyEvent;

// Loads the window and creates its FileWindowData in the program heap; nullptr on failure.
HWND LoadFileWindow(HWND client, int windowNumber, FileWindowData** data);
// The FileWindowData of a file window dialog.
FileWindowData* FileWindowDataOf(HWND dialog);

// View flags (low four bits: 1 text, 2 name, 4 icon, 8 detail) shown and kept in the window's
// view setting.
void SetFileWindowView(FileWindowData* window, ULONG flags);
// 1 extended, 2 multiple; kept in the window's selection-type setting.
void SetFileWindowSelectionType(FileWindowData* window, ULONG type);
// The window's background colour (kept in its record): the container, the window and its tree
// take it at once, the drive list too while the window is the active one.
void SetFileWindowBackground(FileWindowData* window, const RGBColor& colour);
// Copies both windows' split bar positions into the settings.
void StoreSplitBars();

// True when the window's container has a selected record; otherwise warning msg::NoFilesSelected.
bool HasSelection(FileWindowData* window);

// The window became the active one (focus moved into it from elsewhere).
void ActivateFileWindow(FileWindowData* window);
// Shows the count and bytes of the selection after the user changed it.
void TrackSelection(FileWindowData* window);
// The status panel's selected bytes: empty without a selection.
void ShowSelectionBytes(const FileWindowData* window);
// The container's scroll notification.
void FileWindowScrolled(FileWindowData* window);

// Enter or a double click: programs go to the launcher, zip files to the zip viewer, the rest
// to the viewer.
enum class FileOpener { Execute, ZipViewer, Viewer };
FileOpener OpenerForPath(const char* path);
// Whether a file's content makes it an archive the zip viewer opens (installed by the viewer).
using ArchiveProbe = bool (*)(const char* path);
void SetArchiveProbe(ArchiveProbe probe);
void OpenCursoredFile(FileWindowData* window);
// Enter on a link to a directory: the window goes there when a drive reaches it; otherwise the
// message line says where it points.
void EnterDirectoryLink(FileWindowData* window, const FileRecord* link);
// The launcher, zip viewer and viewer register here; until one has, its call answers
// "not available" on the message line.
using FileOpenFunction = bool (*)(FileWindowData* window, const char* path);
void SetFileOpener(FileOpener opener, FileOpenFunction function);
// The registered opener on a path outside any window (a member unpacked from an archive);
// false when none is registered or it refused the file.
bool OpenWithOpener(FileOpener opener, const char* path);
// Edit with an end to wait for: the launcher registers it. 1 when a session was asked for, 0 when
// the file was refused (or no launcher is there); *sessionId 0 when none started.
using EditWithEndFunction = int (*)(const char* path, const char* terminationQueue, USHORT related, ULONG* sessionId);
void SetEditWithEnd(EditWithEndFunction function);
int EditWithEnd(const char* path, const char* terminationQueue, USHORT related, ULONG* sessionId);

// A command arriving at the file window: commands that need a selection check for one (warning
// msg::NoFilesSelected) and make the first selected record current; all go on to the dispatcher.
bool FileWindowCommand(FileWindowData* window, USHORT command);
bool CommandNeedsSelection(USHORT command);

// Pop-up menus 3060 and 3091 at a screen point (top-left form).
void ShowFileMenu(FileWindowData* window, int x, int y);
void ShowWindowOptionsMenu(FileWindowData* window, int x, int y);
// Brings the menus' texts, checks and enabling up to date, without showing them.
void UpdateFileMenu(FileWindowData* window);
void UpdateWindowOptionsMenu(FileWindowData* window);

// True while a Copy, Move, Delete, Zip, Unzip or Modify Directory dialog is open.
bool IsOperationDialogOpen();

// The window's keys: where a focus move goes (nullptr: the key moves no focus).
HWND FileWindowKeyTarget(const FileWindowData& window, int key, Qt::KeyboardModifiers modifiers);
// A virtual key of the window: answers true when it consumed the key.
bool HandleFileWindowKey(FileWindowData* window, QKeyEvent* event);
// Keys the window takes before the accelerators and the view see them.
bool IsFileWindowKey(const QKeyEvent* event);
// Ctrl+/ (select all unless all are selected) and Ctrl+\ (deselect all).
void ContainerSelectKey(FileWindowData* window, bool selectAll);
