/*
 * Keeps the state of one file operation from its allocation to its release. A state lives on the
 * program heap and is found through a window pointer of the main client, in a slot picked by file
 * window. Setup stores it there, then copies in the directories, handles and selected records. A
 * job that never ran is undone by ReleaseOperationState.
 */
#include "fileops/operation_state.h"

#include <utility>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "platform/app_heap.h"
#include "core/app_records.h"
#include "platform/fixed_text.h"
#include "tree/drives.h"

OperationState* AllocOperationState() {
  platform::AppHeap* heap = platform::ProgramHeap();
  return heap ? platform::NewRecord<OperationState>(*heap) : nullptr;
}

void FreeOperationState(OperationState* state) {
  // The member is emptied before the call, so the callback runs at most once, while the state's
  // fields can still be read.
  if (state && state->ended) std::exchange(state->ended, nullptr)(*state);
  if (platform::AppHeap* heap = platform::ProgramHeap()) platform::DeleteRecord(*heap, state);
}

namespace {
int SlotOf(const FileWindowData* window) {
  return window == g_fileWindow2 ? SlotOperation2 : SlotOperation1;
}
}  // namespace

OperationState* OperationOf(const FileWindowData* window) {
  if (!window || !g_windows || !g_windows->client) return nullptr;
  return static_cast<OperationState*>(WinQueryWindowPtr(g_windows->client, SlotOf(window)));
}

void SetOperationOf(const FileWindowData* window, OperationState* state) {
  if (window && g_windows && g_windows->client) WinSetWindowPtr(g_windows->client, SlotOf(window), state);
}

void ReleaseOperationState(OperationState* state) {
  if (!state) return;
  // The slot may hold another state by now, which must stay reachable.
  if (state->sourceWindow && OperationOf(state->sourceWindow) == state) SetOperationOf(state->sourceWindow, nullptr);
  // What the state stood for on the window (its dialog, a start that failed) is over.
  if (state->control) state->control->Finish();
  FreeOperationState(state);
}

void ProposeOtherWindow(OperationState* state) {
  FileWindowData* other = OtherFileWindowData(state->sourceWindow);
  state->otherWindow = other;
  if (!other) return;
  CopyText(state->target, other->directory);
  CopyText(state->targetPath, other->directory);
  state->targetDialog = other->dialog;
}

// Needs sourceWindow set, as it is read without a check.
void TakeSourceWindow(OperationState* state) {
  const FileWindowData* source = state->sourceWindow;
  CopyText(state->sourceDirectory, source->directory);
  state->sourceDialog = source->dialog;
  state->sourceContainer = source->container;
  state->sourceContainerId = source->containerId;
}

FileRecord* ChooseSelection(OperationState* state) {
  if (!state) return nullptr;
  FileWindowData* window = state->sourceWindow;
  // Cleared first, so a window without a model yields nullptr and a count of 0, not an earlier
  // choice.
  state->chosen.clear();
  if (window && window->model) state->chosen = window->model->Selection().List();
  state->selectedCount = static_cast<ULONG>(state->chosen.size());
  FileRecord* first = state->chosen.empty() ? nullptr : state->chosen.front();
  state->currentRecord = first;
  return first;
}
