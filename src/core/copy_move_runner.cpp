#include "core/copy_move_runner.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/job_runner.h"
#include "platform/dos.h"
#include "platform/dos_copy.h"
#include "platform/dos_delete.h"
#include "platform/parallel.h"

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
    RunAll();
    StopThreads();
    return Finish(true, move_);
  }

 private:
  // A file the pool takes: its first try, then what the run makes of it, in the order given.
  struct Task {
    enum class State { Queued, Running, Done };
    const JobItem* item = nullptr;
    std::string target;  // the directory it goes into
    ULONG option = 0;    // the replace rule when it was tried
    APIRET rc = NO_ERROR;
    bool removalFailed = false;
    State state = State::Queued;
    bool gated = false;  // its copy waited for those before it before it took its name
    std::function<bool(Task&)> commit;  // on the run's thread; false: skipped, no pause after it
  };

  ItemOutcome Success() const { return move_ ? ItemOutcome::Moved : ItemOutcome::Copied; }

  // The items given, one by one, as the item loop does them; plain files go to the pool.
  void RunAll() {
    summary_.total = static_cast<ULONG>(job_.items.size());
    const bool intoDirectory = IsDirectory(job_.target);
    for (std::size_t i = 0; i < job_.items.size(); ++i) {
      if (control_.Cancelled()) break;
      const JobItem& item = job_.items[i];
      if (!IsBranch(i) && intoDirectory && Pooled(item, job_.target, false, [this, &item](Task& task) {
            observer_.ItemStarted(item);
            bool counted = true;
            Told(item, Committed(task, counted));
            return counted;
          }))
        continue;
      Drain();
      if (control_.Cancelled()) break;
      observer_.ItemStarted(item);
      bool counted = true;
      Told(item, IsBranch(i) ? Tree(i, branches_[i]) : File(item, job_.target, counted));
      if (counted) HonourPause();
    }
    Drain();
  }

  void Told(const JobItem& item, ItemOutcome outcome) {
    observer_.ItemDone(item, outcome);
    if (outcome == ItemOutcome::Copied || outcome == ItemOutcome::Moved) observer_.Progress(++summary_.done, summary_.total);
  }

  // --- the pool ---
  // Small files are copied on a few threads while this thread tells the observer about each in
  // the order given, as if it had done them itself. Their data moves at once, but a copy takes
  // its name only once every file before it has taken its own: a failure's question, a pause
  // or a stop holds the files after it before they appear (the layer's copy asks its progress
  // after the last chunk, before it links the file). A copy that never asks (a clone, a link,
  // a rename) ends the pool for the rest of the job.

  // Hands the file to the pool; false when it is to be done here, after everything before it.
  // fresh: its directory was made by this run, so nothing can be in the way. A target that is
  // there already is left to this thread: its question must come before the files after it.
  bool Pooled(const JobItem& item, const std::string& target, bool fresh, std::function<bool(Task&)> commit) {
    if (threadCount_ < 2 || item.pathError != NO_ERROR) return false;
    // An empty file has no last chunk to wait in; a size not given is looked up.
    std::uint64_t size = item.size;
    if (size == 0 && !item.expanded) {
      FILESTATUS3 status{};
      if (DosQueryPathInfo(item.path.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR) size = status.cbFile;
    }
    if (size == 0 || size >= kPooledSize) return false;
    {
      std::lock_guard lock(poolMutex_);
      if (ungated_) return false;
    }
    if (move_ && Renames(item, target)) return false;
    if (!fresh && !(copyOption_ & DCPY_EXISTING)) {
      std::string path;
      if (Join(target, NamePart(item.path), path) != NO_ERROR || NameTaken(path)) return false;
    }
    if (!StartThreads()) return false;
    {
      std::lock_guard lock(poolMutex_);
      Task& task = tasks_.emplace_back();
      task.item = &item;
      task.target = target;
      task.option = copyOption_;
      task.commit = std::move(commit);
      ++generation_;
    }
    poolChanged_.notify_one();
    while (CommitHead(false)) {
    }
    while (InFlight() >= window_) CommitHead(true);
    return true;
  }

  // A pooled file's outcome. A ReplaceAll answered since it was tried applies to it as well; a
  // job stopped asks nothing more.
  ItemOutcome Committed(Task& task, bool& counted) {
    copying_ = task.item;
    if (task.rc != NO_ERROR && control_.Cancelled() && task.rc != ERROR_INTERRUPT) return ItemOutcome::Failed;
    if (task.rc != NO_ERROR && task.option != copyOption_) {
      platform::CopyProgressScope quiet(Quiet());
      task.rc = Attempt(*task.item, task.target, copyOption_, task.removalFailed);
    }
    return Resolve(*task.item, task.target, task.rc, task.removalFailed, counted);
  }

  // A move on one file system is a rename, quick on this thread, that takes its name at once.
  bool Renames(const JobItem& item, const std::string& target) {
    const std::string from = DirectoryPart(item.path);
    if (from != renameFrom_ || target != renameTo_) {
      platform::FileIdentity a, b;
      renameFrom_ = from;
      renameTo_ = target;
      renames_ = QueryFileIdentity(from.c_str(), a) != NO_ERROR || QueryFileIdentity(target.c_str(), b) != NO_ERROR ||
                 a.device == b.device;
    }
    return renames_;
  }

  std::size_t InFlight() {
    std::lock_guard lock(poolMutex_);
    return tasks_.size();
  }

  // Tells the oldest file in flight once it is done; false when there is none (or, without
  // wait, none done yet).
  bool CommitHead(bool wait) {
    std::unique_lock lock(poolMutex_);
    for (;;) {
      if (tasks_.empty()) return false;
      Task& head = tasks_.front();
      if (head.state == Task::State::Done) break;
      if (head.state == Task::State::Queued && (refused_ || control_.Cancelled())) {
        // Nothing is in flight (the pool takes files in order) and the pool would not take this.
        refused_ = false;
        if (control_.Cancelled()) {
          tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(taken_), tasks_.end());
          continue;
        }
        if (control_.PauseRequested()) {
          // A pause comes after a file: this one is done here, the pause after it.
          head.state = Task::State::Running;
          head.gated = true;
          ++taken_;
          lock.unlock();
          {
            platform::CopyProgressScope quiet(Quiet());
            head.rc = Attempt(*head.item, head.target, head.option, head.removalFailed);
          }
          lock.lock();
          head.state = Task::State::Done;
          break;
        }
        ++generation_;  // the pause was taken back before this thread saw it
        poolChanged_.notify_all();
      }
      if (!wait) return false;
      headWanted_ = true;
      if (gateWaiters_ && control_.PauseRequested()) poolChanged_.notify_all();  // the first may be held by it
      poolChanged_.wait(lock);
      headWanted_ = false;
    }
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    --taken_;
    // A failure may ask: no file after it takes its name until it is answered. A pause asked
    // for comes after this file: none after it takes its name meanwhile.
    const bool holds = task.rc != NO_ERROR;
    if (holds) holding_ = true;
    const bool pauses = control_.PauseRequested();
    if (pauses) pausing_ = true;
    lock.unlock();
    poolChanged_.notify_all();  // the next one is first now
    const bool counted = task.commit(task);
    if (holds) Release(true, false);
    if (counted) PauseHere();
    if (pauses) Release(false, true);
    return true;
  }

  void Drain() {
    while (CommitHead(true)) {
    }
  }

  // A requested pause: no file starts, and those in flight wait before they take their names;
  // those taking theirs finish first, so that nothing changes while the pause shows.
  void PauseHere() {
    if (!control_.PauseRequested() || control_.Cancelled()) return;
    {
      std::unique_lock lock(poolMutex_);
      pausing_ = true;
      poolChanged_.wait(lock, [this] { return linking_ == 0; });
    }
    HonourPause();
    Release(false, true);
  }

  // The pool goes on after a question or a pause.
  void Release(bool question, bool pause) {
    {
      std::lock_guard lock(poolMutex_);
      if (question) holding_ = false;
      if (pause) pausing_ = false;
      ++generation_;
    }
    poolChanged_.notify_all();
  }

  // The end of a pooled copy's data: it may take its name once every file before it has taken
  // its own, nothing holds the pool, and (while a pause is asked for) it is the first. False:
  // the job stops, and the copy leaves nothing.
  bool Gate(Task& task) {
    std::unique_lock lock(poolMutex_);
    if (task.gated) return !control_.Cancelled();  // told the end twice (a file that grew)
    // The one before is mostly a few microseconds from its own name: a sleep and a wake-up
    // for each file would cost more than the copies gain.
    for (int spin = 0; spin < kGateSpins && !Clear(task) && !control_.Cancelled(); ++spin) {
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
    }
    if (!Clear(task) && !control_.Cancelled()) {
      ++gateWaiters_;
      poolChanged_.wait(lock, [&] { return control_.Cancelled() || Clear(task); });
      --gateWaiters_;
    }
    if (control_.Cancelled()) return false;
    task.gated = true;
    ++linking_;
    if (gateWaiters_) poolChanged_.notify_all();
    return true;
  }

  // Every file before it has taken its name (or is taking it: what fails after its data is
  // rare, a name taken meanwhile by someone else) and none of them failed untold.
  bool Clear(const Task& task) const {
    if (holding_ || pausing_) return false;
    // A pause comes after the file this thread is waiting to tell, and before any other.
    if (control_.PauseRequested() && !(headWanted_ && &tasks_.front() == &task)) return false;
    for (const Task& before : tasks_) {
      if (&before == &task) return true;
      const bool done = before.state == Task::State::Done;
      if (done ? before.rc != NO_ERROR : !before.gated) return false;
    }
    return true;
  }

  // A pooled copy stops in the middle of its data only when the job stops.
  platform::CopyProgress Quiet() {
    return [this](std::uint64_t done, std::uint64_t size) { return done >= size || !control_.Cancelled(); };
  }

  bool StartThreads() {
    if (threads_) return true;
    threads_ = std::make_unique<platform::ThreadGroup>(threadCount_, [this] { Work(); });
    if (threads_->Count() > 0) return true;
    threads_.reset();
    threadCount_ = 1;
    return false;
  }

  void StopThreads() {
    if (!threads_) return;
    {
      std::lock_guard lock(poolMutex_);
      stopping_ = true;
    }
    poolChanged_.notify_all();
    threads_.reset();
  }

  // A pool thread: takes the first file not taken while nothing holds the pool. One that would
  // not take a file says so and waits for news (a new file, the pool released).
  void Work() {
    Task* current = nullptr;
    platform::CopyProgressScope progress([this, &current](std::uint64_t done, std::uint64_t size) {
      if (done < size) return !control_.Cancelled();
      return Gate(*current);
    });
    std::unique_lock lock(poolMutex_);
    unsigned long refusedAt = ~0ul;
    for (;;) {
      if (stopping_) return;
      if (taken_ < tasks_.size() && refusedAt != generation_) {
        if (!control_.PauseRequested() && !control_.Cancelled()) {
          Task& task = tasks_[taken_++];
          task.state = Task::State::Running;
          current = &task;
          lock.unlock();
          task.rc = Attempt(*task.item, task.target, task.option, task.removalFailed);
          lock.lock();
          task.state = Task::State::Done;
          if (task.gated) --linking_;
          if (task.rc == NO_ERROR && !task.gated) ungated_ = true;
          poolChanged_.notify_all();
          continue;
        }
        refusedAt = generation_;
        refused_ = true;
        poolChanged_.notify_all();
      }
      poolChanged_.wait(lock);
    }
  }
  ULONG CopyOption(ULONG option) const { return option | (options_.durable ? DCPY_DURABLE : 0); }

  // One file (or link), here and now. Copy: target is a directory or the new name; move: the
  // directory it goes into. counted: false when the user skipped it (it is not processed).
  ItemOutcome File(const JobItem& item, const std::string& target, bool& counted) {
    copying_ = &item;
    bool removalFailed = false;
    const APIRET rc = Attempt(item, target, copyOption_, removalFailed);
    return Resolve(item, target, rc, removalFailed, counted);
  }

  // The file's copy or move as it is tried first; safe on any thread (it reads only what the
  // run does not change).
  APIRET Attempt(const JobItem& item, const std::string& target, ULONG option, bool& removalFailed) const {
    removalFailed = false;
    if (item.pathError != NO_ERROR) return item.pathError;
    if (!move_) return DosCopy(item.path.c_str(), target.c_str(), CopyOption(option));
    std::string path;
    if (const APIRET rc = Join(target, NamePart(item.path), path)) return rc;
    return options_.renameMoves ? RenameMove(item.path, path, option, removalFailed)
                                : MoveFile(item.path, path, option, removalFailed);
  }

  // What the first try's code rc comes to: a question when it failed, and what its answer does.
  ItemOutcome Resolve(const JobItem& item, const std::string& target, APIRET rc, bool removalFailed, bool& counted) {
    counted = true;
    if (rc == NO_ERROR) return Success();
    const std::string& source = item.path;
    const bool havePath = item.pathError == NO_ERROR;
    if (!move_) {
      const bool exists = havePath && Exists(CopyTargetOf(target, source));
      return Replaced(Ask(item, rc, exists, false, false), exists, counted, [&] {
        return havePath && DosCopy(source.c_str(), target.c_str(), CopyOption(DCPY_EXISTING)) == NO_ERROR;
      });
    }
    std::string path;
    if (havePath) Join(target, NamePart(source), path);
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
    std::vector<bool> fresh(nodes.size(), false);  // a directory this run made: it was empty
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
      fresh[at] = rc == NO_ERROR;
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
      auto told = [this, &nodes, at](Task* task) {
        BranchNode& node = nodes[at];
        observer_.ItemStarted(node.item);
        bool counted = true;
        const ItemOutcome outcome = task ? Committed(*task, counted) : File(node.item, node.target, counted);
        if (outcome != Success()) Spoil(nodes, static_cast<int>(at));
        Tell(node, outcome);
        return true;
      };
      if (control_.Cancelled()) break;
      PauseHere();
      if (!control_.Cancelled() && Pooled(node.item, node.target, fresh[node.parent], [told](Task& task) { return told(&task); }))
        continue;
      Drain();
      if (!GoOn()) break;
      told(nullptr);
    }
    Drain();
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

  // A larger file is copied by this thread, where its progress is told and a pause can come in
  // the middle of its data.
  static constexpr std::uint64_t kPooledSize = 4 << 20;
  static constexpr int kGateSpins = 100;

  const CopyMoveOptions& options_;
  const bool move_;
  const JobItem* copying_ = nullptr;  // the item whose data a copy moves now
  ULONG copyOption_ = 0;

  unsigned threadCount_ = platform::CopyThreadCount();
  const std::size_t window_ = 4 * threadCount_;  // files in flight at most
  std::mutex poolMutex_;
  std::condition_variable poolChanged_;
  std::deque<Task> tasks_;    // in the order given; the first taken_ are running or done
  std::size_t taken_ = 0;
  bool refused_ = false;      // a pool thread would not take the first file waiting
  bool holding_ = false;      // a failure is being told: no file takes its name
  bool pausing_ = false;      // a pause comes: no file takes its name
  bool ungated_ = false;      // a copy took its name without waiting: the rest go one by one
  unsigned gateWaiters_ = 0;
  bool headWanted_ = false;   // this thread waits for the first file in flight
  unsigned linking_ = 0;      // files past the wait, taking their names
  bool stopping_ = false;
  unsigned long generation_ = 0;  // news for the pool threads
  std::unique_ptr<platform::ThreadGroup> threads_;
  std::string renameFrom_, renameTo_;  // the directories Renames looked at last
  bool renames_ = true;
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
