#pragma once
// The plan of a synchronization: both directories walked side by side, each entry found on
// either side a line with both sides' kind, size and time and the action proposed for it. No
// window: the dialog shows the lines and the run works through them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/os2types.h"

namespace dirsync {

enum class SyncCriteria { TimeAndSize, Content };
enum class SyncDirection { LeftToRight, RightToLeft, Both };
// Conflict: both sides changed, or the entry is of another kind on each side; it is left alone
// until the user chooses.
enum class SyncAction { Nothing, CopyToRight, CopyToLeft, DeleteLeft, DeleteRight, Conflict };

struct SyncOptions {
  bool recursive = true;
  SyncCriteria criteria = SyncCriteria::TimeAndSize;
  SyncDirection direction = SyncDirection::LeftToRight;
  bool includeEmptyDirectories = false;
  // One direction only: what the source lacks goes on the target side.
  bool deleteMissing = false;
  // Names (wild cards as the directory search takes them) left out on both sides, with all
  // below them.
  std::vector<std::string> exclude;
  // A directory on one side only has its branch walked; without, it is one line of its own
  // (the comparison of two windows needs no more).
  bool walkNewBranches = true;
};

struct SideEntry {
  bool present = false;
  platform::EntryKind kind = platform::EntryKind::Other;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // ns since 1970
  std::string linkText;
  bool operator==(const SideEntry&) const = default;
};

struct PlanLine {
  std::string path;  // relative to both sides, names joined by "\"
  int depth = 0;     // 0: directly in the two directories
  SideEntry left, right;
  SyncAction proposed = SyncAction::Nothing;
  SyncAction action = SyncAction::Nothing;  // what the run does: the proposal or the user's choice
};

struct SyncPlan {
  std::string left, right;  // drive form
  std::int64_t resolution = 0;  // ns: times this close count as one
  std::vector<PlanLine> lines;  // parents before what they hold, names in byte order
};

struct PlanProgress {
  std::function<void(std::uint64_t entries)> entries;  // now and then, entries seen so far
  // Asked between entries and between the blocks of a content compare (where a pause may
  // wait); true: the walk ends with ERROR_INTERRUPT.
  std::function<bool()> stop;
};

// Walks left and right (drive form) and builds the plan. Answers the first listing error of
// either top directory; a listing error below it makes that directory's line a conflict.
APIRET BuildSyncPlan(const std::string& left, const std::string& right, const SyncOptions& options,
                     SyncPlan& plan, const PlanProgress& progress = {});

// How many lines of the plan do something, and the bytes they copy.
struct PlanCounts {
  std::uint64_t copies = 0, deletes = 0, conflicts = 0, bytes = 0;
};
PlanCounts CountPlan(const SyncPlan& plan);

// The joined drive-form path of a line on one side.
std::string SidePath(const std::string& side, const std::string& relative);

}  // namespace dirsync
