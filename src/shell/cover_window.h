#pragma once
// The cover window (dialog 500) shown while the program starts, with its progress line 510.
#include "platform/pm.h"

HWND LoadCoverWindow(HWND client);
