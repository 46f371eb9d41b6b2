#pragma once
// Reading a directory into a file window, and the texts that describe its cursored file.
// Callable from any thread: the model is changed on the GUI thread through WinSendToGui.
#include <string>
#include <vector>

#include "core/file_window_data.h"
#include "filewin/file_record.h"
#include "filewin/panel_fields.h"

class QAbstractItemView;

// Entries fetched per search call, and the search buffer they come in.
constexpr ULONG FIND_COUNT = 80;
constexpr ULONG FIND_BUFFER_SIZE = 22880;

// The directory, a "\" only after a path longer than 3 characters (a root ends in one), the
// pattern.
std::string BuildSearchSpec(const char* directory, const char* pattern);
// "%4d  Files   -  %10s  Bytes" with the thousands-grouped byte total.
std::string TotalsLine(ULONG count, std::uint64_t bytes);

// Rebuilds the window's records from its directory path; the caller sets the path first.
void ReadDirectory(FileWindowData* window);
// Ends a copy into the directory the window shows without reading it again: the copied files'
// records (of the source window, same drive) join the window's, a replaced file's record takes
// their fields, and the window ends as a read ends. Answers false, changing nothing, where only
// a read can tell (the listed attributes depend on the extended attribute).
bool AddCopiedRecords(FileWindowData* window, const std::vector<const FileRecord*>& copied);
void SortFileWindow(FileWindowData* window, USHORT sortKey);
void ClearFileWindow(FileWindowData* window);
// Status panel fields and the window's cursored path for its current record.
void ShowCursoredFile(FileWindowData* window);
// The panel's file fields for the window's current record (its bytes selected and the cursored
// file), or cleared with the cursored path where it has none.
void ShowWindowFields(FileWindowData* window);
// Scrolls the view so that the window's current record stands at the top.
void ScrollToCursored(FileWindowData* window, QAbstractItemView* view);

// A file window follows the directory it shows: what another program (or the program's own
// work) creates, removes, renames or rewrites there reaches the window's records in place, in
// batches of at most one per platform::kWatchReportInterval, with the cursor, the selection,
// the totals and the status panel kept right. A name already shown as it is on the disk costs
// nothing more (so the events of the program's own jobs, whose records are in place already,
// are absorbed). A drive whose watches run out keeps the old way, Rescan, and says so once.
// (read_directory_watch.cpp)
// A read of the window begins (any thread): the watch follows the window's directory from now
// on, and what it finds waits until the read has ended.
void FollowWindowDirectory(FileWindowData* window);
// The read has ended (GUI thread): what waited is applied.
void EndWindowRead(FileWindowData* window);
// The window's records are emptied without a read (any thread): what the watch finds waits
// for the next read.
void HoldWindowUpdates(FileWindowData* window);
// The window's watch ends (GUI thread), as when the window goes.
void StopFollowingWindow(FileWindowData* window);

// What happens when the shown directory itself is removed or moved away (GUI thread): the tree
// hands in the move to the nearest existing parent. Until then the window stays as it is.
using WatchedDirectoryGone = void (*)(FileWindowData* window);
void SetWatchedDirectoryGone(WatchedDirectoryGone handler);

// The watches of the drive of a path (drive form) ran out: said once per drive and run.
void SayWatchLimitOnce(const char* path);
