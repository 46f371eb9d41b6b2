/*
 * Expands a job's directory items into flat trees, adds up the totals, and gives the runners their
 * shared ways to ask, to mark failures and to finish. Expand comes first, since it sizes the
 * per-item vectors and announces the totals. The runner then works through the branches, marking
 * what it had to leave. Finish comes last and reports the changed directories and the summary. A
 * cancel is kept in the control and looked at between items and between directories.
 */
#include "core/job_runner.h"

#include <algorithm>

#include "platform/directory_listing.h"
#include "platform/dos.h"
#include "platform/drive_map.h"

namespace jobs {

namespace {

bool Query(const std::string& path, FILESTATUS3& status) {
  return !path.empty() && DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

// Whether the path is a directory itself, a link to one not counted; size: what it holds.
bool IsRealDirectory(const std::string& path, std::uint64_t& size) {
  size = 0;
  const std::string parent = DirectoryPart(path);
  const std::string name = NamePart(path);
  // A path that is its own directory part, or has no name part, has no entry to find in a parent,
  // so its attributes decide and size stays 0.
  if (parent == path || name.empty()) return IsDirectory(path);
  // The search describes the entry itself, so a link to a directory comes back without being
  // followed.
  FILEFINDBUF3 found{};
  HDIR handle = HDIR_CREATE;
  ULONG count = 1;
  if (DosFindFirst(path.c_str(), &handle, platform::kListEverything | FIND_NOFOLLOW_LINKS, &found, sizeof found,
                   &count, FIL_STANDARD) != NO_ERROR)
    return false;
  DosFindClose(handle);
  size = found.cbFile;
  return count == 1 && (found.attrFile & FILE_DIRECTORY);
}

}  // namespace

bool Exists(const std::string& path) {
  FILESTATUS3 status{};
  return Query(path, status);
}

bool IsDirectory(const std::string& path) {
  FILESTATUS3 status{};
  return Query(path, status) && (status.attrFile & FILE_DIRECTORY);
}

bool IsReadOnly(const std::string& path) {
  FILESTATUS3 status{};
  return Query(path, status) && (status.attrFile & FILE_READONLY);
}

APIRET SetAttributes(const std::string& path, ULONG attributes) {
  // The date and time fields stay zero, which DosSetPathInfo takes as leaving those stamps
  // unchanged.
  FILESTATUS3 status{};
  status.attrFile = attributes;
  return DosSetPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status, 0);
}

APIRET Join(const std::string& directory, const std::string& name, std::string& out) {
  APIRET rc = platform::JoinPath(directory, name, out, platform::kMaxLongPath);
  // A failed join leaves an empty path, not a partial one that might be used.
  if (rc != NO_ERROR) out.clear();
  return rc;
}

bool NameTaken(const std::string& path) {
  platform::EntryKind kind;
  return platform::QueryEntryKind(path.c_str(), kind) == NO_ERROR;
}

void ItemRunner::Expand(bool expandDirectories, bool sameFileSystem, const std::function<bool(const JobItem&)>& later) {
  control_.EnterStage(JobState::Expanding);
  // Both vectors get a slot per item before the loop, so IsBranch can index them even when a
  // cancel ends the loop early.
  branches_.assign(job_.items.size(), {});
  later_.assign(job_.items.size(), false);
  totals_.items = static_cast<ULONG>(job_.items.size());
  for (std::size_t i = 0; i < job_.items.size() && !control_.Cancelled(); ++i) {
    const JobItem& item = job_.items[i];
    std::uint64_t size = 0;
    if (expandDirectories && item.pathError == NO_ERROR && IsRealDirectory(item.path, size)) {
      if (later && later(item)) {
        later_[i] = true;
        ++totals_.files;
        totals_.exact = false;
        continue;
      }
      ExpandBranch(item, sameFileSystem, branches_[i]);
      // Only entries below the item that are no directories count. A directory holding files of
      // 100 and 50 bytes and an empty subdirectory adds 2 files and 150 bytes.
      for (const BranchNode& node : branches_[i])
        if (!node.directory && node.parent >= 0) ++totals_.files, totals_.bytes += node.item.size;
      continue;
    }
    ++totals_.files;
    // size is still 0 unless the lookup above found an entry; the larger of it and the size given
    // with the item counts.
    totals_.bytes += std::max(item.size, size);
  }
  BeginRun(observer_, control_, totals_);
}

// Lists the tree level by level, using the growing vector as its own queue. For an item D holding
// directory a and file b, the nodes are 0 = D, 1 = a, 2 = b, and the entries of a follow from 3
// with parent 1. A parent's index is thus lower than its entries', so walking backwards meets the
// contents before their directory. A cancel leaves the tree partly listed.
void ItemRunner::ExpandBranch(const JobItem& item, bool sameFileSystem, Branch& nodes) {
  nodes.push_back({item, NamePart(item.path), {}, true, -1});
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    if (!nodes[at].directory) continue;
    if (!GoOn()) return;
    std::vector<platform::ListedEntry> entries;
    // A copy, because the push_back below can move the nodes and would leave a reference dangling.
    const std::string directory = nodes[at].item.path;
    nodes[at].listError = platform::ListDirectory(directory, entries, sameFileSystem);
    // Sorting by name makes the order independent of how the file system returns its entries.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const platform::ListedEntry& entry : entries) {
      BranchNode node;
      node.item.tag = item.tag;
      node.item.expanded = true;
      node.item.size = entry.size;
      node.name = entry.name;
      node.item.pathError = Join(directory, entry.name, node.item.path);
      // With no usable path the bare name stands in for it. The error kept in pathError also stops
      // the entry from being treated as a directory, so nothing tries to list it.
      if (node.item.pathError != NO_ERROR) node.item.path = entry.name;
      node.directory = (entry.attributes & FILE_DIRECTORY) && node.item.pathError == NO_ERROR;
      node.parent = static_cast<int>(at);
      nodes.push_back(std::move(node));
    }
  }
}

JobAnswer ItemRunner::Ask(const JobItem& item, APIRET code, bool exists, bool readOnly, bool removalOnly) {
  // A copy stopped by the user in the middle of its data left nothing: nothing to ask.
  if (code == ERROR_INTERRUPT && control_.Cancelled()) return JobAnswer::Cancel;
  // Lives until the function returns, so the Cancel below happens while the question still counts
  // as open.
  JobControl::Asking asking(control_);
  const JobAnswer answer = observer_.AskOnError(JobError{item, code, exists, readOnly, removalOnly});
  // Straight from the question to Cancelling.
  if (answer == JobAnswer::Cancel) control_.Cancel();
  return answer;
}

void ItemRunner::Spoil(Branch& nodes, int at) {
  // Climbs from the node to the item and stops at the first node already marked, since marking
  // that one marked its parents too. With the chain 3, 1, 0 and node 1 already spoilt, only 3 is
  // marked.
  for (; at >= 0 && !nodes[at].spoilt; at = nodes[at].parent) nodes[at].spoilt = true;
}

void ItemRunner::Skipped(Branch& nodes, int at, JobAnswer answer) {
  Spoil(nodes, at);
  if (answer == JobAnswer::Cancel) control_.Cancel();
}

void ItemRunner::Tell(const BranchNode& node, ItemOutcome outcome) {
  if (node.parent < 0) return;  // the item itself is told by the run
  observer_.ItemDone(node.item, outcome);
}

JobSummary ItemRunner::Finish(bool targetChanged, bool sourcesChanged) {
  // A target that is no directory itself stands for a file name, so the directory holding it is
  // the one that changed. It goes in front of the directories the runner collected.
  if (targetChanged && !job_.target.empty())
    targets_.insert(targets_.begin(), IsDirectory(job_.target) ? job_.target : DirectoryPart(job_.target));
  if (sourcesChanged)
    for (const JobItem& item : job_.items)
      if (item.pathError == NO_ERROR) sources_.push_back(DirectoryPart(item.path));
  auto unique = [](std::vector<std::string>& paths) {
    std::vector<std::string> kept;
    // Keeps the first of several spellings of one directory, in the order they came; comparing the
    // strings alone would miss such spellings.
    for (std::string& path : paths)
      if (std::none_of(kept.begin(), kept.end(),
                       [&](const std::string& k) { return platform::SameDirectoryPath(k.c_str(), path.c_str()); }))
        kept.push_back(std::move(path));
    paths = std::move(kept);
  };
  unique(targets_);
  unique(sources_);
  observer_.DirectoriesChanged(targets_, sources_);
  summary_.total = static_cast<ULONG>(job_.items.size());
  summary_.cancelled = control_.Cancelled();
  observer_.Finished(summary_);
  return summary_;
}

}  // namespace jobs
