#pragma once
// The tree cache file CORVALIN.DAT in the program directory: one profile application per drive
// ("Drive_C") holding the drive root as "D0", the volume label as "Volume", every directory in
// depth-first order as "D1".."Dn" and the count n + 1 as the 4-byte "NumDirs".
#include <string>

#include "core/file_window_data.h"

// Writes the window's tree under its drive's application. Drives A: and B: are never written.
void SaveTreeCache(FileWindowData* window);
// The same for a tree still being built (root and its records); false when not written.
struct TreeRecord;
bool SaveTreeCache(FileWindowData* window, const TreeRecord* root);
// Starts a thread that runs SaveTreeCache for the window; false (after message box
// msg::ThreadStartFailed) when it cannot be started.
bool StartCacheWriter(FileWindowData* window);
// Builds the window's tree from the cache; when the cache does not fit the drive, turns the
// window's scan request on and scans the drive instead. The caller has made the drive current.
void LoadTreeFromCache(FileWindowData* window);
// Drive-form path of CORVALIN.DAT.
std::string TreeCachePath();
