/*
 * Takes a copy, move or delete from the window's selection through its dialog to the start of the
 * job. OpenDialog creates an OperationState, links it with the file window and the dialog,
 * registers the dialog and has FillOperationDialog enter the files and propose a target. A later
 * change of the selection runs the same fill again through RefreshOperationDialog. The state
 * leaves the dialog in one of two ways: Start passes it to StartWindowOperation, or
 * CancelOperationDialog releases it. Both go through End, after which the dialog no longer knows
 * the state. The Ctrl-held flag in g_flags is shared by the key handlers and the fill, where it
 * decides whether the target is proposed anew.
 */
#include "fileops/operation_dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <cstdio>
#include <cstring>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_job.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "filewin/file_window.h"
#include "core/file_window_data.h"
#include "core/worker.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "fileops/pause_strip.h"
#include "filewin/file_record.h"
#include "filewin/file_window.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"
#include "settings/settings.h"
#include "tree/drives.h"

namespace {

enum class Kind { Copy, Move, Delete };

constexpr const char* kHint = "Press Ctrl key, use mouse click to modify selected list";

// The ids and texts that tell the three dialogs apart.
struct Layout {
  USHORT dialogId;
  const char* label;  // of the first line
  USHORT firstLine, firstLimit;
  USHORT summary;
  const char* targetLabel;
  USHORT target, targetLimit;  // 0: no target line
  USHORT start, cancel, help;
  const char* startText;
  USHORT operationCode;
};

constexpr Layout kLayouts[] = {
    // The first line shows a whole path, which Linux lets be as long as kMaxLongPath; the target
    // goes into the state's field and keeps its width.
    {DLG_COPY, "Copy", DID_COPY_FIRST, platform::kMaxLongPath, DID_COPY_SUMMARY, "To", DID_COPY_TARGET, 256,
     DID_COPY_START, DID_COPY_CANCEL, DID_COPY_HELP, "C~opy", OP_COPY},
    {DLG_MOVE, "Move", DID_MOVE_FIRST, platform::kMaxLongPath, DID_MOVE_SUMMARY, "to", DID_MOVE_TARGET, 254,
     DID_MOVE_START, DID_MOVE_CANCEL, DID_MOVE_HELP, "~Move", OP_MOVE},
    {DLG_DELETE, "Delete", DID_DELETE_FIRST, platform::kMaxLongPath, DID_DELETE_SUMMARY, nullptr, 0, 0,
     DID_DELETE_START, DID_DELETE_CANCEL, DID_DELETE_HELP, "~Delete", OP_DELETE},
};
constexpr USHORT kSummaryLimit = 64;

// The enum's value is the index, so the rows of kLayouts must stand in the order of Kind: Delete
// is 2 and takes the third row.
const Layout& LayoutOf(Kind kind) { return kLayouts[static_cast<int>(kind)]; }

DialogKind RegistryKind(Kind kind) {
  switch (kind) {
    case Kind::Copy: return DialogKind::Copy;
    case Kind::Move: return DialogKind::Move;
    case Kind::Delete: return DialogKind::Delete;
  }
  return DialogKind::Copy;
}

QString ResourceText(const char* text) { return MenuTextFromResource(text).label; }

// The top-level window is activated first, because a control in an inactive window gets no keys
// even when it holds that window's focus.
void FocusWindow(HWND window) {
  if (!window) return;
  window->window()->activateWindow();
  WinSetFocus(HWND_DESKTOP, FocusChild(window));
}

void FocusFileWindow(const FileWindowData* window) {
  if (window) FocusWindow(window->container ? window->container : window->dialog);
}

// An active window without a data record still gets the focus, directly as a widget.
void FocusActiveFileWindow() {
  if (!g_windows || !g_windows->activeFileWindow) return;
  FileWindowData* active = FileWindowDataOf(g_windows->activeFileWindow);
  if (active)
    FocusFileWindow(active);
  else
    FocusWindow(g_windows->activeFileWindow);
}

// An empty path is false without asking the system, and any error of the query counts as not
// there.
bool PathExists(const char* path) {
  FILESTATUS3 status{};
  return path[0] && DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

// The Ctrl key itself does not report its own modifier on the press.
bool IsCtrl(const QKeyEvent* event) {
  return event->key() == Qt::Key_Control || (event->modifiers() & Qt::ControlModifier);
}

// One class for all three dialogs. target_ and reason_ exist only for Copy and Move, forceBox_
// only for Delete; the others stay null, so test the pointer or the kind before using them.
class OperationDialog : public OperationDialogFrame {
 public:
  OperationDialog(Kind kind, QWidget* owner) : OperationDialogFrame(owner), kind_(kind) {
    const Layout& l = LayoutOf(kind);
    WinSetWindowId(this, l.dialogId);
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);

    auto* firstLabel = new QLabel(ResourceText(l.label), this);
    firstLine_ = Field(l.firstLine, l.firstLimit, true, firstLabel, l.label);
    grid->addWidget(firstLabel, 0, 0);
    grid->addWidget(firstLine_, 0, 1);

    andLabel_ = new QLabel(this);
    WinSetWindowId(andLabel_, DID_AND_STATIC);
    summary_ = Field(l.summary, kSummaryLimit, true, andLabel_, "Other selected files");
    grid->addWidget(andLabel_, 1, 0);
    grid->addWidget(summary_, 1, 1);

    // Rows 2 and 3 hold the target and the reason for Copy and Move. Delete has target id 0 and
    // puts its warning and check box there instead.
    if (l.target) {
      auto* targetLabel = new QLabel(ResourceText(l.targetLabel), this);
      target_ = Field(l.target, l.targetLimit, false, targetLabel, "Target");
      grid->addWidget(targetLabel, 2, 0);
      grid->addWidget(target_, 2, 1);
      // Text set while the dialog is still hidden is not checked here; OpenDialog makes that check
      // itself once the dialog is up.
      connect(target_, &QLineEdit::textChanged, this, [this] {
        if (isVisible()) ValidateTarget();
      });
      // Says why the start button is greyed; empty while the target can be used.
      reason_ = new QLabel(this);
      WinSetWindowId(reason_, DID_TARGET_REASON);
      WinAnnounceText(reason_, "Why the target cannot be used");
      reason_->setMinimumHeight(reason_->fontMetrics().height());  // the fixed height keeps its line
      grid->addWidget(reason_, 3, 1);
    } else {
      auto* warning = new QLabel(this);
      WinSetWindowId(warning, DID_DELETE_WARNING);
      WinAnnounceText(warning, "Delete warning");
      grid->addWidget(warning, 2, 1);
      forceBox_ = new QCheckBox(ResourceText("Files Not Recoverable"), this);
      WinSetWindowId(forceBox_, DID_DELETE_FOR_GOOD);
      forceBox_->setAccessibleName(ResourceText("Files Not Recoverable").remove('&'));
      forceBox_->installEventFilter(this);
      // clicked comes only from the user's action, not from setChecked, so OpenDialog has to set
      // the flag itself when it presets the box.
      connect(forceBox_, &QCheckBox::clicked, this, [](bool checked) {
        if (g_flags) g_flags->forceDelete = checked ? 1 : 0;
      });
      grid->addWidget(forceBox_, 3, 1);
    }

    start_ = Button(l.start, l.startText);
    start_->setDefault(true);
    auto* cancel = Button(l.cancel, "~Cancel");
    auto* help = Button(l.help, "~Help");
    WinSetHelpButton(help);
    grid->addWidget(start_, 0, 2);
    grid->addWidget(cancel, 1, 2);
    grid->addWidget(help, 2, 2);
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelOperationDialog(this, state_); });

    auto* hint = new QLabel(kHint, this);
    hint->setAccessibleName(kHint);
    grid->addWidget(hint, 4, 0, 1, 3);
  }

  Kind kind() const { return kind_; }
  QLineEdit* target() const { return target_; }
  QCheckBox* forceBox() const { return forceBox_; }

  // Answers whether the target may be started on; enables the start button accordingly.
  bool ValidateTarget() {
    // Delete has no target line, and a dialog that has ended has no state; neither leaves anything
    // to check.
    if (!target_ || !state_) return true;
    // Must come before TargetProblem, which reads the state and not the field. Each edit in the
    // visible dialog thus reaches the state at once.
    CopyText(state_->target, TextBytes(target_->text()).c_str());
    const USHORT problem = TargetProblem();
    const bool ok = problem == 0;
    std::string_view why;
    // With no problem the text stays empty, which clears the reason left by an earlier target.
    if (problem) LookupMessage(problem, &why);
    reason_->setText(QString::fromUtf8(why.data(), static_cast<int>(why.size())));
    WinTextChanged(reason_);
    start_->setAccessibleDescription(reason_->text());
    start_->setEnabled(ok);
    // A button that is disabled loses the focus, so it goes to the line where the target can be
    // corrected.
    if (!ok && isVisible()) target_->setFocus();
    return ok;
  }

 protected:
  // Esc arrives here. The ended_ test keeps a dialog that was already started or cancelled from
  // releasing its state again; QDialog's own reject is not needed, since the cancel hides the
  // window through End.
  void reject() override {
    if (!ended_) CancelOperationDialog(this, state_);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!ended_) CancelOperationDialog(this, state_);
    event->accept();
  }

 private:
  bool TargetAcceptable() const { return TargetProblem() == 0; }

  // Why the target cannot be started on (a message number), 0 when it can.
  USHORT TargetProblem() const {
    // Reads state_ without a test, so callers must have checked it, as ValidateTarget and Start
    // do.
    const char* target = state_->target;
    const ULONG count = state_->selectedCount;
    char full[CCHMAXPATH];
    // The expanded name catches "C:\DATA\." and the like as well as a letter-case twin.
    auto isSource = [&](bool expanded) {
      // The text as typed is compared first and needs no expansion. The full name is looked at
      // only when the query succeeded, because otherwise the buffer was never filled.
      return platform::SameDirectoryPath(target, state_->sourceDirectory) ||
             (expanded && platform::SameDirectoryPath(full, state_->sourceDirectory));
    };
    if (kind_ == Kind::Copy) {
      if (!target[0]) return msg::NoTarget;
      // A single file may be copied to a name that does not exist yet, several may not: a missing
      // C:\NEW passes with count 1 and gives NeedsTargetDirectory with count 2.
      if (count > 1 && !PathExists(target)) return msg::NeedsTargetDirectory;
      if (DosQueryPathInfo(target, FIL_QUERYFULLNAME, full, sizeof full) != NO_ERROR) return msg::InvalidTarget;
      return isSource(true) ? msg::TargetIsSource : 0;
    }
    // A move needs an existing target whatever the count. An empty one fails the same test and is
    // only given its own message. A name that cannot be expanded is no error here, unlike for a
    // copy; it just limits the comparison to the typed text.
    if (!PathExists(target)) return target[0] ? msg::NoSuchTargetDirectory : msg::NoTarget;
    const bool expanded = DosQueryPathInfo(target, FIL_QUERYFULLNAME, full, sizeof full) == NO_ERROR;
    return isSource(expanded) ? msg::TargetIsSource : 0;
  }

  void Start();

  Kind kind_;
  QLineEdit* firstLine_ = nullptr;
  QLineEdit* summary_ = nullptr;
  QLineEdit* target_ = nullptr;
  QLabel* andLabel_ = nullptr;
  QCheckBox* forceBox_ = nullptr;
  QPushButton* start_ = nullptr;
  QLabel* reason_ = nullptr;
};

// Null for a null handle and for a dialog of another class, which is how the functions below tell
// these three dialogs from the zip ones.
OperationDialog* DialogOf(HWND dialog) { return dynamic_cast<OperationDialog*>(dialog); }

void OperationDialog::Start() {
  // Kept in a local because End clears state_, while the state is still needed for the start.
  OperationState* state = state_;
  if (!state || ended_) return;
  if (kind_ == Kind::Delete) {
    CopyText(state->sourcePath, TextBytes(firstLine_->text()).c_str());
  } else {
    // Read and checked once more, since the directories may have changed on disk since the last
    // edit enabled the button.
    CopyText(state->target, TextBytes(target_->text()).c_str());
    if (!TargetAcceptable()) {
      start_->setEnabled(false);
      return;
    }
  }
  FileWindowData* source = state->sourceWindow;
  // The dialog lets go of the state before the operation gets it, so that a late close or Esc
  // cannot release it under the running job. kind_ can still be read afterwards because the
  // deletion waits for the event loop.
  End();
  StartWindowOperation(source, LayoutOf(kind_).operationCode, nullptr, state);
  FocusFileWindow(source);
}

}  // namespace

// Gives the warning itself, so a caller only has to return on false.
bool WindowFree(const FileWindowData& window) {
  if (!window.activity.Busy()) return true;
  ReportWarning(msg::OperationRunning);
  return false;
}

// Does not release the state: the caller must have released it or kept its own pointer. ended_ is
// set before hide(), so events that arrive while the window goes away find the dialog finished.
// The deletion is deferred because End may run inside a click of one of the dialog's own buttons.
void OperationDialogFrame::End() {
  ended_ = true;
  state_ = nullptr;
  UnregisterDialog(this);
  hide();
  deleteLater();
}

// The event filter belongs to every control made here: without it a Ctrl press handled by the
// field would not show in ctrlHeld.
QLineEdit* OperationDialogFrame::Field(USHORT id, int limit, bool readOnly, QLabel* label, const char* name) {
  auto* field = new QLineEdit(this);
  WinSetWindowId(field, id);
  field->setMaxLength(limit);
  field->setReadOnly(readOnly);
  field->setAccessibleName(QString::fromUtf8(name));
  field->installEventFilter(this);
  label->setBuddy(field);
  return field;
}

QPushButton* OperationDialogFrame::Button(USHORT id, const char* text) {
  auto* button = new QPushButton(ResourceText(text), this);
  WinSetWindowId(button, id);
  button->setAccessibleName(ResourceText(text).remove('&'));
  button->setAutoDefault(false);
  button->installEventFilter(this);
  return button;
}

// The shared keys come first. Enter and Esc are not among them and go on to QDialog, which presses
// the default button or rejects.
void OperationDialogFrame::keyPressEvent(QKeyEvent* event) {
  if (!OperationDialogKeys(this, event)) QDialog::keyPressEvent(event);
}

void OperationDialogFrame::keyReleaseEvent(QKeyEvent* event) {
  if (!OperationDialogKeys(this, event)) QDialog::keyReleaseEvent(event);
}

// Keys taken by a control never reach the dialog; the Ctrl-held flag must still follow them.
bool OperationDialogFrame::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && g_flags) {
    // The release of any key clears the flag, not just that of Ctrl.
    if (event->type() == QEvent::KeyRelease)
      g_flags->ctrlHeld = 0;
    else if (IsCtrl(static_cast<QKeyEvent*>(event)))
      g_flags->ctrlHeld = 1;
  }
  // The filter only watches; the control still gets its key.
  return QDialog::eventFilter(watched, event);
}

void OperationDialogFrame::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Fixed height: only the width follows the user.
  setFixedHeight(sizeHint().height());
}

// The noun follows the number of other files: count 2 gives "1 other selected file", count 3 "2
// other selected files". The byte total is that of the whole selection, the first file included.
// Meant for a count of 2 or more, which is when the fill uses it.
std::string OtherSelectedText(ULONG count, std::uint64_t bytes) {
  char grouped[32], text[128];
  FormatThousands(bytes, grouped);
  // The grouped number may start with a blank, which is stepped over so that none stands after the
  // bracket.
  std::snprintf(text, sizeof text, "%d%s%s%s%s%s", static_cast<int>(count) - 1, " other selected ",
                count == 2 ? "file" : "files", " (", grouped[0] == ' ' ? grouped + 1 : grouped, " bytes)");
  return text;
}

void FocusFirstControl(HWND dialog) {
  if (!dialog) return;
  const auto entry = RegisteredDialog(dialog);
  HWND control = entry ? FirstFocusControl(*entry) : dialog;
  // isVisibleTo also holds while the dialog itself is hidden, as long as the control was not
  // hidden on its own. A greyed start button fails the test and the focus goes to another child.
  if (control == dialog || !control->isEnabled() || !control->isVisibleTo(dialog)) control = FocusChild(dialog);
  WinSetFocus(HWND_DESKTOP, control);
}

void PlaceOverFileWindows(QDialog* dialog) {
  QRect area;
  // The area spans the visible file windows; with none visible it stays empty, and the dialog only
  // gets its fixed height.
  for (HWND pane : {g_windows ? g_windows->fileWindow1 : nullptr, g_windows ? g_windows->fileWindow2 : nullptr}) {
    if (!pane || !pane->isVisible()) continue;
    area = area.united(QRect(pane->mapToGlobal(QPoint(0, 0)), pane->size()));
  }
  const int height = dialog->sizeHint().height();
  dialog->setFixedHeight(height);
  if (area.isEmpty()) return;
  // The frame's own border and title count: the whole window lies over the area.
  const QSize frame = dialog->frameGeometry().size() - dialog->size();
  // Before the first show the frame equals the inner size and the difference is zero, so
  // OpenDialog places the dialog again afterwards. With an area 800 wide and a frame adding 8, the
  // inner width becomes 792.
  dialog->resize(std::max(1, area.width() - frame.width()), height);
  // QRect's bottom is the last row inside, hence the 1. For an area from 100 to 599, a height of
  // 180 and a frame adding 30, the top lands at 600 - 180 - 30 = 390. The maximum keeps the title
  // from rising above the area when the dialog is the taller one.
  dialog->move(area.left(), std::max(area.top(), area.bottom() + 1 - height - frame.height()));
}

namespace {

HWND OpenDialog(Kind kind, FileWindowData* window) {
  if (!window || !g_windows || !g_windows->client) return nullptr;
  // There is one dialog of each kind; an open one is brought forward and returned, whichever
  // window was asked for.
  if (const auto open = OpenDialogOfKind(RegistryKind(kind))) {
    FocusWindow(open->dialog);
    return open->dialog;
  }
  // Asked after the search above: an open dialog already holds its window, and asking first would
  // report a running operation instead of bringing the dialog forward.
  if (!WindowFree(*window)) return nullptr;
  auto* dialog = new OperationDialog(kind, g_windows->client);
  // 1-2
  OperationState* state = AllocOperationState();
  // The dialog is neither shown nor registered yet, so it can be deleted directly without End.
  if (!state) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    delete dialog;
    FocusActiveFileWindow();
    return nullptr;
  }
  // These links must stand before the fill, which reaches the dialog and the selection through the
  // state and may already have to cancel.
  state->dialog = dialog;
  state->sourceWindow = window;
  SetOperationOf(window, state);
  dialog->SetState(state);
  const Layout& layout = LayoutOf(kind);
  DialogEntry entry;
  entry.kind = RegistryKind(kind);
  entry.dialog = dialog;
  entry.firstFocusId = layout.start;
  entry.roles = DialogRoleOperation | DialogRoleTarget | DialogRoleFileKeys | DialogRoleFirstFocus | DialogRoleCloseFirst;
  // Delete has no target line, so its first line stands in that role.
  entry.targetFieldId = kind == Kind::Delete ? layout.firstLine : layout.target;
  entry.targetButtonId = layout.start;
  entry.source = window;
  // Captures the window and not the dialog; the refresh looks the dialog up again and finds
  // nothing once it has ended.
  entry.refresh = [window] { return RefreshOperationDialog(window); };
  // Registered before the fill, because a fill that finds no files ends the dialog, and End takes
  // the entry out again.
  RegisterDialog(std::move(entry));
  // 3-4 (the limits are set with the fields)
  SetupDialogFrame(dialog);
  PlaceOverFileWindows(dialog);
  // 5
  if (!FillOperationDialog(state)) return nullptr;
  // 6
  if (kind == Kind::Delete) {
    const bool force = g_settings && g_settings->forceDelete == 1;
    dialog->forceBox()->setChecked(force);
    if (g_flags) g_flags->forceDelete = force ? 1 : 0;
  } else {
    WinSetDlgItemText(dialog, LayoutOf(kind).target, state->target);
  }
  // 7
  // The window is busy from here: the job runs on the dialog's control.
  window->activity.Hold(LayoutOf(kind).operationCode, state->control);
  dialog->show();
  // Now that the frame exists its borders are known.
  PlaceOverFileWindows(dialog);
  // The fill focused nothing while the dialog was hidden; a new window gets no focus by itself
  // where no window manager gives it one.
  dialog->raise();
  dialog->activateWindow();
  // The check of the target follows this, so a refused target draws the focus from the start
  // button to its own line.
  FocusFirstControl(dialog);
  // A proposal that would copy or move the files onto themselves must not be startable.
  dialog->ValidateTarget();
  return dialog;
}

}  // namespace

HWND OpenCopyDialog(FileWindowData* window) { return OpenDialog(Kind::Copy, window); }
HWND OpenMoveDialog(FileWindowData* window) { return OpenDialog(Kind::Move, window); }
HWND OpenDeleteDialog(FileWindowData* window) { return OpenDialog(Kind::Delete, window); }

bool FillOperationDialog(OperationState* state) {
  if (!state || !state->sourceWindow) return false;
  FileWindowData* source = state->sourceWindow;
  HWND dialog = state->dialog;
  // 1 (a state that has no other window yet is a first fill, whatever the flag says: a Ctrl
  // left held from a click in the file window must not leave the operation without a target)
  if (!(g_flags && g_flags->ctrlHeld) || !state->otherWindow) ProposeOtherWindow(state);
  // 2
  TakeSourceWindow(state);
  // 3
  FileRecord* first = source->model ? source->model->Selection().First() : nullptr;
  if (!first) {
    // The cancel releases the state, so after false no caller may touch it again. A dialog of
    // another class is closed through its own handling, and without a dialog only the warning is
    // given.
    if (OperationDialog* own = DialogOf(dialog))
      CancelOperationDialog(own, state);
    else if (dialog)
      dialog->close();
    ReportWarning(msg::NoFilesSelected);
    return false;
  }
  // 4
  state->currentRecord = first;
  const ULONG count = source->model->Selection().Count();
  // TargetProblem judges by this count, so a fill must come before ValidateTarget.
  state->selectedCount = count;
  char firstLine[CCHMAXPATH * 2];
  std::snprintf(firstLine, sizeof firstLine, "%s%s%s", state->sourceDirectory,
                std::strlen(state->sourceDirectory) > 3 ? "\\" : "", first->name);
  // 5
  char summary[128] = "";
  if (count > 1) CopyText(summary, OtherSelectedText(count, source->model->Selection().Bytes()));
  // Without a dialog the state is all there is to fill.
  if (!dialog) return true;
  // 6
  struct {
    USHORT firstLine, summary;
    const char* title;
  } const kinds[] = {{DID_COPY_FIRST, DID_COPY_SUMMARY, "Copy - Select Target Path"},
                     {DID_MOVE_FIRST, DID_MOVE_SUMMARY, "Move - Select Target Path"},
                     {DID_ZIP_FIRST, DID_ZIP_SUMMARY, "Zip - Select Target Path and Edit Filename"},
                     {DID_UNZIP_FIRST, DID_UNZIP_SUMMARY, "Unzip - Select Target Path"},
                     {DID_DELETE_FIRST, DID_DELETE_SUMMARY, "Delete File(s)"}};
  // The dialog's kind is not passed in; the first-line id that exists in it tells which row
  // applies, and the loop stops there.
  for (const auto& k : kinds) {
    if (!WinWindowFromID(dialog, k.firstLine)) continue;
    // Unzip proposes the source directory itself, replacing the target taken from the other
    // window.
    if (k.firstLine == DID_UNZIP_FIRST) {
      CopyText(state->target, state->sourceDirectory);
      CopyText(state->targetPath, state->sourceDirectory);
      state->targetDialog = source->dialog;
    }
    const bool many = count > 1;
    // Cleared first, so a refresh that goes from three files to one leaves no old summary, "and"
    // or warning behind.
    WinSetDlgItemText(dialog, k.summary, "");
    WinSetDlgItemText(dialog, DID_AND_STATIC, "");
    if (k.firstLine == DID_DELETE_FIRST) WinSetDlgItemText(dialog, DID_DELETE_WARNING, "");
    if (many) {
      WinSetDlgItemText(dialog, k.summary, summary);
      WinSetDlgItemText(dialog, DID_AND_STATIC, "and");
      if (k.firstLine == DID_DELETE_FIRST) WinSetDlgItemText(dialog, DID_DELETE_WARNING, "Deletes all selected files!");
    }
    WinSetWindowText(dialog, k.title);
    WinSetDlgItemText(dialog, k.firstLine, firstLine);
    break;
  }
  // Only a refresh gets here with a visible dialog; on the first fill OpenDialog sets the focus
  // later.
  if (dialog->isVisible()) {
    dialog->activateWindow();
    FocusFirstControl(dialog);
  }
  return true;
}

void CancelOperationDialog(HWND dialog, OperationState* state) {
  OperationDialog* d = DialogOf(dialog);
  // Makes a second cancel harmless: the state passed with it may already be released or belong to
  // a job.
  if (d && d->ended()) return;
  if (state) {
    ReleaseOperationState(state);
  }
  if (d) {
    d->End();
  } else if (dialog) {
    dialog->hide();
    dialog->deleteLater();
  }
  FocusActiveFileWindow();
}

// Passes no state, since there was no dialog to collect one. The focus is moved only when the
// start is refused.
void StartDeleteNow(FileWindowData* window) {
  if (!window || !WindowFree(*window)) return;
  if (!StartWindowOperation(window, OP_DELETE)) FocusActiveFileWindow();
}

HWND OperationDialogOf(const FileWindowData* window) {
  if (!window || !g_windows) return nullptr;
  const auto open = OperationDialogFor(window);
  OperationDialog* dialog = open ? DialogOf(open->dialog) : nullptr;
  // An ended dialog may still exist until Qt deletes it; it must not be filled again.
  return dialog && !dialog->ended() && dialog->state() ? dialog : nullptr;
}

bool RefreshOperationDialog(FileWindowData* window) {
  OperationDialog* dialog = DialogOf(OperationDialogOf(window));
  // Nothing to refresh is not a failure; false is kept for an empty selection.
  if (!dialog) return true;
  // The fill has then cancelled the dialog, so its target must not be checked any more.
  if (!FillOperationDialog(dialog->state())) return false;
  // The count may have grown past one: a new file name is no longer a valid target.
  dialog->ValidateTarget();
  return true;
}

bool OperationDialogKeys(HWND dialog, QKeyEvent* event) {
  if (!event) return false;
  // Every release counts as consumed and clears the flag, so the base class handling is not run
  // for it.
  if (event->type() == QEvent::KeyRelease) {
    if (g_flags) g_flags->ctrlHeld = 0;
    return true;
  }
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (g_flags && IsCtrl(event)) g_flags->ctrlHeld = 1;
  if (!g_windows) return false;
  // The key is consumed even when the pane does not exist, so it does nothing instead of reaching
  // the dialog.
  auto focus = [](HWND pane) {
    if (pane) FocusWindow(pane);
    return true;
  };
  // The second tree is taken when it is the one shown in the pane, otherwise the first, and the
  // pane itself when there is no container.
  auto tree = [] {
    HWND container = g_windows->treeContainer1;
    if (g_windows->treeContainer2 && g_windows->treePane && g_windows->treeContainer2->isVisibleTo(g_windows->treePane))
      container = g_windows->treeContainer2;
    return container ? container : g_windows->treePane;
  };
  const int key = event->key();
  // Other Alt combinations are passed on, so that the letters marked in labels and buttons keep
  // working.
  if (modifiers & Qt::AltModifier) {
    if (key == Qt::Key_Up) {
      // From the execute dialog Alt+Up leads to the active file window instead of the tree.
      if (dialog && dialog == g_windows->executeDialog) {
        if (FileWindowData* active = FileWindowDataOf(g_windows->activeFileWindow)) FocusFileWindow(active);
        return true;
      }
      return focus(tree());
    }
    if (key == Qt::Key_Down) return focus(g_windows->buttonBar);
    return false;
  }
  switch (key) {
    case Qt::Key_F2: return focus(g_windows->buttonBar);
    case Qt::Key_F4:
      if (g_windows->frame) {
        g_windows->frame->activateWindow();
        WinSetFocus(HWND_DESKTOP, g_windows->frame);
      }
      return true;
    case Qt::Key_F5: return focus(g_windows->driveList ? g_windows->driveList : g_windows->drivePane);
    case Qt::Key_F6: return focus(tree());
    case Qt::Key_F7: FocusFileWindow(g_fileWindow1); return true;
    case Qt::Key_F8: FocusFileWindow(g_fileWindow2); return true;
    default: break;
  }
  // Only a key that no control took arrives here. A plain "a" is swallowed, while a character
  // typed with Shift or Ctrl is passed on, as are keys without printable text such as Tab.
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).isPrint() && !(modifiers & Qt::ControlModifier))
    return !(modifiers & Qt::ShiftModifier);
  return false;
}
