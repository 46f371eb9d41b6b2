#pragma once
// The tree floor's part of a file window: the tree it shows in the tree pane and the drive that
// tree is of. Made on the window's first use here (from any thread), freed with the window.
#include <atomic>

#include "core/file_window_data.h"
#include "core/window_part.h"
#include "platform/os2types.h"

struct TreeRecord;
struct TreeRecords;
class TreeModel;

struct TreeState : WindowPart {
  // tree
  TreeModel* treeModel = nullptr;            // the records the tree container shows
  USHORT treeContainerId = 0;                // 1310 or 1320
  USHORT treeCountId = 0;                    // count static 1331 or 1332
  std::atomic<ULONG> directoryCount{0};      // the root counts as one (the scan counts, the GUI shows)
  TreeRecord* directoryRecord = nullptr;     // the record of the directory path
  TreeRecord* selectedRecord = nullptr;      // the record selected in the tree
  TreeRecord* recentRecord = nullptr;        // the record inserted last
  TreeRecords* treeBuild = nullptr;          // the tree a load is building, apart from the model
  std::atomic<ULONG> expandOnly{0};          // the load only re-expands: the file list stays (set by Expand)
  std::atomic<ULONG> expandedMode{0};        // every record with children shown expanded (a scan reads it)
  ULONG scanRequest = 0;                     // this load scans instead of taking the cache
  std::atomic<ULONG> shownCount{0};          // the count the count static is to show
  std::atomic<ULONG> countPosted{0};         // a count update is on its way to the GUI thread

  // drive
  char selectedDrive[4] = {};                // "C:\": the drive last chosen in the drive list for this window
  char treeDirectory[CCHMAXPATH] = {};       // the directory selected in the window's tree
  std::atomic<ULONG> driveRecovery{0};       // a failed drive change is falling back: no second fallback
};

TreeState& TreeStateOf(FileWindowData& window);
const TreeState& TreeStateOf(const FileWindowData& window);
inline TreeState& TreeStateOf(FileWindowData* window) { return TreeStateOf(*window); }
inline const TreeState& TreeStateOf(const FileWindowData* window) { return TreeStateOf(*window); }
