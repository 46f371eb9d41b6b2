#pragma once
// The Message History dialog 9000: the ten newest texts of one level at a time.
#include "platform/pm.h"

// Opens the dialog (modeless, a new one each time); answers it. Any thread.
HWND ShowMessageHistory();
