#pragma once
// Following directories for changes made by anyone (inotify). One reader thread serves every
// watch: it gathers the names each watched directory's events touch and reports them in one
// batch, at most once per kWatchReportInterval for a watch, so a burst of thousands of files
// costs its owner a few batches, not a call per file.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os2types.h"

namespace platform {

// The least time between two reports of one watch, in milliseconds.
constexpr ULONG kWatchReportInterval = 200;

struct DirectoryChanges {
  // Entries created, removed, written, renamed or whose attributes changed, each once, in the
  // order their first event came. What the entry now is, its owner asks the file system: the
  // last state counts, not the story of the events.
  std::vector<std::string> names;
  // Renames inside the directory, each from name and to name (both are in names too).
  std::vector<std::pair<std::string, std::string>> renames;
  // The directory itself was removed or moved away: nothing more comes of this watch.
  bool gone = false;
  // The system dropped events: only a new listing tells what changed.
  bool overflowed = false;
};

// Called on the reader thread. It may start and stop watches, but must not wait for the GUI
// thread while that may be stopping a watch (post, do not send).
using DirectoryChangeReport = std::function<void(DirectoryChanges&& changes)>;

enum class WatchStart {
  Watching,
  LimitReached,  // the system's watches or instances are used up
  Failed,        // the directory cannot be watched (gone, not a directory, no access)
};

// Starts following a native directory; *watch is the watch's id (0 unless Watching).
WatchStart WatchDirectory(const std::string& nativeDirectory, DirectoryChangeReport report, ULONG* watch);
// Ends a watch. When this returns, no report of it runs any more, unless it is called from
// within that very report. An id of 0 or one that has ended is ignored.
void StopWatch(ULONG watch);

}  // namespace platform
