#pragma once
// Shift+F10 asks for the focused control's pop-up menu, as the Menu key does: keyboards
// without a Menu key reach every pop-up menu the same way.

// Once per program, on the GUI thread after the application object exists.
void WinInstallMenuKeyAlias();
