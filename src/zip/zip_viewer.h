#pragma once
// The zip viewer (dialog 2600): the members of one archive in container 2606 (text or detail
// view), the archive buttons, the status line 2608 and pop-up menus 2626 and 3176. At most one
// is open. Its list comes from a listing worker; while that runs the viewer cannot be closed
// and takes no other archive, so its record never goes away under the worker.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/settings_record.h"
#include "core/window_ids.h"
#include "platform/os2types.h"
#include "platform/pm.h"

struct ArchiveEntry;
struct FileWindowData;
class ArchiveModel;
class JobControl;

constexpr USHORT ID_ZIP_VIEWER = 2600;
constexpr USHORT ID_ZIP_STATUS = 2608;

// The viewer's state, in the program heap while the viewer is open (client slot 15).
struct ZipViewData {
  USHORT cb;
  HWND dialog;
  HWND container;
  HWND commandMenu;  // 2626
  HWND viewMenu;     // 3176
  ArchiveModel* model;
  char archivePath[CCHMAXPATH + 2];  // as the opener gave it; empty in create mode
  ULONG createMode;                  // opened without an archive: Add reads "~Create"
  std::uint64_t extractedTotal, archivedTotal;
  ULONG entryCount;
  ULONG complete;  // the last listing read every member
  USHORT sortChoice;
  ULONG selectionType;  // 1 extended, 2 multiple
  ULONG selectedCount;
  std::uint64_t selectedBytes;
  RGBColor background;
  ULONG allSelected;
  ULONG emphasisTracking;
  // A listing worker runs on this record: set by the starter, cleared by the worker's last call
  // on the GUI thread. Closing and a new listing wait for it.
  std::atomic<ULONG> listing;
  // The archive action that holds the viewer, from its dialog's opening to its job's end: the
  // same rule for the actions that come later. GUI thread.
  std::shared_ptr<JobControl> action;
  // The archive changed while the viewer was held: it is listed again once it is free.
  ULONG relistWhenFree;
  ULONG generation;  // counts the listings, so that a late batch of an old one is dropped
  // Edits whose editor still runs: each packs its own copy back; the viewer stays open for them.
  std::atomic<ULONG> edits;
  // WorkDir closed the viewer: the work directory keeps what the file window shows.
  ULONG workDirectoryShown;
  // What the archive is (an ArchiveFormat, told when it was opened) and whether Add, Delete and
  // Edit can change it.
  ULONG format;
  ULONG readOnly;
};

// Opens the viewer (or reuses the open one) on the archive and lists it; with no path an empty
// viewer in create mode. False when refused: no unzip (msg::ZipNotFound), no work directory
// (msg::TempDirectoryFailed), a listing or an action still running (msg::ViewerBusy). GUI thread.
bool OpenZipViewer(const char* archivePath);
// The ZipView command on the window's cursored file: a path holding ".ZIP", or a file whose
// content is an archive read through libarchive, is listed; any other opens an empty viewer in
// create mode unless one is open.
void ZipViewCommand(FileWindowData* window);
// The open viewer's record, or nullptr.
ZipViewData* OpenViewer();
// Closes the open viewer unless a listing or an action runs on it (then msg::ViewerBusy, false).
// Esc, Close and the window's close box come here.
bool CloseZipViewer();
// A listing or an archive action runs on the viewer.
bool ZipViewerBusy(const ZipViewData* viewer);
// An archive action holds the viewer (its dialog is open or its job has not ended).
bool ViewerActionRunning(const ZipViewData* viewer);
// An action takes the viewer (its controls disabled) and answers the control its job runs on.
std::shared_ptr<JobControl> HoldViewer(ZipViewData* viewer);
// The action has ended: the viewer is free again, and listed again when that was asked meanwhile.
void ReleaseViewer(ZipViewData* viewer);
// Lists the archive again now, or once no listing and no action runs on it.
void RelistWhenFree(ZipViewData* viewer);

// The viewer's buttons and pop-up items 2610 ... 2620 (archive actions). An action registers
// its handler here; a command without one stays disabled.
using ViewerAction = void (*)(ZipViewData* viewer, USHORT command);
void SetViewerAction(USHORT command, ViewerAction action);
// Enables the archive commands around a job (with no entries only Add stays enabled).
void EnableViewerControls(ZipViewData* viewer, bool enable);
// The totals line on the status line.
void ShowArchiveTotals(ZipViewData* viewer);
// Orders the records: 3110 name, 3112 extension, 3114 size; any other keeps the listing's order.
void SortArchiveList(ZipViewData* viewer, USHORT sortCommand);
// A command of the viewer (buttons, menus 2626 and 3176, keys).
void ViewerCommand(ZipViewData* viewer, USHORT command);

// The selected members' names, in display order.
std::vector<std::string> SelectedMembers(const ZipViewData* viewer);
// Takes the selected records out of the list at once (a delete, before the archiver ends).
void RemoveSelectedRecords(ZipViewData* viewer);
// The status line.
void SetViewerStatus(ZipViewData* viewer, const std::string& text);
// Lists the archive shown again (after an action changed it).
void RelistArchive(ZipViewData* viewer);

// The records in display order (tests and the actions that come later).
ULONG ViewerRecordCount(const ZipViewData* viewer);
const ArchiveEntry* ViewerRecord(const ZipViewData* viewer, ULONG row);

// The viewer's archive is read through libarchive (not by unzip).
bool ViewerReadsThroughLibarchive(const ZipViewData* viewer);

// Wires Enter on a .ZIP file (or any archive libarchive reads) in a file window to the viewer;
// once at start-up.
void InstallZipViewer();
