/*
 * Selects or deselects every file of a window from a worker thread. The start functions pass a
 * worker body to StartWorker, and the body hands its work on the model to the GUI thread in
 * lambdas. Around the change the worker runs at time-critical priority and keeps the cursored
 * file's fields frozen. It thaws them before the final field update, then gives the focus back to
 * the container.
 */
#include "filewin/select_workers.h"

#include <cstdio>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/file_window_data.h"
#include "core/worker.h"
#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/threads.h"
#include "resources/message_ids.h"

namespace {

constexpr USHORT kFileFields[] = {ID_CURSORED_NAME, ID_CURSORED_SIZE, ID_CURSORED_DATE, ID_CURSORED_TIME,
                                  ID_CURSORED_ATTRIBUTES};

// The fields stay as they are while the marks change, so that they do not flicker.
void FreezeFileFields(bool frozen) {
  HWND panel = g_windows ? g_windows->statusPanel : nullptr;
  if (!panel) return;
  for (USHORT id : kFileFields) WinEnableWindowUpdate(WinWindowFromID(panel, id), frozen ? 0 : 1);
}

// Focus is taken only while the application is active, so a worker that ends late does not pull it
// from another program.
void FocusContainer(FileWindowData* window) {
  WinSendToGui([window] {
    if (FileContainer* container = ContainerOf(window); container && g_flags && g_flags->appActive)
      container->FocusView();
  });
}

bool Start(void (*worker)(FileWindowData*), FileWindowData* window) {
  return window && StartWorker([worker, window] { worker(window); }, kSelectStack);
}

}  // namespace

bool SelectAllFiles(FileWindowData* window) { return Start(SelectAllWorker, window); }

bool DeselectAllFiles(FileWindowData* window) { return Start(DeselectAllWorker, window); }

bool ToggleSelectAll(FileWindowData* window) {
  if (!window) return false;
  // One selected file still counts as "select all", so a window holding a single file does not
  // switch to deselecting here.
  return SelectedCount(window) < 2 ? SelectAllFiles(window) : DeselectAllFiles(window);
}

void SelectAllWorker(FileWindowData* window) {
  DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
  FreezeFileFields(true);
  ReportStatus(msg::SelectingAll);

  // The count is taken from the records themselves: they are what is selected, even when the
  // directory has changed since it was read. The marks go in without the views' own selection
  // changes, which would count as the user's.
  ULONG count = 0;
  // The lambda writes count by reference, so the send has to finish before the text below is made.
  // Without a model it returns early and the message reports 0 files.
  WinSendToGui([&] {
    FileListModel* model = window->model;
    if (!model) return;
    model->Selection().SelectAll();
    if (FileRecord* first = model->First()) {
      model->SetEmphasis(first, CRA_CURSORED, true);
      window->currentRecord = first;
    }
    count = model->Selection().Count();
  });
  FreezeFileFields(false);
  char text[64];
  std::snprintf(text, sizeof text, "%s%d%s", "Selected ", static_cast<int>(count), " file(s)...");
  ReportInfoText(text);
  WinSendToGui([] { LogFileWindowFields(); });
  FocusContainer(window);
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
}

void DeselectAllWorker(FileWindowData* window) {
  DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
  FreezeFileFields(true);
  WinSendToGui([&] {
    if (FileListModel* model = window->model) model->Selection().DeselectAll();
  });
  FreezeFileFields(false);
  ClearMessageLine();
  if (g_flags) g_flags->statusShowing = 0;
  WinSendToGui([&] {
    // Deselecting leaves the cursor where it is, so its record is shown again.
    if (FileRecord* cursored = window->model ? window->model->Cursored() : nullptr) {
      window->currentRecord = cursored;
      ShowCursoredFile(window);
    }
    LogFileWindowFields();
  });
  FocusContainer(window);
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
}
