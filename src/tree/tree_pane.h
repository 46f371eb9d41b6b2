#pragma once
// The directory tree pane (dialog 1300): one tree container per file window (1310, 1320), the
// count lines 1331 and 1332 and the buttons 1341 and 1342.
#include "platform/pm.h"

HWND LoadTreePane(HWND client);
