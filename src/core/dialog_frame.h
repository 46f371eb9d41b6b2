#pragma once
// The frame every dialog of the program shares: Move, Size and Close, and the program icon.
#include "platform/pm.h"

#include <QMargins>

class QBoxLayout;
class QPushButton;
class QWidget;

void SetupDialogFrame(HWND dialog);
// A push button of the dialog with its id and its text ("~Find"), added to the row.
QPushButton* AddDialogButton(HWND dialog, QBoxLayout* row, USHORT id, const char* text);
// A modeless dialog ends: it leaves the registry, hides, goes once its events are done, and the
// active file window has the focus again.
void EndModelessDialog(HWND dialog);
// The window's decorations around its geometry: the window manager's where it has reported
// them, else the style's title bar and border.
QMargins WindowFrameMargins(const QWidget* window);
// The window, decorations included, inside the available area of its screen. Controls that need
// more room than the area has go into a scroll area, so that each can still be reached. A dialog
// set up with SetupDialogFrame does this whenever it is shown.
void FitWindowToScreen(QWidget* window);
