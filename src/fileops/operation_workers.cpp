#include "fileops/operation_workers.h"

#include <QAbstractItemView>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/system_menu.h"
#include "fileops/error_dialogs.h"
#include "fileops/operation_state.h"
#include "fileops/pause_strip.h"
#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/dos_copy.h"
#include "platform/dos_delete.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "tree/drives.h"

namespace {

// The window follows the worker at most this often; before a dialog, a pause and at the end it
// is brought fully up to date.
constexpr auto kUpdateInterval = std::chrono::milliseconds(200);
constexpr APIRET kErrorDirectory = 267;

const char* ProgressPrefix(USHORT code) {
  switch (code) {
    case OP_COPY: return "Copying ";
    case OP_MOVE: return "Moving ";
    case OP_DELETE: return "Deleting ";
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
    default: return "";
  }
}

void CountText(const char* prefix, USHORT done, ULONG total, char* text, std::size_t size) {
  std::snprintf(text, size, "%s%4d%s%4d%s", prefix, static_cast<int>(done), " of ", static_cast<int>(total),
                " selected file(s)");
}

// The selected count and bytes drop by the processed record; answers whether they changed.
bool AccountSelected(FileWindowData* window, const FileRecord* record) {
  if (!record || window->selectedCount == 0 || window->selectedBytes < record->allocatedSize) return false;
  window->selectedBytes -= record->allocatedSize;
  window->selectedCount -= 1;
  return true;
}

// Directory paths compared as the file system names them: letter case ignored, a trailing
// backslash after a directory ignored.
bool SamePath(const char* a, const char* b) {
  std::string left = a ? a : "", right = b ? b : "";
  for (std::string* s : {&left, &right}) {
    if (s->size() > 3 && s->back() == '\\') s->pop_back();
    for (char& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return !left.empty() && left == right;
}

bool QueryStatus(const char* path, FILESTATUS3& status) {
  return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

bool IsDirectory(const char* path) {
  FILESTATUS3 status{};
  return QueryStatus(path, status) && (status.attrFile & FILE_DIRECTORY);
}

// The directory a path lies in, cut at its last "\", which a drive root keeps ("C:\").
std::string DirectoryPart(const char* path) {
  std::string directory = path;
  const std::size_t cut = directory.rfind('\\');
  if (cut != std::string::npos) directory.resize(cut <= 2 ? cut + 1 : cut);
  return directory;
}

// The record's name under a directory, as a path that fits the state's fields.
APIRET JoinName(const char* directory, const FileRecord* record, char (&path)[CCHMAXPATH]) {
  std::string joined;
  APIRET rc = platform::JoinPath(directory, std::string_view(record->name, record->nameLength), joined);
  if (rc == NO_ERROR && joined.size() >= CCHMAXPATH) rc = ERROR_FILENAME_EXCED_RANGE;
  CopyText(path, rc == NO_ERROR ? joined.c_str() : "");
  return rc;
}

// The attributes alone, the dates left as they are.
APIRET SetAttributes(const char* path, ULONG attributes) {
  FILESTATUS3 status{};
  status.attrFile = attributes;
  return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
}

// A moved file's source goes for good, read-only or not, as a rename would take it; when it
// cannot go it keeps its attributes.
APIRET RemoveMovedSource(const char* path) {
  FILESTATUS3 status{};
  const bool readOnly = QueryStatus(path, status) && (status.attrFile & FILE_READONLY);
  if (readOnly) SetAttributes(path, status.attrFile & ~FILE_READONLY);
  const APIRET rc = DosForceDelete(path);
  if (rc != NO_ERROR && readOnly) SetAttributes(path, status.attrFile);
  return rc;
}

// One run of a worker over the selection list, with the window's updates held back.
class Run {
 public:
  explicit Run(OperationState* state) : state_(state), window_(state->sourceWindow) {
    if (!state_->sourceDirectory[0] && window_) CopyText(state_->sourceDirectory, window_->directory);
    state_->total = state_->selectionList ? state_->selectionList->count : 0;
    state_->pauseRequest = 0;
    state_->cancel = 0;
    state_->currentRecord = state_->selectionList ? state_->selectionList->first : nullptr;
    last_ = std::chrono::steady_clock::now();
  }

  OperationState* State() const { return state_; }
  FileWindowData* Window() const { return window_; }
  USHORT Done() const { return done_; }

  // The loop of every worker; op does one file and answers whether it counts as processed.
  template <class Op>
  void Loop(Op op) {
    while (state_->currentRecord && !state_->cancel && processed_ < state_->total) {
      FileRecord* record = state_->currentRecord;
      state_->nextRecord = record->next;
      window_->currentRecord = record;
      current_ = record;
      const bool counted = op(record);
      if (counted) {
        ++processed_;
        if (state_->pauseRequest && !state_->cancel) WaitWhilePaused();
      }
      MaybeFlush();
      state_->currentRecord = state_->nextRecord;
    }
    Flush();
  }

  // Builds the source path of the record; false (with the cause's code in rc) when the name
  // cannot be joined into one.
  bool SourcePath(const FileRecord* record, APIRET& rc) {
    rc = JoinName(state_->sourceDirectory, record, state_->sourcePath);
    return rc == NO_ERROR;
  }
  // What the error dialog names: the source path, or the bare name when none could be built.
  std::string Shown(const FileRecord* record) const {
    return state_->sourcePath[0] ? std::string(state_->sourcePath) : std::string(record->name, record->nameLength);
  }

  void Succeeded(FileRecord* record, bool removeRecord) {
    ++done_;
    if (removeRecord) {
      if (window_->fileCount) window_->fileCount -= 1;
      window_->totalBytes = window_->totalBytes >= record->size ? window_->totalBytes - record->size : 0;
      removed_.push_back(record);
    } else {
      deselected_.push_back(record);
    }
    CountText(ProgressPrefix(window_->operationCode), done_, state_->total, progress_, sizeof progress_);
    AccountSelected(window_, record);
    progressDue_ = true;
  }

  // The window as the unthrottled run would have it by now. While the worker goes on, the
  // update is posted and the next one waits until the GUI thread has taken it; before a dialog,
  // a pause and at the end the worker waits for it.
  void Flush(bool wait = true) {
    auto update = [window = window_, deselected = std::move(deselected_), removed = std::move(removed_),
                   current = current_, progress = std::string(progressDue_ ? progress_ : ""),
                   inFlight = inFlight_]() mutable {
      FileListModel* model = window->model;
      if (model) {
        if (!deselected.empty())
          model->SetEmphasisOf(deselected.data(), static_cast<ULONG>(deselected.size()), CRA_SELECTED, false);
        if (!removed.empty()) model->RemoveRecords(removed.data(), static_cast<ULONG>(removed.size()));
      }
      if (current && model && model->IndexOf(current).isValid()) {
        window->currentRecord = current;
        if (FileContainer* container = ContainerOf(window)) ScrollToCursored(window, container->CurrentView());
        ShowCursoredFile(window);
      }
      if (!progress.empty()) {
        ReportStatusText(progress.c_str());
        ShowSelectedBytes(window);
      }
      *inFlight = false;
    };
    deselected_.clear();
    removed_.clear();
    progressDue_ = false;
    *inFlight_ = true;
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
      if (model && model->Count() == 0 && g_windows && g_windows->statusPanel) {
        for (USHORT id : {ID_SELECTED_BYTES, ID_CURSORED_NAME, ID_CURSORED_SIZE, ID_CURSORED_DATE,
                          ID_CURSORED_TIME, ID_CURSORED_ATTRIBUTES})
          WinSetDlgItemText(g_windows->statusPanel, id, "");
      }
    });
  }

  // A failed file: the window up to date, one beep, then the dialog's answer.
  void PrepareDialog() {
    Flush();
    BeepTimes(1);
  }

 private:
  void WaitWhilePaused() {
    // Without a strip nothing could clear the request: the operation goes on.
    if (!window_->pauseWindow) {
      state_->pauseRequest = 0;
      return;
    }
    Flush();
    ShowPausedButtons(window_);
    while (state_->pauseRequest) {
      if (g_flags && g_flags->closing) {
        state_->cancel = 1;
        break;
      }
      DosSleep(100);
    }
  }

  OperationState* state_;
  FileWindowData* window_;
  ULONG processed_ = 0;
  USHORT done_ = 0;
  FileRecord* current_ = nullptr;
  std::vector<FileRecord*> deselected_;
  std::vector<FileRecord*> removed_;
  char progress_[128] = {};
  bool progressDue_ = false;
  std::chrono::steady_clock::time_point last_;
  std::shared_ptr<std::atomic<bool>> inFlight_ = std::make_shared<std::atomic<bool>>(false);
};

// The target path of a copy: into the target directory under the file's name, or the target
// itself when it names a file.
std::string CopyTargetOf(const OperationState* state, const FileRecord* record) {
  if (IsDirectory(state->target)) {
    std::string path;
    if (platform::JoinPath(state->target, std::string_view(record->name, record->nameLength), path) == NO_ERROR)
      return path;
  }
  return state->target;
}

bool Exists(const char* path) {
  FILESTATUS3 status{};
  return path && *path && QueryStatus(path, status);
}

ULONG CopyOption() { return g_settings && g_settings->copyOver ? 0 : DCPY_EXISTING; }

// The worker's frame: queue, Close item, the run, the completion step, the state freed.
template <class Body>
void RunWorker(OperationState* state, Body body) {
  FileWindowData* window = state->sourceWindow;
  USHORT done = 0;
  if (window) {
    WinSendToGui([window] { SetCloseItemByBusy(window->dialog); });
    Run run(state);
    body(run);
    done = run.Done();
    FinishOperation(state, done);
    // The slot is cleared on the GUI thread, so that the strip and Esc never reach a freed state.
    WinSendToGui([window] { SetOperationOf(window, nullptr); });
  }
  FreeOperationState(state);
}

// The answer of dialog 1970: OverWrite retries replacing the target (O/W All also for the rest of
// the run; a second failure is not reported), Skip leaves the file uncounted, Cancel stops after
// it. Answers whether the file counts as processed.
template <class Retry>
bool AnswerFileError(Run& run, FileRecord* record, USHORT answer, ULONG& option, bool removeRecord, Retry retry) {
  switch (answer) {
    case DID_OVERWRITE_ALL:
      option = DCPY_EXISTING;
      [[fallthrough]];
    case DID_OVERWRITE:
      if (retry()) run.Succeeded(record, removeRecord);
      return true;
    case DID_SKIP:
      return false;
    default:
      run.State()->cancel = 1;
      return true;
  }
}

}  // namespace

void CauseText(USHORT operation, APIRET rc, bool exists, char* text, ULONG size) {
  const char* cause = nullptr;
  const bool del = operation == OP_DELETE;
  const bool copy = operation == OP_COPY;
  switch (rc) {
    case ERROR_ACCESS_DENIED:
      if (exists)
        cause = del ? " File has 'Read Only' attribute." : " File exists in target directory.";
      else
        cause = " File access denied.";
      break;
    case ERROR_FILE_NOT_FOUND: cause = del ? " File not found." : nullptr; break;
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

void ReportProgress(OperationState* state, USHORT done) {
  if (!state || !state->sourceWindow) return;
  FileWindowData* window = state->sourceWindow;
  char text[128];
  CountText(ProgressPrefix(window->operationCode), done, state->total, text, sizeof text);
  ReportStatusText(text);
  if (AccountSelected(window, state->currentRecord)) ShowSelectedBytes(window);
}

void FinishOperation(OperationState* state, USHORT done) {
  FileWindowData* window = state->sourceWindow;
  FileWindowData* other = state->otherWindow;
  if (!window) return;
  const USHORT code = window->operationCode;
  DestroyPauseStrip(window);
  // A re-read frees the records an operation running on the other window is walking.
  if (other && other->operationCode) other = nullptr;

  // The window that shows the directory (or its twin) is read again: the other one first, else
  // the source.
  auto reread = [&](const std::string& directory, const char* twin = "") {
    auto shows = [&](const FileWindowData* w) {
      return SamePath(w->directory, directory.c_str()) || SamePath(w->directory, twin);
    };
    if (other && shows(other))
      ReadDirectory(other);
    else if (shows(window))
      ReadDirectory(window);
  };
  switch (code) {
    case OP_COPY:
    case OP_MOVE:
    case OP_UNZIP:
      // A copy of one file may name the new file: the window showing its directory shows it.
      reread(IsDirectory(state->target) ? std::string(state->target) : DirectoryPart(state->target), state->target);
      break;
    case OP_DELETE:
      if (other && SamePath(window->directory, state->target)) ReadDirectory(other);
      break;
    case OP_ZIP:
      reread(DirectoryPart(state->targetPath));
      break;
    default: break;
  }

  char text[CCHMAXPATH + 32];
  if (code == OP_ZIP)
    std::snprintf(text, sizeof text, "%s%s", "Archiving complete - ", state->targetPath);
  else
    CountText(CompletionPrefix(code), done, state->total, text, sizeof text);
  ReportInfoText(text);

  window->operationCode = OP_IDLE;
  if (g_flags) g_flags->operationAbort = 0;
  if (!state->cancel) {
    window->allSelected = 0;
    window->selectionTracking = 1;
  }
  WinSendToGui([window] {
    SetCloseItemByBusy(window->dialog);
    if (window->container) WinSetFocus(HWND_DESKTOP, window->container);
  });
  ShowDriveSpace(window->driveNumber);
}

void CopyWorker(OperationState* state) {
  RunWorker(state, [](Run& run) {
    OperationState* state = run.State();
    ULONG option = CopyOption();
    run.Loop([&](FileRecord* record) {
      APIRET rc;
      if (run.SourcePath(record, rc)) rc = DosCopy(state->sourcePath, state->target, option);
      if (rc == NO_ERROR) {
        run.Succeeded(record, false);
        return true;
      }
      run.PrepareDialog();
      const std::string target = CopyTargetOf(state, record);
      CauseText(OP_COPY, rc, Exists(target.c_str()), state->causeText, sizeof state->causeText);
      return AnswerFileError(run, record, ShowFileErrorDialog(OP_COPY, run.Shown(record).c_str(), state->causeText),
                             option, false, [&] {
                               return state->sourcePath[0] &&
                                      DosCopy(state->sourcePath, state->target, DCPY_EXISTING) == NO_ERROR;
                             });
    });
  });
}

namespace {

// Rename, else copy (durably) and remove the source. `deleteFailed` tells that the copy is in
// place and only the source's removal failed.
APIRET MoveFile(const char* source, const char* target, ULONG option, bool& deleteFailed) {
  if (DosMove(source, target) == NO_ERROR) {
    deleteFailed = false;
    return NO_ERROR;
  }
  return CopyThenRemove(source, target, option, deleteFailed);
}

}  // namespace

APIRET CopyThenRemove(const char* source, const char* target, ULONG option, bool& deleteFailed) {
  deleteFailed = false;
  APIRET rc = DosCopy(source, target, option | DCPY_DURABLE);
  if (rc != NO_ERROR) return rc;
  rc = RemoveMovedSource(source);
  deleteFailed = rc != NO_ERROR;
  return rc;
}

void MoveWorker(OperationState* state) {
  RunWorker(state, [](Run& run) {
    OperationState* state = run.State();
    ULONG option = CopyOption();
    run.Loop([&](FileRecord* record) {
      APIRET rc;
      bool deleteFailed = false;
      if (run.SourcePath(record, rc)) {
        rc = JoinName(state->target, record, state->targetPath);
        if (rc == NO_ERROR) rc = MoveFile(state->sourcePath, state->targetPath, option, deleteFailed);
      }
      if (rc == NO_ERROR) {
        run.Succeeded(record, true);
        return true;
      }
      run.PrepareDialog();
      // When only the source's removal failed, its cause is shown, not the copy's target.
      const bool exists = !deleteFailed && Exists(state->targetPath);
      CauseText(OP_MOVE, rc, exists, state->causeText, sizeof state->causeText);
      return AnswerFileError(run, record, ShowFileErrorDialog(OP_MOVE, run.Shown(record).c_str(), state->causeText),
                             option, true, [&] {
                               return state->targetPath[0] &&
                                      CopyThenRemove(state->sourcePath, state->targetPath, DCPY_EXISTING,
                                                     deleteFailed) == NO_ERROR;
                             });
    });
    run.ShowTotals();
  });
}

void DeleteWorker(OperationState* state) {
  RunWorker(state, [](Run& run) {
    OperationState* state = run.State();
    run.Loop([&](FileRecord* record) {
      const bool forced = g_flags && g_flags->forceDelete;
      auto remove = [forced](const char* path) { return forced ? DosForceDelete(path) : DosDelete(path); };
      APIRET rc;
      if (run.SourcePath(record, rc)) rc = remove(state->sourcePath);
      if (rc == NO_ERROR) {
        run.Succeeded(record, true);
        return true;
      }
      run.PrepareDialog();
      FILESTATUS3 status{};
      const bool readOnly = state->sourcePath[0] && QueryStatus(state->sourcePath, status) &&
                            (status.attrFile & FILE_READONLY);
      CauseText(OP_DELETE, rc, readOnly, state->causeText, sizeof state->causeText);
      switch (ShowDeleteErrorDialog(run.Shown(record).c_str(), state->causeText)) {
        case DID_DELETE_READONLY:
          if (state->sourcePath[0] && SetAttributes(state->sourcePath, FILE_NORMAL) == NO_ERROR &&
              remove(state->sourcePath) == NO_ERROR)
            run.Succeeded(record, true);
          return true;
        case DID_DELETE_SKIP:
          return true;
        default:
          state->cancel = 1;
          return true;
      }
    });
    run.ShowTotals();
  });
}
