/*
 * Shows a dialog that moves, renames, deletes or creates directories, starting from the one
 * selected in a file window's tree. OpenDirectoryDialog keeps a single dialog in the registry;
 * TakeSelection passes the tree's choice to Fill, and edits to the fields run the Apply methods.
 * Those collect the current state and hand it to RenameRules and MoveRules, which touch no window
 * and only answer what to enable, focus or make the default. The buttons act on the stored path or
 * start the delete worker, and while that runs the dialog cannot be closed.
 */
#include "tree/directory_dialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <cstring>
#include <string>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"
#include "resources/message_ids.h"
#include "tree/directory_ops.h"
#include "tree/target_dialogs.h"
#include "tree/tree_model.h"
#include "tree/tree_pane.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"

namespace {

constexpr USHORT kMove = 2302, kRename = 2304, kDelete = 2306, kDeleteFiles = 2308, kDeleteBranch = 2310,
                 kCreate = 2312, kNotice = 2324, kCancel = 2, kHelp = 2322;
constexpr int kEntryLimit = 254;
constexpr const char* kOtherWindow = "Directory of other window.";
constexpr const char* kContainsFiles = "Dir contains files!";
constexpr const char* kContainsSubdirectories = "Dir contains subdirectories!";

QString Label(const char* text) { return MenuTextFromResource(text).label; }

FileWindowData* OtherOf(const FileWindowData* window) {
  // Null when the window is neither of the two; the rules then run as if there were no other
  // window.
  return window == g_fileWindow1 ? g_fileWindow2 : window == g_fileWindow2 ? g_fileWindow1 : nullptr;
}

// The tree's own directory if one is set, otherwise the one the file window shows. The pointer
// leads into the window's live state, so its text can change with the next selection.
const char* TreeDirectoryOf(const FileWindowData& w) {
  const TreeState& state = TreeStateOf(w);
  return state.treeDirectory[0] ? state.treeDirectory : w.directory;
}

// Clearing bit 0x20 folds the case of a letter: "c" (0x63) and "C" (0x43) both give 0x43. An empty
// path matches nothing.
bool SameDriveLetter(const char* a, const char* b) { return a[0] && b[0] && (a[0] & ~0x20) == (b[0] & ~0x20); }

class DirectoryDialog : public QDialog {
 public:
  DirectoryDialog(FileWindowData* window, QWidget* owner) : QDialog(owner), window_(window) {
    setAttribute(Qt::WA_DeleteOnClose);
    WinSetWindowId(this, ID_DIRECTORY_DIALOG);
    setWindowTitle("Modify Directory");
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(0, 1);
    grid->addWidget(new QLabel("Enter new parent directory, then MOVE", this), 0, 0, 1, 2);
    move_ = Entry(DID_DIRECTORY_MOVE_ENTRY, "New parent directory");
    grid->addWidget(move_, 1, 0);
    grid->addWidget(Button(kMove, "~Move"), 1, 1);
    rename_ = Entry(DID_DIRECTORY_RENAME_ENTRY, "Directory name");
    grid->addWidget(rename_, 2, 0);
    grid->addWidget(Button(kRename, "Re~name"), 2, 1);
    auto* deletes = new QHBoxLayout;
    for (auto [id, text] : {std::pair{kDelete, "~Delete"}, {kDeleteFiles, "Del *.*"}, {kDeleteBranch, "Del Branch"}})
      deletes->addWidget(Button(id, text));
    notice_ = new QLabel(this);
    WinSetWindowId(notice_, kNotice);
    WinAnnounceText(notice_, "Notice");
    QSizePolicy keep = notice_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);  // the buttons keep their places
    notice_->setSizePolicy(keep);
    notice_->setMinimumWidth(notice_->fontMetrics().horizontalAdvance(kContainsSubdirectories));
    notice_->hide();
    deletes->addWidget(notice_, 1);
    grid->addLayout(deletes, 3, 0, 1, 2);
    grid->addWidget(new QLabel("Enter new directory name, then CREATE", this), 4, 0, 1, 2);
    create_ = Entry(DID_DIRECTORY_CREATE_ENTRY, "New directory name");
    grid->addWidget(create_, 5, 0);
    grid->addWidget(Button(kCreate, "Cre~ate"), 5, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button(kCancel, "~Cancel"));
    WinSetHelpButton(Button(kHelp, "~Help"));
    bottom->addWidget(ButtonOf(kHelp));
    grid->addLayout(bottom, 6, 0, 1, 2);
    // Off until the first Fill, after which ApplyRenameRules switches the first four and
    // ApplyCreateRules the last.
    for (USHORT id : {kRename, kDelete, kDeleteFiles, kDeleteBranch, kCreate}) ButtonOf(id)->setEnabled(false);

    // textChanged also fires when the program sets the text, so this flag alone does not prove
    // that the user typed. Fill therefore clears it after setting the fields.
    connect(move_, &QLineEdit::textChanged, this, [this] {
      moveChanged_ = true;
      ApplyMoveRules();
    });
    connect(rename_, &QLineEdit::textChanged, this, [this] { ApplyRenameRules(); });
    connect(create_, &QLineEdit::textChanged, this, [this] { ApplyCreateRules(); });
    connect(ButtonOf(kMove), &QPushButton::clicked, this, [this] { Move(); });
    connect(ButtonOf(kRename), &QPushButton::clicked, this, [this] { Rename(); });
    connect(ButtonOf(kDelete), &QPushButton::clicked, this, [this] { StartDeleteDirectoryWorker(window_); });
    connect(ButtonOf(kDeleteFiles), &QPushButton::clicked, this, [this] { StartDeleteDirectoryWorker(window_); });
    connect(ButtonOf(kDeleteBranch), &QPushButton::clicked, this, [this] { DeleteBranch(); });
    connect(ButtonOf(kCreate), &QPushButton::clicked, this, [this] { Create(); });
    connect(ButtonOf(kCancel), &QPushButton::clicked, this, [this] { Cancel(); });
  }

  FileWindowData* window() const { return window_; }

  // The directory to modify is the window's selected record as it stands now.
  void TakeSelection() {
    if (!window_) return;
    TreeState& state = TreeStateOf(window_);
    // Copied into a string first, because TreeDirectoryOf may return state.treeDirectory itself,
    // the very buffer written on the next line.
    const std::string path = state.selectedRecord ? state.selectedRecord->fullPath : TreeDirectoryOf(*window_);
    CopyText(state.treeDirectory, path.c_str());
    Fill(path.c_str());
  }

  void Fill(const char* path) {
    CopyText(path_, path);
    char parent[CCHMAXPATH], name[CCHMAXPATH];
    SplitDirectoryTarget(path, parent, name);
    CopyText(parent_, parent);
    CopyText(name_, name);
    // Set before the entry fields: their change handlers reach SyncPath, which would otherwise
    // find the old path in the property and copy it back over path_.
    setProperty("directoryPath", QString::fromUtf8(path));
    WinSetDlgItemText(this, DID_DIRECTORY_MOVE_ENTRY, parent);
    WinSetDlgItemText(this, DID_DIRECTORY_RENAME_ENTRY, name);
    WinSetDlgItemText(this, DID_DIRECTORY_CREATE_ENTRY, "");
    moveChanged_ = false;
    ApplyRenameRules();
  }

  void ApplyRenameRules() {
    // While the delete worker runs, the controls stay as they are.
    if (!window_ || DirectoryDeleteRunning()) return;
    SyncPath();
    const FileWindowData* other = OtherOf(window_);
    RenameRulesInput in{};
    in.sameTreeDirectory = other && std::strcmp(TreeDirectoryOf(*window_), TreeDirectoryOf(*other)) == 0;
    in.activeBusy = BusyMark(*window_) != 0;
    in.otherBusySameDrive = other && BusyMark(*other) && SameDriveLetter(TreeDirectoryOf(*window_), TreeDirectoryOf(*other));
    // A drive root such as "C:\" has three characters and "C:\a" has four. For a root the two
    // lookups of its contents are skipped.
    in.isRoot = std::strlen(path_) <= 3;
    in.nameChanged = Text(rename_) != name_;
    in.hasSubdirectories = !in.isRoot && HasSubdirectories(path_);
    in.hasFiles = !in.isRoot && HasFiles(path_);
    const RenameRulesResult r = RenameRules(in);
    ButtonOf(kRename)->setEnabled(r.rename);
    ButtonOf(kDelete)->setEnabled(r.remove);
    ButtonOf(kDeleteFiles)->setEnabled(r.removeFiles);
    ButtonOf(kDeleteBranch)->setEnabled(r.removeBranch);
    rename_->setEnabled(r.entry);
    // The last call to MakeDefault wins. ApplyMoveRules and ApplyCreateRules run further down, so
    // Move can take over from this choice, and Create from both once its field has text.
    if (r.defaultButton) MakeDefault(r.defaultButton);
    notice_->setText(r.notice ? r.notice : "");
    WinTextChanged(notice_);
    notice_->setVisible(r.notice != nullptr);
    ApplyMoveRules();
    ApplyCreateRules();
    // Focus moves only when the dialog is the active window, so a change elsewhere does not shift
    // it.
    if (r.focusCreate && isActiveWindow()) create_->setFocus();
  }

  void ApplyMoveRules() {
    if (!window_) return;
    const FileWindowData* other = OtherOf(window_);
    MoveRulesInput in{};
    in.sameTreeDirectory = other && std::strcmp(TreeDirectoryOf(*window_), TreeDirectoryOf(*other)) == 0;
    in.activeBusy = BusyMark(*window_) != 0;
    in.otherBusySameDrive = other && BusyMark(*other) && SameDriveLetter(TreeDirectoryOf(*window_), TreeDirectoryOf(*other));
    // Only a drive root is its own parent; typing a path through the directory itself is not.
    in.entryIsTreeDirectory = std::strlen(path_) <= 3 && Text(move_) == path_;
    // The field starts out with the directory's own parent, and as long as it still says so there
    // is nowhere to move to.
    in.entryIsParent = Text(move_) == parent_;
    const MoveRulesResult r = MoveRules(in);
    move_->setEnabled(r.entry);
    ButtonOf(kMove)->setEnabled(r.move);
    if (r.defaultMove) MakeDefault(kMove);
    if (r.focusCreate && isActiveWindow() && !create_->hasFocus()) create_->setFocus();
  }

  void ApplyCreateRules() {
    const bool busy = window_ && BusyMark(*window_) != 0;
    create_->setEnabled(!busy);
    // Create needs a name and an idle window; the name itself is not checked here.
    ButtonOf(kCreate)->setEnabled(!busy && !create_->text().isEmpty());
    if (!busy && !create_->text().isEmpty()) MakeDefault(kCreate);
  }

  void Focus(USHORT id) {
    raise();
    activateWindow();
    // A disabled control is passed over, and the focus stays where it was.
    if (QWidget* control = WinWindowFromID(this, id); control && control->isEnabled()) control->setFocus();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QDialog::changeEvent(event);
    // Coming back to the dialog fills the fields anew from the tree's selection, so text typed
    // before switching away is replaced. A running delete holds this off.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !DirectoryDeleteRunning()) TakeSelection();
  }
  void reject() override { Cancel(); }
  void closeEvent(QCloseEvent* event) override {
    // The window's close button must obey the same condition as Cancel. Ignoring the event keeps
    // the dialog open while a delete runs or the window is busy.
    if (!CanClose()) {
      event->ignore();
      return;
    }
    Cancel();
    event->accept();
  }

 private:
  QLineEdit* Entry(USHORT id, const char* name) {
    auto* entry = new QLineEdit(this);
    WinSetWindowId(entry, id);
    entry->setMaxLength(kEntryLimit);
    entry->setAccessibleName(name);
    return entry;
  }
  QPushButton* Button(USHORT id, const char* text) {
    auto* button = new QPushButton(Label(text), this);
    WinSetWindowId(button, id);
    button->setAccessibleName(Label(text).remove('&'));
    // Buttons in a QDialog are auto-default otherwise, and the focused one would take over the
    // Enter key. With this off, MakeDefault alone decides.
    button->setAutoDefault(false);
    return button;
  }
  QPushButton* ButtonOf(USHORT id) { return qobject_cast<QPushButton*>(WinWindowFromID(this, id)); }
  void MakeDefault(USHORT id) {
    for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(WinQueryWindowUShortId(b) == id);
  }
  static std::string Text(const QLineEdit* entry) { return entry->text().toStdString(); }

  // The tree may have selected another directory since the fields were filled.
  void SyncPath() {
    // Brings path_, parent_ and name_ up to the property but leaves the text in the fields alone.
    // Move, Rename, DeleteBranch and Create call this before they use path_.
    const QString path = property("directoryPath").toString();
    if (!path.isEmpty() && path.toStdString() != path_) {
      CopyText(path_, path.toStdString().c_str());
      char parent[CCHMAXPATH], name[CCHMAXPATH];
      SplitDirectoryTarget(path_, parent, name);
      CopyText(parent_, parent);
      CopyText(name_, name);
      moveChanged_ = false;
    }
  }

  bool CanClose() const { return !DirectoryDeleteRunning() && !(window_ && BusyMark(*window_)); }

  void Move() {
    SyncPath();
    // Without an edit of the parent field since the last fill or move there is nothing to do.
    if (!moveChanged_) return;
    // The name is taken from the rename field, so one step can move and rename: for "C:\a\x", the
    // parent "C:\b" and the name "y" are passed on together.
    const std::string parent = Text(move_), name = Text(rename_);
    if (APIRET rc = MoveDirectory(window_, path_, parent.c_str(), name.c_str())) ReportOsError(rc);
    // Done after a failure as well; the next edit of the parent field sets the flag and runs the
    // rules again.
    ButtonOf(kMove)->setEnabled(false);
    moveChanged_ = false;
    move_->setFocus();
  }

  void Rename() {
    SyncPath();
    const std::string name = Text(rename_);
    // An unchanged name is no rename, so it returns without an error.
    if (name == name_) return;
    // On failure the typed name stays in the field, where it can be corrected and tried again.
    if (APIRET rc = RenameDirectory(window_, path_, name.c_str())) {
      ReportOsError(rc);
      return;
    }
    // Makes the renamed directory the current one: with parent "C:\a" and new name "y", the fields
    // and stored parts now describe "C:\a\y". Without this, the next action would still use the
    // old path.
    Fill(ChildPath(parent_, name.c_str()).c_str());
    ButtonOf(kRename)->setEnabled(false);
    rename_->setFocus();
  }

  void DeleteBranch() {
    SyncPath();
    // The branch asked about is the branch deleted: its identity goes with the question.
    platform::FileIdentity identity;
    // If the identity cannot be read, the error is reported and the question is not asked.
    if (APIRET rc = platform::QueryFileIdentity(path_, identity)) {
      ReportOsError(rc);
      return;
    }
    if (ShowMessageBox(msg::DeleteBranch, BOX_YESNO, BOX_NO_ALARM) != MBID_YES) return;
    StartDeleteDirectoryWorker(window_, true, identity);
  }

  void Create() {
    SyncPath();
    const std::string name = Text(create_);
    // The call gets path_, the selected directory, and not parent_.
    if (APIRET rc = CreateDirectory(window_, path_, name.c_str())) ReportOsError(rc);
    create_->clear();
    ButtonOf(kCreate)->setEnabled(false);
    create_->setFocus();
  }

  void Cancel() {
    // Needed here too, since the Cancel button and the Esc key (through reject) arrive without
    // passing closeEvent.
    if (!CanClose()) return;
    if (window_) {
      TreeState& state = TreeStateOf(window_);
      // Gives up the selection made for this dialog: the tree goes back to the record of the
      // directory in use, or to the window's directory if there is no such record.
      state.selectedRecord = state.directoryRecord;
      CopyText(state.treeDirectory, state.directoryRecord ? state.directoryRecord->fullPath : window_->directory);
      if (state.directoryRecord) SelectTreeRecord(window_, state.directoryRecord);
      ScrollTreeToRecord(window_);
    }
    // Taken out of the registry before it is hidden, so OpenOne no longer finds a dialog that is
    // about to be deleted.
    UnregisterDialog(this);
    hide();
    // Deletion waits for the event loop, because this may be running inside the clicked signal of
    // the dialog's own button.
    deleteLater();
    // Comes after hiding, so the focus goes to the file window's container, or to its dialog if it
    // has none.
    if (window_) SetFocusIfAllowed(window_->container ? window_->container : window_->dialog);
  }

  FileWindowData* window_;
  QLineEdit *move_ = nullptr, *rename_ = nullptr, *create_ = nullptr;
  QLabel* notice_ = nullptr;
  char path_[CCHMAXPATH] = "", parent_[CCHMAXPATH] = "", name_[CCHMAXPATH] = "";
  bool moveChanged_ = false;
};

DirectoryDialog* OpenOne() {
  const auto open = OpenDialogOfKind(DialogKind::Directory);
  // Null both when no such dialog is open and when the registered one is of another class.
  return open ? dynamic_cast<DirectoryDialog*>(open->dialog) : nullptr;
}

// Installed as the hook for directory changes and not taken out when the dialog closes; with no
// dialog open it does nothing.
void Reevaluate(USHORT focusId) {
  if (DirectoryDialog* dialog = OpenOne()) {
    dialog->TakeSelection();
    dialog->Focus(focusId);
  }
}

// Beside file window 1, a little in from its top left corner.
void Place(QDialog* dialog) {
  HWND anchor = g_windows ? g_windows->fileWindow1 : nullptr;
  // Without a visible file window 1 the dialog keeps the position it was given when shown.
  if (!anchor || !anchor->isVisible()) return;
  dialog->move(anchor->mapToGlobal(QPoint(24, 24)));
}

}  // namespace

// The first case that fits decides, so the order of the tests is their priority. What a case does
// not set stays off: for a busy window that is everything, without a notice.
RenameRulesResult RenameRules(const RenameRulesInput& in) {
  RenameRulesResult r{};
  auto byContents = [&] {
    // Subdirectories outweigh files: a directory with both offers only Del Branch and its notice,
    // and names no default button. With files alone it is Del *.*, and an empty directory gets
    // Delete.
    if (in.hasSubdirectories) {
      r.removeBranch = true;
      r.notice = kContainsSubdirectories;
    } else if (in.hasFiles) {
      r.removeFiles = true;
      r.defaultButton = kDeleteFiles;
      r.notice = kContainsFiles;
    } else {
      r.remove = true;
      r.defaultButton = kDelete;
    }
  };
  if (in.sameTreeDirectory) {
    r.notice = kOtherWindow;
  } else if (in.activeBusy) {
  } else if (in.otherBusySameDrive) {
    r.entry = true;
    // With the other window busy on the same drive, a changed name does not enable Rename, and a
    // directory with subdirectories gets neither a button nor a notice.
    if (!in.hasSubdirectories) byContents();
  } else if (in.isRoot) {
    r.focusCreate = true;
  } else if (in.nameChanged) {
    // Once the name has been edited only Rename is offered, and the delete buttons stay off until
    // the old name is back in the field.
    r.rename = r.entry = true;
    r.defaultButton = kRename;
  } else {
    r.entry = true;
    byContents();
  }
  return r;
}

MoveRulesResult MoveRules(const MoveRulesInput& in) {
  // The braces fill MoveRulesResult in the order its fields are declared, so reordering them there
  // changes what these answers mean. The empty pair switches everything off.
  if (in.sameTreeDirectory || in.activeBusy || in.otherBusySameDrive) return {};
  if (in.entryIsTreeDirectory) return {false, false, false, true};
  if (in.entryIsParent) return {true, false, false, false};
  return {true, true, true, false};
}

HWND OpenDirectoryDialog(FileWindowData* window, USHORT focusId) {
  if (!window) return nullptr;
  // There is one dialog at a time: an open one is brought forward and keeps the window it was
  // opened for, whichever window is passed now.
  if (DirectoryDialog* open = OpenOne()) {
    open->Focus(focusId);
    return open;
  }
  SetDirectoryChangedHook(&Reevaluate);
  auto* dialog = new DirectoryDialog(window, g_windows ? g_windows->client : nullptr);
  DialogEntry entry;
  entry.kind = DialogKind::Directory;
  entry.dialog = dialog;
  entry.firstFocusId = DID_DIRECTORY_RENAME_ENTRY;
  entry.roles = DialogRoleOperation | DialogRoleTarget | DialogRoleFileKeys | DialogRoleFirstFocus | DialogRoleCloseFirst;
  entry.targetFieldId = DID_DIRECTORY_MOVE_ENTRY;
  entry.targetButtonId = DID_DIRECTORY_RENAME_ENTRY;
  entry.targetStyle = TargetStyle::Directory;
  entry.source = window;
  RegisterDialog(std::move(entry));
  SetupDialogFrame(dialog);
  // Must come before Focus, because it runs the rules that enable or disable the fields, and Focus
  // passes over a disabled one.
  dialog->TakeSelection();
  dialog->show();
  Place(dialog);
  dialog->Focus(focusId);
  return dialog;
}
