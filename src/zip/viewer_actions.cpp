#include "zip/viewer_actions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cctype>
#include <strings.h>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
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
#include "resources/message_table.h"
#include "tree/drive_thread.h"
#include "tree/tree_scan.h"
#include "zip/archive_actions.h"
#include "zip/archive_listing.h"
#include "zip/archiver.h"
#include "zip/zip_dialogs.h"
#include "zip/zip_viewer.h"

namespace {

constexpr USHORT kAdd = 2610, kExtract = 2612, kDelete = 2614, kEdit = 2616, kBrowse = 2618, kWorkDir = 2620;
constexpr USHORT kBusy = 0x120;

// Edits that pack back into one archive take turns.
std::mutex g_packing;
std::atomic<unsigned> g_queues{0};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Unquoted(const char* path) {
  std::string p = path ? path : "";
  if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
  return p;
}

std::string Formatted(const char* format, const char* a, int n, const char* b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, n, b);
  return text;
}

bool Alive(const ZipViewData* viewer) { return viewer && OpenViewer() == viewer; }

void Busy(ZipViewData* viewer) {
  viewer->busyMarker = kBusy;
  EnableViewerControls(viewer, false);
}

// The viewer is free again; its list read again when the archive changed (once it is free of
// any other work, so that no listing starts under a dialog or another listing).
void Relist(ZipViewData* viewer) {
  if (!Alive(viewer)) return;
  if (viewer->listing || viewer->busyMarker) {
    QTimer::singleShot(200, viewer->dialog, [viewer] { Relist(viewer); });
    return;
  }
  RelistArchive(viewer);
}

void Idle(ZipViewData* viewer, bool relist) {
  if (!Alive(viewer)) return;
  viewer->busyMarker = 0;
  if (relist && !viewer->createMode) {
    Relist(viewer);
    return;
  }
  if (!viewer->listing) {
    EnableViewerControls(viewer, true);
    ShowArchiveTotals(viewer);
  }
}

void Post(std::function<void()> fn) { WinPostToGui(std::move(fn)); }

bool EditsOpen(const ZipViewData* viewer) {
  if (!viewer->edits) return false;
  ReportWarning(7632);
  return true;
}

std::string Programs(const char* name) { return ArchiverProgram(name); }

void Report(const ArchiveOutcome& outcome) {
  for (const std::string& warning : outcome.warnings) ReportWarningText(warning.substr(0, 127).c_str());
  if (!outcome.failure.empty()) ReportErrorText(outcome.failure.substr(0, 127).c_str(), true, 2);
}

// --- Add (Create): dialog 2500 on the selection of the file window the user chooses ---

// The zip of the source window's selection into the archive, on the window's job path; the
// viewer then shows the archive written (or is free again when nothing was).
void StartAdd(ZipViewData* viewer, FileWindowData* source, const std::string& archive, const std::string& switches) {
  OperationState* state = AllocOperationState();
  if (!state) {
    ShowMessageBox(7030, BOX_WARNING, true);
    Idle(viewer, false);
    return;
  }
  state->sourceWindow = source;
  SetOperationOf(source, state);
  ProposeOtherWindow(state);
  TakeSourceWindow(state);
  CopyText(state->targetPath, archive);
  CopyText(state->switchString, switches);
  state->ended = [viewer](const OperationState& ended) {
    const std::string made = ended.targetPath;
    Post([viewer, made] {
      if (!Alive(viewer)) return;
      viewer->busyMarker = 0;
      platform::EntryKind kind{};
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

void AddAction(ZipViewData* viewer, USHORT) {
  if (EditsOpen(viewer)) return;
  if (RaiseDialogOfKind(DialogKind::ViewerZip) || RaiseDialogOfKind(DialogKind::Zip)) return;
  const bool create = viewer->createMode != 0;
  const std::string archive = create ? "\\noname00.zip" : Unquoted(viewer->archivePath);
  HWND dialog = OpenAddDialog(
      viewer->dialog, archive, create,
      [viewer](FileWindowData* source, const std::string& made, const std::string& switches) {
        if (Alive(viewer)) StartAdd(viewer, source, made, switches);
      },
      [viewer] { Idle(viewer, false); });
  if (dialog) Busy(viewer);
}

// --- Delete: dialog 1940 over the viewer's selected members ---

class MemberDeleteDialog : public OperationDialogFrame {
 public:
  MemberDeleteDialog(ZipViewData* viewer, std::vector<std::string> members, const std::string& others)
      : OperationDialogFrame(viewer->dialog), viewer_(viewer), members_(std::move(members)) {
    WinSetWindowId(this, 1940);
    setWindowTitle("Delete File(s) From Archive File");
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    auto* label = new QLabel(MenuTextFromResource("Delete").label, this);
    QLineEdit* first = Field(1942, 254, true, label, "Delete");
    first->setText(QString::fromUtf8(members_.front().c_str()));
    grid->addWidget(label, 0, 0);
    grid->addWidget(first, 0, 1);
    auto* andLabel = new QLabel(others.empty() ? "" : "and", this);
    WinSetWindowId(andLabel, 1951);
    QLineEdit* summary = Field(1944, 64, true, andLabel, "Other selected files");
    summary->setText(QString::fromUtf8(others.c_str()));
    grid->addWidget(andLabel, 1, 0);
    grid->addWidget(summary, 1, 1);
    auto* warning = new QLabel(others.empty() ? "" : "Deletes all selected files!", this);
    WinSetWindowId(warning, 1946);
    grid->addWidget(warning, 2, 1);
    auto* forGood = new QCheckBox("Files Not Recoverable", this);
    WinSetWindowId(forGood, 1958);
    forGood->setChecked(true);  // members never go to a trash
    forGood->setEnabled(false);
    grid->addWidget(forGood, 3, 1);
    QPushButton* start = Button(1955, "~Delete");
    start->setDefault(true);
    QPushButton* cancel = Button(1956, "~Cancel");
    QPushButton* help = Button(1957, "~Help");
    WinSetHelpButton(help);
    grid->addWidget(start, 0, 2);
    grid->addWidget(cancel, 1, 2);
    grid->addWidget(help, 2, 2);
    grid->addWidget(new QLabel("Press Ctrl key, use mouse click to modify selected list", this), 4, 0, 1, 3);
    connect(start, &QPushButton::clicked, this, [this] { Start(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
  }

  void Start();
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
  ZipViewData* viewer = viewer_;
  auto members = std::make_shared<std::vector<std::string>>(std::move(members_));
  const std::string program = Programs(kZipProgram);
  const std::string archive = Unquoted(viewer->archivePath);
  RemoveSelectedRecords(viewer);
  SetViewerStatus(viewer, Formatted("%s%4d%s", "Deleting ", int(members->size()), " selected file(s)."));
  const bool started = StartWorker(
      [viewer, members, program, archive] {
        const ArchiveOutcome outcome = DeleteMembers(program, archive, *members);
        Post([viewer, outcome, count = members->size()] {
          Report(outcome);
          if (outcome.done && outcome.warnings.empty())
            ReportInfoText(Formatted("%s%d%s", "Deleted ", int(count), " member(s) from the archive.").c_str());
          Idle(viewer, true);
        });
      },
      0x8000);
  if (!started) Idle(viewer, true);
}

void DeleteAction(ZipViewData* viewer, USHORT) {
  if (EditsOpen(viewer)) return;
  if (RaiseDialogOfKind(DialogKind::Delete)) return;
  if (!LocateArchiver(kZipProgram)) {
    ReportError(7156, true, 2);
    return;
  }
  std::vector<std::string> members = SelectedMembers(viewer);
  if (members.empty()) {
    ReportWarning(7134);
    return;
  }
  const std::string others =
      members.size() > 1 ? OtherSelectedText(static_cast<ULONG>(members.size()), viewer->selectedBytes) : "";
  auto* dialog = new MemberDeleteDialog(viewer, std::move(members), others);
  dialog->setWindowFlag(Qt::Dialog);
  RegisterDialog(DialogKind::Delete, dialog, 1955, DialogRoleFirstFocus | DialogRoleCloseFirst);
  SetupDialogFrame(dialog);
  Busy(viewer);
  dialog->show();
  PlaceOverFileWindows(dialog);
  dialog->raise();
  dialog->activateWindow();
}

// --- Extract: the Unzip dialog 2520 over the viewer's selected members ---

void ExtractAction(ZipViewData* viewer, USHORT) {
  if (RaiseDialogOfKind(DialogKind::Unzip)) return;
  auto members = std::make_shared<std::vector<std::string>>(SelectedMembers(viewer));
  if (members->empty()) {
    ReportWarning(7134);
    return;
  }
  FileWindowData* active = ActiveFileWindowData();
  FileWindowData* other = OtherFileWindowData(active);
  const std::string proposed = other ? other->directory : active ? active->directory : "";
  const std::string others =
      members->size() > 1 ? OtherSelectedText(static_cast<ULONG>(members->size()), viewer->selectedBytes) : "";
  Busy(viewer);
  auto start = [viewer, members](const std::string& target, const std::string& switches) {
    const std::string program = Programs(kUnzipProgram);
    const std::string archive = Unquoted(viewer->archivePath);
    SetViewerStatus(viewer, Formatted("%s%4d%s", "Extracting ", int(members->size()), " selected file(s)."));
    const bool started = StartWorker(
        [viewer, members, program, archive, target, switches] {
          const ExtractOutcome outcome = ExtractMembers(program, archive, *members, target, switches);
          Post([viewer, outcome, target] {
            Report(outcome);
            if (outcome.extracted)
              ReportInfoText(Formatted("%s%d%s", "Extracted ", int(outcome.extracted), " selected file(s).").c_str());
            // The window that shows the target shows what came; directories made also go
            // into its tree.
            FileWindowData* active = ActiveFileWindowData();
            for (FileWindowData* window : {OtherFileWindowData(active), active}) {
              if (!window || !platform::SameDirectoryPath(window->directory, target.c_str())) continue;
              if (outcome.withPaths)
                StartRescanThread(window);
              else
                ReadDirectory(window);
              break;
            }
            Idle(viewer, false);
          });
        },
        0x8000);
    if (!started) Idle(viewer, false);
  };
  if (!OpenMemberUnzipDialog(viewer->dialog, members->front(), others, proposed, start, [viewer] { Idle(viewer, false); }))
    Idle(viewer, false);
}

// --- WorkDir: every member into the work directory, shown in a file window ---

// The window goes to the directory once no worker reads it (a zip just ended re-reads it).
void ShowDirectory(FileWindowData* window, std::string directory, int tries = 100) {
  if (BusyMark(*window) != 0 && tries > 0) {
    QTimer::singleShot(100, QCoreApplication::instance(), [window, directory, tries] { ShowDirectory(window, directory, tries - 1); });
    return;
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
    CopyText(window->selectedDrive, directory.substr(0, 3));
    StartDriveThread(window);
  }
  SetFocusIfAllowed(window->container ? window->container : window->dialog);
}

void WorkDirAction(ZipViewData* viewer, USHORT) {
  if (EditsOpen(viewer) || !g_globals || !g_globals->workDirectory[0]) return;
  if (!LocateArchiver(kUnzipProgram)) {
    ReportError(7156, true, 2);
    return;
  }
  const std::string workDirectory = g_globals->workDirectory;
  // A file window shows directories of drives only: say so before anything is unpacked.
  std::string run;
  if (RunWorkDirectory(workDirectory.c_str(), run) == NO_ERROR && platform::IsNativeAbsolute(run)) {
    std::string_view format;
    LookupMessage(7232, &format);
    char text[128];
    std::snprintf(text, sizeof text, std::string(format).c_str(), workDirectory.c_str());
    ReportErrorText(text, true, 2);
    return;
  }
  const std::string archive = Unquoted(viewer->archivePath);
  const std::string program = Programs(kUnzipProgram);
  Busy(viewer);
  viewer->dialog->hide();
  const bool started = StartWorker(
      [viewer, workDirectory, archive, program] {
        // An archive inside the work directory keeps what lies there.
        const bool inside = Upper(archive).rfind(Upper(workDirectory), 0) == 0;
        if (!inside) CleanWorkDirectory(workDirectory.c_str());
        Post([viewer] { SetViewerStatus(viewer, "Extracting *"); });
        std::string made;
        const ArchiveOutcome outcome = UnpackAll(program, archive, workDirectory, made);
        Post([viewer, outcome, made, inside] {
          Report(outcome);
          if (!Alive(viewer)) return;
          if (!outcome.done) {
            viewer->dialog->show();
            Idle(viewer, false);
            return;
          }
          FileWindowData* active = ActiveFileWindowData();
          FileWindowData* window = inside ? active : OtherFileWindowData(active);
          viewer->workDirectoryShown = 1;
          viewer->busyMarker = 0;
          CloseZipViewer();
          if (window) ShowDirectory(window, made);
        });
      },
      0x8000);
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
    if (relist) Relist(viewer);
  });
}

bool AskToPack(const MemberWork& work) {
  bool pack = false;
  WinSendToGui([&] {
    QMessageBox box(QMessageBox::Question, "Edit",
                    QString::fromUtf8(("The desktop opened " + work.member +
                                       " without waiting for its editor. Press OK once you have saved it and closed "
                                       "the editor, and it is packed into " +
                                       work.archive + ".")
                                          .c_str()),
                    QMessageBox::Ok | QMessageBox::Cancel, Alive(work.viewer) ? work.viewer->dialog : nullptr);
    pack = box.exec() == QMessageBox::Ok;
  });
  return pack;
}

void RunMember(std::shared_ptr<MemberWork> work) {
  ZipViewData* viewer = work->viewer;
  Status(*work, "Extracting " + work->member);
  const ArchiveOutcome unpacked =
      UnpackMember(work->unzip, work->archive, work->member, work->workDirectory, work->edit ? "edit-" : "browse-",
                   work->copy);
  if (!unpacked.done) {
    const std::string why = unpacked.failure;
    Post([viewer, why, edit = work->edit] {
      BeepTimes(1);
      ReportWarningText(why.substr(0, 127).c_str());
      SetViewerStatus(viewer, why);
      if (edit) --viewer->edits;
      viewer->busyMarker = 0;
      if (!viewer->listing) EnableViewerControls(viewer, true);
    });
    return;
  }
  const std::string path = work->copy.path;
  if (!work->edit) {
    // An archive inside the archive opens in the viewer.
    if (Upper(work->member).find(".ZIP") != std::string::npos) {
      Post([viewer, path] {
        viewer->busyMarker = 0;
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
  const int accepted = EditWithEnd(path.c_str(), work->queue.c_str(), SSF_RELATED_CHILD, &session);
  // The viewer is free while the editor runs: another member can be edited meanwhile.
  Post([viewer, accepted, member = work->member] {
    Idle(viewer, false);
    SetViewerStatus(viewer, accepted ? "Edit - " + member : std::string("File is not ASCII text."));
  });
  if (!accepted) {
    EndEdit(*work, false);
    return;
  }
  if (session == 0) {  // the editor did not start: nothing to wait for
    EndEdit(*work, false);
    return;
  }
  SessionEnd end;
  DosWaitSession(session, &end);
  if (EditorCannotWait() && !AskToPack(*work)) {
    const std::string kept = KeepCopy(work->copy, work->workDirectory);
    ReportWarningText(("Not packed; the copy stays in " + kept).substr(0, 127).c_str());
    EndEdit(*work, false);
    return;
  }
  if (!CopyChanged(work->copy)) {
    Status(*work, work->member + " unchanged: the archive stays as it was.");
    EndEdit(*work, false);
    return;
  }
  Status(*work, "Zipping - " + work->archive);
  ArchiveOutcome packed;
  {
    std::lock_guard lock(g_packing);
    packed = RepackMember(work->zip, work->archive, work->copy);
  }
  if (!packed.done) {
    // The edit stays where the message says, out of every cleaning's way.
    const std::string kept = KeepCopy(work->copy, work->workDirectory);
    ReportErrorText(packed.failure.substr(0, 127).c_str(), true, 2);
    ReportErrorText(("Not packed; the edited copy is kept as " + kept).substr(0, 127).c_str(), true, 2);
    Status(*work, "Not packed; the edited copy is kept as " + kept);
    EndEdit(*work, false);
    return;
  }
  Status(*work, "Refreshing - " + work->archive);
  EndEdit(*work, true);
}

void MemberAction(ZipViewData* viewer, USHORT command) {
  const std::vector<std::string> members = SelectedMembers(viewer);
  if (members.empty()) {
    ReportWarning(7134);
    return;
  }
  const std::string upper = Upper(members.front());
  if (upper.find(".EXE") != std::string::npos || upper.find(".COM") != std::string::npos) return;
  if (!g_globals || !g_globals->workDirectory[0]) return;
  auto work = std::make_shared<MemberWork>();
  work->viewer = viewer;
  work->edit = command == kEdit;
  work->archive = Unquoted(viewer->archivePath);
  work->member = members.front();
  work->workDirectory = g_globals->workDirectory;
  work->zip = Programs(kZipProgram);
  work->unzip = Programs(kUnzipProgram);
  work->queue = "\\QUEUES\\ZIP." + std::to_string(++g_queues);
  Busy(viewer);
  if (work->edit) ++viewer->edits;
  if (!StartWorker([work] { RunMember(work); }, 0x8000)) {
    if (work->edit) --viewer->edits;
    Idle(viewer, false);
  }
}

}  // namespace

bool EditorCannotWait() {
  const std::string editor = Upper(std::string(g_settings ? g_settings->editor : ""));
  if (editor != "E.EXE" && !editor.ends_with("\\E.EXE") && !editor.ends_with("/E.EXE")) return false;
  for (const char* name : {"VISUAL", "EDITOR"})
    if (auto value = platform::EnvironmentValue(name); value && !value->empty()) return false;
  return true;
}

void InstallViewerActions() {
  SetViewerAction(kAdd, AddAction);
  SetViewerAction(kDelete, DeleteAction);
  SetViewerAction(kExtract, ExtractAction);
  SetViewerAction(kWorkDir, WorkDirAction);
  SetViewerAction(kBrowse, MemberAction);
  SetViewerAction(kEdit, MemberAction);
}
