#pragma once
// A file window follows the directory it shows: what another program (or the program's own
// work) creates, removes, renames or rewrites there reaches the window's records in place, in
// batches of at most one per platform::kWatchReportInterval, with the cursor, the selection,
// the totals and the status panel kept right. A name already shown as it is on the disk costs
// nothing more (so the events of the program's own jobs, whose records are in place already,
// are absorbed). A drive whose watches run out keeps the old way, Rescan, and says so once.
#include "core/file_window_data.h"

// A read of the window begins (any thread): the watch follows the window's directory from now
// on, and what it finds waits until the read has ended.
void FollowWindowDirectory(FileWindowData* window);
// The read has ended (GUI thread): what waited is applied.
void EndWindowRead(FileWindowData* window);
// The window's watch ends (GUI thread), as when the window goes.
void StopFollowingWindow(FileWindowData* window);

// What happens when the shown directory itself is removed or moved away (GUI thread): the tree
// hands in the move to the nearest existing parent. Until then the window stays as it is.
using WatchedDirectoryGone = void (*)(FileWindowData* window);
void SetWatchedDirectoryGone(WatchedDirectoryGone handler);
