#pragma once
// Delete: files and links, into the Trash or for good, and (with expandDirectories) whole trees,
// the files first, then the directories from the bottom; or a directory as one branch walked by
// directory handles (branchWalk).
#include <string>

#include "core/file_job.h"
#include "platform/dos_branch.h"

struct DeleteOptions : JobKindOptions {
  bool forcedDelete = false;       // removed for good instead of into the Trash
  bool expandDirectories = false;  // a directory item stands for its whole tree
  // A directory item goes for good as one branch walked by directory handles, on its own file
  // system (platform::DeleteBranch); what stays is asked about and told through BranchObserver.
  bool branchWalk = false;
  bool filesOnly = false;  // branch walk: only the directory's own files go
  bool keepTop = false;    // branch walk: the directory is emptied but kept
};

// The branch walk's own calls.
class BranchObserver {
 public:
  virtual ~BranchObserver() = default;
  // An entry that stayed (a mount point answers ERROR_NOT_SAME_DEVICE), once the walk is over.
  // It was asked about through AskOnError as it stayed (the error's item is the entry, expanded,
  // with the branch item's tag): Cancel stops the walk, any other answer goes on.
  virtual void Stayed(const std::string& /*path*/, APIRET /*code*/) {}
  // What is gone so far, after each entry removed.
  virtual void BranchProgress(const JobItem& /*item*/, const platform::BranchTotals& /*removed*/) {}
};

JobSummary RunDelete(const FileJob& job, FileJobObserver& observer, JobControl& control);
