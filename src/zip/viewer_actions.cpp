/*
 * Turns the zip viewer's commands into dialogs and background jobs on the open archive. A handler
 * checks whether it may run, holds the viewer, and starts a job whose messages and result are
 * gathered on the job's thread and then posted to the GUI thread. The hold lives in viewer->action
 * and has to be given back on every way out, either by Idle or by resetting it just before the
 * viewer is reopened or closed. Browse and Edit share a longer path on a worker of their own. An
 * edit frees the viewer while the editor runs and packs the copy back later under a second
 * JobControl, with viewer->edits counting those still open.
 */
#include "zip/viewer_actions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QCoreApplication>
#include <atomic>
#include <cctype>
#include <strings.h>
#include <cstdio>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_job.h"
#include "core/job_engine.h"
#include "core/pause_strip.h"
#include "core/file_window_data.h"
#include "core/program_directory.h"
#include "core/settings_record.h"
#include "core/worker.h"
#include "fileops/operation_dialogs.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/environment.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"
#include "platform/session.h"
#include "resources/command_ids.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"
#include "tree/drive_thread.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"
#include "zip/archive_actions.h"
#include "zip/archive_formats.h"
#include "zip/archive_listing.h"
#include "zip/archiver.h"
#include "zip/member_jobs.h"
#include "zip/zip_dialogs.h"
#include "zip/zip_viewer.h"

namespace {

constexpr USHORT kAdd = cmd::ViewerAdd, kExtract = cmd::ViewerExtract, kDelete = cmd::ViewerDelete,
                 kEdit = cmd::ViewerEdit, kBrowse = cmd::ViewerBrowse, kWorkDir = cmd::ViewerWorkDir;

// Numbers the queue names handed out by MemberAction. The increment comes before the use, so the
// first name ends in ZIP.1, and two edits open together get different queues.
std::atomic<unsigned> g_queues{0};

// The cast to unsigned char matters: toupper is undefined for negative values, which bytes above
// 127 have where char is signed.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Takes off one surrounding pair of quotes. A null path gives an empty string, a lone quote
// character stays as it is because the size test wants two, and a quote at one end alone is kept.
std::string Unquoted(const char* path) {
  std::string p = path ? path : "";
  if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
  return p;
}

// The format must take a string, an int and a string in that order, since the arguments are passed
// on unchecked. Longer results are cut to 159 characters. With "%s%4d%s" the number is padded to
// four places, so the status line keeps its width from 1 to 9999 files.
std::string Formatted(const char* format, const char* a, int n, const char* b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, n, b);
  return text;
}

// Compares the pointer without reading through it, so it can be asked about a viewer that has
// closed since the pointer was captured.
bool Alive(const ZipViewData* viewer) { return viewer && OpenViewer() == viewer; }

void Busy(ZipViewData* viewer) { HoldViewer(viewer); }

// The viewer is free again; its list read again when the archive changed (once no listing runs).
void Idle(ZipViewData* viewer, bool relist) {
  // A viewer that closed while its job ran has nothing to release, so late callbacks end here.
  if (!Alive(viewer)) return;
  // In create mode there is no archive to list again yet. The flag is set before the release, so
  // it already stands when the viewer becomes free.
  if (relist && !viewer->createMode) viewer->relistWhenFree = 1;
  ReleaseViewer(viewer);
}

// The function runs later on the GUI thread, after the caller has gone on, so its captures must be
// copies and not references to the caller's locals.
void Post(std::function<void()> fn) { WinPostToGui(std::move(fn)); }

// Answering true also shows the warning, so a handler calls this once and simply returns. Add,
// Delete and WorkDir ask it, because they change or close what an open edit will be packed into;
// Extract, Browse and Edit do not.
bool EditsOpen(const ZipViewData* viewer) {
  if (!viewer->edits) return false;
  ReportWarning(msg::EditorStillOpen);
  return true;
}

std::string Programs(const char* name) { return ArchiverProgram(name); }

// Warnings come first in the order they arrived, then the failure as an error. Each text is cut to
// 127 characters.
void Report(const ArchiveOutcome& outcome) {
  for (const std::string& warning : outcome.warnings) ReportWarningText(warning.substr(0, 127).c_str());
  if (!outcome.failure.empty()) ReportErrorText(outcome.failure.substr(0, 127).c_str(), ERROR_BEEP, ERROR_HOLD);
}

// What a viewer job said, gathered on its thread and handed to the GUI thread at its end; its
// count, pause and stop go through the strip.
class ViewerJobObserver : public MemberJobObserver {
 public:
  using End = std::function<void(const ArchiveOutcome&, const JobSummary&, const MemberCopy&)>;
  // The end callback may be empty. RunMember uses that form: it runs the job on its own thread and
  // reads the results from the observer afterwards.
  ViewerJobObserver(std::shared_ptr<JobControl> control, std::shared_ptr<PauseStripFeed> strip, End end)
      : control_(std::move(control)), strip_(std::move(strip)), end_(std::move(end)) {}

  // An item that fails is skipped without a question, and the job goes on with the rest.
  // RepackObserver replaces this with a real question.
  JobAnswer AskOnError(const JobError&) override { return JobAnswer::Skip; }
  void Progress(ULONG done, ULONG total) override {
    if (strip_) strip_->SetProgress(done, total);
  }
  // A pause is lifted by the user through the strip, so this depends on the strip being on screen
  // at the moment the job reports the pause.
  void Paused() override {
    // Without a strip nothing could let the job go on again.
    if (!strip_ || !strip_->Showing()) {
      control_->Continue();
      return;
    }
    strip_->ShowPaused();
  }
  // Warnings pile up, but just the first failure is kept, since later ones often follow from it. A
  // failure also keeps outcome_.done false in Finished, even if the item count is complete.
  void ArchiverFailed(const JobItem*, const std::string& text, bool warning) override {
    if (warning) outcome_.warnings.push_back(text);
    else if (outcome_.failure.empty()) outcome_.failure = text;
  }
  void Unpacked(const MemberCopy& copy) override { copy_ = copy; }
  const MemberCopy& Copy() const { return copy_; }
  const std::string& Failure() const { return outcome_.failure; }
  void Finished(const JobSummary& summary) override {
    // The strip goes before the end callback is posted, so the callback can show messages or close
    // the viewer without it.
    ClosePauseStrip(strip_);
    // Done means complete: 3 of 3 items with a warning counts as done, while 2 of 3, a failure
    // text or a cancelled job does not. Callers that care about warnings test them separately.
    outcome_.done = summary.done == summary.total && outcome_.failure.empty() && !summary.cancelled;
    // The results are captured by copy, because the observer may be gone by the time the GUI
    // thread gets to the callback.
    if (end_) Post([end = end_, outcome = outcome_, summary, copy = copy_] { end(outcome, summary, copy); });
  }

 protected:
  std::shared_ptr<JobControl> control_;
  std::shared_ptr<PauseStripFeed> strip_;
  End end_;
  ArchiveOutcome outcome_;
  MemberCopy copy_;
};

// Starts the job on the control that holds the viewer, with a strip on owner (the viewer's
// window unless given); false (and the viewer free) when no thread could start.
bool StartViewerJob(ZipViewData* viewer, FileJob job, ViewerJobObserver::End end, HWND owner = nullptr) {
  // A dialog that opened the action has already held the viewer, and its control is reused so that
  // the hold and the job share one. WorkDir comes here without a dialog, and the viewer is held
  // now.
  std::shared_ptr<JobControl> control = viewer->action ? viewer->action : HoldViewer(viewer);
  std::shared_ptr<PauseStripFeed> strip = ShowPauseStrip(owner ? owner : viewer->dialog, control);
  auto observer = std::make_shared<ViewerJobObserver>(control, strip, std::move(end));
  // On failure this function closes the strip and nothing more. The caller has to call Idle
  // itself, and undo whatever it changed on the screen.
  if (StartFileJob(std::move(job), observer, control)) return true;
  ClosePauseStrip(strip);
  return false;
}

// The options own copies of the program and archive names, so the job does not read the viewer's
// record while it runs. Quotes are removed because the archive path is used as a file name here.
std::shared_ptr<MemberJobOptions> OptionsFor(const ZipViewData* viewer, const char* program) {
  auto options = std::make_shared<MemberJobOptions>();
  options->program = Programs(program);
  options->archive = Unquoted(viewer->archivePath);
  return options;
}

// --- Add (Create): dialog 2500 on the selection of the file window the user chooses ---

// The zip of the source window's selection into the archive, on the window's job path; the
// viewer then shows the archive written (or is free again when nothing was).
void StartAdd(ZipViewData* viewer, FileWindowData* source, const std::string& archive, const std::string& switches) {
  // The source window's own job machinery does the zipping, so the state is filled in here as the
  // Zip dialog would fill it, and the viewer just waits for its end.
  OperationState* state = AllocOperationState();
  if (!state) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    // The viewer has been held since the Add dialog opened, and no job will come to free it.
    Idle(viewer, false);
    return;
  }
  state->sourceWindow = source;
  SetOperationOf(source, state);
  ProposeOtherWindow(state);
  TakeSourceWindow(state);
  // Copied in after the calls that prepare the state, so that nothing they put there replaces the
  // archive chosen in the dialog.
  CopyText(state->targetPath, archive);
  CopyText(state->switchString, switches);
  // The path is copied out before posting, because the state is passed by reference and need not
  // outlive this call.
  state->ended = [viewer](const OperationState& ended) {
    const std::string made = ended.targetPath;
    Post([viewer, made] {
      if (!Alive(viewer)) return;
      // The hold is dropped directly and not through Idle, since OpenZipViewer below shows the
      // archive afresh. The other way out calls Idle as usual.
      viewer->action.reset();
      platform::EntryKind kind{};
      // The test is whether a file stands at the path, not whether the zip succeeded. An Add to an
      // existing archive therefore reopens it in either case, and a Create that wrote nothing
      // leaves the viewer as it was.
      if (!made.empty() && platform::QueryEntryKind(made.c_str(), kind) == NO_ERROR &&
          kind == platform::EntryKind::File) {
        OpenZipViewer(made.c_str());
        return;
      }
      Idle(viewer, false);
    });
  };
  StartWindowOperation(source, OP_ZIP, nullptr, state);
}

// Tries the ways of adding in turn: the archive writer's own action for archives read through
// libarchive, otherwise the Add dialog. If a zip dialog is already open it is raised instead,
// because both kinds share the same Options dialog.
void AddAction(ZipViewData* viewer, USHORT) {
  if (EditsOpen(viewer)) return;
  if (ViewerReadsThroughLibarchive(viewer)) {
    if (viewer->readOnly) return;
    // A writer with an Add of its own takes it; else the Add dialog's zip job hands such an
    // archive to the writer.
    if (CurrentArchiveWriter().addAction) {
      CurrentArchiveWriter().addAction(viewer);
      return;
    }
  }
  if (RaiseDialogOfKind(DialogKind::ViewerZip) || RaiseDialogOfKind(DialogKind::Zip)) return;
  const bool create = viewer->createMode != 0;
  // Create mode has no archive yet, so a name in the root of the current drive is proposed, and
  // the user can change it in the dialog.
  const std::string archive = create ? "\\noname00.zip" : Unquoted(viewer->archivePath);
  HWND dialog = OpenAddDialog(
      viewer->dialog, archive, create,
      [viewer](FileWindowData* source, const std::string& made, const std::string& switches) {
        // The dialog stays open while the user works in the file windows, so the viewer is looked
        // up again before the add starts.
        if (Alive(viewer)) StartAdd(viewer, source, made, switches);
      },
      [viewer] { Idle(viewer, false); });
  // The hold is taken once the dialog exists. When OpenAddDialog returns null the viewer was not
  // held, and there is nothing to undo.
  if (dialog) Busy(viewer);
}

// --- Delete: dialog 1940 over the viewer's selected members ---

class MemberDeleteDialog : public OperationDialogFrame {
 public:
  // The member list must not be empty, because its first name fills the first field; DeleteAction
  // checks that. An empty others text means a single member, and then the "and" and the warning
  // label stay blank.
  MemberDeleteDialog(ZipViewData* viewer, std::vector<std::string> members, const std::string& others)
      : OperationDialogFrame(viewer->dialog), viewer_(viewer), members_(std::move(members)) {
    WinSetWindowId(this, DLG_DELETE);
    setWindowTitle("Delete File(s) From Archive File");
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    auto* label = new QLabel(MenuTextFromResource("Delete").label, this);
    QLineEdit* first = Field(DID_DELETE_FIRST, 254, true, label, "Delete");
    first->setText(QString::fromUtf8(members_.front().c_str()));
    grid->addWidget(label, 0, 0);
    grid->addWidget(first, 0, 1);
    auto* andLabel = new QLabel(others.empty() ? "" : "and", this);
    WinSetWindowId(andLabel, DID_AND_STATIC);
    QLineEdit* summary = Field(DID_DELETE_SUMMARY, 64, true, andLabel, "Other selected files");
    summary->setText(QString::fromUtf8(others.c_str()));
    grid->addWidget(andLabel, 1, 0);
    grid->addWidget(summary, 1, 1);
    auto* warning = new QLabel(others.empty() ? "" : "Deletes all selected files!", this);
    WinSetWindowId(warning, DID_DELETE_WARNING);
    grid->addWidget(warning, 2, 1);
    auto* forGood = new QCheckBox("Files Not Recoverable", this);
    WinSetWindowId(forGood, DID_DELETE_FOR_GOOD);
    forGood->setChecked(true);  // members never go to a trash
    forGood->setEnabled(false);
    grid->addWidget(forGood, 3, 1);
    QPushButton* start = Button(DID_DELETE_START, "~Delete");
    start->setDefault(true);
    QPushButton* cancel = Button(DID_DELETE_CANCEL, "~Cancel");
    QPushButton* help = Button(DID_DELETE_HELP, "~Help");
    WinSetHelpButton(help);
    grid->addWidget(start, 0, 2);
    grid->addWidget(cancel, 1, 2);
    grid->addWidget(help, 2, 2);
    grid->addWidget(new QLabel("Press Ctrl key, use mouse click to modify selected list", this), 4, 0, 1, 3);
    connect(start, &QPushButton::clicked, this, [this] { Start(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
  }

  void Start();
  // The Cancel button, Esc (through reject) and closing the window all end up here. The ended_
  // test keeps a close that follows Start from freeing the viewer while the delete job is running.
  void Cancel() {
    if (ended_) return;
    End();
    Idle(viewer_, false);
  }

 protected:
  void reject() override { Cancel(); }
  void closeEvent(QCloseEvent* event) override {
    Cancel();
    event->accept();
  }

 private:
  ZipViewData* viewer_;
  std::vector<std::string> members_;
};

void MemberDeleteDialog::Start() {
  if (ended_) return;
  End();
  // Copied to a local so that the job's callback captures the viewer itself and not this dialog,
  // which has ended by then.
  ZipViewData* viewer = viewer_;
  const ULONG count = static_cast<ULONG>(members_.size());
  FileJob job = MemberJob(JobKind::MemberDelete, members_, OptionsFor(viewer, kZipProgram));
  // The rows leave the list before the job has deleted anything. That is why both the callback and
  // the failed start below ask for a relist: it brings back the members that are still in the
  // archive.
  RemoveSelectedRecords(viewer);
  SetViewerStatus(viewer, Formatted("%s%4d%s", "Deleting ", int(count), " selected file(s)."));
  const bool started = StartViewerJob(viewer, std::move(job), [viewer, count](const ArchiveOutcome& outcome, const JobSummary&, const MemberCopy&) {
    Report(outcome);
    // The count shown is the number selected. That is right here because outcome.done requires
    // every item to have been processed.
    if (outcome.done && outcome.warnings.empty())
      ReportInfoText(Formatted("%s%d%s", "Deleted ", int(count), " member(s) from the archive.").c_str());
    Idle(viewer, true);
  });
  if (!started) Idle(viewer, true);
}

// An open Delete dialog is raised before anything else is looked at. The outside zip program is
// needed just for archives that are not read through libarchive, so its absence does not stop the
// others.
void DeleteAction(ZipViewData* viewer, USHORT) {
  if (EditsOpen(viewer)) return;
  if (RaiseDialogOfKind(DialogKind::Delete) || viewer->readOnly) return;
  if (!ViewerReadsThroughLibarchive(viewer) && !LocateArchiver(kZipProgram)) {
    ReportError(msg::ZipNotFound, ERROR_BEEP, ERROR_HOLD);
    return;
  }
  std::vector<std::string> members = SelectedMembers(viewer);
  if (members.empty()) {
    ReportWarning(msg::NoFilesSelected);
    return;
  }
  // Worked out before the list is moved into the dialog on the next statement, after which members
  // is empty.
  const std::string others =
      members.size() > 1 ? OtherSelectedText(static_cast<ULONG>(members.size()), viewer->selectedBytes) : "";
  auto* dialog = new MemberDeleteDialog(viewer, std::move(members), others);
  dialog->setWindowFlag(Qt::Dialog);
  RegisterDialog(DialogKind::Delete, dialog, DID_DELETE_START, DialogRoleFirstFocus | DialogRoleCloseFirst);
  SetupDialogFrame(dialog);
  // Held from here until Cancel, or until the job started by the dialog has ended.
  Busy(viewer);
  dialog->show();
  PlaceOverFileWindows(dialog);
  dialog->raise();
  dialog->activateWindow();
}

// --- Extract: the Unzip dialog 2520 over the viewer's selected members ---

void ExtractAction(ZipViewData* viewer, USHORT) {
  if (RaiseDialogOfKind(DialogKind::Unzip)) return;
  // Shared, because the start callback is stored in the dialog and uses the list long after this
  // function has returned.
  auto members = std::make_shared<std::vector<std::string>>(SelectedMembers(viewer));
  if (members->empty()) {
    ReportWarning(msg::NoFilesSelected);
    return;
  }
  FileWindowData* active = ActiveFileWindowData();
  FileWindowData* other = OtherFileWindowData(active);
  // The other file window's directory is proposed first, then the active one's, and an empty field
  // when there is no file window.
  const std::string proposed = other ? other->directory : active ? active->directory : "";
  const std::string others =
      members->size() > 1 ? OtherSelectedText(static_cast<ULONG>(members->size()), viewer->selectedBytes) : "";
  // The hold is taken before the dialog is opened, unlike in Add, so a null dialog at the end of
  // this function must give it back.
  Busy(viewer);
  auto start = [viewer, members](const std::string& target, const std::string& switches) {
    SetViewerStatus(viewer, Formatted("%s%4d%s", "Extracting ", int(members->size()), " selected file(s)."));
    // A member such as docs/a.txt creates a directory when it is unpacked, and then the window's
    // tree is out of date as well as its file list.
    bool withPaths = false;
    for (const std::string& member : *members)
      if (member.find_first_of("/\\") != std::string::npos) withPaths = true;
    FileJob job = MemberJob(JobKind::Extract, *members, OptionsFor(viewer, kUnzipProgram), target, switches);
    const bool started = StartViewerJob(viewer, std::move(job), [viewer, target, withPaths](const ArchiveOutcome& outcome, const JobSummary& summary, const MemberCopy&) {
      Report(outcome);
      // Uses the number really unpacked, so a job that was stopped or partly failed still tells
      // what came out: 2 of 5 reports 2.
      if (summary.done)
        ReportInfoText(Formatted("%s%d%s", "Extracted ", int(summary.done), " selected file(s).").c_str());
      // The window that shows the target shows what came; directories made also go
      // into its tree.
      FileWindowData* active = ActiveFileWindowData();
      // The windows are looked up again, since the user may have switched between them during the
      // job. The inactive one is tried first, and the loop stops at the first window that shows
      // the target.
      for (FileWindowData* window : {OtherFileWindowData(active), active}) {
        if (!window || !platform::SameDirectoryPath(window->directory, target.c_str())) continue;
        if (withPaths)
          StartRescanThread(window);
        else
          ReadDirectory(window);
        break;
      }
      // Extracting leaves the archive as it was, so the list is not read again.
      Idle(viewer, false);
    });
    if (!started) Idle(viewer, false);
  };
  // OpenMemberUnzipDialog returns null without calling the cancel callback, so the viewer is freed
  // here in that case.
  if (!OpenMemberUnzipDialog(viewer->dialog, members->front(), others, proposed, start, [viewer] { Idle(viewer, false); }))
    Idle(viewer, false);
}

// --- WorkDir: every member into the work directory, shown in a file window ---

// The window goes to the directory once nothing runs on it (a zip just ended re-reads it, a
// drive change or rescan may be under way): a worker waits for the running activity's end, ten
// seconds at most each time.
void ShowDirectory(FileWindowData* window, std::string directory, int tries = 100) {
  // The count bounds the wait: 100 tries of ten seconds are 1000 seconds, a little under 17
  // minutes, and then the window is used anyway. With no tries left the control is not even asked
  // for.
  if (std::shared_ptr<JobControl> running = tries > 0 ? window->activity.RunningControl() : nullptr) {
    const bool waits = StartWorker(
        [window, directory, running, tries] {
          running->WaitUntilFinished(10000);
          // Back to the GUI thread with one try fewer, where the activity is examined afresh,
          // because another one may have started in the meantime.
          Post([window, directory, tries] { ShowDirectory(window, directory, tries - 1); });
        },
        kWorkStack);
    // If no worker could be started, waiting would block the GUI thread, so the function goes on
    // at once.
    if (waits) return;
  }
  // The drive it shows now: its directory's, else its drive root's.
  const bool sameDrive = strncasecmp(window->directory[0] ? window->directory : window->driveRoot, directory.c_str(), 2) == 0;
  CopyText(window->directory, directory);
  if (sameDrive) {
    // On its own drive: read at once. The drive's current directory, which focus changes move,
    // plays no part.
    ReadDirectory(window);
  } else if (DosSetCurrentDir(directory.c_str()) == NO_ERROR) {
    // Another drive: the drive thread takes the window there and reads that drive's tree.
    CopyText(window->driveRoot, directory.substr(0, 3));
    CopyText(TreeStateOf(window).selectedDrive, directory.substr(0, 3));
    StartDriveThread(window);
  }
  SetFocusIfAllowed(window->container ? window->container : window->dialog);
}

// Unpacks the whole archive, then closes the viewer and lets a file window show the result. The
// viewer's dialog is hidden during the job, so every ending that keeps the viewer must show it
// again.
void WorkDirAction(ZipViewData* viewer, USHORT) {
  if (EditsOpen(viewer) || !g_globals || !g_globals->workDirectory[0]) return;
  if (!ViewerReadsThroughLibarchive(viewer) && !LocateArchiver(kUnzipProgram)) {
    ReportError(msg::ZipNotFound, ERROR_BEEP, ERROR_HOLD);
    return;
  }
  const std::string workDirectory = g_globals->workDirectory;
  // A file window shows directories of drives only: say so before anything is unpacked.
  std::string run;
  if (RunWorkDirectory(workDirectory.c_str(), run) == NO_ERROR && platform::IsNativeAbsolute(run)) {
    std::string_view format;
    // The message arrives as a string_view, which need not be zero-terminated, so it is copied to
    // a string before snprintf uses it as a format.
    LookupMessage(msg::WorkDirOnNoDrive, &format);
    char text[128];
    std::snprintf(text, sizeof text, std::string(format).c_str(), workDirectory.c_str());
    ReportErrorText(text, ERROR_BEEP, ERROR_HOLD);
    return;
  }
  auto options = OptionsFor(viewer, kUnzipProgram);
  options->workDirectory = workDirectory;
  options->expected = viewer->entryCount;
  // An archive inside the work directory keeps what lies there.
  const bool inside = Upper(options->archive).rfind(Upper(workDirectory), 0) == 0;
  options->emptyWorkDirectoryFirst = !inside;
  FileWindowData* active = ActiveFileWindowData();
  // The pause strip needs a visible owner, and the viewer's dialog is being hidden. Without such a
  // window StartViewerJob falls back to the dialog.
  FileWindowData* shows = inside ? active : OtherFileWindowData(active);
  viewer->dialog->hide();
  SetViewerStatus(viewer, "Extracting *");
  const bool started = StartViewerJob(viewer, MemberJob(JobKind::Unpack, {}, options), [viewer, inside](const ArchiveOutcome& outcome, const JobSummary&, const MemberCopy& made) {
    Report(outcome);
    if (!Alive(viewer)) return;
    if (!outcome.done) {
      viewer->dialog->show();
      Idle(viewer, false);
      return;
    }
    // Chosen again at the end, because the active window may have changed while the job ran.
    FileWindowData* active = ActiveFileWindowData();
    FileWindowData* window = inside ? active : OtherFileWindowData(active);
    viewer->workDirectoryShown = 1;
    // The hold is dropped before the viewer is closed, and from CloseZipViewer on the viewer
    // pointer is no longer used. The directory comes from the job's result, not from the viewer.
    viewer->action.reset();
    CloseZipViewer();
    if (window) ShowDirectory(window, made.directory);
  }, shows ? shows->dialog : nullptr);
  if (!started) {
    viewer->dialog->show();
    Idle(viewer, false);
  }
}

// --- Browse and Edit: one member in a directory of its own ---

struct MemberWork {
  ZipViewData* viewer = nullptr;
  bool edit = false;
  std::string archive, member, workDirectory, zip, unzip, queue;
  MemberCopy copy;
};

// May be called from the worker. The text is dropped if the viewer has closed before the GUI
// thread gets to it.
void Status(const MemberWork& work, const std::string& text) {
  ZipViewData* viewer = work.viewer;
  Post([viewer, text] {
    if (Alive(viewer)) SetViewerStatus(viewer, text);
  });
}

// The edit's end: the viewer may close again once no edit waits.
void EndEdit(const MemberWork& work, bool relist) {
  ZipViewData* viewer = work.viewer;
  Post([viewer, relist] {
    --viewer->edits;
    if (relist && Alive(viewer)) RelistWhenFree(viewer);
  });
}

// The repack of an edited copy: its question asked on the GUI thread, as every job's is; its
// pause and stop through a strip on the viewer.
class RepackObserver : public ViewerJobObserver {
 public:
  // The end callback is empty: RunMember waits for the job and reads the end field itself.
  RepackObserver(const MemberWork& work, std::shared_ptr<JobControl> control, std::shared_ptr<PauseStripFeed> strip)
      : ViewerJobObserver(std::move(control), std::move(strip), {}), work_(work) {}
  JobAnswer AskOnError(const JobError&) override {
    // Written by the lambda and read straight after, which works because WinSendToGui returns
    // after the lambda has run, unlike Post.
    bool pack = false;
    WinSendToGui([&] {
      QMessageBox box(QMessageBox::Question, "Edit",
                      QString::fromUtf8(("The desktop opened " + work_.member +
                                         " without waiting for its editor. Press OK once you have saved it and closed "
                                         "the editor, and it is packed into " +
                                         work_.archive + ".")
                                            .c_str()),
                      QMessageBox::Ok | QMessageBox::Cancel, Alive(work_.viewer) ? work_.viewer->dialog : nullptr);
      pack = box.exec() == QMessageBox::Ok;
    });
    // Replace stands for "pack it" in this job's question, and Skip for "leave the archive alone".
    return pack ? JobAnswer::Replace : JobAnswer::Skip;
  }
  void Progress(ULONG done, ULONG total) override {
    ViewerJobObserver::Progress(done, total);
    // The first report, with nothing done yet, puts the archive's name in the status line; later
    // ones just move the count.
    if (done == 0) Status(work_, "Zipping - " + work_.archive);
  }
  void RepackEnded(RepackEnd how) override { end = how; }
  // Why it was not packed: the archiver's words, or what a stop left.
  std::string Why() const {
    // The failure text goes first, otherwise the last warning. The result is empty when the
    // archiver said nothing.
    if (!outcome_.failure.empty()) return outcome_.failure;
    return outcome_.warnings.empty() ? std::string() : outcome_.warnings.back();
  }

  // Starts as Failed, so a job that finishes without calling RepackEnded is treated as not packed,
  // and the user's edited copy is kept.
  RepackEnd end = RepackEnd::Failed;

 private:
  // A reference, so the MemberWork must outlive the observer. RunMember holds the shared pointer
  // for the whole time.
  const MemberWork& work_;
};

// Runs on the worker from the unpacking to the end of a repack, with anything for the viewer's
// display posted to the GUI thread. Browse stops once the copy is shown. Edit gives the viewer
// back, waits for the editor's session, and then packs the copy if needed.
void RunMember(std::shared_ptr<MemberWork> work, std::shared_ptr<JobControl> control) {
  ZipViewData* viewer = work->viewer;
  Status(*work, "Extracting " + work->member);
  auto options = std::make_shared<MemberJobOptions>();
  options->program = work->unzip;
  options->archive = work->archive;
  options->workDirectory = work->workDirectory;
  options->prefix = work->edit ? "edit-" : "browse-";
  // Lives on the stack, because RunFileJob works on this thread and returns when the job is over.
  // Its own done flag asks that exactly the one member came out.
  struct Unpacking : ViewerJobObserver {
    using ViewerJobObserver::ViewerJobObserver;
    void Finished(const JobSummary& summary) override {
      ViewerJobObserver::Finished(summary);
      done = summary.done == 1 && outcome_.failure.empty();
    }
    bool done = false;
  } unpacking(control, ShowPauseStrip(viewer->dialog, control), {});
  RunFileJob(MemberJob(JobKind::Unpack, {work->member}, options), unpacking, *control);
  if (!unpacking.done) {
    const std::string why = unpacking.Failure();
    Post([viewer, why, edit = work->edit] {
      BeepTimes(1);
      ReportWarningText(why.substr(0, 127).c_str());
      // The edit was counted before the worker started and will not reach EndEdit, so it is taken
      // off here.
      if (edit) --viewer->edits;
      Idle(viewer, false);
      if (Alive(viewer)) SetViewerStatus(viewer, why);
    });
    return;
  }
  work->copy = unpacking.Copy();
  const std::string path = work->copy.path;
  // For a nested archive the name is tested first, and then the kind found in the unpacked copy,
  // so an archive with an unusual name is recognised as well.
  if (!work->edit) {
    // An archive inside the archive opens in the viewer.
    if (Upper(work->member).find(".ZIP") != std::string::npos || ReadThroughLibarchive(DetectArchiveKind(path))) {
      Post([viewer, path] {
        // The hold ends here without Idle, because the viewer is about to show the nested archive
        // instead.
        viewer->action.reset();
        OpenZipViewer(path.c_str());
      });
      return;
    }
    const bool shown = OpenWithOpener(FileOpener::Viewer, path.c_str());
    Post([viewer, shown] {
      Idle(viewer, false);
      if (!shown) SetViewerStatus(viewer, "File is not ASCII text.");
    });
    return;
  }
  ULONG session = 0;
  // The session number is written here if an editor was started. It stays 0 when there is nothing
  // that can be waited for.
  const int accepted = EditWithEnd(path.c_str(), work->queue.c_str(), SSF_RELATED_CHILD, &session);
  // The viewer is free while the editor runs: another member can be edited meanwhile.
  Post([viewer, accepted, member = work->member] {
    Idle(viewer, false);
    SetViewerStatus(viewer, accepted ? "Edit - " + member : std::string("File is not ASCII text."));
  });
  if (!accepted || session == 0) {  // refused, or the editor did not start: nothing to wait for
    EndEdit(*work, false);
    return;
  }
  SessionEnd end;
  // Blocks this worker until the editor's session ends. The copy is complete by then and can be
  // packed.
  DosWaitSession(session, &end);
  auto repack = std::make_shared<MemberJobOptions>();
  repack->program = work->zip;
  repack->archive = work->archive;
  repack->copy = work->copy;
  // Asks the user first when the opener returns before the editing is over, since the wait above
  // then proves nothing.
  repack->askFirst = EditorCannotWait();
  // The first control belonged to the hold that was given back when the editor started, and
  // another action may be using the viewer now. The repack therefore gets its own pause and stop.
  auto own = std::make_shared<JobControl>();
  std::shared_ptr<PauseStripFeed> strip;
  WinSendToGui([&] {
    // If the viewer has closed, the strip stays null and the repack runs without one; Paused then
    // lets the job continue at once.
    if (Alive(viewer)) strip = ShowPauseStrip(viewer->dialog, own);
  });
  RepackObserver packing(*work, own, strip);
  RunFileJob(MemberJob(JobKind::Repack, {}, repack), packing, *own);
  switch (packing.end) {
    case RepackEnd::Declined: {
      // The user said no, but the copy may hold changes, so it is kept and the message tells
      // where.
      const std::string kept = KeepCopy(work->copy, work->workDirectory);
      ReportWarningText(("Not packed; the copy stays in " + kept).substr(0, 127).c_str());
      EndEdit(*work, false);
      return;
    }
    case RepackEnd::Unchanged:
      Status(*work, work->member + " unchanged: the archive stays as it was.");
      EndEdit(*work, false);
      return;
    case RepackEnd::Failed: {
      // The edit stays where the message says, out of every cleaning's way.
      const std::string kept = KeepCopy(work->copy, work->workDirectory);
      // First the reason, then the place of the copy, as two messages, because each is cut to 127
      // characters.
      ReportErrorText(packing.Why().substr(0, 127).c_str(), ERROR_BEEP, ERROR_HOLD);
      ReportErrorText(("Not packed; the edited copy is kept as " + kept).substr(0, 127).c_str(), ERROR_BEEP, ERROR_HOLD);
      Status(*work, "Not packed; the edited copy is kept as " + kept);
      EndEdit(*work, false);
      return;
    }
    case RepackEnd::Packed: break;
  }
  Status(*work, "Refreshing - " + work->archive);
  // Only a successful repack changed the archive, so this is the one ending that asks for the list
  // to be read again.
  EndEdit(*work, true);
}

// Serves both Browse and Edit, told apart by the command. Just the first selected member is used,
// however many are selected.
void MemberAction(ZipViewData* viewer, USHORT command) {
  const std::vector<std::string> members = SelectedMembers(viewer);
  if (members.empty()) {
    ReportWarning(msg::NoFilesSelected);
    return;
  }
  const std::string upper = Upper(members.front());
  // Programs are refused without a message. The test looks for the text anywhere in the
  // upper-cased name, so setup.exe is refused.
  if (upper.find(".EXE") != std::string::npos || upper.find(".COM") != std::string::npos) return;
  if (!g_globals || !g_globals->workDirectory[0]) return;
  if (command == kEdit && viewer->readOnly) return;
  auto work = std::make_shared<MemberWork>();
  work->viewer = viewer;
  work->edit = command == kEdit;
  work->archive = Unquoted(viewer->archivePath);
  work->member = members.front();
  work->workDirectory = g_globals->workDirectory;
  work->zip = Programs(kZipProgram);
  work->unzip = Programs(kUnzipProgram);
  work->queue = "\\QUEUES\\ZIP." + std::to_string(++g_queues);
  std::shared_ptr<JobControl> control = HoldViewer(viewer);
  // Counted before the worker starts, so that the worker's own decrement cannot come first. If no
  // worker starts, the count and the hold are both undone below.
  if (work->edit) ++viewer->edits;
  if (!StartWorker([work, control] { RunMember(work, control); }, kWorkStack)) {
    if (work->edit) --viewer->edits;
    Idle(viewer, false);
  }
}

}  // namespace

bool EditorCannotWait() {
  const std::string editor = Upper(std::string(g_settings ? g_settings->editor : ""));
  // The file name must be whole: C:\OS2\e.exe matches, but TE.EXE does not, because a separator
  // has to stand before the E. A missing setting gives an empty name and the answer false.
  if (editor != "E.EXE" && !editor.ends_with("\\E.EXE") && !editor.ends_with("/E.EXE")) return false;
  // A non-empty VISUAL or EDITOR means that a real editor is started, whose end can be waited for.
  // A variable that is set but empty counts as not set.
  for (const char* name : {"VISUAL", "EDITOR"})
    if (auto value = platform::EnvironmentValue(name); value && !value->empty()) return false;
  return true;
}

void InstallViewerActions() {
  SetViewerAction(kAdd, AddAction);
  SetViewerAction(kDelete, DeleteAction);
  SetViewerAction(kExtract, ExtractAction);
  SetViewerAction(kWorkDir, WorkDirAction);
  // Browse and Edit share one handler, which is why handlers receive the command.
  SetViewerAction(kBrowse, MemberAction);
  SetViewerAction(kEdit, MemberAction);
}
