#include "tree/directory_ops.h"

#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/delete_runner.h"
#include "core/file_job.h"
#include "core/job_engine.h"
#include "core/pause_strip.h"
#include "core/worker.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/directory_listing.h"
#include "platform/dos_branch.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "resources/message_ids.h"
#include "tree/drives.h"
#include "tree/target_dialogs.h"
#include "tree/tree_cache.h"
#include "tree/tree_model.h"
#include "tree/tree_pane.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"

namespace {

// True while a BusyMarks object exists. Atomic because the call that starts a delete and the
// worker that performs it use it on different threads.
std::atomic<bool> g_deleteRunning{false};
void (*g_changedHook)(USHORT) = nullptr;

// The hook is tested twice: once to avoid a needless post, and again when the posted call runs, as
// it may have been cleared in between.
void Changed(USHORT focusId) {
  if (g_changedHook) WinPostToGui([focusId] {
      if (g_changedHook) g_changedHook(focusId);
    });
}

// Null for a window that is neither of the two, so callers have to test the result.
FileWindowData* Other(const FileWindowData* window) {
  return window == g_fileWindow1 ? g_fileWindow2 : window == g_fileWindow2 ? g_fileWindow1 : nullptr;
}

// Drive number 0 never matches, not even another 0, so two windows without a drive do not count as
// sharing one.
bool SameDrive(const FileWindowData* a, const FileWindowData* b) {
  return a && b && a->driveNumber && a->driveNumber == b->driveNumber;
}

// The record of exactly this path; never the selection in its place.
TreeRecord* ExactRecord(FileWindowData* window, const char* path) {
  if (!TreeStateOf(window).treeModel) return nullptr;
  for (TreeRecord* r = TreeStateOf(window).treeModel->Root(); r; r = NextInPreOrder(r))
    if (std::strcmp(r->fullPath, path) == 0) return r;
  return nullptr;
}

void ShowCount(FileWindowData* window) {
  char text[32];
  FormatDirectoryCount(TreeStateOf(window).directoryCount, text);
  if (g_windows && g_windows->treePane && TreeStateOf(window).treeCountId) WinSetDlgItemText(g_windows->treePane, TreeStateOf(window).treeCountId, text);
}

bool IsActiveWindow(const FileWindowData* window) { return ActiveFileWindowData() == window; }

void ReadLater(FileWindowData* window) {
  StartWorker([window] { ReadDirectory(window); }, kReadStack);
}

// Both windows' paths that lay inside oldTop now lie inside newTop; a window whose directory
// moved shows it under its new name and reads it again.
void RewriteWindows(const char* oldTop, const char* newTop) {
  for (FileWindowData* w : {g_fileWindow1, g_fileWindow2}) {
    if (!w) continue;
    RewritePathWithin(TreeStateOf(w).treeDirectory, oldTop, newTop);
    if (!RewritePathWithin(w->directory, oldTop, newTop)) continue;
    if (w->dialog) WinSetWindowText(w->dialog, w->directory);
    if (IsActiveWindow(w) && g_windows && g_windows->treePane) WinSetWindowText(g_windows->treePane, w->directory);
    ReadLater(w);
  }
}

void Mirror(FileWindowData* window) {
  if (SameDrive(window, Other(window))) MirrorTree(TreeStateOf(window).treeContainerId);
}

// The record shown above the target in the tree: the previous sibling's deepest last
// descendant, else the parent.
TreeRecord* Neighbour(TreeRecord* target) {
  if (!target || !target->parent) return nullptr;
  if (target->row == 0) return target->parent;
  // Relies on row being the target's index among its siblings. With A holding B and C, and B
  // holding B1, the neighbour of C is B1 and that of B is A.
  TreeRecord* r = target->parent->children[target->row - 1].get();
  while (!r->children.empty()) r = r->children.back().get();
  return r;
}

std::string Message(USHORT id) {
  char text[256] = "";
  WinLoadMessage(0, nullptr, id, sizeof text, text);
  return text;
}

// A branch delete as a job of the tree: its count on the message line and on the tree's pause
// strip, a question for each cause of an entry that stays, what stayed told at the end.
class BranchDeleteJob : public FileJobObserver, public BranchObserver {
 public:
  // asks: a long delete, with a strip where the tree pane is; a short one asks nothing.
  BranchDeleteJob(std::string target, JobControl& control, std::shared_ptr<PauseStripFeed> feed, bool asks)
      : target_(std::move(target)), control_(control), feed_(std::move(feed)), asks_(asks) {}

  // The bar runs by files, which the walk counted before the first one went; the message line
  // keeps counting every entry.
  void Totals(const JobTotals& totals) override { files_ = totals.files; }

  void BranchProgress(const JobItem&, const platform::BranchTotals& removed) override {
    count_ = removed.files + removed.directories;
    filesGone_ = removed.files;
    const auto now = std::chrono::steady_clock::now();
    if (now - shown_ < std::chrono::milliseconds(100)) return;
    shown_ = now;
    ShowCount();
  }

  JobAnswer AskOnError(const JobError& error) override {
    // A cause the user let go asks no more; a mount point stays by rule, and the top itself
    // comes last, when there is nothing left to go on with (both are told with the rest).
    if (!asks_ || letGo_.count(error.code) || error.code == ERROR_NOT_SAME_DEVICE || error.item.path == target_)
      return JobAnswer::Skip;
    char cause[128] = "";
    WinLoadMessage(0, nullptr, msg::ForSystemError(error.code), sizeof cause, cause);
    char text[CCHMAXPATH + 256];
    std::snprintf(text, sizeof text, Message(msg::BranchEntryNotDeleted).c_str(), error.item.path.c_str(), cause);
    ShowCount();  // how far it got, while the question waits
    BeepTimes(1);
    if (ShowMessageBoxText(text, BOX_YESNO, false) != MBID_YES) return JobAnswer::Cancel;
    letGo_.insert(error.code);
    return JobAnswer::Skip;
  }

  void Paused() override {
    // Without a strip nothing could let the delete go on again.
    if (!feed_ || !feed_->Showing()) {
      control_.Continue();
      return;
    }
    ShowCount();  // the count where it waits
    feed_->ShowPaused();
  }

  void Stayed(const std::string& path, APIRET code) override { stayed.push_back({path, code}); }
  void Finished(const JobSummary& summary) override { cancelled = summary.cancelled; }

  void ShowCount() {
    char number[32], text[CCHMAXPATH + 64];
    FormatThousands(count_, number);
    std::snprintf(text, sizeof text, Message(msg::DeletingBranchCount).c_str(), target_.c_str(), number);
    ReportStatusText(text);
    if (feed_) files_ ? feed_->SetProgress(filesGone_, files_) : feed_->SetProgress(count_, 0);
  }

  std::vector<platform::BranchStayed> stayed;
  bool cancelled = false;

 private:
  std::string target_;
  JobControl& control_;
  std::shared_ptr<PauseStripFeed> feed_;
  bool asks_;
  std::set<APIRET> letGo_;
  std::uint64_t count_ = 0;  // entries gone
  std::uint64_t filesGone_ = 0;
  std::uint64_t files_ = 0;  // the branch's files, once counted
  std::chrono::steady_clock::time_point shown_{};
};

// What stayed of a delete, on the message line.
void ReportStayed(const std::vector<platform::BranchStayed>& stayed) {
  if (stayed.empty()) return;
  const platform::BranchStayed& first = stayed.front();
  char cause[128] = "";
  if (first.code) WinLoadMessage(0, nullptr, msg::ForSystemError(first.code), sizeof cause, cause);
  char text[128];
  if (stayed.size() == 1)
    std::snprintf(text, sizeof text, " Not deleted: %s %s", first.path.c_str(), cause);
  else
    std::snprintf(text, sizeof text, " %zu entries not deleted, first: %s %s", stayed.size(), first.path.c_str(), cause);
  BeepTimes(1);
  ReportErrorText(text, ERROR_BEEP, ERROR_HOLD);
}

// The delete's pause strip at the bottom of the tree pane, with its count's caption.
std::shared_ptr<PauseStripFeed> TreeStrip(const std::shared_ptr<JobControl>& control) {
  QWidget* pane = g_windows ? g_windows->treePane : nullptr;
  if (!pane) return nullptr;
  std::shared_ptr<PauseStripFeed> feed = ShowPauseStrip(pane, control);
  const std::string caption = Message(msg::DeletedCaption);
  WinSendToGui([&] {
    if (PauseStrip* strip = feed ? feed->Strip() : nullptr) strip->SetCaption(DisplayText(caption));
  });
  return feed;
}

// withStrip: the delete can take a while (a branch, a directory's files): a pause strip shows
// its count and lets it pause and stop, and an entry that stays is asked about.
APIRET RunDeleteJob(const char* path, platform::FileIdentity identity, bool filesOnly, bool keepTop,
                    std::vector<platform::BranchStayed>& stayed, bool withStrip = false, bool* cancelled = nullptr) {
  FileJob job;
  job.kind = JobKind::Delete;
  DeleteOptions options;
  options.forcedDelete = true;
  options.branchWalk = true;
  options.filesOnly = filesOnly;
  options.keepTop = keepTop;
  job.SetOptions(options);
  JobItem item;
  item.path = path;
  item.identity = identity;
  job.items.push_back(item);
  auto control = std::make_shared<JobControl>();
  std::shared_ptr<PauseStripFeed> feed = withStrip ? TreeStrip(control) : nullptr;
  BranchDeleteJob observer(path, *control, feed, withStrip);
  const JobSummary summary = RunFileJob(job, observer, *control);
  ClosePauseStrip(feed);
  stayed = std::move(observer.stayed);
  if (cancelled) *cancelled = observer.cancelled;
  if (summary.done == 1) return NO_ERROR;
  return stayed.empty() ? ERROR_ACCESS_DENIED : stayed.front().code;
}

// The window, and the other one on the same drive unless something else runs there, are busy
// with the delete until it ends.
struct BusyMarks {
  std::shared_ptr<JobControl> control = std::make_shared<JobControl>();
  BusyMarks(FileWindowData* w) {
    g_deleteRunning = true;
    w->activity.Hold(DIRECTORY_DELETE_BUSY, control);
    if (FileWindowData* other = SameDrive(w, Other(w)) ? Other(w) : nullptr)
      other->activity.TryBegin(DIRECTORY_DELETE_BUSY, control);
  }
  ~BusyMarks() {
    control->Finish();
    g_deleteRunning = false;
    Changed(DID_DIRECTORY_RENAME_ENTRY);
  }
};

void DeleteBranchOf(FileWindowData* window, const std::string& target, const std::string& parent,
                    platform::FileIdentity identity) {
  char text[CCHMAXPATH + 32];
  std::snprintf(text, sizeof text, "%s%s", "Deleting branch - ", target.c_str());
  ReportStatusText(text);
  // The work directory is emptied, never removed.
  const bool work = g_globals && platform::SameDirectoryPath(target.c_str(), g_globals->workDirectory);
  std::vector<platform::BranchStayed> stayed;
  bool cancelled = false;
  RunDeleteJob(target.c_str(), identity, false, work, stayed, true, &cancelled);
  for (FileWindowData* w : {window, Other(window)}) {
    if (!w || !PathWithin(w->directory, target.c_str()) || (work && w->directory == target)) continue;
    CopyText(w->directory, parent.c_str());
    if (w != window) ReadLater(w);
  }
  CopyText(window->driveRoot, parent.substr(0, 3).c_str());
  TreeStateOf(window).scanRequest = 1;
  LoadDriveTree(window, true);
  if (cancelled) ReportInfo(msg::BranchDeleteStopped);
  ReportStayed(stayed);
}

}  // namespace

// Tests whole path components, case-sensitively. C:\A contains C:\A and C:\A\B but not C:\AB,
// where the character after the match is B instead of a backslash or the end. A path counts as
// within itself.
bool PathWithin(const char* path, const char* top) {
  std::size_t n = std::strlen(top);
  if (n && top[n - 1] == '\\') --n;  // a drive root holds everything on its drive
  if (std::strncmp(path, top, n) != 0) return false;
  return path[n] == '\0' || path[n] == '\\';
}

// Swaps the leading oldTop for newTop: C:\A\X with C:\A and C:\B becomes C:\B\X. oldTop must not
// end in a backslash, or the separator would be lost. Returns false and leaves the path unchanged
// if it lies outside or the result would not fit.
bool RewritePathWithin(char (&path)[CCHMAXPATH], const char* oldTop, const char* newTop) {
  if (!path[0] || !PathWithin(path, oldTop)) return false;
  const std::string rewritten = std::string(newTop) + (path + std::strlen(oldTop));
  if (rewritten.size() >= CCHMAXPATH) return false;
  CopyText(path, rewritten.c_str());
  return true;
}

// Accepts a single path component only: a separator, or the names for the current and parent
// directory, would let the result point somewhere else.
bool DirectoryNameUsable(const char* name) {
  if (!name || !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return !std::strpbrk(name, "\\/") && platform::IsNameUsable(name);
}

std::string ChildPath(const char* parent, const char* name) {
  std::string path = parent;
  if (path.size() > 3 && path.back() != '\\') path += '\\';
  return path + name;
}

APIRET CreateDirectory(FileWindowData* window, const char* parent, const char* name) {
  if (!window || !DirectoryNameUsable(name)) return ERROR_INVALID_PARAMETER;
  const std::string path = ChildPath(parent, name);
  if (path.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  // An existing name is refused as the system's own directory calls refuse it.
  if (APIRET rc = DosCreateDir(path.c_str(), nullptr)) return rc == ERROR_FILE_EXISTS ? ERROR_ACCESS_DENIED : rc;
  WinSendToGui([&] {
    TreeRecord* under = ExactRecord(window, parent);
    if (!under) under = TreeStateOf(window).selectedRecord;
    if (TreeStateOf(window).treeModel && under) TreeStateOf(window).treeModel->Insert(under, name, path.c_str());
    ++TreeStateOf(window).directoryCount;
    ShowCount(window);
  });
  Mirror(window);
  StartCacheWriter(window);
  ReportInfo(msg::DirectoryCreated);
  return NO_ERROR;
}

APIRET RenameDirectory(FileWindowData* window, const char* oldPath, const char* newName) {
  if (!window) return ERROR_INVALID_PARAMETER;
  if (std::strlen(oldPath) <= 3) return ERROR_ACCESS_DENIED;
  if (!DirectoryNameUsable(newName)) return ERROR_INVALID_PARAMETER;
  char parent[CCHMAXPATH], last[CCHMAXPATH];
  SplitDirectoryTarget(oldPath, parent, last);
  const std::string newPath = ChildPath(parent, newName);
  if (newPath.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  const std::string old = oldPath;  // the argument may be a field that the rewrite changes
  if (APIRET rc = platform::MoveDirectory(old.c_str(), newPath.c_str())) return rc;
  WinSendToGui([&] {
    if (TreeRecord* record = ExactRecord(window, old.c_str()); record && TreeStateOf(window).treeModel)
      TreeStateOf(window).treeModel->Rename(record, newName, newPath.c_str());
    RewriteWindows(old.c_str(), newPath.c_str());
  });
  Mirror(window);
  if (AnyTargetDialogOpen()) UpdateTargetDialogs(TreeStateOf(window).treeDirectory);
  StartCacheWriter(window);
  ReportInfo(msg::DirectoryNameChanged);
  return NO_ERROR;
}

APIRET MoveDirectory(FileWindowData* window, const char* oldPath, const char* newParent, const char* name) {
  if (!window) return ERROR_INVALID_PARAMETER;
  if (std::strlen(oldPath) <= 3) return ERROR_ACCESS_DENIED;
  if (!DirectoryNameUsable(name)) return ERROR_INVALID_PARAMETER;
  std::string target = newParent;
  if (target.empty()) return ERROR_PATH_NOT_FOUND;
  if (target.back() != '\\') target += '\\';
  target += name;
  if (target.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  const std::string old = oldPath;
  if (APIRET rc = platform::MoveDirectory(old.c_str(), target.c_str())) return rc;
  WinSendToGui([&] { RewriteWindows(old.c_str(), target.c_str()); });
  // The rescan reads the window from its drive's current directory: the new parent.
  DosSetCurrentDir(newParent);
  CopyText(window->directory, newParent);
  ReportError(msg::DirectoryMoved, ERROR_NO_BEEP, ERROR_HOLD_SHORT);
  StartWorker([window] {
    RescanWindow(window);
    Changed(DID_DIRECTORY_MOVE_ENTRY);
  }, kWorkStack);
  return NO_ERROR;
}

bool HasSubdirectories(const char* path) {
  const ULONG mask = MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED |
                     FIND_NOFOLLOW_LINKS;
  bool found = false;
  platform::ListEntries(ChildPath(path, "*"), mask, [&](const FILEFINDBUF3& entry) {
    found = entry.attrFile & FILE_DIRECTORY;
    return !found;
  });
  return found;
}

// The mask lacks FILE_DIRECTORY, so subdirectories do not match and a single hit proves a file.
// Hidden and system files count as well; a failed search gives false.
bool HasFiles(const char* path) {
  FILEFINDBUF3 buffer{};
  const std::string spec = ChildPath(path, "*");
  HDIR handle = HDIR_CREATE;
  ULONG count = 1;
  const APIRET rc = DosFindFirst(spec.c_str(), &handle, FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED |
                                                            FIND_NOFOLLOW_LINKS,
                                 &buffer, sizeof buffer, &count, FIL_STANDARD);
  if (rc == NO_ERROR) DosFindClose(handle);
  return rc == NO_ERROR && count > 0;
}

void ReportOsError(APIRET code) {
  BeepTimes(1);
  switch (code) {
    case 2: case 3: case 5: case 16: case 17: case 26: case 32: case 36: case 87: case 108: case 206:
    case 250: case 251: case 254: case 255:
      ReportError(msg::ForSystemError(code), ERROR_BEEP, ERROR_HOLD);
      break;
    default: break;
  }
}

bool DirectoryDeleteRunning() { return g_deleteRunning; }

void SetDirectoryChangedHook(void (*hook)(USHORT)) { g_changedHook = hook; }

bool StartDeleteDirectoryWorker(FileWindowData* window, bool branchConfirmed, platform::FileIdentity confirmed) {
  if (!window || g_deleteRunning) return false;
  return StartWorker([=] { RunDeleteDirectory(window, branchConfirmed, confirmed); }, kWorkStack);
}

void RunDeleteDirectory(FileWindowData* window, bool branchConfirmed, platform::FileIdentity confirmed) {
  if (!window) return;
  std::string target;
  TreeRecord* record = nullptr;
  WinSendToGui([&] {
    record = TreeStateOf(window).selectedRecord;
    target = record ? record->fullPath : TreeStateOf(window).treeDirectory;
  });
  // A drive root is never deleted nor emptied, whatever the settings say; nor anything the tree
  // does not show.
  if (!record || target.size() <= 3 || !record->parent) {
    ReportOsError(ERROR_ACCESS_DENIED);
    return;
  }
  FileWindowData* other = Other(window);
  // A directory that a running operation works in stays.
  if ((BusyMark(*window) && BusyMark(*window) != DIRECTORY_DELETE_BUSY) ||
      (other && BusyMark(*other) && PathWithin(other->directory, target.c_str()))) {
    ReportOsError(ERROR_CURRENT_DIRECTORY);
    return;
  }
  platform::FileIdentity identity;
  if (APIRET rc = platform::QueryFileIdentity(target.c_str(), identity)) {
    ReportOsError(rc);
    return;
  }
  if (branchConfirmed && (confirmed.device || confirmed.inode) && !(confirmed == identity)) {
    ReportOsError(ERROR_PATH_NOT_FOUND);
    return;
  }
  BusyMarks busy(window);
  char parent[CCHMAXPATH], last[CCHMAXPATH];
  SplitDirectoryTarget(target.c_str(), parent, last);
  if (HasSubdirectories(target.c_str())) {
    if (!branchConfirmed && ShowMessageBox(msg::DeleteBranch, BOX_YESNO, BOX_NO_ALARM) != MBID_YES) return;
    WinSendToGui([] {
      if (g_windows && g_windows->treePane) g_windows->treePane->repaint();
    });
    DeleteBranchOf(window, target, parent, identity);
    return;
  }
  if (HasFiles(target.c_str())) {
    if (ShowMessageBox(msg::DeleteDirectoryFiles, BOX_YESNO, BOX_NO_ALARM) != MBID_YES) return;
    std::vector<platform::BranchStayed> stayed;
    bool cancelled = false;
    RunDeleteJob(target.c_str(), identity, true, false, stayed, true, &cancelled);
    if (cancelled) ReportInfo(msg::BranchDeleteStopped);
    if (cancelled || !stayed.empty()) {
      ReportStayed(stayed);
      return;
    }
  }
  // The window leaves the directory first, for the one shown above it.
  bool moved = false;
  TreeRecord* neighbour = nullptr;
  WinSendToGui([&] {
    record = ExactRecord(window, target.c_str());
    neighbour = Neighbour(record);
  });
  if (PathWithin(window->directory, target.c_str())) {
    if (!neighbour || !EnterWindowDirectory(neighbour->fullPath)) return;
    WinSendToGui([&] {
      TreeStateOf(window).directoryRecord = neighbour;
      CopyText(window->directory, neighbour->fullPath);
      CopyText(TreeStateOf(window).treeDirectory, neighbour->fullPath);
    });
    moved = true;
  }
  std::vector<platform::BranchStayed> stayed;
  if (APIRET rc = RunDeleteJob(target.c_str(), identity, false, false, stayed)) {
    ReportOsError(rc);
    return;
  }
  WinSendToGui([&] {
    if (TreeRecord* gone = ExactRecord(window, target.c_str()); gone && TreeStateOf(window).treeModel) {
      if (TreeStateOf(window).selectedRecord && PathWithin(TreeStateOf(window).selectedRecord->fullPath, target.c_str()))
        TreeStateOf(window).selectedRecord = TreeStateOf(window).directoryRecord;
      TreeStateOf(window).treeModel->Remove(gone);
    }
    if (TreeStateOf(window).directoryCount > 1) --TreeStateOf(window).directoryCount;
    if (!moved) ShowCount(window);
  });
  if (other && PathWithin(other->directory, target.c_str())) {
    CopyText(other->directory, parent);
    ReadLater(other);
  }
  if (moved) ShowWindowTree(window, true);
  Mirror(window);
  StartCacheWriter(window);
}
