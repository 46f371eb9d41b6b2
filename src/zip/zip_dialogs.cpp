/*
 * Builds the Zip and Unzip dialogs and their Options dialogs, and hands what the user entered to
 * the operation code. One class, ArchiveDialog, serves three uses: a file window's own operation,
 * which carries an OperationState; extracting members from the zip viewer, through onStart; and
 * the viewer's Add, through onAdd. An opener fills the fields, registers the dialog, shows it and
 * then calls Validate, which governs the start button from there on. Start checks the target and
 * switches again and goes down the path of its use, while Cancel gives back what the opener took.
 * The Options dialogs write their switches straight into the field of the open operation dialog.
 */
#include "zip/zip_dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "core/settings_record.h"
#include "fileops/operation_dialogs.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "filewin/read_directory.h"
#include "filewin/file_window.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"
#include "tree/target_dialogs.h"
#include "zip/archive_rewrite.h"
#include "zip/archiver.h"
#include "zip/switch_boxes.h"
#include "zip/zip_jobs.h"

namespace {

constexpr const char* kHint = "Press Ctrl key, use mouse click to modify selected list";

// Holds what differs between the two dialogs, chiefly the control ids, so that one constructor
// builds both. The values are positional, and a new field has to be added at the same place in
// both tables below.
struct Layout {
  USHORT dialogId;
  const char* label;
  USHORT firstLine, summary, target, switches, start, cancel, help, options, reason;
  const char* startText;
  USHORT code;
  DialogKind kind;
};
constexpr Layout kZipLayout{DLG_ZIP,          "Zip",         DID_ZIP_FIRST,  DID_ZIP_SUMMARY, DID_ZIP_ARCHIVE,
                            DID_ZIP_SWITCHES, DID_ZIP_START, DID_ZIP_CANCEL, DID_ZIP_HELP,    DID_ZIP_OPTIONS,
                            DID_ZIP_REASON,   "~Zip",        OP_ZIP,         DialogKind::Zip};
constexpr Layout kUnzipLayout{
    DLG_UNZIP,          "Unzip",         DID_UNZIP_FIRST,  DID_UNZIP_SUMMARY, DID_UNZIP_TARGET,
    DID_UNZIP_SWITCHES, DID_UNZIP_START, DID_UNZIP_CANCEL, DID_UNZIP_HELP,    DID_UNZIP_OPTIONS,
    DID_UNZIP_REASON,   "~Unzip",        OP_UNZIP,         DialogKind::Unzip};

QString ResourceText(const char* text) { return MenuTextFromResource(text).label; }

// The choices of 2511, in their order.
constexpr ArchiveWriteFormat kFormats[] = {ArchiveWriteFormat::Zip, ArchiveWriteFormat::TarGz, ArchiveWriteFormat::TarXz,
                                           ArchiveWriteFormat::TarZst, ArchiveWriteFormat::SevenZip};
constexpr const char* kFormatNames[] = {"zip", "tar.gz", "tar.xz", "tar.zst", "7z"};

// Prefers the file list to the window around it. The top-level window is activated first, and then
// the focus goes to the child that takes the keys.
void FocusFileWindow(const FileWindowData* window) {
  if (!window) return;
  HWND target = window->container ? window->container : window->dialog;
  if (!target) return;
  target->window()->activateWindow();
  WinSetFocus(HWND_DESKTOP, FocusChild(target));
}

void FocusActiveFileWindow() {
  if (g_windows) FocusFileWindow(FileWindowDataOf(g_windows->activeFileWindow));
}

class ArchiveDialog : public OperationDialogFrame {
 public:
  // The layout is kept by reference, so it must be one of the constants above and not a temporary.
  // The fields are left empty for the opener to fill.
  ArchiveDialog(const Layout& layout, QWidget* owner) : OperationDialogFrame(owner), layout_(layout) {
    WinSetWindowId(this, layout.dialogId);
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    auto* firstLabel = new QLabel(ResourceText(layout.label), this);
    Field(layout.firstLine, 256, true, firstLabel, layout.label);
    grid->addWidget(firstLabel, 0, 0);
    grid->addWidget(WinWindowFromID(this, layout.firstLine), 0, 1);
    auto* andLabel = new QLabel(this);
    WinSetWindowId(andLabel, DID_AND_STATIC);
    Field(layout.summary, 64, true, andLabel, "Other selected files");
    grid->addWidget(andLabel, 1, 0);
    grid->addWidget(WinWindowFromID(this, layout.summary), 1, 1);
    auto* toLabel = new QLabel(ResourceText("to"), this);
    target_ = Field(layout.target, 256, false, toLabel, layout.code == OP_ZIP ? "Archive" : "Target directory");
    grid->addWidget(toLabel, 2, 0);
    grid->addWidget(target_, 2, 1);
    auto* withLabel = new QLabel(ResourceText("with"), this);
    switches_ = Field(layout.switches, kSwitchStringLimit, false, withLabel, "Switches");
    grid->addWidget(withLabel, 3, 0);
    grid->addWidget(switches_, 3, 1);
    if (layout.code == OP_ZIP) {
      // Zip writes zip archives; the other formats are written by the archive library.
      auto* asLabel = formatLabel_ = new QLabel(ResourceText("~as"), this);
      // Created for Zip alone. In the Unzip dialog format_ stays null, and Format then answers
      // Zip.
      format_ = new QComboBox(this);
      WinSetWindowId(format_, DID_ZIP_FORMAT);
      for (const char* name : kFormatNames) format_->addItem(name);
      format_->setAccessibleName("Archive format");
      asLabel->setBuddy(format_);
      grid->addWidget(asLabel, 4, 0);
      grid->addWidget(format_, 4, 1);
      connect(format_, &QComboBox::currentIndexChanged, this, [this] { FormatChanged(); });
    }
    reason_ = new QLabel(this);
    WinSetWindowId(reason_, layout.reason);
    WinAnnounceText(reason_, "Why the target cannot be used");
    // Keeps the row's height while the reason is empty, so the dialog does not jump when a message
    // appears or goes.
    reason_->setMinimumHeight(reason_->fontMetrics().height());
    grid->addWidget(reason_, 5, 1);
    // The openers set the target before the dialog is shown and call Validate themselves
    // afterwards. Without the visibility test that first filling would be checked too early.
    connect(target_, &QLineEdit::textChanged, this, [this] {
      if (isVisible()) Validate();
    });

    start_ = Button(layout.start, layout.startText);
    start_->setDefault(true);
    auto* cancel = Button(layout.cancel, "~Cancel");
    auto* help = Button(layout.help, "~Help");
    auto* options = Button(layout.options, "~Options");
    options_ = options;
    WinSetHelpButton(help);
    grid->addWidget(start_, 0, 2);
    grid->addWidget(cancel, 1, 2);
    grid->addWidget(help, 2, 2);
    grid->addWidget(options, 3, 2);
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(options, &QPushButton::clicked, this, [this] {
      if (layout_.code == OP_ZIP)
        OpenZipOptionsDialog();
      else
        OpenUnzipOptionsDialog();
    });
    auto* hint = new QLabel(kHint, this);
    hint->setAccessibleName(kHint);
    grid->addWidget(hint, 6, 0, 1, 3);
  }

  // The format chosen (zip where there is no choice).
  ArchiveWriteFormat Format() const {
    // isHidden tells whether the combo itself was hidden, not whether it is on screen now, so the
    // answer is also right before the dialog is shown.
    if (!format_ || format_->isHidden()) return ArchiveWriteFormat::Zip;
    const int index = format_->currentIndex();
    // A combo box without a choice has the index -1. That and index 0 both give Zip, and the upper
    // bound guards the array.
    return index > 0 && index < static_cast<int>(std::size(kFormats)) ? kFormats[index] : ArchiveWriteFormat::Zip;
  }
  // An archive that exists already keeps its own format: the choice goes.
  void HideFormat() {
    // Once hidden, the combo no longer counts and Format answers Zip, so the switches are checked
    // as for a plain zip.
    if (!format_) return;
    format_->hide();
    formatLabel_->hide();
  }

  // Members of the zip viewer's archive instead of a file window's selection.
  std::function<void(const std::string& target, const std::string& switches)> onStart;
  // Used by the viewer's dialogs to free the viewer. Start clears it before the dialog ends, so a
  // caller hears of a start or of a cancel, but not of both.
  std::function<void()> onCancel;
  // The zip viewer's Add: the selection of whichever file window the user works in.
  AddStart onAdd;

  // The Add follows the selections of both file windows from now on.
  void FollowFileWindows() {
    for (FileWindowData* window : {g_fileWindow1, g_fileWindow2}) {
      if (!window || !window->model) continue;
      FileListModel* model = window->model;
      auto changed = [this, window] { SelectionChanged(window); };
      connect(model, &QAbstractItemModel::dataChanged, this, changed);
      connect(model, &QAbstractItemModel::modelReset, this, changed);
      connect(model, &QAbstractItemModel::rowsInserted, this, changed);
      connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    }
    addSource_ = ActiveFileWindowData();
    ShowAddSource();
  }

  void Cancel() {
    // Cancel button, Esc and closing the window lead here, and a close after Start does as well.
    // The test stops it from releasing a state that a running operation now uses.
    if (ended_) return;
    // The viewer's dialogs have no state of their own; giving back the viewer is up to the
    // callback.
    if (onCancel) {
      End();
      onCancel();
      return;
    }
    // The state was allocated by the opener and no operation has taken it over, so it is released
    // here, before the dialog ends.
    if (state_) ReleaseOperationState(state_);
    End();
    FocusActiveFileWindow();
  }

  // Zip: the archive's full name can be formed; unzip: the target is a directory.
  bool Validate() {
    const std::string text = TextBytes(target_->text());
    USHORT problem = 0;
    if (layout_.code == OP_ZIP) {
      char full[CCHMAXPATH];
      // The archive need not exist, since zip may create it; it is enough that the name can be
      // expanded to a full path.
      if (text.empty() || DosQueryPathInfo(text.c_str(), FIL_QUERYFULLNAME, full, sizeof full) != NO_ERROR)
        problem = msg::InvalidArchiveName;
    } else {
      FILESTATUS3 status{};
      // Here the directory has to exist already. An ordinary file of that name is refused through
      // the attribute test.
      if (text.empty() || DosQueryPathInfo(text.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR ||
          !(status.attrFile & FILE_DIRECTORY))
        problem = msg::NoSuchTargetDirectory;
    }
    std::string_view why;
    if (problem) LookupMessage(problem, &why);
    // With no problem the view is empty, which clears the old reason.
    reason_->setText(QString::fromUtf8(why.data(), static_cast<int>(why.size())));
    WinTextChanged(reason_);
    start_->setAccessibleDescription(reason_->text());
    start_->setEnabled(!problem);
    // The focus goes to the field that has to be corrected, but not while the dialog is still
    // hidden.
    if (problem && isVisible()) target_->setFocus();
    return !problem;
  }

 protected:
  void reject() override { Cancel(); }
  void closeEvent(QCloseEvent* event) override {
    Cancel();
    event->accept();
  }

 private:
  void Start();

  // zip's switches and options are for zip alone.
  void FormatChanged() {
    const bool zip = Format() == ArchiveWriteFormat::Zip;
    switches_->setEnabled(zip);
    if (options_) options_->setEnabled(zip);
  }

  // A change of a window's records: shown once the event that made it is done.
  void SelectionChanged(FileWindowData* window) {
    changed_ = window;
    if (showPending_) return;
    showPending_ = true;
    // The dialog is the timer's context, so nothing runs after it has been destroyed; ended_
    // covers the time between its end and its deletion.
    QTimer::singleShot(0, this, [this] {
      showPending_ = false;
      if (ended_) return;
      // The window the user selected in becomes the source; one that lost its selection hands
      // over to the other window's.
      FileWindowData* window = changed_;
      if (window && FirstSelected(window)) {
        addSource_ = window;
      } else if (window == addSource_) {
        FileWindowData* other = OtherFileWindowData(window);
        if (other && FirstSelected(other)) addSource_ = other;
      }
      ShowAddSource();
    });
  }
  // Null when there is no window, no model or no selected record, so callers need no tests of
  // their own.
  static const FileRecord* FirstSelected(const FileWindowData* window) {
    return window && window->model ? window->model->FirstWithEmphasis(CRA_SELECTED) : nullptr;
  }
  // 2502: the source's first selected file; 2504 and "and": the others.
  void ShowAddSource() {
    const FileRecord* first = FirstSelected(addSource_);
    ULONG count = 0;
    std::uint64_t bytes = 0;
    // The loop reads addSource_ without a test, because a record in first proves that the window
    // and its model exist. Passing the last record asks for the next selected one after it.
    for (const FileRecord* r = first; r; r = addSource_->model->FirstWithEmphasis(CRA_SELECTED, r)) {
      ++count;
      bytes += r->allocatedSize;
    }
    std::string path;
    if (first) {
      path = addSource_->directory;
      if (path.size() > 3) path += '\\';
      path += first->name;
    }
    // The count and the bytes include the first file, as they do in the viewer's calls of
    // OtherSelectedText.
    const std::string others = count > 1 ? OtherSelectedText(count, bytes) : "";
    WinSetDlgItemText(this, layout_.firstLine, path.c_str());
    WinSetDlgItemText(this, layout_.summary, others.c_str());
    if (auto* label = qobject_cast<QLabel*>(WinWindowFromID(this, DID_AND_STATIC)))
      label->setText(others.empty() ? "" : "and");
  }

  const Layout& layout_;
  FileWindowData* addSource_ = nullptr;
  FileWindowData* changed_ = nullptr;
  bool showPending_ = false;
  QLineEdit* target_ = nullptr;
  QLineEdit* switches_ = nullptr;
  QComboBox* format_ = nullptr;
  QLabel* formatLabel_ = nullptr;
  QPushButton* options_ = nullptr;
  QPushButton* start_ = nullptr;
  QLabel* reason_ = nullptr;
};

// Null for a null handle and for a window of another class.
ArchiveDialog* DialogOf(HWND dialog) { return dynamic_cast<ArchiveDialog*>(dialog); }

// Starts the action that fits the dialog's use, taking the viewer's callbacks before the state. A
// refusal returns before End, so the dialog stays open with the entered text.
void ArchiveDialog::Start() {
  OperationState* state = state_;
  if ((!state && !onStart && !onAdd) || ended_ || !Validate()) return;
  const bool zip = layout_.code == OP_ZIP;
  const std::string target = TextBytes(target_->text());
  const std::string switches = TextBytes(switches_->text());
  const ArchiveWriteFormat format = Format();
  std::string why;
  // Switches are checked for zip archives alone, because the other formats do not use them. For
  // Unzip, Format also answers Zip, so the unzip check is reached through the same test.
  if (format == ArchiveWriteFormat::Zip && !(zip ? ValidZipSwitches(switches, &why) : ValidUnzipSwitches(switches, &why))) {
    std::string_view format;
    LookupMessage(msg::SwitchesRefused, &format);
    char text[128];
    std::snprintf(text, sizeof text, std::string(format).c_str(), zip ? kZipProgram : kUnzipProgram, why.c_str());
    ReportErrorText(text, ERROR_BEEP, ERROR_HOLD);
    switches_->setFocus();
    return;
  }
  if (onAdd) {
    // The files come from the window the user chose, which must hold a selection and be free.
    FileWindowData* source = addSource_;
    if (!FirstSelected(source)) {
      ReportWarning(msg::NoFilesSelected);
      return;
    }
    // The window may have started something else since the dialog opened; this path does not hold
    // it beforehand.
    if (!WindowFree(*source)) return;
    char full[CCHMAXPATH];
    // Validate has just made the same query on the same text, so the result is not tested again.
    DosQueryPathInfo(target.c_str(), FIL_QUERYFULLNAME, full, sizeof full);
    // Moved to a local first, so that the callback and what it captured do not depend on the
    // dialog after End.
    auto add = std::move(onAdd);
    onCancel = nullptr;
    End();
    add(source, ArchiveMadeOf(full), switches);
    return;
  }
  if (onStart) {
    // Taken out before End for the same reason as the Add callback above.
    auto start = std::move(onStart);
    onCancel = nullptr;
    End();
    start(target, switches);
    return;
  }
  CopyText(state->switchString, switches);
  if (zip) {
    char full[CCHMAXPATH];
    DosQueryPathInfo(target.c_str(), FIL_QUERYFULLNAME, full, sizeof full);
    // The chosen format decides the extension, so the name and state->archiveFormat are set from
    // the same value.
    CopyText(state->targetPath, ArchiveNameFor(full, format));
    state->archiveFormat = format;
  } else {
    CopyText(state->target, target);
  }
  // Read before the state is handed on, because the window is needed again for the focus once the
  // operation has started.
  FileWindowData* source = state->sourceWindow;
  End();
  StartWindowOperation(source, layout_.code, nullptr, state);
  FocusFileWindow(source);
}

// Opens the dialog on a file window's selection. The checks that can refuse come before the state
// is allocated, so those ways out have nothing to give back.
HWND OpenArchiveDialog(const Layout& layout, FileWindowData* window) {
  if (!window || !g_windows || !g_windows->client) return nullptr;
  // An open dialog of the same kind is raised and returned as it is, even if it belongs to the
  // other file window.
  if (HWND open = RaiseDialogOfKind(layout.kind)) return open;
  // The viewer's Add is dialog 2500 too, and the Options dialog feeds whichever one is open.
  if (layout.code == OP_ZIP && RaiseDialogOfKind(DialogKind::ViewerZip)) return nullptr;
  if (window->activity.Busy()) {
    ReportWarning(msg::OperationRunning);
    return nullptr;
  }
  // 1
  if (!LocateArchiver(layout.code == OP_ZIP ? kZipProgram : kUnzipProgram)) {
    ReportError(msg::ZipNotFound, ERROR_BEEP, ERROR_HOLD);
    FocusActiveFileWindow();
    return nullptr;
  }
  OperationState* state = AllocOperationState();
  if (!state) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    FocusActiveFileWindow();
    return nullptr;
  }
  auto* dialog = new ArchiveDialog(layout, g_windows->client);
  // 2-3
  state->dialog = dialog;
  state->sourceWindow = window;
  // The window, the dialog and the state are tied together before the dialog is registered, since
  // the entry's refresh callback works through the state.
  SetOperationOf(window, state);
  dialog->SetState(state);
  DialogEntry entry;
  entry.kind = layout.kind;
  entry.dialog = dialog;
  entry.firstFocusId = layout.start;
  entry.roles = DialogRoleOperation | DialogRoleTarget | DialogRoleFileKeys | DialogRoleFirstFocus | DialogRoleCloseFirst;
  entry.targetFieldId = layout.target;
  entry.targetButtonId = layout.start;
  entry.targetStyle = layout.code == OP_ZIP ? TargetStyle::Zip : TargetStyle::Plain;
  entry.source = window;
  // Run when the selection has to be shown again. With no dialog or no state there is nothing to
  // fill, and it answers true.
  entry.refresh = [dialog] {
    ArchiveDialog* open = DialogOf(dialog);
    return !open || !open->state() || FillOperationDialog(open->state());
  };
  RegisterDialog(std::move(entry));
  SetupDialogFrame(dialog);
  PlaceOverFileWindows(dialog);
  // 4
  if (!FillOperationDialog(state)) return nullptr;
  // 5
  if (layout.code == OP_ZIP) {
    char archive[CCHMAXPATH + 16];
    // The archive name is made from state->target, so this must come after FillOperationDialog.
    ZipTargetName(state->target, archive, sizeof archive);
    WinSetDlgItemText(dialog, layout.target, archive);
    WinSetDlgItemText(dialog, layout.switches, g_settings ? g_settings->zipSwitches : "");
  } else {
    WinSetDlgItemText(dialog, layout.target, state->target);
    WinSetDlgItemText(dialog, layout.switches, g_settings ? g_settings->unzipSwitches : "");
  }
  // From here on the window counts as busy, and the Busy test above refuses a second operation
  // while the dialog is open. The hold uses the state's own control, which the operation goes on
  // using.
  window->activity.Hold(layout.code, state->control);
  dialog->show();
  PlaceOverFileWindows(dialog);
  dialog->raise();
  dialog->activateWindow();
  FocusFirstControl(dialog);
  // Comes last, so that a bad target takes the focus away from the first control.
  dialog->Validate();
  return dialog;
}

// --- the options dialogs ---

class OptionsDialog : public QDialog {
 public:
  // Shows the stored switches as text and as ticked boxes. Changes made here affect the open
  // operation dialog, not the settings.
  OptionsDialog(SwitchSet set, QWidget* owner) : QDialog(owner), set_(set) {
    const bool zip = set == SwitchSet::Zip;
    WinSetWindowId(this, zip ? DLG_ZIP_OPTIONS : DLG_UNZIP_OPTIONS);
    setWindowTitle(zip ? "Zip Options" : "Unzip Options");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateSwitchBoxes(set, this));
    auto* help = new QPushButton(ResourceText("~Help"), this);
    WinSetWindowId(help, zip ? DID_ZIP_OPTIONS_HELP : DID_UNZIP_OPTIONS_HELP);
    help->setAccessibleName("Help");
    help->setAutoDefault(false);
    WinSetHelpButton(help);
    layout->addWidget(help, 0, Qt::AlignLeft);
    const char* stored = g_settings ? (zip ? g_settings->zipSwitches : g_settings->unzipSwitches) : "";
    WinSetDlgItemText(this, zip ? DID_ZIP_STRING : DID_UNZIP_STRING, stored);
    if (zip)
      ApplyZipSwitches(this, stored);
    else
      ApplyUnzipSwitches(this, stored);
    // Connected after the stored switches have been put in, so opening the dialog does not
    // overwrite what the user has already typed in the operation dialog.
    ConnectSwitchBoxes(set, this, [zip](const std::string& text) {
      // Into the switch field of the operation dialog open now (the setting stays).
      for (HWND dialog : {g_windows ? (zip ? g_windows->zipDialog : g_windows->unzipDialog) : nullptr,
                          g_windows && zip ? g_windows->viewerZipDialog : nullptr})
        if (dialog) WinSetDlgItemText(dialog, zip ? DID_ZIP_SWITCHES : DID_UNZIP_SWITCHES, text.c_str());
    });
  }

 protected:
  // Esc does nothing; the system menu's Close ends it.
  void reject() override {}
  void closeEvent(QCloseEvent* event) override { event->accept(); }  // WA_DeleteOnClose ends it

 private:
  SwitchSet set_;
};

// Qt sets these to null when a dialog deletes itself on closing, so OpenOptions can tell a closed
// dialog from an open one.
QPointer<OptionsDialog> g_zipOptions, g_unzipOptions;

HWND OpenOptions(SwitchSet set) {
  if (!g_windows || !g_windows->client) return nullptr;
  // A reference, so the assignment below stores the new dialog in the global variable.
  QPointer<OptionsDialog>& open = set == SwitchSet::Zip ? g_zipOptions : g_unzipOptions;
  if (!open) {
    open = new OptionsDialog(set, g_windows->client);
    open->setAttribute(Qt::WA_DeleteOnClose);
    SetupDialogFrame(open);
    // At the operation dialog's x and the height of its target field.
    HWND owner = set == SwitchSet::Zip ? (g_windows->zipDialog ? g_windows->zipDialog : g_windows->viewerZipDialog)
                                       : g_windows->unzipDialog;
    // Placed at creation only; a dialog that is already open keeps the position the user gave it.
    // Without an operation dialog it stays where the window system puts it.
    if (owner) {
      HWND field = WinWindowFromID(owner, set == SwitchSet::Zip ? DID_ZIP_ARCHIVE : DID_UNZIP_TARGET);
      const QPoint at(owner->frameGeometry().left(), field ? field->mapToGlobal(QPoint(0, 0)).y() : owner->y());
      open->move(at);
    }
  }
  open->show();
  open->raise();
  open->activateWindow();
  return open;
}

}  // namespace

HWND OpenZipDialog(FileWindowData* window) { return OpenArchiveDialog(kZipLayout, window); }
HWND OpenUnzipDialog(FileWindowData* window) { return OpenArchiveDialog(kUnzipLayout, window); }

void ZipCommand(FileWindowData* window) {
  // With the dialog already open the command does nothing, whereas OpenZipDialog would raise it.
  if (!window || !g_windows || g_windows->zipDialog) return;
  if (!HasSelection(window)) return;
  OpenZipDialog(window);
}

void UnzipCommand(FileWindowData* window) {
  if (!window || !g_windows || g_windows->unzipDialog) return;
  if (!HasSelection(window)) return;
  // Only the cursored file is looked at; every selected one is unpacked.
  if (!window->currentRecord && window->model) window->currentRecord = window->model->Cursored();
  ShowCursoredFile(window);
  std::string path = window->cursoredPath;
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The path was upper-cased above, so data.zip and DATA.ZIP are both accepted.
  if (path.find(".ZIP") == std::string::npos) {
    ReportWarning(msg::NotZipFile);
    return;
  }
  OpenUnzipDialog(window);
}

// Opens the Unzip dialog for the viewer's members, without an OperationState or a source window.
// On null neither callback has been called, and the caller has to undo its own hold.
HWND OpenMemberUnzipDialog(QWidget* owner, const std::string& firstMember, const std::string& others,
                            const std::string& target, MemberUnzipStart start, std::function<void()> cancelled) {
  if (!g_windows || OpenDialogOfKind(DialogKind::Unzip)) return nullptr;
  if (!LocateArchiver(kUnzipProgram)) {
    ReportError(msg::ZipNotFound, ERROR_BEEP, ERROR_HOLD);
    return nullptr;
  }
  auto* dialog = new ArchiveDialog(kUnzipLayout, owner ? owner : g_windows->client);
  dialog->setWindowFlag(Qt::Dialog);
  // Having onStart set is what sends Start down the viewer's path, as state_ stays null here.
  dialog->onStart = std::move(start);
  dialog->onCancel = std::move(cancelled);
  dialog->setWindowTitle("Unzip - Select Target Path");
  WinSetDlgItemText(dialog, kUnzipLayout.firstLine, firstMember.c_str());
  WinSetDlgItemText(dialog, kUnzipLayout.summary, others.c_str());
  if (QWidget* label = WinWindowFromID(dialog, DID_AND_STATIC))
    static_cast<QLabel*>(label)->setText(others.empty() ? "" : "and");
  WinSetDlgItemText(dialog, kUnzipLayout.target, target.c_str());
  WinSetDlgItemText(dialog, kUnzipLayout.switches, g_settings ? g_settings->unzipSwitches : "");
  DialogEntry entry;
  entry.kind = DialogKind::Unzip;
  entry.dialog = dialog;
  entry.firstFocusId = kUnzipLayout.start;
  // Without the operation and file key roles of the file window's dialog, because the names come
  // from the archive and not from a file window.
  entry.roles = DialogRoleTarget | DialogRoleFirstFocus | DialogRoleCloseFirst;
  entry.targetFieldId = kUnzipLayout.target;
  entry.targetButtonId = kUnzipLayout.start;
  entry.targetStyle = TargetStyle::Plain;
  RegisterDialog(std::move(entry));
  SetupDialogFrame(dialog);
  dialog->show();
  PlaceOverFileWindows(dialog);
  dialog->raise();
  dialog->activateWindow();
  FocusFirstControl(dialog);
  dialog->Validate();
  return dialog;
}

// Opens the Zip dialog for the viewer's Add. It refuses while either zip dialog is open, and null
// means that no callback has been or will be called.
HWND OpenAddDialog(QWidget* owner, const std::string& archive, bool create, AddStart start,
                   std::function<void()> cancelled) {
  if (!g_windows || OpenDialogOfKind(DialogKind::ViewerZip) || OpenDialogOfKind(DialogKind::Zip)) return nullptr;
  if (!LocateArchiver(kZipProgram)) {
    ReportError(msg::ZipNotFound, ERROR_BEEP, ERROR_HOLD);
    FocusActiveFileWindow();
    return nullptr;
  }
  auto* dialog = new ArchiveDialog(kZipLayout, owner ? owner : g_windows->client);
  dialog->setWindowFlag(Qt::Dialog);
  // The format choice is taken away for a new archive as well, so the viewer's Add makes zip
  // files.
  dialog->HideFormat();
  dialog->onAdd = std::move(start);
  dialog->onCancel = std::move(cancelled);
  dialog->setWindowTitle(QString::fromUtf8(((create ? "Create " : "Add to ") + archive).c_str()));
  // The tree proposes a directory only for an archive still to be made.
  dialog->setProperty(kCreatesArchiveProperty, create);
  WinSetDlgItemText(dialog, DID_ZIP_ARCHIVE, archive.c_str());
  WinSetDlgItemText(dialog, DID_ZIP_SWITCHES, g_settings ? g_settings->zipSwitches : "");
  DialogEntry entry;
  entry.kind = DialogKind::ViewerZip;
  entry.dialog = dialog;
  entry.firstFocusId = DID_ZIP_START;
  entry.roles = DialogRoleTarget | DialogRoleFileKeys | DialogRoleFirstFocus | DialogRoleCloseFirst;
  entry.targetFieldId = DID_ZIP_ARCHIVE;
  entry.targetButtonId = DID_ZIP_START;
  entry.targetStyle = TargetStyle::Zip;
  RegisterDialog(std::move(entry));
  SetupDialogFrame(dialog);
  // Fills the first and summary fields from the active window before the dialog appears, then
  // keeps them up to date.
  dialog->FollowFileWindows();
  dialog->show();
  PlaceOverFileWindows(dialog);
  dialog->raise();
  dialog->activateWindow();
  dialog->Validate();
  return dialog;
}

std::string ArchiveNameFor(const std::string& full, ArchiveWriteFormat format) {
  if (format == ArchiveWriteFormat::Zip) return ArchiveMadeOf(full);
  // Only the part after the last separator is searched for a dot. With TarGz, C:\v1.2\data gets
  // the extension in spite of the dot in its directory, while C:\out\data.old is left as the user
  // typed it.
  const std::size_t last = full.find_last_of("\\/:");
  const std::string name = last == std::string::npos ? full : full.substr(last + 1);
  return name.find('.') == std::string::npos ? full + ArchiveWriteExtension(format) : full;
}

HWND OpenZipOptionsDialog() { return OpenOptions(SwitchSet::Zip); }
HWND OpenUnzipOptionsDialog() { return OpenOptions(SwitchSet::Unzip); }

// Replaces both stored switch strings with their cleaned forms in place, so the dialogs that read
// them later start from those.
void CleanSwitchSettings(Settings& settings) {
  CopyText(settings.zipSwitches, CleanZipSwitches(settings.zipSwitches));
  CopyText(settings.unzipSwitches, CleanUnzipSwitches(settings.unzipSwitches));
}
