/*
 * Deletes the items of a job in one of two ways. With branchWalk the totals are counted first, and
 * each item with a usable path then goes to the platform's DeleteBranch, which reports back
 * through callbacks. Otherwise the items are expanded into branches of nodes, whose files are
 * removed before their directories. A failure in either way becomes a question through Ask, and a
 * directory marked as spoilt is left in place.
 */
#include "core/delete_runner.h"

#include "core/job_runner.h"
#include "platform/directory_listing.h"
#include "platform/dos.h"
#include "platform/dos_branch.h"
#include "platform/dos_delete.h"

namespace {

using namespace jobs;

class DeleteRunner : ItemRunner {
 public:
  DeleteRunner(const FileJob& job, FileJobObserver& observer, JobControl& control)
      : ItemRunner(job, observer, control), options_(job.OptionsOf<DeleteOptions>()) {}

  JobSummary Run() {
    if (options_.branchWalk)
      CountWalks();
    else
      Expand(options_.expandDirectories, true);
    RunItems([this](std::size_t i, bool& counted) {
      const JobItem& item = job_.items[i];
      if (options_.branchWalk && item.pathError == NO_ERROR) {
        counted = false;  // the walk honours a pause between its entries
        return WalkedBranch(item);
      }
      return IsBranch(i) ? Tree(branches_[i]) : File(item);
    });
    return Finish(false, true);
  }

 private:
  // The walks' totals: what each branch holds, counted by the same handles before it goes.
  void CountWalks() {
    control_.EnterStage(JobState::Expanding);
    // One empty entry for each item: Run still looks an item up by its index here when its path
    // error keeps it from the walk.
    branches_.assign(job_.items.size(), {});
    totals_.items = static_cast<ULONG>(job_.items.size());
    for (const JobItem& item : job_.items) {
      if (control_.Cancelled()) break;
      if (item.pathError != NO_ERROR) continue;
      if (options_.filesOnly) {
        std::vector<platform::ListedEntry> entries;
        platform::ListDirectory(item.path, entries, true);
        // Directories among the entries add nothing: three files of 10 bytes beside one
        // subdirectory add 3 files and 30 bytes.
        for (const platform::ListedEntry& entry : entries)
          if (!(entry.attributes & FILE_DIRECTORY)) ++totals_.files, totals_.bytes += entry.size;
        continue;
      }
      platform::BranchWalk walk;
      walk.identity = item.identity;
      walk.goOn = [this] { return GoOn(); };
      platform::BranchResult result;
      // A count that fails after it found files keeps what it found: 5 files counted before the
      // error still add 5. Only a failure with no file at all counts the item as one file of its
      // own size.
      if (platform::CountBranch(item.path.c_str(), walk, result) != NO_ERROR && result.totals.files == 0) {
        ++totals_.files;  // no branch: the item itself
        totals_.bytes += item.size;
        continue;
      }
      totals_.files += result.totals.files;
      totals_.bytes += result.totals.bytes;
    }
    BeginRun(observer_, control_, totals_);
  }

  APIRET Remove(const std::string& path) const {
    return options_.forcedDelete ? DosForceDelete(path.c_str()) : DosDelete(path.c_str());
  }

  ItemOutcome File(const JobItem& item) {
    const bool havePath = item.pathError == NO_ERROR;
    // A path error stands in for the delete's code, so the question is asked without the disk
    // being touched.
    const APIRET rc = havePath ? Remove(item.path) : item.pathError;
    if (rc == NO_ERROR) return ItemOutcome::Deleted;
    switch (Ask(item, rc, false, havePath && IsReadOnly(item.path), false)) {
      case JobAnswer::RemoveReadOnly:
        // The second try is the last: if it fails too, the item is Failed and no new question is
        // asked.
        if (havePath && SetAttributes(item.path, FILE_NORMAL) == NO_ERROR && Remove(item.path) == NO_ERROR)
          return ItemOutcome::Deleted;
        return ItemOutcome::Failed;
      case JobAnswer::Cancel: control_.Cancel(); return ItemOutcome::Failed;
      default: return ItemOutcome::Skipped;
    }
  }

  // Files first, then the directories from the bottom.
  ItemOutcome Tree(Branch& nodes) {
    DeleteBranch(nodes);
    if (nodes[0].spoilt) return control_.Cancelled() ? ItemOutcome::Failed : ItemOutcome::Skipped;
    return ItemOutcome::Deleted;
  }

  void DeleteBranch(Branch& nodes) {
    for (std::size_t at = 1; at < nodes.size(); ++at) {
      BranchNode& node = nodes[at];
      if (node.directory) continue;
      if (!GoOn()) return;
      observer_.ItemStarted(node.item);
      const ItemOutcome outcome = File(node.item);
      if (outcome != ItemOutcome::Deleted) Spoil(nodes, static_cast<int>(at));
      Tell(node, outcome);
    }
    // A parent has a lower index than its children, so counting down empties a directory before
    // its own turn comes. With top 0, subdirectory 1 and file 2 inside it, the order is 2, 1, 0.
    for (std::size_t at = nodes.size(); at-- > 0;) {
      BranchNode& node = nodes[at];
      if (!node.directory || node.spoilt) continue;
      if (!GoOn()) return;
      if (node.parent >= 0) observer_.ItemStarted(node.item);
      // A directory that could not be listed is not tried; its listing error is what the question
      // shows.
      APIRET rc = node.listError;
      if (rc == NO_ERROR) rc = DosDeleteDir(node.item.path.c_str());
      if (rc != NO_ERROR) {
        Skipped(nodes, static_cast<int>(at), Ask(node.item, rc, false, false, false));
        Tell(node, ItemOutcome::Skipped);
        continue;
      }
      sources_.push_back(node.item.path);
      Tell(node, ItemOutcome::Deleted);
    }
  }

  ItemOutcome WalkedBranch(const JobItem& item) {
    platform::BranchWalk walk;
    walk.identity = item.identity;
    walk.filesOnly = options_.filesOnly;
    walk.keepTop = options_.keepTop;
    walk.goOn = [this] { return GoOn(); };
    auto* branch = ExtensionOf<BranchObserver>(observer_);
    if (branch) walk.progress = [&](const platform::BranchTotals& removed) { branch->BranchProgress(item, removed); };
    // An entry that stays is asked about as an item of its own, under the tag of the item the walk
    // began at. Only Cancel answers false to the walk.
    walk.stays = [&](const platform::BranchStayed& stayed) {
      JobItem entry;
      entry.path = stayed.path;
      entry.tag = item.tag;
      entry.expanded = true;
      return Ask(entry, stayed.code, false, false, false) != JobAnswer::Cancel;
    };
    platform::BranchResult result;
    const APIRET rc = platform::DeleteBranch(item.path.c_str(), walk, result);
    if (branch) {
      // An error with no entry to blame is told against the item's own path, unless it is the
      // interrupt code.
      if (result.stayed.empty() && rc != NO_ERROR && rc != ERROR_INTERRUPT) branch->Stayed(item.path, rc);
      for (const platform::BranchStayed& stayed : result.stayed) branch->Stayed(stayed.path, stayed.code);
    }
    if (rc == NO_ERROR) return ItemOutcome::Deleted;
    return control_.Cancelled() ? ItemOutcome::Failed : ItemOutcome::Skipped;
  }

  // Held by reference, so the options must outlive the runner.
  const DeleteOptions& options_;
};

}  // namespace

JobSummary RunDelete(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  return DeleteRunner(job, observer, control).Run();
}
