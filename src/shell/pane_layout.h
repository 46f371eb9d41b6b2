#pragma once
// The pane layout of the main window: LayoutPanes measures, computes the places (the arithmetic
// of core/pane_geometry.h) and places the panes through WinSetWindowPos.
#include "core/pane_geometry.h"
#include "platform/pm.h"

// A pane's title strip.
constexpr USHORT FID_TITLEBAR = 0x8003;

// Lays out every pane of the main window for the active file window's dialog; moves the focus
// to it once start-up is done. Safe from any thread (runs on the GUI thread).
void LayoutPanes(HWND activeDialog);

// The file windows' title strips show which one is active. GUI thread.
void ShowActiveFileWindow();

// A new window font: the totals lines take the height it needs, and the panes are laid out again.
void RelayoutForWindowFont();

// The measured metrics StartupThread stores before the first layout: title, status, totals
// heights, tree button width and what follows from them.
void StoreLayoutMetrics();
