#pragma once
// The one command dispatcher: menus, accelerators, the button bar, the help bar and the status
// panel hand it their command ids. It acts on the active file window.
#include "platform/pm.h"

// Answers true when the command was handled. window is the window the command came from.
bool DispatchCommand(HWND window, USHORT command);

// Gives window the focus only while the program holds the focus and the window exists.
void SetFocusIfAllowed(HWND window);
