#pragma once
// The record of one file window (two instances, in the program's heap).
#include <atomic>
#include <cstdint>

#include "core/settings_record.h"
#include "platform/os2types.h"
#include "platform/pm.h"

struct FileRecord;
struct TreeRecord;
struct TreeRecords;
class TreeModel;
class FileListModel;

// Long operation running on a file window.
enum : USHORT {
  OP_IDLE = 0, OP_COPY = 0x10, OP_MOVE = 0x20, OP_DELETE = 0x30, OP_ZIP = 0x50, OP_UNZIP = 0x60,
  OP_DRIVE = 0x70, OP_ATTRIBUTES = 0x100, OP_DATETIME = 0x110, OP_ARCHIVE = 0x120, OP_DIRDELETE = 0x130
};

struct FileWindowData {
  USHORT cb;
  HWND dialog;           // dialog 1400 or 1500
  USHORT dialogId;
  HWND container;        // container 1410 or 1510
  USHORT containerId;
  USHORT statusLineId;   // totals line 1420 or 1520
  HWND treeContainer;    // 1310 or 1320
  FileListModel* model;  // the container's records
  char directory[CCHMAXPATH];
  ULONG driveNumber;  // 1 = A:
  ULONG driveMap;
  char driveRoot[4];  // "C:\"
  ULONG viewFlags;
  USHORT sortKey;
  ULONG selectionType;  // 1 extended, 2 multiple
  RGBColor background;
  // The totals and the record in hand are shared by the GUI thread and the workers (directory
  // reads, file operations). The selection is the model's (FileListModel::Selection).
  std::atomic<ULONG> fileCount;
  std::atomic<std::uint64_t> totalBytes;
  std::atomic<FileRecord*> currentRecord;
  char cursoredPath[CCHMAXPATH + 2];  // room for the quotes around a path with a blank
  char scratch[CCHMAXPATH];
  // The operation running on the window (OP_*): a drive or tree worker, a file operation or a
  // drop; 0 when idle. Written by the GUI thread and the workers.
  std::atomic<USHORT> operationCode;
  APIRET readError;       // why the last read found no files (0: it could list the directory)
  APIRET startPathError;  // why the start directory of the command line was not taken
  // tree
  TreeModel* treeModel;         // the records the tree container shows
  USHORT treeContainerId;       // 1310 or 1320
  USHORT treeCountId;           // count static 1331 or 1332
  std::atomic<ULONG> directoryCount;  // the root counts as one (the scan counts, the GUI shows)
  TreeRecord* directoryRecord;  // the record of the directory path
  TreeRecord* selectedRecord;   // the record selected in the tree
  TreeRecord* recentRecord;     // the record inserted last
  TreeRecords* treeBuild;       // the tree a load is building, apart from the model
  std::atomic<ULONG> expandOnly;  // the load only re-expands: the file list stays (set by Expand)
  std::atomic<ULONG> expandedMode;  // every record with children shown expanded (a scan reads it)
  ULONG scanRequest;            // this load scans instead of taking the cache
  ULONG shownCount;             // the count the count static is to show (atomic access)
  ULONG countPosted;            // a count update is on its way to the GUI thread (atomic access)

  // drives
  char selectedDrive[4];           // "C:\": the drive last chosen in the drive list for this window
  char treeDirectory[CCHMAXPATH];  // the directory selected in the window's tree
  std::atomic<ULONG> driveRecovery;  // a failed drive change is falling back: no second fallback

  // file window
  HWND leftPane;                      // detail view: the name column's pane
  HWND rightPane;                     // detail view: the other columns' pane
  HWND fileMenu;                      // pop-up menu 3060
  HWND optionsMenu;                   // pop-up menu 3091

  // file operations
  HWND pauseWindow;              // pause strip 13400 of the running operation, or nullptr
};
