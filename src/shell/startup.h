#pragma once
// The program from its first step to its last: records, program directory, settings, the main
// frame with its panes, the start-up threads, the message loop and the teardown.
#include <QRect>

#include "core/pane_geometry.h"

struct FileWindowData;
namespace platform {
class AppHeap;
}

// The shell hands the subsystems below it what they reach upwards: the command dispatcher,
// the pane layout, compact mode, the tree and the file operations for the file windows, and the
// report of a worker that cannot be started. Before the first window is made.
void InstallShellServices();
// Runs the program; the exit status is 0 in every case.
int RunProgram(int argc, char** argv);
// Up to two start directories from the command line (further arguments are ignored): native
// paths become drive form, the first character is upper-cased, a path too long for the
// window's field is refused (the window then opens in the program directory).
void StoreCommandLinePaths(int argc, char** argv, FileWindowData* window1, FileWindowData* window2);
// Steps of the start-up that create the frame, its client slots, the cover and the panes (all
// hidden but the cover); shows box msg::ChildWindowInitFailed and answers false when a pane cannot
// be loaded.
bool LoadMainWindow(platform::AppHeap& heap);
// The frame's outer place at start-up in the available area: without a stored place (stored
// null) the first start's share of the screen, centred; a stored one at least the standard width
// and brought inside the area.
ScreenRect StartFramePlace(const ScreenRect* stored, const ScreenRect& area, int standardWidth);
