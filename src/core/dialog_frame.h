#pragma once
// The frame every dialog of the program shares: Move, Size and Close, and the program icon.
#include "platform/pm.h"

class QBoxLayout;
class QPushButton;

void SetupDialogFrame(HWND dialog);
// A push button of the dialog with its id and its text ("~Find"), added to the row.
QPushButton* AddDialogButton(HWND dialog, QBoxLayout* row, USHORT id, const char* text);
// A modeless dialog ends: it leaves the registry, hides, goes once its events are done, and the
// active file window has the focus again.
void EndModelessDialog(HWND dialog);
