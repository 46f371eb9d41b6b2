#pragma once
// The record of one file window (two instances, in the program's heap).
#include <atomic>
#include <cstdint>

#include "core/settings_record.h"
#include "core/window_activity.h"
#include "core/window_part.h"
#include "platform/os2types.h"
#include "platform/pm.h"

struct FileRecord;
class FileListModel;

// The kinds of the long activities on a file window (WindowActivity).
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
  // What runs on the window: a drive or tree worker, a file operation or a drop, a dialog that
  // sets one up. Busy while its control is.
  WindowActivity activity;
  APIRET readError;       // why the last read found no files (0: it could list the directory)
  APIRET startPathError;  // why the start directory of the command line was not taken
  // The tree and the drive the window shows in the tree pane are the tree floor's
  // (TreeStateOf, src/tree/tree_state.h).
  WindowPartSlot treePart;
  // How the window follows its directory for changes from outside (src/filewin/window_watch.h).
  WindowPartSlot watchPart;

  // file window
  HWND leftPane;                      // detail view: the name column's pane
  HWND rightPane;                     // detail view: the other columns' pane
  HWND fileMenu;                      // pop-up menu 3060
  HWND optionsMenu;                   // pop-up menu 3091

  // file operations
  HWND pauseWindow;              // pause strip 13400 of the running operation, or nullptr
};
