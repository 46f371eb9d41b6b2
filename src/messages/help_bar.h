#pragma once
// The help bar (dialog 14000): six help buttons shown in the button bar's place.
#include "platform/pm.h"

constexpr USHORT HELP_BAR_ID = 14000;

// Creates the bar as a hidden child of client (its handle goes into AppWindows).
HWND LoadHelpBar(HWND client);
// Gives the bar the button bar's place and size and spreads its buttons across it; the pane
// layout calls it on every layout while the help bar shows.
void PlaceHelpBar(HWND bar);
// Command 1128: the help bar (created on first use) replaces the button bar; the focus goes to
// its Help Index button.
void ShowHelpBar();
// Command 14008: the button bar comes back and the focus returns to the active file window.
void HideHelpBar();
// Commands 1128 and 14008 (ShowHelpBar, HideHelpBar); answers false for any other command.
bool HelpBarCommand(USHORT command);
// Whether the bar holds the focus (its border is raised then, sunken otherwise).
bool HelpBarActive(HWND bar);
