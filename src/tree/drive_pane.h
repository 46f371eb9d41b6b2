#pragma once
// The drive pane (dialog 1200) with the drive list 1204.
#include "platform/pm.h"

HWND LoadDrivePane(HWND client);
