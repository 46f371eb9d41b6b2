#include "core/copy_move_runner.h"

#include "core/job_runner.h"
#include "platform/dos.h"
#include "platform/dos_copy.h"
#include "platform/dos_delete.h"

namespace {

using namespace jobs;

// Where a copy to target lands: under its name in a target directory, else the target itself.
std::string CopyTargetOf(const std::string& target, const std::string& source) {
  std::string path;
  if (IsDirectory(target) && Join(target, NamePart(source), path) == NO_ERROR) return path;
  return target;
}

// A moved file's source goes for good, read-only or not, as a rename would take it; when it
// cannot go it keeps its attributes.
APIRET RemoveMovedSource(const char* path) {
  FILESTATUS3 status{};
  const bool readOnly = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
                        (status.attrFile & FILE_READONLY);
  if (readOnly) SetAttributes(path, status.attrFile & ~FILE_READONLY);
  const APIRET rc = DosForceDelete(path);
  if (rc != NO_ERROR && readOnly) SetAttributes(path, status.attrFile);
  return rc;
}

APIRET MoveFile(const std::string& source, const std::string& target, ULONG option, bool& removalFailed) {
  removalFailed = false;
  if (DosMove(source.c_str(), target.c_str()) == NO_ERROR) return NO_ERROR;
  return CopyThenRemove(source.c_str(), target.c_str(), option, removalFailed);
}

// A moved file's source must be gone; when its name stays, only the removal failed.
APIRET SourceGone(const std::string& source, APIRET rc, bool& removalFailed) {
  if (rc == NO_ERROR && NameTaken(source)) {
    removalFailed = true;
    return ERROR_ACCESS_DENIED;
  }
  return rc;
}

// The move that never copies where a rename can do it: only "not same device" falls back to
// copy and removal, and an existing target is replaced only when the option says so.
APIRET RenameMove(const std::string& source, const std::string& target, ULONG option, bool& removalFailed) {
  removalFailed = false;
  APIRET rc = DosMove(source.c_str(), target.c_str());
  if (rc == ERROR_NOT_SAME_DEVICE ||
      (rc == ERROR_ACCESS_DENIED && (option & DCPY_EXISTING) && NameTaken(target) && !IsDirectory(target)))
    rc = CopyThenRemove(source.c_str(), target.c_str(), option, removalFailed);
  return SourceGone(source, rc, removalFailed);
}

class CopyMoveRunner : ItemRunner {
 public:
  CopyMoveRunner(const FileJob& job, FileJobObserver& observer, JobControl& control)
      : ItemRunner(job, observer, control), options_(job.OptionsOf<CopyMoveOptions>()), move_(job.kind == JobKind::Move) {
    copyOption_ = options_.replaceExisting ? DCPY_EXISTING : 0;
  }

  JobSummary Run() {
    // A directory a move renames whole is listed only if the rename fails: a large tree on
    // the target's own file system goes in one step, without a walk first.
    if (move_)
      Expand(options_.expandDirectories, false, [this](const JobItem& item) { return RenamesWhole(item); });
    else
      Expand(options_.expandDirectories, false);
    // A large file pauses and stops in the middle of its data, not only after it.
    platform::CopyProgressScope progress([this](std::uint64_t done, std::uint64_t size) {
      if (copying_) observer_.ItemProgress(*copying_, done, size);
      // The last chunk is not the middle: the file completes and the pause comes after it.
      if (done >= size) return true;
      HonourPause();
      return !control_.Cancelled();
    });
    RunItems([this](std::size_t i, bool& counted) {
      const JobItem& item = job_.items[i];
      return IsBranch(i) ? Tree(i, branches_[i]) : File(item, job_.target, counted);
    });
    return Finish(true, move_);
  }

 private:
  ItemOutcome Success() const { return move_ ? ItemOutcome::Moved : ItemOutcome::Copied; }
  ULONG CopyOption(ULONG option) const { return option | (options_.durable ? DCPY_DURABLE : 0); }

  // One file (or link). Copy: target is a directory or the new name; move: the directory it
  // goes into. counted: false when the user skipped it (it is not processed).
  ItemOutcome File(const JobItem& item, const std::string& target, bool& counted) {
    counted = true;
    copying_ = &item;
    const std::string& source = item.path;
    const bool havePath = item.pathError == NO_ERROR;
    if (!move_) {
      APIRET rc = havePath ? DosCopy(source.c_str(), target.c_str(), CopyOption(copyOption_)) : item.pathError;
      if (rc == NO_ERROR) return ItemOutcome::Copied;
      const bool exists = havePath && Exists(CopyTargetOf(target, source));
      return Replaced(Ask(item, rc, exists, false, false), exists, counted, [&] {
        return havePath && DosCopy(source.c_str(), target.c_str(), CopyOption(DCPY_EXISTING)) == NO_ERROR;
      });
    }
    bool removalFailed = false;
    std::string path;
    APIRET rc = item.pathError;
    if (havePath) rc = Join(target, NamePart(source), path);
    if (rc == NO_ERROR)
      rc = options_.renameMoves ? RenameMove(source, path, copyOption_, removalFailed)
                                : MoveFile(source, path, copyOption_, removalFailed);
    if (rc == NO_ERROR) return ItemOutcome::Moved;
    // When only the source's removal failed, its cause is shown, not the copy's target.
    const bool exists = !removalFailed && Exists(path);
    return Replaced(Ask(item, rc, exists, false, removalFailed), exists, counted, [&] {
      if (!havePath || path.empty()) return false;
      APIRET again = CopyThenRemove(source.c_str(), path.c_str(), DCPY_EXISTING, removalFailed);
      if (options_.renameMoves) again = SourceGone(source, again, removalFailed);
      return again == NO_ERROR;
    });
  }

  // Replace retries with the target replaced (ReplaceAll also for the rest of the job, but only
  // when it was an existing target that failed; a second failure is not asked about), Skip leaves
  // the item unprocessed, Cancel stops after it.
  template <class Retry>
  ItemOutcome Replaced(JobAnswer answer, bool exists, bool& counted, Retry retry) {
    switch (answer) {
      case JobAnswer::ReplaceAll:
        if (exists) copyOption_ = DCPY_EXISTING;
        [[fallthrough]];
      case JobAnswer::Replace:
        return retry() ? Success() : ItemOutcome::Failed;
      case JobAnswer::Cancel:
        control_.Cancel();
        return ItemOutcome::Failed;
      default:
        counted = false;
        return ItemOutcome::Skipped;
    }
  }

  // Where a tree item goes: a move into its target directory; a copy also makes a new name of
  // one. Empty when the name cannot be built.
  std::string TreeTarget(const JobItem& item) const {
    std::string target = job_.target;
    if ((move_ || IsDirectory(job_.target)) && Join(job_.target, NamePart(item.path), target) != NO_ERROR)
      target.clear();
    return target;
  }

  // A move's directory that a rename is to take whole: its target is free and on its own file
  // system. (Not onto a directory that is there: the rename would put the branch inside it.)
  bool RenamesWhole(const JobItem& item) const {
    const std::string target = TreeTarget(item);
    platform::FileIdentity from, to;
    return !target.empty() && !Exists(target) && QueryFileIdentity(item.path.c_str(), from) == NO_ERROR &&
           QueryFileIdentity(DirectoryPart(target).c_str(), to) == NO_ERROR && from.device == to.device;
  }

  ItemOutcome Tree(std::size_t index, Branch& nodes) {
    const JobItem& item = job_.items[index];
    const std::string target = TreeTarget(item);
    // A rename takes the whole branch at once where the file system allows it.
    if (move_ && !target.empty() && !Exists(target) && DosMove(item.path.c_str(), target.c_str()) == NO_ERROR) {
      sources_.push_back(item.path);
      targets_.push_back(target);
      return ItemOutcome::Moved;
    }
    ExpandLater(index, false);
    PlaceTargets(nodes, target);
    if (target.empty()) {
      nodes[0].unmade = true;
      Skipped(nodes, 0, Ask(item, ERROR_FILENAME_EXCED_RANGE, false, false, false));
    }
    CopyBranch(nodes);
    if (move_ && !control_.Cancelled()) RemoveSources(nodes);
    if (nodes[0].spoilt) return control_.Cancelled() ? ItemOutcome::Failed : ItemOutcome::Skipped;
    return Success();
  }

  // Where each entry of the tree goes: a directory is made under its parent's copy, a file
  // goes into it. A name too long there fails as the file it would be.
  void PlaceTargets(Branch& nodes, const std::string& target) {
    nodes[0].target = target;
    for (std::size_t at = 1; at < nodes.size(); ++at) {
      BranchNode& node = nodes[at];
      const std::string& parent = nodes[node.parent].target;
      if (parent.empty()) continue;
      if (!node.directory) {
        node.target = parent;
      } else if (const APIRET rc = Join(parent, node.name, node.target)) {
        node.item.pathError = rc;
        node.directory = false;
      }
    }
  }

  // Directories first, from the top, then the files into them.
  void CopyBranch(Branch& nodes) {
    for (std::size_t at = 0; at < nodes.size() && !control_.Cancelled(); ++at) {
      BranchNode& node = nodes[at];
      if (!node.directory || node.unmade) continue;
      if (ParentUnmade(nodes, node)) {
        node.unmade = true;  // nowhere to go: it stays with its files
        Spoil(nodes, static_cast<int>(at));
        continue;
      }
      if (node.parent >= 0) observer_.ItemStarted(node.item);
      APIRET rc = DosCreateDir(node.target.c_str(), nullptr);
      if (rc != NO_ERROR && IsDirectory(node.target)) rc = NO_ERROR;  // into what is there
      if (rc == NO_ERROR) rc = node.listError;
      if (rc != NO_ERROR) {
        node.unmade = true;
        Skipped(nodes, static_cast<int>(at), Ask(node.item, rc, Exists(node.target), false, false));
        Tell(node, ItemOutcome::Skipped);
        continue;
      }
      targets_.push_back(node.target);
      Tell(node, Success());
    }
    for (std::size_t at = 1; at < nodes.size(); ++at) {
      BranchNode& node = nodes[at];
      if (node.directory) continue;
      if (ParentUnmade(nodes, node)) {
        Spoil(nodes, static_cast<int>(at));
        continue;
      }
      if (!GoOn()) return;
      observer_.ItemStarted(node.item);
      bool counted = true;
      const ItemOutcome outcome = File(node.item, node.target, counted);
      if (outcome != Success()) Spoil(nodes, static_cast<int>(at));
      Tell(node, outcome);
    }
  }

  // A moved branch's directories go from the bottom once nothing is left in them.
  void RemoveSources(Branch& nodes) {
    for (std::size_t at = nodes.size(); at-- > 0 && !control_.Cancelled();) {
      BranchNode& node = nodes[at];
      if (!node.directory || node.spoilt) continue;
      const APIRET rc = DosDeleteDir(node.item.path.c_str());
      if (rc != NO_ERROR) {
        Skipped(nodes, static_cast<int>(at), Ask(node.item, rc, false, false, true));
        continue;
      }
      sources_.push_back(node.item.path);
    }
    sources_.push_back(DirectoryPart(nodes[0].item.path));
  }

  const CopyMoveOptions& options_;
  const bool move_;
  const JobItem* copying_ = nullptr;  // the item whose data a copy moves now
  ULONG copyOption_ = 0;
};

}  // namespace

JobSummary RunCopyMove(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  return CopyMoveRunner(job, observer, control).Run();
}

APIRET CopyThenRemove(const char* source, const char* target, ULONG option, bool& removalFailed) {
  removalFailed = false;
  APIRET rc = DosCopy(source, target, option | DCPY_DURABLE);
  if (rc != NO_ERROR) return rc;
  rc = RemoveMovedSource(source);
  removalFailed = rc != NO_ERROR;
  return rc;
}
