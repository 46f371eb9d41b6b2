#pragma once
// The frame every dialog of the program shares: Move, Size and Close, and the program icon.
#include "platform/pm.h"

void SetupDialogFrame(HWND dialog);
