#pragma once
// What the engine's own runners share: the file-system questions they ask, the pause and the
// questions to the observer with the job's state, the loop over the items given, and the expand
// stage that finds the tree below each directory item and the totals before the first byte.
#include <functional>
#include <string>
#include <vector>

#include "core/file_job.h"

namespace jobs {

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsReadOnly(const std::string& path);
// The attributes alone, the dates left as they are.
APIRET SetAttributes(const std::string& path, ULONG attributes);
// Paths here only go to the file services, which take them as long as Linux does.
APIRET Join(const std::string& directory, const std::string& name, std::string& out);
// Whether anything, a dangling link too, still has the name.
bool NameTaken(const std::string& path);

// One entry of the tree below a directory item, parents before their entries; node 0 is the
// item itself.
struct BranchNode {
  JobItem item;
  std::string name;
  std::string target;  // copy, move: the directory it is made as, or the one a file goes into
  bool directory = false;
  int parent = -1;
  APIRET listError = NO_ERROR;
  bool spoilt = false;  // something below it (or itself) was not done: it stays
  bool unmade = false;  // a directory whose copy could not be made: its entries have nowhere to go
};
using Branch = std::vector<BranchNode>;

class ItemRunner {
 protected:
  ItemRunner(const FileJob& job, FileJobObserver& observer, JobControl& control)
      : job_(job), observer_(observer), control_(control) {}

  // The expand stage: with expandDirectories each directory item (a link to one is a file) gets
  // its tree; sameFileSystem leaves mount points below unentered. A directory that `later`
  // answers true for is listed only if the run needs it (ExpandLater): it counts as one file of
  // unknown size meanwhile. Then the totals go to the observer and the job runs.
  void Expand(bool expandDirectories, bool sameFileSystem,
              const std::function<bool(const JobItem&)>& later = nullptr);
  bool IsBranch(std::size_t item) const { return !branches_[item].empty() || LeftForLater(item); }
  // A directory item left for later gets its tree now, if it has none yet.
  void ExpandLater(std::size_t item, bool sameFileSystem) {
    if (LeftForLater(item) && branches_[item].empty()) ExpandBranch(job_.items[item], sameFileSystem, branches_[item]);
  }
  // (A runner that fills branches_ without the expand stage leaves nothing for later.)
  bool LeftForLater(std::size_t item) const { return item < later_.size() && later_[item]; }

  // The items given, one by one: each(index, counted) does one and answers its outcome;
  // counted false: it was left unprocessed, no pause after it.
  template <class Each>
  void RunItems(Each each) {
    summary_.total = static_cast<ULONG>(job_.items.size());
    for (std::size_t i = 0; i < job_.items.size(); ++i) {
      if (control_.Cancelled()) break;
      const JobItem& item = job_.items[i];
      observer_.ItemStarted(item);
      bool counted = true;
      const ItemOutcome outcome = each(i, counted);
      observer_.ItemDone(item, outcome);
      if (outcome == ItemOutcome::Copied || outcome == ItemOutcome::Moved || outcome == ItemOutcome::Deleted ||
          outcome == ItemOutcome::Changed)
        observer_.Progress(++summary_.done, summary_.total);
      if (counted) HonourPause();
    }
  }
  // targets, sources: the job's target and the items' directories count as changed.
  JobSummary Finish(bool targetChanged, bool sourcesChanged);

  void HonourPause() { ::HonourPause(observer_, control_); }
  // Between the entries of a branch: a pause waits, a cancel stops.
  bool GoOn() {
    HonourPause();
    return !control_.Cancelled();
  }
  JobAnswer Ask(const JobItem& item, APIRET code, bool exists, bool readOnly, bool removalOnly);

  void Spoil(Branch& nodes, int at);
  bool ParentUnmade(const Branch& nodes, const BranchNode& node) const {
    return node.parent >= 0 && nodes[node.parent].unmade;
  }
  // A node that failed: it and what holds it stay; Cancel stops the job.
  void Skipped(Branch& nodes, int at, JobAnswer answer);
  void Tell(const BranchNode& node, ItemOutcome outcome);

  const FileJob& job_;
  FileJobObserver& observer_;
  JobControl& control_;
  JobSummary summary_;
  JobTotals totals_;
  std::vector<Branch> branches_;  // per item given; empty: not a tree
  std::vector<bool> later_;       // per item given: a tree listed only when the run needs it
  std::vector<std::string> targets_;
  std::vector<std::string> sources_;

 private:
  void ExpandBranch(const JobItem& item, bool sameFileSystem, Branch& nodes);
};

}  // namespace jobs
