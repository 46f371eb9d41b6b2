#pragma once
// Removing files. The plain form keeps the file recoverable in the user's Trash; the forced
// form is gone for good ("not recoverable"). Both refuse a read-only file with
// ERROR_ACCESS_DENIED, so that the program's "Del R/O" confirmation keeps its meaning, and a
// directory (DosDeleteDir removes those).
#include "platform/os2types.h"

// Moves the file into the freedesktop Trash with its .trashinfo: the home Trash for files on
// the home's file system, the drive's own $topdir/.Trash/$uid or $topdir/.Trash-$uid otherwise.
// A file that cannot be put into a Trash is left in place and the error answered.
APIRET DosDelete(const char* path);
APIRET DosForceDelete(const char* path);
