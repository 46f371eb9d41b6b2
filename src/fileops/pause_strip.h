#pragma once
// The pause strip 13400 of a running operation: a child of the source file window, centred at
// its bottom edge. "Push/Esc to Pause" asks the worker to wait after the current file; then
// "Abort" ends the operation and "Continue" lets it go on. LoadPauseStrip and PauseOperation
// are declared with the workers.
#include "platform/os2types.h"
#include "platform/pm.h"

struct FileWindowData;

constexpr USHORT DLG_PAUSE_STRIP = 13400;
constexpr USHORT DID_PAUSE_ABORT = 13401;
constexpr USHORT DID_PAUSE_CONTINUE = 13402;
constexpr USHORT DID_PAUSE_BUTTON = 22116;

// Keeps the window's strip centred at its bottom edge (the file window calls this on resize).
void CenterPauseStrip(FileWindowData* window);
// The worker found the pause request set: Abort and Continue showing, the pause button hidden.
// Any thread.
void ShowPausedButtons(FileWindowData* window);
// F7 and F8 on a busy window: focuses the strip's pause button, or Continue while the operation
// waits paused. False when the window has no strip showing (the caller focuses the window).
// GUI thread.
bool FocusPauseStrip(FileWindowData* window);
// Hides and destroys the window's strip, if it has one. Any thread.
void DestroyPauseStrip(FileWindowData* window);
