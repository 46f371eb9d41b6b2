#include "fileops/operation_workers.h"

#include <QAbstractItemView>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/system_menu.h"
#include "core/archive_job.h"
#include "core/change_runner.h"
#include "core/copy_move_runner.h"
#include "core/delete_runner.h"
#include "core/file_job.h"
#include "core/job_engine.h"
#include "fileops/attribute_workers.h"
#include "fileops/error_dialogs.h"
#include "fileops/operation_state.h"
#include "fileops/pause_strip.h"
#include "filewin/drive_space.h"
#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "resources/message_ids.h"
#include "settings/settings.h"
#include "tree/drives.h"
#include "tree/tree_scan.h"

namespace {

// The window follows the worker at most this often; before a dialog, a pause and at the end it
// is brought fully up to date.
constexpr auto kUpdateInterval = std::chrono::milliseconds(200);
// A file whose data takes longer than this shows how far it has come, and can be paused and
// aborted in the middle.
constexpr auto kLongFile = std::chrono::milliseconds(500);
constexpr APIRET kErrorDirectory = 267;

const char* ProgressPrefix(USHORT code) {
  switch (code) {
    case OP_COPY: return "Copying ";
    case OP_MOVE: return "Moving ";
    case OP_DELETE: return "Deleting ";
    case OP_ZIP: return "Writing ";
    case OP_UNZIP: return "Unzipping  ";
    default: return "";
  }
}

const char* CompletionPrefix(USHORT code) {
  switch (code) {
    case OP_COPY: return "Copied ";
    case OP_MOVE: return "Moved ";
    case OP_DELETE: return "Deleted ";
    case OP_UNZIP: return "Unzipped ";
    case OP_ATTRIBUTES: return "Changed attributes ";
    case OP_DATETIME: return "Changed Date/Time for ";
    default: return "";
  }
}

void CountText(const char* prefix, ULONG done, ULONG total, char* text, std::size_t size) {
  std::snprintf(text, size, "%s%4lu%s%4lu%s", prefix, static_cast<unsigned long>(done), " of ",
                static_cast<unsigned long>(total), " selected file(s)");
}

// The record's name under a directory, or why there is no such path.
JobItem ItemOf(const char* directory, FileRecord* record) {
  JobItem item;
  item.tag = record;
  item.size = record->size;
  const std::string_view name(record->name, record->nameLength);
  item.pathError = platform::JoinPath(directory, name, item.path, platform::kMaxLongPath);
  if (item.pathError != NO_ERROR) item.path = std::string(name);
  return item;
}

FileRecord* RecordOf(const JobItem& item) {
  return item.expanded ? nullptr : const_cast<FileRecord*>(static_cast<const FileRecord*>(item.tag));
}

JobKind KindOf(USHORT code) {
  switch (code) {
    case OP_MOVE: return JobKind::Move;
    case OP_DELETE: return JobKind::Delete;
    case OP_ATTRIBUTES: return JobKind::Attributes;
    case OP_DATETIME: return JobKind::DateTime;
    case OP_ZIP: return JobKind::Zip;
    case OP_UNZIP: return JobKind::Unzip;
    default: return JobKind::Copy;
  }
}

// The one place file operations reach the shell: the main window's Close item follows whether
// a file window is busy. Posted: a job's listener calls it as the job finishes.
void UpdateCloseItem(FileWindowData* window) {
  WinPostToGui([window] {
    // Only a window that is still one of the two (a test may have closed it since).
    if (window == g_fileWindow1 || window == g_fileWindow2) SetCloseItemByBusy(window->dialog);
  });
}

// The source window as the job's observer, its updates held back.
class WindowJob : public FileJobObserver, public ChangeObserver, public ArchiveObserver {
 public:
  WindowJob(OperationState* state, USHORT code) : state_(state), window_(state->sourceWindow), code_(code) {
    last_ = std::chrono::steady_clock::now();
  }

  // The strip counts the files done of all the job goes through; its bar moves by their bytes
  // when the job knows them.
  void Totals(const JobTotals& totals) override {
    barTotal_ = static_cast<ULONG>(totals.files);
    bytesTotal_ = totals.exact ? totals.bytes : 0;
  }

  void ItemStarted(const JobItem& item) override {
    itemBytes_ = 0;
    FileRecord* record = RecordOf(item);
    if (!record) return;
    // The window's current record is the GUI thread's to set, with the batch that shows it.
    state_->currentRecord = record;
    current_ = record;
    CopyText(state_->sourcePath, item.pathError == NO_ERROR ? item.path : std::string());
    itemStart_ = std::chrono::steady_clock::now();
    // An archive takes a while: the message line names the one unzip works on.
    if (code_ == OP_UNZIP) {
      std::snprintf(progress_, sizeof progress_, "%s%s", "Unzipping ", item.path.c_str());
      progressDue_ = true;
      MaybeFlush();
    }
  }

  void ItemProgress(const JobItem& item, std::uint64_t done, std::uint64_t size) override {
    itemBytes_ = done;
    const auto now = std::chrono::steady_clock::now();
    if (now - itemStart_ < kLongFile || done >= size) return;
    // One file has no strip from the start: it gets one now, so that Esc and Abort reach it.
    if (!window_->pauseWindow) LoadPauseStrip(state_);
    const std::string name = NamePart(item.path);
    std::snprintf(progress_, sizeof progress_, "%s%s  %3d%%", ProgressPrefix(code_), name.c_str(),
                  static_cast<int>(size ? done * 100 / size : 0));
    progressDue_ = true;
    MaybeFlush();
  }

  void ItemDone(const JobItem& item, ItemOutcome outcome) override {
    // Skipped and failed files are gone through as well.
    bytesPassed_ += item.size;
    itemBytes_ = 0;
    FileRecord* record = RecordOf(item);
    if (item.expanded && outcome == ItemOutcome::Copied) copiedOthers_ = true;
    if (!record) return;
    switch (outcome) {
      case ItemOutcome::Copied:
        if (code_ == OP_COPY) copied_.push_back(record);
        [[fallthrough]];
      case ItemOutcome::Changed:
      case ItemOutcome::Zipped:
      case ItemOutcome::Unzipped:
        deselected_.push_back(record);
        break;
      case ItemOutcome::Moved:
      case ItemOutcome::Deleted:
        if (window_->fileCount) window_->fileCount -= 1;
        window_->totalBytes = window_->totalBytes >= record->size ? window_->totalBytes - record->size : 0;
        removed_.push_back(record);
        break;
      default:
        // A success is followed by Progress, which flushes; a skip or failure is not.
        MaybeFlush();
        break;
    }
  }

  // The record shows the file as it is now, without a re-read.
  void ItemChanged(const JobItem& item, const ItemChange& change) override {
    if (FileRecord* record = RecordOf(item)) updated_.push_back({record, change});
  }

  void Progress(ULONG done, ULONG total) override {
    if (!ChangeProgressText(code_, progress_, sizeof progress_))
      CountText(ProgressPrefix(code_), done, total, progress_, sizeof progress_);
    progressDue_ = true;
    barDone_ = done;
    if (!barTotal_) barTotal_ = total;
    MaybeFlush();
  }

  // A failed file: the window up to date, one beep, then the dialog's answer.
  JobAnswer AskOnError(const JobError& error) override {
    const bool del = code_ == OP_DELETE;
    char cause[sizeof state_->causeText] = {};
    CauseText(code_, error.code, del ? error.readOnly : error.targetExists, cause, sizeof cause);
    // A cause the user chose to skip from now on asks no more.
    if (skippedCauses_.count(cause)) return JobAnswer::Skip;
    Flush();
    // An attribute or date change has nothing to ask: it is told and the run goes on.
    if (code_ == OP_ATTRIBUTES || code_ == OP_DATETIME) {
      ReportChangeFailure(code_, error);
      return JobAnswer::Skip;
    }
    BeepTimes(1);
    std::memcpy(state_->causeText, cause, sizeof cause);
    const char* shown = error.item.path.c_str();
    if (del) {
      switch (ShowDeleteErrorDialog(shown, cause, true)) {
        case DID_DELETE_READONLY: return JobAnswer::RemoveReadOnly;
        case DID_DELETE_SKIP_ALL: skippedCauses_.insert(cause); [[fallthrough]];
        case DID_DELETE_SKIP: return JobAnswer::Skip;
        default: return JobAnswer::Cancel;
      }
    }
    switch (ShowFileErrorDialog(code_, shown, cause, true)) {
      case DID_OVERWRITE_ALL: return JobAnswer::ReplaceAll;
      case DID_OVERWRITE: return JobAnswer::Replace;
      case DID_SKIP_ALL: skippedCauses_.insert(cause); [[fallthrough]];
      case DID_SKIP: return JobAnswer::Skip;
      default: return JobAnswer::Cancel;
    }
  }

  void Paused() override {
    // Without a strip nothing could let the operation go on again.
    if (!window_->pauseWindow) {
      state_->control->Continue();
      return;
    }
    Flush();
    ShowPausedButtons(window_);
  }

  // All names are with zip: what it does now is shown until it ends.
  void ArchiverWorking(ULONG given, ULONG total) override {
    CountText("Zipping ", given, total, progress_, sizeof progress_);
    progressDue_ = true;
    Flush();
  }

  // Told at the end, after the completion, so that the message line keeps the failure.
  void ArchiverFailed(const JobItem* item, const std::string& text, bool warning) override {
    failures_.push_back({text, warning});
    if (!item) completed_ = false;  // the run as a whole did not complete
  }

  void DirectoriesChanged(const std::vector<std::string>& targets, const std::vector<std::string>& sources) override {
    targets_ = targets;
    sources_ = sources;
  }

  void Finished(const JobSummary& summary) override {
    Flush();
    if (code_ == OP_MOVE || code_ == OP_DELETE) ShowTotals();
    FinishOperation(state_, summary.done, summary.cancelled, targets_, sources_, failures_, completed_,
                    copiedOthers_ ? nullptr : &copied_);
    // The slot is cleared on the GUI thread, so that the strip and Esc never reach a freed state.
    FileWindowData* window = window_;
    WinSendToGui([window] { SetOperationOf(window, nullptr); });
    FreeOperationState(state_);
    state_ = nullptr;
  }

 private:
  // The window as the unthrottled run would have it by now. While the worker goes on, the
  // update is posted and the next one waits until the GUI thread has taken it; before a dialog,
  // a pause and at the end the worker waits for it.
  void Flush(bool wait = true) {
    auto update = [window = window_, deselected = std::move(deselected_), removed = std::move(removed_),
                   updated = std::move(updated_), current = current_,
                   progress = std::string(progressDue_ ? progress_ : ""), inFlight = inFlight_]() mutable {
      FileListModel* model = window->model;
      for (const RecordUpdate& record : updated) ApplyRecordUpdate(record);
      if (model) {
        if (!deselected.empty())
          model->SetEmphasisOf(deselected.data(), static_cast<ULONG>(deselected.size()), CRA_SELECTED, false);
        if (!removed.empty()) model->RemoveRecords(removed.data(), static_cast<ULONG>(removed.size()));
      }
      // A file moved or deleted away hands the panel to the one the cursor passed to: the panel
      // must not go on describing a file that is no longer there.
      FileRecord* shown = current;
      if (shown && model && !model->IndexOf(shown).isValid()) shown = model->Cursored();
      if (shown && model && model->IndexOf(shown).isValid()) {
        window->currentRecord = shown;
        if (FileContainer* container = ContainerOf(window)) ScrollToCursored(window, container->CurrentView());
        ShowCursoredFile(window);
      }
      if (!progress.empty()) ReportStatusText(progress.c_str());
      if (!progress.empty() || !deselected.empty()) ShowSelectedBytes(SelectedBytes(window));
      *inFlight = false;
    };
    deselected_.clear();
    removed_.clear();
    updated_.clear();
    progressDue_ = false;
    *inFlight_ = true;
    if (barTotal_) SetPauseStripProgress(window_, barDone_, barTotal_, std::min(bytesPassed_ + itemBytes_, bytesTotal_), bytesTotal_);
    if (wait)
      WinSendToGui(update);
    else
      WinPostToGui(std::move(update));
    last_ = std::chrono::steady_clock::now();
  }

  void MaybeFlush() {
    if (!*inFlight_ && std::chrono::steady_clock::now() - last_ >= kUpdateInterval) Flush(false);
  }

  // After a move or delete: the records gone, the totals line with the new count and bytes.
  void ShowTotals() {
    FileWindowData* window = window_;
    const std::string totals = TotalsLine(window->fileCount, window->totalBytes);
    WinSendToGui([&] {
      FileListModel* model = window->model;
      if (model && !model->IndexOf(window->currentRecord).isValid()) window->currentRecord = model->Cursored();
      if (model) model->InvalidateAll();
      if (window->dialog) WinSetDlgItemText(window->dialog, window->statusLineId, totals.c_str());
      // The last file gone: the status panel must not go on describing it.
      if (model && model->Count() == 0) ClearFileFields();
    });
  }

  OperationState* state_;
  FileWindowData* window_;
  USHORT code_;
  FileRecord* current_ = nullptr;
  std::vector<FileRecord*> deselected_;
  std::vector<FileRecord*> removed_;
  std::vector<RecordUpdate> updated_;
  std::vector<const FileRecord*> copied_;
  bool copiedOthers_ = false;  // files below a copied directory, which no record stands for
  std::vector<std::string> targets_;
  std::vector<std::string> sources_;
  std::vector<OperationFailure> failures_;
  bool completed_ = true;
  std::set<std::string> skippedCauses_;
  char progress_[128] = {};
  bool progressDue_ = false;
  ULONG barDone_ = 0, barTotal_ = 0;  // the strip's count, sent with each update
  std::uint64_t bytesTotal_ = 0;      // 0: the bar follows the count
  std::uint64_t bytesPassed_ = 0;     // of the files gone through
  std::uint64_t itemBytes_ = 0;       // of the file in hand
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::time_point itemStart_;
  std::shared_ptr<std::atomic<bool>> inFlight_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

void CauseText(USHORT operation, APIRET rc, bool exists, char* text, ULONG size) {
  const char* cause = nullptr;
  const bool del = operation == OP_DELETE;
  const bool copy = operation == OP_COPY;
  switch (rc) {
    case ERROR_ACCESS_DENIED:
      if (exists)
        cause = del ? kCauseReadOnly : kCauseTargetExists;
      else
        cause = " File access denied.";
      break;
    case ERROR_FILE_NOT_FOUND: cause = " File not found."; break;
    case ERROR_INVALID_NAME: cause = " Not a valid file name."; break;
    case ERROR_PATH_NOT_FOUND: cause = " Invalid path/Path not found."; break;
    case ERROR_SHARING_VIOLATION: cause = del ? " Sharing violation. File in use." : " Sharing violation."; break;
    case ERROR_SHARING_BUFFER_EXCEEDED: cause = del ? " Sharing buffer overflow." : " Sharing Buffer overflow."; break;
    case ERROR_INVALID_PARAMETER: cause = " Invalid parameter."; break;
    case ERROR_DRIVE_LOCKED: cause = del ? nullptr : " Drive locked."; break;
    case ERROR_DISK_FULL: cause = copy ? " Disk full." : nullptr; break;
    case ERROR_FILENAME_EXCED_RANGE: cause = " Invalid file name."; break;
    case kErrorDirectory: cause = copy ? " Directory error." : nullptr; break;
    case ERROR_SAME_FILE: cause = del ? nullptr : " Source and target are the same file."; break;
    default: break;
  }
  if (!text || size == 0) return;
  if (cause) {
    std::snprintf(text, size, "%s", cause);
  } else if (!del || rc < 1000) {
    std::snprintf(text, size, "%s%d", "Error code - ", static_cast<int>(rc));
  }
}

void FinishOperation(OperationState* state, ULONG done, bool cancelled, const std::vector<std::string>& targets,
                     const std::vector<std::string>& sources, const std::vector<OperationFailure>& failures,
                     bool completed, const std::vector<const FileRecord*>* copied) {
  FileWindowData* window = state->sourceWindow;
  FileWindowData* other = state->otherWindow;
  if (!window) return;
  // The job is the window's activity until it has finished.
  const USHORT code = window->activity.Kind();
  DestroyPauseStrip(window);
  // A re-read frees the records an operation running on the other window is walking.
  if (other && other->activity.Busy()) other = nullptr;

  // Each window is read again once at most: where files appeared, the other window first, else
  // the source; where files went, only the other window (the source's records went already).
  bool otherRead = false, sourceRead = false;
  auto read = [](FileWindowData* w, bool& done) {
    if (!done) ReadDirectory(w);
    done = true;
  };
  auto reread = [&](const std::string& directory, const char* twin) {
    auto shows = [&](const FileWindowData* w) {
      return platform::SameDirectoryPath(w->directory, directory.c_str()) || platform::SameDirectoryPath(w->directory, twin);
    };
    if (other && shows(other))
      read(other, otherRead);
    else if (shows(window))
      read(window, sourceRead);
  };
  // A copy of files that kept their names into the directory the other window shows, on the
  // source's drive: the window takes the source's records for them.
  if (code == OP_COPY && copied && other && targets.size() == 1 &&
      platform::SameDirectoryPath(other->directory, state->target) &&
      platform::SameDirectoryPath(other->directory, targets[0].c_str()) &&
      DriveNumberOfPath(other->directory) == DriveNumberOfPath(window->directory) &&
      DriveNumberOfPath(window->directory) != 0)
    otherRead = AddCopiedRecords(other, *copied);
  switch (code) {
    case OP_COPY:
    case OP_MOVE:
    case OP_UNZIP:
      // A copy of one file may name the new file: the window showing its directory shows it.
      for (std::size_t i = 0; i < targets.size(); ++i) reread(targets[i], i == 0 ? state->target : "");
      break;
    case OP_ZIP:
      reread(DirectoryPart(state->targetPath), "");
      break;
    default: break;
  }
  for (const std::string& directory : sources)
    if (other && platform::SameDirectoryPath(other->directory, directory.c_str())) read(other, otherRead);
  // A zip that moved its files into the archive took them from the source window too.
  if (code == OP_ZIP)
    for (const std::string& directory : sources)
      if (platform::SameDirectoryPath(window->directory, directory.c_str())) read(window, sourceRead);

  char text[CCHMAXPATH + 32];
  if (code == OP_ZIP)
    std::snprintf(text, sizeof text, "%s%s", "Archiving complete - ", state->targetPath);
  else
    CountText(CompletionPrefix(code), done, state->total, text, sizeof text);
  if (completed) ReportInfoText(text);
  for (const OperationFailure& failure : failures) {
    if (failure.warning)
      ReportWarningText(failure.text.c_str());
    else
      ReportErrorText(failure.text.c_str(), ERROR_BEEP, ERROR_HOLD);
  }

  if (g_flags) g_flags->operationAbort = 0;
  // Unzipped with the archives' paths: new directories below the target, which the tree shows
  // once its drive is scanned again.
  if (code == OP_UNZIP && done > 0 && !std::strchr(state->switchString, 'j')) {
    auto onDrive = [&](const FileWindowData* w) {
      return w && std::toupper(static_cast<unsigned char>(w->directory[0])) ==
                      std::toupper(static_cast<unsigned char>(state->target[0]));
    };
    FileWindowData* scanned = onDrive(other) ? other : onDrive(window) ? window : nullptr;
    if (scanned) StartRescanThread(scanned);
  }
  WinSendToGui([window] {
    if (window->container) WinSetFocus(HWND_DESKTOP, window->container);
  });
  ShowDriveSpace(window->driveNumber);
}

namespace {

// The window busy with the job until its control has finished, the strip, the worker; on
// failure the window is idle again and the state freed.
bool LaunchJob(FileWindowData* source, USHORT code, OperationState* state, FileJob job) {
  std::shared_ptr<JobControl> control = state->control;
  source->activity.Hold(code, control);
  control->AddListener([source](JobState now) {
    if (now == JobState::Finished) UpdateCloseItem(source);
  });
  source->pauseWindow = nullptr;
  UpdateCloseItem(source);
  // The strip comes first: a worker that finishes at once must find it to take it down, and
  // once the thread runs the state is no longer ours to read.
  if (state->total > 1) LoadPauseStrip(state);
  if (!StartFileJob(std::move(job), std::make_shared<WindowJob>(state, code), control)) {
    DestroyPauseStrip(source);
    ReleaseOperationState(state);
    return false;
  }
  return true;
}

OperationState* NewWindowState(FileWindowData* source) {
  OperationState* state = AllocOperationState();
  if (!state) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    return nullptr;
  }
  state->sourceWindow = source;
  SetOperationOf(source, state);
  ProposeOtherWindow(state);
  TakeSourceWindow(state);
  return state;
}

// The kind's options from CopyOver and the force-delete flag.
void SetOptionsOfSettings(FileJob& job, bool renameMoves = false) {
  if (job.kind == JobKind::Copy || job.kind == JobKind::Move) {
    CopyMoveOptions options;
    options.replaceExisting = !(g_settings && g_settings->copyOver);
    options.renameMoves = renameMoves;
    job.SetOptions(options);
  } else if (job.kind == JobKind::Delete) {
    DeleteOptions options;
    options.forcedDelete = g_flags && g_flags->forceDelete;
    job.SetOptions(options);
  }
}

}  // namespace

bool StartWindowOperation(FileWindowData* source, USHORT code, const char* target, OperationState* state) {
  if (!source) return false;
  if (!state && !(state = NewWindowState(source))) return false;
  if (target) CopyText(state->target, target);
  if (!state->sourceDirectory[0]) CopyText(state->sourceDirectory, source->directory);
  // A dialog that keeps the files it was opened for runs on them; the others take the selection.
  std::vector<FileRecord*> chosen = std::move(state->chosen);
  if (chosen.empty()) {
    if (source->model) WinSendToGui([&] { chosen = source->model->Selection().List(); });
    state->selectedCount = static_cast<ULONG>(chosen.size());
  }
  if (chosen.empty()) {
    ReportWarning(msg::NoFilesSelected);
    ReleaseOperationState(state);
    return false;
  }
  state->total = static_cast<ULONG>(chosen.size());
  state->currentRecord = chosen.front();

  FileJob job;
  job.kind = KindOf(code);
  job.target = code == OP_ZIP ? state->targetPath : state->target;
  if (code == OP_ZIP || code == OP_UNZIP) {
    ArchiveOptions archive;
    archive.switches = state->switchString;
    if (code == OP_ZIP) archive.format = state->archiveFormat;
    job.SetOptions(archive);
  }
  SetOptionsOfSettings(job);
  for (FileRecord* record : chosen) job.items.push_back(ItemOf(state->sourceDirectory, record));
  DescribeChange(code, *state, job);
  return LaunchJob(source, code, state, std::move(job));
}

bool StartAttributeChange(OperationState* state) {
  return state && StartWindowOperation(state->sourceWindow, OP_ATTRIBUTES, nullptr, state);
}

bool StartDateTimeChange(OperationState* state) {
  return state && StartWindowOperation(state->sourceWindow, OP_DATETIME, nullptr, state);
}

bool StartFilesOperation(FileWindowData* window, USHORT code, const char* target, const std::vector<OperationFile>& files) {
  if (!window || !target || files.empty() || (code != OP_COPY && code != OP_MOVE)) return false;
  OperationState* state = NewWindowState(window);
  if (!state) return false;
  CopyText(state->target, target);
  state->total = static_cast<ULONG>(files.size());
  state->currentRecord = files.front().record;

  FileJob job;
  job.kind = KindOf(code);
  job.target = target;
  SetOptionsOfSettings(job, true);
  for (const OperationFile& file : files) {
    JobItem item;
    item.path = file.path;
    item.tag = file.record;
    item.size = file.size;
    if (item.path.size() >= CCHMAXPATH) item.pathError = ERROR_FILENAME_EXCED_RANGE;
    job.items.push_back(std::move(item));
  }
  return LaunchJob(window, code, state, std::move(job));
}
