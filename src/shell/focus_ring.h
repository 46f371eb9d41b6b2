#pragma once
// A ring drawn inside the control that has the keyboard focus, in every window of the program:
// the styles mark a focused list, tree or button faintly or, after a jump by a function key, not
// at all, and on the file windows' cyan and yellow the cursored record looks the same in a list
// with the focus as in one without.

class QWidget;

// Follows the focus from now on. GUI thread; once.
void InstallFocusRing();
// The ring's width in pixels.
inline constexpr int kFocusRingWidth = 2;
// The control the ring stands in, nullptr when the focus is nowhere or in a text field, which
// shows its caret.
QWidget* FocusRingTarget();
