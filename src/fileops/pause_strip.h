#pragma once
// A file window's pause strip (core/pause_strip.h) for the operation it runs: kept as the
// window's pause window, driven through the window's operation state.
#include "core/pause_strip.h"
#include "platform/os2types.h"
#include "platform/pm.h"

struct FileWindowData;
struct OperationState;

// Loads the strip as a child of the source file window and keeps it as the window's pause
// window. Any thread.
HWND LoadPauseStrip(OperationState* state);
// Esc in a file window that runs an operation: pause request set, Abort made the default and
// focused.
void PauseOperation(FileWindowData* window);
// Keeps the window's strip centred at its bottom edge (the file window calls this on resize).
void CenterPauseStrip(FileWindowData* window);
// The worker found the pause request set: Abort and Continue showing, the pause button hidden.
// Any thread.
void ShowPausedButtons(FileWindowData* window);
// The operation's count on the strip's bar (total 0: no end known), the bar filled by the bytes
// gone through when their total is known (bytesTotal 0: by the count). Any thread.
void SetPauseStripProgress(FileWindowData* window, std::uint64_t done, std::uint64_t total,
                           std::uint64_t bytesDone = 0, std::uint64_t bytesTotal = 0);
// F7 and F8 on a busy window: focuses the strip's pause button, or Continue while the operation
// waits paused. False when the window has no strip showing (the caller focuses the window).
// GUI thread.
bool FocusPauseStrip(FileWindowData* window);
// Hides and destroys the window's strip, if it has one. Any thread.
void DestroyPauseStrip(FileWindowData* window);
