#pragma once
// The job engine: one way to run file work (copy, move, delete, attribute and date changes, the
// archive kinds): a plain description, one observer through which everything comes back, and a
// control token that carries the job's state. Each kind has a runner of its own, with its own
// options and observer calls beside it (copy_move_runner.h, delete_runner.h, change_runner.h,
// archive_job.h); job_engine.h runs a job by its kind's runner.
// No window, no file record, no message: the caller maps items to what it shows.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_errors.h"
#include "platform/file_attrs.h"
#include "platform/os2types.h"

// Zip: one archiver run for every item into the archive `target`; unzip: one run per item (an
// archive) in the directory `target`. The member kinds work inside one archive: delete members,
// extract them, unpack into the work directory, pack an edited copy back. Their runners come from
// the archive floor. Sync works through the lines of a synchronization plan (src/sync/).
enum class JobKind { Copy, Move, Delete, Attributes, DateTime, Zip, Unzip, MemberDelete, Extract, Unpack, Repack, Sync };

struct JobItem {
  std::string path;           // drive form; the bare name when no path could be built
  const void* tag = nullptr;  // the caller's own (an expanded item carries its parent's)
  std::uint64_t size = 0;
  APIRET pathError = NO_ERROR;  // the path could not be built: the item fails with this code
  bool expanded = false;        // found below a directory item by the expand stage
  platform::FileIdentity identity;  // branch walks: the directory must still be this one
};

// What a kind needs beyond its items and target: a struct of its own beside its runner.
struct JobKindOptions {
  virtual ~JobKindOptions() = default;
};

struct FileJob {
  JobKind kind = JobKind::Copy;
  std::vector<JobItem> items;
  std::string target;  // copy, move: a directory, or (one item) the new file's name
  std::shared_ptr<const JobKindOptions> options;  // the kind's own; none: its defaults

  template <class Options>
  void SetOptions(Options options) {
    this->options = std::make_shared<const Options>(std::move(options));
  }
  // The kind's options, or their defaults when none (or another kind's) were given.
  template <class Options>
  const Options& OptionsOf() const {
    static const Options defaults{};
    const auto* own = dynamic_cast<const Options*>(options.get());
    return own ? *own : defaults;
  }
};

// Zipped: the name went to the archiver (and stayed in the archive); Unzipped: the archive was
// unpacked.
enum class ItemOutcome { Copied, Moved, Deleted, Changed, Skipped, Failed, Zipped, Unzipped };

enum class JobAnswer {
  Replace,         // copy, move: replace this target
  ReplaceAll,      // ... and every later one without asking
  RemoveReadOnly,  // delete: take the attributes off and remove it
  Skip,            // leave this item
  Cancel           // stop after this item
};

struct JobError {
  const JobItem& item;
  APIRET code;
  bool targetExists;  // copy, move: the target is there
  bool readOnly;      // delete: the file is read-only
  bool removalOnly;   // move: the copy is in place, only the source's removal failed
};

struct JobSummary {
  ULONG done = 0;   // items (of those given) that succeeded
  ULONG total = 0;  // items given
  bool cancelled = false;
};

// What the job will work through, known once the expand stage is over and before the first
// byte moves. files: every file and link, those below a directory item too; bytes: their data.
// A branch walked by directory handles counts as one file of unknown size (exact: false).
struct JobTotals {
  ULONG items = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  bool exact = true;
};

// Called on the thread that runs the job. A kind's own calls are in an interface beside its
// runner, which the observer implements as well (ChangeObserver, BranchObserver, ArchiveObserver).
class FileJobObserver {
 public:
  virtual ~FileJobObserver() = default;
  // Once, before the first item starts.
  virtual void Totals(const JobTotals&) {}
  virtual void ItemStarted(const JobItem&) {}
  virtual void ItemDone(const JobItem&, ItemOutcome) {}
  // While a file's data is copied, after every chunk: bytes so far and the file's size. A pause
  // or a cancel is honoured right after it, in the middle of the file.
  virtual void ItemProgress(const JobItem&, std::uint64_t /*done*/, std::uint64_t /*size*/) {}
  // After each item given that succeeded.
  virtual void Progress(ULONG /*done*/, ULONG /*total*/) {}
  virtual JobAnswer AskOnError(const JobError& error) = 0;
  // A pause was requested: the worker waits on the control once this returns.
  virtual void Paused() {}
  // Before Finished: where files appeared (copy and move targets) and where they went (move
  // and delete sources).
  virtual void DirectoriesChanged(const std::vector<std::string>& /*targets*/,
                                  const std::vector<std::string>& /*sources*/) {}
  virtual void Finished(const JobSummary&) {}
};

// The observer's calls of one kind, when it has them (nullptr: it does not listen to them).
template <class Extension>
Extension* ExtensionOf(FileJobObserver& observer) {
  return dynamic_cast<Extension*>(&observer);
}

// NotStarted until a runner takes the job; Expanding while it finds what to work through;
// Running; Paused while the worker waits for Continue; WaitingForAnswer while the observer asks;
// Cancelling from Cancel until the runner has stopped; Finished once the observer's Finished
// has returned.
enum class JobState { NotStarted, Expanding, Running, Paused, WaitingForAnswer, Cancelling, Finished };
const char* JobStateName(JobState state);

// Pause, continue and cancel from any thread; the worker waits while paused. Every token alive
// is cancelled when the program closes. The state changes are told to the listeners on the
// thread that made them, one change at a time and in their order; a listener may read the
// control and call Pause, Continue or Cancel, but must not wait for another thread (it posts
// what it shows).
class JobControl {
 public:
  using Listener = std::function<void(JobState)>;

  JobControl();
  ~JobControl();
  JobControl(const JobControl&) = delete;
  JobControl& operator=(const JobControl&) = delete;

  void Pause();
  void Continue();
  void Cancel();
  bool PauseRequested() const;
  bool Cancelled() const;
  JobState State() const;
  // A job that is not Finished (one that never started counts as busy until it is dropped).
  bool Busy() const { return State() != JobState::Finished; }

  // Answers an id for RemoveListener; once that returns, the listener is not called again.
  int AddListener(Listener listener);
  void RemoveListener(int id);

  // Blocks while a pause is requested; answers false when the job is to stop.
  bool WaitWhilePaused();
  // Blocks until the job is Finished or the time is up (negative: no limit); answers whether
  // it finished.
  bool WaitUntilFinished(int milliseconds = -1) const;

  // The runner's side.
  void EnterStage(JobState stage);  // Expanding, Running (kept Cancelling once cancelled)
  void Finish();
  // Around a question: WaitingForAnswer, then back to what the job did before.
  class Asking {
   public:
    explicit Asking(JobControl& control);
    ~Asking();
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

   private:
    JobControl& control_;
  };

 private:
  // Sets the state under the lock and tells the listeners in the order of the changes.
  void Change(const std::function<bool(JobState&)>& change);
  JobState Resumed() const;  // what the job does when it stops pausing or asking

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::recursive_mutex telling_;  // held from a change to its last listener
  bool paused_ = false;
  bool cancelled_ = false;
  JobState state_ = JobState::NotStarted;
  JobState stage_ = JobState::NotStarted;  // Expanding or Running, under any pause or question
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

// The shell calls this once it closes: running jobs stop after their current item.
void CancelFileJobs();

// A runner's end of the expand stage: the observer gets the totals, the job is Running.
void BeginRun(FileJobObserver& observer, JobControl& control, const JobTotals& totals);
// The totals of the items as given (each one file of the size the caller gave), for a runner
// that has nothing to expand.
JobTotals TotalsOfItems(const FileJob& job);
// Between items: a requested pause is told to the observer and waited out.
void HonourPause(FileJobObserver& observer, JobControl& control);

// The directory a path lies in, cut at its last "\", which a drive root keeps ("C:\").
std::string DirectoryPart(const std::string& path);
// The name after a path's last "\" (the whole path when it has none).
std::string NamePart(const std::string& path);
