#pragma once
// Removing files. The forced form is gone for good ("not recoverable").
#include "platform/os2types.h"

APIRET DosForceDelete(const char* path);
