#pragma once
// The tips the button bar's and the status panel's buttons show under the mouse: what the
// button does, with its key where it has one.
#include "platform/os2types.h"

// nullptr when the control has no tip.
const char* ControlTip(USHORT id);
