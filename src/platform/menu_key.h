#pragma once
// Shift+F10 asks for the focused control's pop-up menu, as the Menu key does: keyboards
// without a Menu key reach every pop-up menu the same way.
#include "platform/pm.h"

// Once, on the GUI thread, with the main frame: the key serves every window of the program.
void WinInstallMenuKeyAlias(HWND frame);
