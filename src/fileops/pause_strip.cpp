/*
 * Puts up, drives and takes down the strip of a window with a running operation. The window's
 * pauseWindow is the shared state: loading sets it, destroying clears it, and the other calls look
 * the strip up there and do nothing without one. Loading, pausing and destroying are sent to the
 * GUI thread, progress is posted to it.
 */
#include "fileops/pause_strip.h"

#include <QPushButton>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "fileops/operation_state.h"

namespace {

// The cast gives nullptr for an empty pauseWindow and for a widget of another class alike, so
// callers need one test.
PauseStrip* StripOf(const FileWindowData* window) {
  return window ? dynamic_cast<PauseStrip*>(window->pauseWindow) : nullptr;
}

}  // namespace

void CenterPauseStrip(FileWindowData* window) {
  if (PauseStrip* strip = StripOf(window)) strip->Center();
}

HWND LoadPauseStrip(OperationState* state) {
  if (!state || !state->sourceWindow) return nullptr;
  FileWindowData* window = state->sourceWindow;
  HWND result = nullptr;
  WinSendToGui([&] {
    if (!window->dialog) return;
    // Must come before the new strip is stored: pauseWindow is the pointer by which the old one is
    // found and deleted.
    if (window->pauseWindow) DestroyPauseStrip(window);
    auto* strip = new PauseStrip(window->dialog, state->control);
    window->pauseWindow = strip;
    strip->show();
    result = strip;
  });
  return result;
}

void PauseOperation(FileWindowData* window) {
  WinSendToGui([window] {
    PauseStrip* strip = StripOf(window);
    // Without a strip nothing could let the operation go on again: no pause.
    if (!strip || !window->activity.Busy() || !OperationOf(window)) return;
    strip->Pause();
    strip->AbortButton()->setFocus();
  });
}

bool FocusPauseStrip(FileWindowData* window) {
  PauseStrip* strip = StripOf(window);
  if (!strip || !window->activity.Busy() || !strip->isVisible()) return false;
  QPushButton* button = strip->FocusButton();
  if (!button) return false;
  WinSetFocus(HWND_DESKTOP, button);
  return true;
}

void ShowPausedButtons(FileWindowData* window) {
  WinSendToGui([window] {
    if (PauseStrip* strip = StripOf(window); strip && strip->isVisible()) strip->ShowPaused(true);
  });
}

void SetPauseStripProgress(FileWindowData* window, std::uint64_t done, std::uint64_t total, std::uint64_t bytesDone,
                           std::uint64_t bytesTotal) {
  // The values are captured by copy because the worker does not wait. The strip is looked up when
  // the post runs, so one destroyed meanwhile is skipped.
  WinPostToGui([window, done, total, bytesDone, bytesTotal] {
    if (PauseStrip* strip = StripOf(window)) strip->SetProgress(done, total, bytesDone, bytesTotal);
  });
}

void DestroyPauseStrip(FileWindowData* window) {
  if (!window) return;
  WinSendToGui([window] {
    QWidget* strip = window->pauseWindow;
    // Cleared before the strip is hidden and deleted, so that code run by either step finds no
    // strip.
    window->pauseWindow = nullptr;
    if (!strip) return;
    strip->hide();
    delete strip;
  });
}
