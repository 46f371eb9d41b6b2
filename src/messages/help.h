#pragma once
// Help panels by number.
#include <functional>

#include "platform/os2types.h"

// Shows help panel panelId in the program's help window.
void ShowHelpPanel(USHORT panelId);

// Until the help window is built, a request goes to this handler (none: nothing is shown).
void SetHelpPanelHandler(std::function<void(USHORT panelId)> handler);
