#include "core/file_job.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <utility>

#include "core/app_records.h"
#include "core/worker.h"
#include "platform/dos.h"
#include "platform/dos_branch.h"
#include "platform/dos_copy.h"
#include "platform/dos_delete.h"
#include "platform/drive_map.h"

namespace {

constexpr ULONG kJobStack = 0x8000;
constexpr ULONG kListed = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;
constexpr ULONG kFindBatch = 64;

std::mutex g_liveMutex;
std::vector<JobControl*> g_live;

bool Query(const std::string& path, FILESTATUS3& status) {
  return !path.empty() && DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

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

// The attributes alone, the dates left as they are.
APIRET SetAttributes(const std::string& path, ULONG attributes) {
  FILESTATUS3 status{};
  status.attrFile = attributes;
  return DosSetPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status, 0);
}

// Paths here only go to the file services, which take them as long as Linux does.
APIRET Join(const std::string& directory, const std::string& name, std::string& out) {
  APIRET rc = platform::JoinPath(directory, name, out, platform::kMaxLongPath);
  if (rc != NO_ERROR) out.clear();
  return rc;
}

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

// Whether anything, a dangling link too, still has the name.
bool NameTaken(const std::string& path) {
  platform::EntryKind kind;
  return platform::QueryEntryKind(path.c_str(), kind) == NO_ERROR;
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

struct Entry {
  std::string name;
  ULONG attributes = 0;
  std::uint64_t size = 0;
};

// The entries of a directory as they are (a link is itself, never the directory it names).
APIRET ListDirectory(const std::string& directory, bool sameFileSystem, std::vector<Entry>& out) {
  std::string spec;
  if (APIRET rc = Join(directory, "*", spec)) return rc;
  const ULONG mask = kListed | FIND_NOFOLLOW_LINKS | (sameFileSystem ? FIND_SAME_FILE_SYSTEM : 0);
  std::vector<FILEFINDBUF3> buffer(kFindBatch);
  const ULONG length = static_cast<ULONG>(buffer.size() * sizeof(FILEFINDBUF3));
  HDIR handle = HDIR_CREATE;
  ULONG count = kFindBatch;
  APIRET rc = DosFindFirst(spec.c_str(), &handle, mask, buffer.data(), length, &count, FIL_STANDARD);
  if (rc == ERROR_NO_MORE_FILES) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  while (rc == NO_ERROR) {
    const char* p = reinterpret_cast<const char*>(buffer.data());
    for (ULONG i = 0; i < count; ++i) {
      auto* found = reinterpret_cast<const FILEFINDBUF3*>(p);
      std::string name(found->achName, found->cchName);
      if (name != "." && name != "..") out.push_back({std::move(name), found->attrFile, found->cbFile});
      if (!found->oNextEntryOffset) break;
      p += found->oNextEntryOffset;
    }
    count = kFindBatch;
    rc = DosFindNext(handle, buffer.data(), length, &count);
  }
  DosFindClose(handle);
  return rc == ERROR_NO_MORE_FILES ? NO_ERROR : rc;
}

// Whether the path is a directory itself, a link to one not counted.
bool IsRealDirectory(const std::string& path) {
  const std::string parent = DirectoryPart(path);
  const std::string name = NamePart(path);
  if (parent == path || name.empty()) return IsDirectory(path);
  std::vector<FILEFINDBUF3> buffer(1);
  HDIR handle = HDIR_CREATE;
  ULONG count = 1;
  if (DosFindFirst(path.c_str(), &handle, kListed | FIND_NOFOLLOW_LINKS, buffer.data(), sizeof(FILEFINDBUF3), &count,
                   FIL_STANDARD) != NO_ERROR)
    return false;
  DosFindClose(handle);
  return count == 1 && (buffer[0].attrFile & FILE_DIRECTORY);
}

// One run of a job.
class Runner {
 public:
  Runner(const FileJob& job, FileJobObserver& observer, JobControl& control)
      : job_(job), observer_(observer), control_(control) {
    copyOption_ = job.options.replaceExisting ? DCPY_EXISTING : 0;
  }

  JobSummary Run() {
    summary_.total = static_cast<ULONG>(job_.items.size());
    // A large file pauses and stops in the middle of its data, not only after it.
    platform::CopyProgressScope progress([this](std::uint64_t done, std::uint64_t size) {
      if (copying_) observer_.ItemProgress(*copying_, done, size);
      // The last chunk is not the middle: the file completes and the pause comes after it.
      if (done >= size) return true;
      HonourPause();
      return !control_.Cancelled();
    });
    for (const JobItem& item : job_.items) {
      if (control_.Cancelled()) break;
      observer_.ItemStarted(item);
      bool counted = true;
      if (job_.kind == JobKind::Delete && job_.options.branchWalk && item.pathError == NO_ERROR) {
        const ItemOutcome outcome = WalkedBranch(item);
        observer_.ItemDone(item, outcome);
        if (outcome == ItemOutcome::Deleted) observer_.Progress(++summary_.done, summary_.total);
        continue;
      }
      const bool branch = job_.options.expandDirectories && item.pathError == NO_ERROR && IsRealDirectory(item.path);
      const ItemOutcome outcome = branch ? Branch(item, counted) : File(item, job_.target, counted);
      observer_.ItemDone(item, outcome);
      if (outcome == ItemOutcome::Copied || outcome == ItemOutcome::Moved || outcome == ItemOutcome::Deleted ||
          outcome == ItemOutcome::Changed) {
        ++summary_.done;
        observer_.Progress(summary_.done, summary_.total);
      }
      if (counted) HonourPause();
    }
    ReportDirectories();
    summary_.cancelled = control_.Cancelled();
    observer_.Finished(summary_);
    return summary_;
  }

 private:
  struct Node {
    JobItem item;
    std::string target;  // copy, move: the directory it is made as, or the one a file goes into
    bool directory = false;
    int parent = -1;
    APIRET listError = NO_ERROR;
    bool spoilt = false;  // something below it (or itself) was not done: it stays
    bool unmade = false;  // a directory whose copy could not be made: its entries have nowhere to go
  };

  void HonourPause() {
    if (!control_.PauseRequested() || control_.Cancelled()) return;
    observer_.Paused();
    control_.WaitWhilePaused();
  }

  ULONG CopyOption(ULONG option) const { return option | (job_.options.durable ? DCPY_DURABLE : 0); }

  JobAnswer Ask(const JobItem& item, APIRET code, bool exists, bool readOnly, bool removalOnly) {
    // A copy stopped by the user in the middle of its data left nothing: nothing to ask.
    if (code == ERROR_INTERRUPT && control_.Cancelled()) return JobAnswer::Cancel;
    return observer_.AskOnError(JobError{item, code, exists, readOnly, removalOnly});
  }

  // One file (or link). Copy: target is a directory or the new name; move: the directory it
  // goes into. counted: false when the user skipped a copy or move (it is not processed).
  ItemOutcome File(const JobItem& item, const std::string& target, bool& counted) {
    counted = true;
    copying_ = &item;
    const std::string& directory = target;
    const std::string& source = item.path;
    const bool havePath = item.pathError == NO_ERROR;
    switch (job_.kind) {
      case JobKind::Copy: {
        APIRET rc = havePath ? DosCopy(source.c_str(), target.c_str(), CopyOption(copyOption_)) : item.pathError;
        if (rc == NO_ERROR) return ItemOutcome::Copied;
        const bool exists = havePath && Exists(CopyTargetOf(target, source));
        return Replaced(Ask(item, rc, exists, false, false), exists, counted, [&] {
          return havePath && DosCopy(source.c_str(), target.c_str(), CopyOption(DCPY_EXISTING)) == NO_ERROR;
        }, ItemOutcome::Copied);
      }
      case JobKind::Move: {
        bool removalFailed = false;
        std::string path;
        APIRET rc = item.pathError;
        if (havePath) rc = Join(directory, NamePart(source), path);
        if (rc == NO_ERROR)
          rc = job_.options.renameMoves ? RenameMove(source, path, copyOption_, removalFailed)
                                        : MoveFile(source, path, copyOption_, removalFailed);
        if (rc == NO_ERROR) return ItemOutcome::Moved;
        // When only the source's removal failed, its cause is shown, not the copy's target.
        const bool exists = !removalFailed && Exists(path);
        return Replaced(Ask(item, rc, exists, false, removalFailed), exists, counted, [&] {
          if (!havePath || path.empty()) return false;
          APIRET again = CopyThenRemove(source.c_str(), path.c_str(), DCPY_EXISTING, removalFailed);
          if (job_.options.renameMoves) again = SourceGone(source, again, removalFailed);
          return again == NO_ERROR;
        }, ItemOutcome::Moved);
      }
      case JobKind::Delete: {
        auto remove = [this](const std::string& path) {
          return job_.options.forcedDelete ? DosForceDelete(path.c_str()) : DosDelete(path.c_str());
        };
        APIRET rc = havePath ? remove(source) : item.pathError;
        if (rc == NO_ERROR) return ItemOutcome::Deleted;
        switch (Ask(item, rc, false, havePath && IsReadOnly(source), false)) {
          case JobAnswer::RemoveReadOnly:
            if (havePath && SetAttributes(source, FILE_NORMAL) == NO_ERROR && remove(source) == NO_ERROR)
              return ItemOutcome::Deleted;
            return ItemOutcome::Failed;
          case JobAnswer::Cancel: control_.Cancel(); return ItemOutcome::Failed;
          default: return ItemOutcome::Skipped;
        }
      }
      case JobKind::Attributes:
      case JobKind::DateTime: {
        APIRET rc = item.pathError;
        ItemChange change;
        if (havePath && job_.kind == JobKind::DateTime) {
          rc = platform::SetLastWriteTime(source.c_str(), job_.lastWrite, &change.date, &change.time);
          change.lastWriteKnown = rc == NO_ERROR;
        } else if (havePath) {
          rc = platform::ChangeFileAttributes(source.c_str(), job_.setAttributes, job_.clearAttributes,
                                              &change.attributes);
          change.attributesKnown = rc == NO_ERROR;
        }
        if (rc == NO_ERROR) {
          observer_.ItemChanged(item, change);
          return ItemOutcome::Changed;
        }
        // Nothing to retry: the observer tells the failure, the file stays as it was.
        if (Ask(item, rc, false, false, false) == JobAnswer::Cancel) control_.Cancel();
        return ItemOutcome::Failed;
      }
      case JobKind::Zip:
      case JobKind::Unzip: break;  // their runner is another
    }
    return ItemOutcome::Failed;
  }

  // Replace retries with the target replaced (ReplaceAll also for the rest of the job, but only
  // when it was an existing target that failed; a second failure is not asked about), Skip leaves
  // the item unprocessed, Cancel stops after it.
  template <class Retry>
  ItemOutcome Replaced(JobAnswer answer, bool exists, bool& counted, Retry retry, ItemOutcome success) {
    switch (answer) {
      case JobAnswer::ReplaceAll:
        if (exists) copyOption_ = DCPY_EXISTING;
        [[fallthrough]];
      case JobAnswer::Replace:
        return retry() ? success : ItemOutcome::Failed;
      case JobAnswer::Cancel:
        control_.Cancel();
        return ItemOutcome::Failed;
      default:
        counted = false;
        return ItemOutcome::Skipped;
    }
  }

  ItemOutcome WalkedBranch(const JobItem& item) {
    platform::BranchWalk walk;
    walk.identity = item.identity;
    walk.filesOnly = job_.options.filesOnly;
    walk.keepTop = job_.options.keepTop;
    walk.goOn = [this] { return GoOn(); };
    walk.progress = [&](const platform::BranchTotals& removed) { observer_.BranchProgress(item, removed); };
    walk.stays = [&](const platform::BranchStayed& stayed) {
      JobItem entry;
      entry.path = stayed.path;
      entry.tag = item.tag;
      entry.expanded = true;
      if (observer_.AskOnError({entry, stayed.code, false, false, false}) != JobAnswer::Cancel) return true;
      control_.Cancel();
      return false;
    };
    platform::BranchResult result;
    const APIRET rc = platform::DeleteBranch(item.path.c_str(), walk, result);
    if (result.stayed.empty() && rc != NO_ERROR && rc != ERROR_INTERRUPT) observer_.Stayed(item.path, rc);
    for (const platform::BranchStayed& stayed : result.stayed) observer_.Stayed(stayed.path, stayed.code);
    if (rc == NO_ERROR) return ItemOutcome::Deleted;
    return control_.Cancelled() ? ItemOutcome::Failed : ItemOutcome::Skipped;
  }

  // --- the expand stage ---

  // The tree below a directory item, in order from the top; node 0 is the item itself.
  void Expand(const JobItem& item, const std::string& target, std::vector<Node>& nodes) {
    nodes.push_back({item, target, true, -1});
    for (std::size_t at = 0; at < nodes.size(); ++at) {
      if (!nodes[at].directory || control_.Cancelled()) continue;
      std::vector<Entry> entries;
      const std::string directory = nodes[at].item.path;
      nodes[at].listError = ListDirectory(directory, job_.kind == JobKind::Delete, entries);
      std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
      for (const Entry& entry : entries) {
        Node node;
        node.item.tag = item.tag;
        node.item.expanded = true;
        node.item.size = entry.size;
        node.item.pathError = Join(directory, entry.name, node.item.path);
        if (node.item.pathError != NO_ERROR) node.item.path = entry.name;
        node.directory = (entry.attributes & FILE_DIRECTORY) && node.item.pathError == NO_ERROR;
        node.parent = static_cast<int>(at);
        if (!nodes[at].target.empty() && job_.kind != JobKind::Delete) {
          if (node.directory) {
            const APIRET rc = Join(nodes[at].target, entry.name, node.target);
            if (rc != NO_ERROR) node.item.pathError = rc, node.directory = false;
          } else {
            node.target = nodes[at].target;
          }
        }
        nodes.push_back(std::move(node));
      }
    }
  }

  void Spoil(std::vector<Node>& nodes, int at) {
    for (; at >= 0 && !nodes[at].spoilt; at = nodes[at].parent) nodes[at].spoilt = true;
  }
  bool ParentUnmade(const std::vector<Node>& nodes, const Node& node) const {
    return node.parent >= 0 && nodes[node.parent].unmade;
  }

  // Between the items of a branch: a pause waits, a cancel stops.
  bool GoOn() {
    HonourPause();
    return !control_.Cancelled();
  }

  ItemOutcome Branch(const JobItem& item, bool& counted) {
    counted = true;
    const JobKind kind = job_.kind;
    std::string target;
    if (kind != JobKind::Delete) {
      // A move goes into its target directory; a copy also makes a new name of one.
      target = job_.target;
      if ((kind == JobKind::Move || IsDirectory(job_.target)) && Join(job_.target, NamePart(item.path), target) != NO_ERROR)
        target.clear();
      // A rename takes the whole branch at once where the file system allows it.
      // (Not onto a directory that is there: the rename would put the branch inside it.)
      if (kind == JobKind::Move && !target.empty() && !Exists(target) &&
          DosMove(item.path.c_str(), target.c_str()) == NO_ERROR) {
        sources_.push_back(item.path);
        targets_.push_back(target);
        return ItemOutcome::Moved;
      }
    }
    std::vector<Node> nodes;
    Expand(item, target, nodes);
    if (kind == JobKind::Delete) {
      DeleteBranch(nodes);
    } else {
      if (target.empty()) {
        nodes[0].unmade = true;
        Skipped(nodes, 0, Ask(item, ERROR_FILENAME_EXCED_RANGE, false, false, false));
      }
      CopyBranch(nodes);
      if (kind == JobKind::Move && !control_.Cancelled()) RemoveSources(nodes);
    }
    if (nodes[0].spoilt) return control_.Cancelled() ? ItemOutcome::Failed : ItemOutcome::Skipped;
    return kind == JobKind::Copy ? ItemOutcome::Copied : kind == JobKind::Move ? ItemOutcome::Moved : ItemOutcome::Deleted;
  }

  // A node that failed: it and what holds it stay; Cancel stops the job.
  void Skipped(std::vector<Node>& nodes, int at, JobAnswer answer) {
    Spoil(nodes, at);
    if (answer == JobAnswer::Cancel) control_.Cancel();
  }

  void Tell(const Node& node, ItemOutcome outcome) {
    if (node.parent < 0) return;  // the item itself is told by the run
    observer_.ItemDone(node.item, outcome);
  }

  // Directories first, from the top, then the files into them.
  void CopyBranch(std::vector<Node>& nodes) {
    const ItemOutcome success = job_.kind == JobKind::Copy ? ItemOutcome::Copied : ItemOutcome::Moved;
    for (std::size_t at = 0; at < nodes.size() && !control_.Cancelled(); ++at) {
      Node& node = nodes[at];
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
      Tell(node, success);
    }
    for (std::size_t at = 1; at < nodes.size(); ++at) {
      Node& node = nodes[at];
      if (node.directory) continue;
      if (ParentUnmade(nodes, node)) {
        Spoil(nodes, static_cast<int>(at));
        continue;
      }
      if (!GoOn()) return;
      observer_.ItemStarted(node.item);
      bool counted = true;
      const ItemOutcome outcome = File(node.item, node.target, counted);
      if (outcome != success) Spoil(nodes, static_cast<int>(at));
      Tell(node, outcome);
    }
  }

  // A moved branch's directories go from the bottom once nothing is left in them.
  void RemoveSources(std::vector<Node>& nodes) {
    for (std::size_t at = nodes.size(); at-- > 0 && !control_.Cancelled();) {
      Node& node = nodes[at];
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

  // Files first, then the directories from the bottom.
  void DeleteBranch(std::vector<Node>& nodes) {
    for (std::size_t at = 1; at < nodes.size(); ++at) {
      Node& node = nodes[at];
      if (node.directory) continue;
      if (!GoOn()) return;
      observer_.ItemStarted(node.item);
      bool counted = true;
      const ItemOutcome outcome = File(node.item, std::string(), counted);
      if (outcome != ItemOutcome::Deleted) Spoil(nodes, static_cast<int>(at));
      Tell(node, outcome);
    }
    for (std::size_t at = nodes.size(); at-- > 0;) {
      Node& node = nodes[at];
      if (!node.directory || node.spoilt) continue;
      if (!GoOn()) return;
      if (node.parent >= 0) observer_.ItemStarted(node.item);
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

  void ReportDirectories() {
    if (job_.kind != JobKind::Delete && !job_.target.empty())
      targets_.insert(targets_.begin(), IsDirectory(job_.target) ? job_.target : DirectoryPart(job_.target));
    if (job_.kind != JobKind::Copy)
      for (const JobItem& item : job_.items)
        if (item.pathError == NO_ERROR) sources_.push_back(DirectoryPart(item.path));
    auto unique = [](std::vector<std::string>& paths) {
      std::vector<std::string> kept;
      for (std::string& path : paths)
        if (std::none_of(kept.begin(), kept.end(), [&](const std::string& k) { return platform::SameDirectoryPath(k.c_str(), path.c_str()); }))
          kept.push_back(std::move(path));
      paths = std::move(kept);
    };
    unique(targets_);
    unique(sources_);
    observer_.DirectoriesChanged(targets_, sources_);
  }

  const FileJob& job_;
  FileJobObserver& observer_;
  JobControl& control_;
  const JobItem* copying_ = nullptr;  // the item whose data a copy moves now
  ULONG copyOption_ = 0;
  JobSummary summary_;
  std::vector<std::string> targets_;
  std::vector<std::string> sources_;
};

}  // namespace

JobControl::JobControl() {
  std::lock_guard lock(g_liveMutex);
  g_live.push_back(this);
}

JobControl::~JobControl() {
  std::lock_guard lock(g_liveMutex);
  g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
}

void JobControl::Pause() {
  std::lock_guard lock(mutex_);
  if (!cancelled_) paused_ = true;
}

void JobControl::Continue() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

void JobControl::Cancel() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
    cancelled_ = true;
  }
  changed_.notify_all();
}

bool JobControl::PauseRequested() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool JobControl::Cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

bool JobControl::WaitWhilePaused() {
  std::unique_lock lock(mutex_);
  // A job that pauses after the close began would wait for a Continue no one can press.
  if (g_flags && g_flags->closing) paused_ = false, cancelled_ = true;
  changed_.wait(lock, [this] { return !paused_ || cancelled_; });
  return !cancelled_;
}

void CancelFileJobs() {
  std::lock_guard lock(g_liveMutex);
  for (JobControl* control : g_live) control->Cancel();
}

namespace {
std::atomic<JobKindRunner> g_zipRunner{nullptr}, g_unzipRunner{nullptr};
std::atomic<JobKindRunner>* RunnerSlot(JobKind kind) {
  return kind == JobKind::Zip ? &g_zipRunner : kind == JobKind::Unzip ? &g_unzipRunner : nullptr;
}
}  // namespace

void SetJobKindRunner(JobKind kind, JobKindRunner runner) {
  if (auto* slot = RunnerSlot(kind)) slot->store(runner);
}

JobSummary RunFileJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  if (auto* slot = RunnerSlot(job.kind)) {
    if (JobKindRunner runner = slot->load()) return runner(job, observer, control);
    // Nobody runs it: nothing was done.
    JobSummary summary;
    summary.total = static_cast<ULONG>(job.items.size());
    observer.ArchiverFailed(nullptr, "this kind of job cannot run here", false);
    observer.Finished(summary);
    return summary;
  }
  return Runner(job, observer, control).Run();
}

bool StartFileJob(FileJob job, std::shared_ptr<FileJobObserver> observer, std::shared_ptr<JobControl> control) {
  if (!observer || !control) return false;
  return StartWorker(
      [job = std::move(job), observer = std::move(observer), control = std::move(control)] {
        RunFileJob(job, *observer, *control);
      },
      kJobStack);
}

APIRET CopyThenRemove(const char* source, const char* target, ULONG option, bool& removalFailed) {
  removalFailed = false;
  APIRET rc = DosCopy(source, target, option | DCPY_DURABLE);
  if (rc != NO_ERROR) return rc;
  rc = RemoveMovedSource(source);
  removalFailed = rc != NO_ERROR;
  return rc;
}

std::string NamePart(const std::string& path) {
  const std::size_t cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string DirectoryPart(const std::string& path) {
  std::string directory = path;
  const std::size_t cut = directory.rfind('\\');
  if (cut != std::string::npos) directory.resize(cut <= 2 ? cut + 1 : cut);
  return directory;
}
