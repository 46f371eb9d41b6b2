#pragma once
// The button bar (dialog 1100) across the top of the client: thirteen command buttons.
#include "platform/pm.h"

// The bar's width sets the frame's standard width.
constexpr int kButtonBarWidth = 792;
HWND LoadButtonBar(HWND client);
// Disables the buttons of pane whose command the command table lacks, as their menu items.
void DisableUnavailableButtons(HWND pane);
