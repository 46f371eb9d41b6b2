/*
 * Takes a file window to a directory: on the window's own drive a worker thread shows the tree
 * again, on another the drive thread takes over. The window's fields are filled in before either
 * thread starts.
 */
#include "tree/tree_enter.h"

#include <string>
#include <strings.h>

#include "core/commands.h"
#include "core/worker.h"
#include "platform/dos.h"
#include "platform/fixed_text.h"
#include "platform/threads.h"
#include "tree/drive_thread.h"
#include "tree/drives.h"
#include "tree/tree_model.h"
#include "tree/tree_services.h"
#include "tree/tree_state.h"

void TreeEnterThread(FileWindowData* window) {
  if (auto show = CurrentTreeServices().showWindowTree) show(window, true);
}

bool StartTreeEnterThread(FileWindowData* window) {
  return StartWorker([window] { TreeEnterThread(window); }, kReadStack);
}

void EnterLinkedDirectory(FileWindowData* window, const char* path) {
  if (!window || !path || std::string_view(path).size() < 3 || BusyMark(*window) != 0) return;
  const std::string target(path);
  // Letter and colon decide, in either case: "c:\DATA" is on the drive of a window at "C:\".
  if (strncasecmp(target.c_str(), window->driveRoot, 2) == 0) {
    CopyText(window->directory, target);
    TreeState& state = TreeStateOf(window);
    state.directoryRecord = state.treeModel ? TreeRecordOfPath(state.treeModel->Root(), target) : nullptr;
    StartTreeEnterThread(window);
    return;
  }
  // The drive thread reads the window's directory as the drive's current one.
  if (DosSetCurrentDir(target.c_str()) != NO_ERROR) return;
  // Comes after the directory change, so that a failed one leaves the window's fields as they
  // were.
  CopyText(window->driveRoot, target.substr(0, 3));
  CopyText(TreeStateOf(window).selectedDrive, target.substr(0, 3));
  StartDriveThread(window);
}
