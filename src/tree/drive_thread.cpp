/*
 * Switches a window to the drive in its driveRoot on a worker thread and loads that drive's tree.
 * DriveThread holds the window's busy mark throughout, checks A: and B: for an unrecognised
 * diskette first, and otherwise selects the drive, queries its directory and loads the tree.
 * Callers set driveRoot before starting it.
 */
#include "tree/drive_thread.h"

#include <cstring>

#include "core/app_records.h"
#include "core/worker.h"
#include "core/file_job.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/fixed_text.h"
#include "platform/threads.h"
#include "resources/message_ids.h"
#include "tree/drives.h"
#include "tree/tree_scan.h"
#include "tree/tree_services.h"
#include "tree/tree_state.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The window stays on the drive of its directory path.
void StayOnPreviousDrive(FileWindowData* window) {
  // driveRoot already names the refused drive, so it is rebuilt from the directory: "D:\WORK"
  // gives "D:\".
  CopyText(window->driveRoot, FieldText(window->directory).substr(0, 3));
  SelectDrive(window);
  QueryWindowDirectory(window);
  if (auto show = CurrentTreeServices().showWindowTree) show(window, false);
}

}  // namespace

// Relies on DriveThread having called ClassifyDrive just before.
bool NeedsFormatQuestion(const FileWindowData* window) {
  const char letter = Upper(window->driveRoot[0]);
  const DriveClass drive = DriveClassOf(letter);
  return (letter == 'A' || letter == 'B') && std::strcmp(drive.fileSystemName, "UNKNOWN") == 0 && drive.mediaByte == 0;
}

bool FormatDiskette(char) {
  ReportWarning(msg::FormatNotAvailable);
  return false;
}

bool StartDriveThread(FileWindowData* window) {
  return StartWorker([window] { DriveThread(window); }, kWorkStack);
}

void DriveThread(FileWindowData* window) {
  // A thread started from inside another drive change (the boot-drive fallback) waits for the
  // first to finish: one worker on a window at a time.
  const ActivityHold change(window->activity.BeginWhenIdle(DRIVE_BUSY));
  // Read before loading and cleared at the end on every path, so expandOnly affects one run only.
  const bool readFiles = TreeStateOf(window).expandOnly == 0;
  window->driveRoot[0] = Upper(window->driveRoot[0]);

  const char letter = window->driveRoot[0];
  bool proceed = true;
  if (letter == 'A' || letter == 'B') {
    ClassifyDrive(window);
    if (NeedsFormatQuestion(window)) {
      if (ShowMessageBox(msg::FormatDiskQuestion, BOX_YESNO, BOX_NO_ALARM) == MBID_YES) FormatDiskette(TreeStateOf(window).selectedDrive[0]);
      StayOnPreviousDrive(window);
      proceed = false;
    }
  }
  // Each step needs the one before, so the first failure skips the load. The tree is read at
  // slightly lowered priority, restored afterwards.
  if (proceed && SelectDrive(window) == NO_ERROR && QueryWindowDirectory(window) == NO_ERROR) {
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, -1, 0);
    LoadDriveTree(window, readFiles);
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  }
  TreeStateOf(window).expandOnly = 0;
}
