/*
 * Turns a finished plan into a job and carries it out item by item. SyncJobOf picks the lines that
 * copy or delete, tags each item with its line and puts the deletes in order; RunSync gives such a
 * job to a SyncRunner, whose One sends each item to Copy or Delete. Both look at the disk again
 * first, and ask the user in a loop when a step fails. The tags point into the plan's lines, so
 * the plan must stay alive and its lines unmoved while the job exists; the shared pointer in the
 * options sees to the first.
 */
#include "sync/sync_runner.h"

#include <algorithm>

#include "core/job_engine.h"
#include "core/job_runner.h"
#include "platform/directory_listing.h"
#include "platform/dos_copy.h"
#include "platform/dos_delete.h"
#include "platform/drive_map.h"
#include "platform/trash.h"
#include "platform/tree_stamps.h"

namespace dirsync {

using platform::EntryKind;

namespace {

bool IsCopy(SyncAction a) { return a == SyncAction::CopyToRight || a == SyncAction::CopyToLeft; }
bool IsDelete(SyncAction a) { return a == SyncAction::DeleteLeft || a == SyncAction::DeleteRight; }

// The entry as it is now, in the plan's terms.
SideEntry Look(const std::string& path) {
  SideEntry s;
  platform::StampedEntry e;
  // Any error counts as absent, not only a missing entry.
  if (platform::StampEntry(path, e) != NO_ERROR) return s;
  s.present = true;
  s.kind = e.kind;
  s.size = e.size;
  s.modified = e.modified;
  s.linkText = std::move(e.linkText);
  return s;
}

// Whether two looks at one entry show it unchanged (a directory's time changes with what it holds).
bool Unchanged(const SideEntry& planned, const SideEntry& now) {
  // An entry that was absent in the plan but exists now counts as changed, so Copy asks before
  // replacing it.
  if (planned.present != now.present) return false;
  if (!planned.present) return true;
  if (planned.kind != now.kind) return false;
  if (planned.kind == EntryKind::Directory) return true;
  return planned.size == now.size && planned.modified == now.modified && planned.linkText == now.linkText;
}

class SyncRunner : public jobs::ItemRunner {
 public:
  SyncRunner(const FileJob& job, FileJobObserver& observer, JobControl& control)
      : ItemRunner(job, observer, control), options_(job.OptionsOf<SyncRunOptions>()) {}

  JobSummary Run() {
    // Without a plan there are no lines to work from, so the totals are announced and the run
    // finishes with no item started.
    if (!options_.plan) {
      BeginRun(observer_, control_, TotalsOfItems(job_));
      return Finish(false, false);
    }
    const SyncPlan& plan = *options_.plan;
    JobTotals totals = TotalsOfItems(job_);
    totals.files = 0;
    totals.bytes = 0;
    for (const JobItem& item : job_.items)
      if (LineOf(item).left.kind != EntryKind::Directory || !IsCopy(LineOf(item).action)) {
        ++totals.files;
        totals.bytes += item.size;
      }
    BeginRun(observer_, control_, totals);
    RunItems([&](std::size_t i, bool&) { return One(job_.items[i]); });
    targets_ = {plan.left, plan.right};
    return Finish(false, false);
  }

 private:
  // Below a branch that went whole: nothing left to do.
  bool Gone(const std::string& path) const {
    // The backslash test keeps siblings apart: with "C:\a" gone, "C:\a\b" is below it, but "C:\ab"
    // is not, since its character after the prefix is "b".
    return std::any_of(gone_.begin(), gone_.end(), [&](const std::string& g) {
      return path.size() > g.size() && path.compare(0, g.size(), g) == 0 && path[g.size()] == '\\';
    });
  }

  ItemOutcome One(const JobItem& item) {
    // SyncJobOf makes items only for copies and deletes, so whatever is not a copy here is a
    // delete. Copy is handed the planned state of its target, Delete that of the entry itself.
    const PlanLine& line = LineOf(item);
    const SyncPlan& plan = *options_.plan;
    current_ = &item;
    if (IsCopy(line.action)) {
      const bool toRight = line.action == SyncAction::CopyToRight;
      return Copy(item, line, SidePath(toRight ? plan.left : plan.right, line.path),
                  SidePath(toRight ? plan.right : plan.left, line.path), toRight ? line.right : line.left);
    }
    const bool left = line.action == SyncAction::DeleteLeft;
    const std::string path = SidePath(left ? plan.left : plan.right, line.path);
    // The branch's own item has already removed this entry, so it is reported as done without
    // looking at the disk.
    if (Gone(path)) return ItemOutcome::Deleted;
    return Delete(item, path, left ? line.left : line.right);
  }

  // Removes what stands where a copy goes (the user chose to replace another kind of entry).
  APIRET Remove(const std::string& path, EntryKind kind) {
    if (kind != EntryKind::Directory) return options_.deleteForGood ? DosForceDelete(path.c_str()) : DosDelete(path.c_str());
    if (options_.deleteForGood) {
      if (APIRET rc = platform::EmptyDirectory(path)) return rc;
      return DosDeleteDir(path.c_str());
    }
    // The Trash call wants a native path and answers an errno; both are converted here, so callers
    // handle either way of deleting by the same codes.
    std::string native;
    if (APIRET rc = platform::ToNativePath(path, native)) return rc;
    const int err = platform::MoveToTrash(native);
    return err ? ApiretFromErrno(err) : NO_ERROR;
  }

  ItemOutcome Copy(const JobItem& item, const PlanLine& line, const std::string& source, const std::string& target,
                   const SideEntry& planned) {
    const SideEntry from = line.action == SyncAction::CopyToRight ? line.left : line.right;
    // Replace All lasts for the rest of the run, while a plain Replace holds only for this item's
    // loop.
    bool replace = replaceAll_;
    for (;;) {
      APIRET rc = NO_ERROR;
      // Looked up again on each pass, because the target may have changed while the question was
      // open.
      const SideEntry now = Look(target);
      // Never write through a link or into what is no directory on the target side.
      if (line.depth > 0) {
        // At depth 0 the parent is one of the plan's two directories, so only deeper lines are
        // checked. Replace does not waive the check: if the parent is still missing, the question
        // comes again.
        platform::EntryKind parent;
        if (platform::QueryEntryKind(DirectoryPart(target).c_str(), parent) != NO_ERROR || parent != EntryKind::Directory)
          rc = ERROR_PATH_NOT_FOUND;
      }
      bool exists = false;
      if (!rc && !replace && now.present && !Unchanged(planned, now)) {
        rc = ERROR_ACCESS_DENIED;  // changed since the plan: ask before it goes
        exists = true;
      }
      if (!rc) rc = CopyNow(source, target, from.kind, now);
      // A mismatch is turned into a write error, so it leads to the same question as a failed
      // copy, and answering Replace copies the file once more.
      if (!rc && options_.verify && from.kind == EntryKind::File) {
        bool same = false;
        rc = platform::CompareFileContents(source.c_str(), target.c_str(), same);
        if (!rc && !same) rc = ERROR_WRITE_FAULT;
      }
      if (!rc) return ItemOutcome::Copied;
      // The user has already cancelled, so an interrupted copy ends as skipped without another
      // question.
      if (rc == ERROR_INTERRUPT && control_.Cancelled()) return ItemOutcome::Skipped;
      switch (Ask(item, rc, exists, false, false)) {
        case JobAnswer::ReplaceAll: replaceAll_ = true; [[fallthrough]];
        case JobAnswer::Replace: replace = true; continue;
        case JobAnswer::RemoveReadOnly: continue;
        case JobAnswer::Skip:
        case JobAnswer::Cancel: return ItemOutcome::Skipped;
      }
    }
  }

  APIRET CopyNow(const std::string& source, const std::string& target, EntryKind kind, const SideEntry& now) {
    if (kind == EntryKind::Directory) {
      // A directory that is already there is kept, because what it holds has lines of its own in
      // the plan.
      if (now.present && now.kind == EntryKind::Directory) return NO_ERROR;
      if (now.present)
        if (APIRET rc = Remove(target, now.kind)) return rc;
      return DosCreateDir(target.c_str(), nullptr);
    }
    // A directory in the way of a file or link is removed first; other targets are left to
    // DCPY_EXISTING.
    if (now.present && now.kind == EntryKind::Directory)
      if (APIRET rc = Remove(target, now.kind)) return rc;
    const JobItem* current = current_;
    // The scope has to be a named object that lives until DosCopy returns. Its callback reports
    // progress, waits during a pause, and returns false after a cancel to stop the copy.
    platform::CopyProgressScope scope([&](std::uint64_t done, std::uint64_t size) {
      if (current) observer_.ItemProgress(*current, done, size);
      ::HonourPause(observer_, control_);
      return !control_.Cancelled();
    });
    return DosCopy(source.c_str(), target.c_str(), DCPY_EXISTING);
  }

  ItemOutcome Delete(const JobItem& item, const std::string& path, const SideEntry& planned) {
    const SideEntry now = Look(path);
    // If the entry has already disappeared, the line's purpose is met.
    if (!now.present) return ItemOutcome::Deleted;
    if (!Unchanged(planned, now)) return ItemOutcome::Skipped;  // changed since the plan: it stays
    const PlanLine& line = LineOf(item);
    for (;;) {
      APIRET rc;
      if (now.kind == EntryKind::Directory && !WholeBranch(line)) {
        // Something below stays by the user's choice: the directory goes only once empty.
        std::vector<platform::ListedEntry> left;
        platform::ListDirectory(path, left);
        if (!left.empty()) return ItemOutcome::Skipped;
        rc = Remove(path, now.kind);
      } else {
        rc = Remove(path, now.kind);
      }
      if (!rc) {
        // Remembered so that One can answer for the items below this directory, which come later
        // in the job.
        if (now.kind == EntryKind::Directory) gone_.push_back(path);
        return ItemOutcome::Deleted;
      }
      const JobAnswer answer = Ask(item, rc, false, false, false);
      if (answer != JobAnswer::Replace && answer != JobAnswer::ReplaceAll && answer != JobAnswer::RemoveReadOnly)
        return ItemOutcome::Skipped;
    }
  }

  // Every line below a directory's line deletes on the same side.
  bool WholeBranch(const PlanLine& line) const {
    const std::vector<PlanLine>& lines = options_.plan->lines;
    // The index comes from pointer arithmetic, so line must be an element of the plan's own vector
    // and not a copy.
    const std::size_t at = std::size_t(&line - lines.data());
    // Lines below a directory follow it without a gap and are deeper. For depths 0, 1, 2, 1, 0 the
    // first line's branch is the next three, and the last line ends it.
    for (std::size_t i = at + 1; i < lines.size() && lines[i].depth > line.depth; ++i)
      if (lines[i].action != line.action) return false;
    return true;
  }

  const SyncRunOptions& options_;
  const JobItem* current_ = nullptr;
  bool replaceAll_ = false;
  std::vector<std::string> gone_;
};

}  // namespace

FileJob SyncJobOf(std::shared_ptr<const SyncPlan> plan, bool deleteForGood, bool verify) {
  FileJob job;
  job.kind = JobKind::Sync;
  std::vector<JobItem> later;  // deletes of directories whose branch does not go whole
  for (const PlanLine& line : plan->lines) {
    if (!IsCopy(line.action) && !IsDelete(line.action)) continue;
    JobItem item;
    item.tag = &line;
    const bool fromLeft = line.action == SyncAction::CopyToRight || line.action == SyncAction::DeleteLeft;
    item.path = SidePath(fromLeft ? plan->left : plan->right, line.path);
    const SideEntry& side = fromLeft ? line.left : line.right;
    // Only regular files add bytes; directories and links count as 0.
    item.size = side.kind == EntryKind::File ? side.size : 0;
    job.items.push_back(std::move(item));
  }
  // A directory to delete comes after what it holds when some of that stays: it goes only if
  // it is empty by then. Deletes keep their order otherwise (a whole branch in one step).
  std::vector<JobItem> items;
  for (JobItem& item : job.items) {
    const PlanLine& line = LineOf(item);
    bool whole = true;
    if (IsDelete(line.action) && (line.action == SyncAction::DeleteLeft ? line.left : line.right).kind == EntryKind::Directory) {
      const std::size_t at = std::size_t(&line - plan->lines.data());
      for (std::size_t i = at + 1; i < plan->lines.size() && plan->lines[i].depth > line.depth; ++i)
        if (plan->lines[i].action != line.action) whole = false;
    }
    (whole ? items : later).push_back(std::move(item));
  }
  // The list was gathered with parents first, so reversing it puts inner directories ahead: "a",
  // "a\b" becomes "a\b", "a". These come after all other items, when "a" may have become empty.
  std::reverse(later.begin(), later.end());
  for (JobItem& item : later) items.push_back(std::move(item));
  job.items = std::move(items);
  SyncRunOptions options;
  // The pointer is moved only after its last use above. Moving it leaves the lines where they are,
  // so the item tags stay valid.
  options.plan = std::move(plan);
  options.deleteForGood = deleteForGood;
  options.verify = verify;
  job.SetOptions(std::move(options));
  return job;
}

JobSummary RunSync(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  // A new runner for each run starts with no Replace All answer and no removed branches. It keeps
  // references into the job, which must outlive it.
  SyncRunner runner(job, observer, control);
  return runner.Run();
}

void InstallSyncJobs() { SetJobKindRunner(JobKind::Sync, RunSync); }

}  // namespace dirsync
