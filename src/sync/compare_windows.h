#pragma once
// Compare Directories: the two file windows' directories side by side; in each window the
// files the other lacks or holds otherwise are selected, and the message line gives the counts.
#include <string>
#include <vector>

#include "core/file_window_data.h"
#include "sync/sync_plan.h"

namespace dirsync {

// The names in each directory that the other lacks or holds otherwise (by time and size, or by
// content); a directory on both sides is no difference.
struct DirectoryDifference {
  std::vector<std::string> left, right;
};
APIRET CompareDirectories(const std::string& left, const std::string& right, SyncCriteria criteria,
                          DirectoryDifference& difference, const PlanProgress& progress = {});

// Selects the names in the window's list (and only those); answers how many it found.
ULONG SelectNames(FileWindowData* window, const std::vector<std::string>& names);

// The command: compares on a worker, then selects in both windows and reports on the message
// line. False when there are not two windows with directories.
bool CompareWindows(FileWindowData* one, FileWindowData* two, SyncCriteria criteria = SyncCriteria::TimeAndSize);

}  // namespace dirsync
