#pragma once
// The Modify Directory dialog (2300): move, rename, delete and create for the directory selected
// in the active window's tree. Modeless, one at a time, GUI thread.
#include "core/file_window_data.h"
#include "platform/pm.h"

constexpr USHORT ID_DIRECTORY_DIALOG = 2300;

// What the rename entry's rules decide from the two windows and the directory's contents.
struct RenameRulesInput {
  bool sameTreeDirectory;   // both windows' trees select this directory
  bool activeBusy;
  bool otherBusySameDrive;  // the other window is busy on this drive
  bool isRoot;
  bool nameChanged;         // the entry's text differs from the directory's name
  bool hasSubdirectories, hasFiles;
};
struct RenameRulesResult {
  bool rename, remove, removeFiles, removeBranch, entry;
  USHORT defaultButton;  // 0: none
  const char* notice;    // nullptr: hidden
  bool focusCreate;
};
RenameRulesResult RenameRules(const RenameRulesInput& in);

struct MoveRulesInput {
  bool sameTreeDirectory, activeBusy, otherBusySameDrive;
  bool entryIsTreeDirectory;  // the entry names the directory itself (a drive root)
  bool entryIsParent;         // unchanged
};
struct MoveRulesResult {
  bool entry, move, defaultMove, focusCreate;
};
MoveRulesResult MoveRules(const MoveRulesInput& in);

// Opens the dialog for the window (or brings the open one forward) and focuses the control.
HWND OpenDirectoryDialog(FileWindowData* window, USHORT focusId);
