#pragma once
// One way to run a file job (copy, move, delete, attribute and date changes, zip, unzip): a
// plain description, one observer through which everything comes back, and a control token the
// worker waits on.
// No window, no file record, no message: the caller maps items to what it shows.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_branch.h"
#include "platform/dos_errors.h"
#include "platform/file_attrs.h"
#include "platform/os2types.h"

// Zip: one archiver run for every item into the archive `target`; unzip: one run per item (an
// archive) in the directory `target`. Their runner comes from the archive floor (SetJobKindRunner).
enum class JobKind { Copy, Move, Delete, Attributes, DateTime, Zip, Unzip };

struct JobItem {
  std::string path;           // drive form; the bare name when no path could be built
  const void* tag = nullptr;  // the caller's own (an expanded item carries its parent's)
  std::uint64_t size = 0;
  APIRET pathError = NO_ERROR;  // the path could not be built: the item fails with this code
  bool expanded = false;        // found below a directory item by the expand stage
  platform::FileIdentity identity;  // branch walks: the directory must still be this one
};

struct JobOptions {
  bool replaceExisting = false;    // an existing target is replaced without asking
  bool durable = false;            // every copy is on the disk before the call returns
  bool forcedDelete = false;       // removed for good instead of into the Trash
  bool expandDirectories = false;  // a directory item stands for its whole tree
  // Delete: a directory item goes for good as one branch walked by directory handles, on its own
  // file system (platform::DeleteBranch); what stays is asked about and told through Stayed.
  bool branchWalk = false;
  bool filesOnly = false;  // branch walk: only the directory's own files go
  bool keepTop = false;    // branch walk: the directory is emptied but kept
  // Move: a rename that never replaces; copy and removal only across file systems, an existing
  // target by the replace rule; a file counts as moved only once its name is gone.
  bool renameMoves = false;
};

struct FileJob {
  JobKind kind = JobKind::Copy;
  std::vector<JobItem> items;
  std::string target;  // copy, move: a directory, or (one item) the new file's name
  JobOptions options;
  // Attributes: the bits set and the bits cleared on every item (read-only, hidden, system,
  // archived).
  ULONG setAttributes = 0, clearAttributes = 0;
  // DateTime: the last-write date and time every item gets.
  platform::LocalDateTime lastWrite;
  std::string switches;  // zip, unzip: the archiver's switch string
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

// What an attribute or date change left on an item.
struct ItemChange {
  bool attributesKnown = false;
  ULONG attributes = 0;  // read-only, hidden, system, archived as they are now
  bool lastWriteKnown = false;
  FDATE date{};
  FTIME time{};
};

struct JobSummary {
  ULONG done = 0;   // items (of those given) that succeeded
  ULONG total = 0;  // items given
  bool cancelled = false;
};

// Called on the thread that runs the job.
class FileJobObserver {
 public:
  virtual ~FileJobObserver() = default;
  virtual void ItemStarted(const JobItem&) {}
  virtual void ItemDone(const JobItem&, ItemOutcome) {}
  // An attribute or date change was made: what the item has now (before its ItemDone).
  virtual void ItemChanged(const JobItem&, const ItemChange&) {}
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
  // Branch walks: an entry that stayed (a mount point answers ERROR_NOT_SAME_DEVICE), once the
  // walk is over. It was asked about through AskOnError as it stayed (the error's item is the
  // entry, expanded, with the branch item's tag): Cancel stops the walk, any other answer goes on.
  virtual void Stayed(const std::string& /*path*/, APIRET /*code*/) {}
  // Branch walks: what is gone so far, after each entry removed.
  virtual void BranchProgress(const JobItem& /*item*/, const platform::BranchTotals& /*removed*/) {}
  // Archive kinds: every name is with the archiver, which works on them now.
  virtual void ArchiverWorking(ULONG /*given*/, ULONG /*total*/) {}
  // Archive kinds: what did not go cleanly, in words that name it (the archiver's own where it
  // said something). item: the archive an unzip failed on or the file a zip left out; nullptr:
  // the zip run as a whole. warning: done all the same.
  virtual void ArchiverFailed(const JobItem* /*item*/, const std::string& /*text*/, bool /*warning*/) {}
};

// Pause, continue and cancel from any thread; the worker waits while paused. Every token alive
// is cancelled when the program closes.
class JobControl {
 public:
  JobControl();
  ~JobControl();
  JobControl(const JobControl&) = delete;
  JobControl& operator=(const JobControl&) = delete;

  void Pause();
  void Continue();
  void Cancel();
  bool PauseRequested() const;
  bool Cancelled() const;
  // Blocks while a pause is requested; answers false when the job is to stop.
  bool WaitWhilePaused();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  bool cancelled_ = false;
};

// The shell calls this once it closes: running jobs stop after their current item.
void CancelFileJobs();

// Who runs a kind that a higher floor owns (zip, unzip); set once at start-up.
using JobKindRunner = JobSummary (*)(const FileJob&, FileJobObserver&, JobControl&);
void SetJobKindRunner(JobKind kind, JobKindRunner runner);

// Runs the job on the calling thread (tests, benchmarks, a worker of the caller's own).
JobSummary RunFileJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
// Starts it on a worker; the worker keeps observer and control until Finished has returned.
// False when no thread could start (reported once, by StartWorker); nothing ran then.
bool StartFileJob(FileJob job, std::shared_ptr<FileJobObserver> observer, std::shared_ptr<JobControl> control);

// The directory a path lies in, cut at its last "\", which a drive root keeps ("C:\").
std::string DirectoryPart(const std::string& path);
// The name after a path's last "\" (the whole path when it has none).
std::string NamePart(const std::string& path);

// A move that could not rename: copies source to target durably, then removes the source for
// good (its read-only bit taken off first, and given back when it stays). removalFailed: the copy
// is complete and only the removal failed; its code is answered.
APIRET CopyThenRemove(const char* source, const char* target, ULONG option, bool& removalFailed);
