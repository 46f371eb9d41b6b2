/*
 * Lays an entry field over the status panel and renames one file on disk, then in the window's
 * list. Opening takes the cursored record and copies its directory and name, so the entry keeps
 * its own file whatever the window shows later. Return or the button leads to the checks, the
 * rename and the update of the list; Escape skips these. Each way out ends in the same closing
 * step, which gives the panel its own button back and moves the focus to the file window.
 */
#include "fileops/rename_dialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_registry.h"
#include "core/pane_geometry.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "filewin/status_panel.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/dos_copy.h"
#include "platform/pres_font.h"
#include "resources/command_ids.h"
#include "resources/message_ids.h"

namespace {

// A root such as "C:\" is three characters long and brings its own backslash: "C:\" and "A.TXT"
// give "C:\A.TXT", while "C:\DOS" gets one put between.
std::string FullPath(const std::string& directory, const std::string& name) {
  return directory.size() > 3 ? directory + '\\' + name : directory + name;
}

class RenameDialog : public QFrame {
 public:
  RenameDialog(HWND panel, FileWindowData* window, FileRecord* record)
      : QFrame(panel), panel_(panel), window_(window), record_(record), directory_(window->directory),
        oldName_(record->name) {
    WinSetWindowId(this, ID_RENAME_DIALOG);
    setFrameStyle(QFrame::NoFrame);
    entry_ = new QLineEdit(this);
    WinSetWindowId(entry_, ID_RENAME_ENTRY);
    entry_->setAccessibleName("New file name");
    entry_->setMaxLength(254);
    if (g_settings) entry_->setFont(FontFromPresParam(g_settings->windowFont, entry_->font()));
    entry_->installEventFilter(this);

    button_ = new QPushButton(MenuTextFromResource("Re~name").label, panel);
    WinSetWindowId(button_, ID_RENAME_BUTTON);
    // Alt+N is the Rename accelerator already: the mnemonic only shows.
    button_->setShortcut(QKeySequence());
    button_->setFocusPolicy(Qt::NoFocus);
    if (g_settings) button_->setFont(FontFromPresParam(g_settings->panelFont, button_->font()));
    Place();
    // A new layout of the panes moves the fields: the entry and the button follow once it is done.
    if (HWND field = WinWindowFromID(panel_, ID_CURSORED_NAME)) field->installEventFilter(this);

    entry_->setText(DisplayText(oldName_));
    connect(entry_, &QLineEdit::textEdited, this, [this] { Edited(); });
    connect(entry_, &QLineEdit::returnPressed, this, [this] { Confirm(); });
    connect(button_, &QPushButton::clicked, this, [this] { Confirm(); });
  }

  // The button is a child of the panel, not of this frame, so it would outlive the entry. The
  // QPointer is already null if the panel deleted it first.
  ~RenameDialog() override {
    if (button_) delete button_.data();
  }

  QLineEdit* Entry() const { return entry_; }

  void Cancel() { End(); }

  // Closes the entry whatever the outcome: a refused name or a failed rename is reported, and the
  // user has to open it again.
  void Confirm() {
    if (!changed_) {
      ReportInfo(msg::FileNameNotChanged);
      End();
      return;
    }
    const std::string name = TextBytes(entry_->text());
    if (USHORT problem = RenameNameProblem(name)) {
      ReportError(problem, ERROR_BEEP, ERROR_HOLD);
      End();
      return;
    }
    // The order of the tests matters: record_ may be stale by now, so its name is read only after
    // the model has found the pointer among its rows.
    FileListModel* model = window_->model;
    // The record is the one opened on only while the window still shows it.
    const bool shown = model && model->IndexOf(record_).isValid() && oldName_ == record_->name;
    // Done before the rename, so the file loses its selection mark even when the rename fails;
    // TrackSelection below runs in both cases for that reason.
    if (shown) model->SetEmphasis(record_, CRA_SELECTED, false);
    const std::string from = FullPath(directory_, oldName_), to = FullPath(directory_, name);
    if (platform::RenameFile(from.c_str(), to.c_str()) != NO_ERROR) {
      ReportError(msg::RenameError, ERROR_BEEP, ERROR_HOLD);
    } else {
      // If the window has moved on, the file on disk has its new name and the list is left alone.
      if (shown) {
        model->RenameRecord(record_, name);
        if (window_->currentRecord == record_ || model->Cursored() == record_) ShowCursoredFile(window_);
      }
      ReportInfo(msg::FileNameChanged);
    }
    if (shown) TrackSelection(window_);
    End();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      Cancel();
      return;
    }
    // Accepted even when unused, since Qt hands an ignored key on to the parent, here the status
    // panel.
    event->accept();
  }
  void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != entry_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
      QTimer::singleShot(0, this, [this] {
        // The timer can fire after End() while the deletion is still pending, and Place() would
        // show the entry again.
        if (!ended_) Place();
      });
    if (watched == entry_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      Cancel();
      return true;
    }
    return QFrame::eventFilter(watched, event);
  }

 private:
  // Over the file-name field, one unit beyond it above and below, to the panel's right edge
  // less three borders; the button exactly over "~Name".
  void Place() {
    HWND field = WinWindowFromID(panel_, ID_CURSORED_NAME);
    HWND name = WinWindowFromID(panel_, cmd::NameButton);
    const int border = g_layout.border > 0 ? g_layout.border : 4;
    if (field) {
      const QRect f = field->geometry();
      // With the field at x 100 and 200 wide, a panel of 640 and a border of 4, the entry is 640 -
      // 12 - 100 = 528 wide. It is never narrower than the field.
      setGeometry(f.x(), f.y() - 1, std::max(f.width(), panel_->width() - 3 * border - f.x()), f.height() + 2);
      entry_->setGeometry(rect());
    }
    if (name) {
      button_->setGeometry(name->geometry());
      name->hide();
    }
    button_->show();
    button_->raise();
    show();
    raise();
  }

  void Edited() {
    // Compared with the display form, which the entry was filled with, as that may differ from the
    // name's bytes.
    if (entry_->text() != DisplayText(oldName_)) {
      button_->setText("Rename");
      button_->setEnabled(true);
      changed_ = true;
    } else {
      button_->setText("Name");
    }
  }

  // Runs once, however many of Return, Escape and the button arrive before the object is gone.
  // Deletion is deferred because the call comes from inside the entry's own signals and event
  // filter.
  void End() {
    if (ended_) return;
    ended_ = true;
    if (button_) button_->hide();
    if (HWND name = WinWindowFromID(panel_, cmd::NameButton)) name->show();
    UnregisterDialog(this);
    hide();
    deleteLater();
    SetFocusIfAllowed(window_->container ? window_->container : window_->dialog);
  }

  HWND panel_;
  FileWindowData* window_;
  FileRecord* record_;
  const std::string directory_;
  const std::string oldName_;
  QLineEdit* entry_ = nullptr;
  QPointer<QPushButton> button_;
  bool changed_ = false;
  bool ended_ = false;
};

}  // namespace

USHORT RenameNameProblem(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/") != std::string_view::npos)
    return msg::NameUnusable;
  return 0;
}

HWND OpenRenameDialog(FileWindowData* window) {
  HWND panel = g_windows ? g_windows->statusPanel : nullptr;
  if (!window || !panel) return nullptr;
  FileRecord* record = window->model ? window->model->Cursored() : nullptr;
  if (!record) {
    ReportWarning(msg::NoFilesSelected);
    SetFocusIfAllowed(window->container ? window->container : window->dialog);
    return nullptr;
  }
  window->currentRecord = record;
  auto* dialog = new RenameDialog(panel, window, record);
  RegisterDialog(DialogKind::Rename, dialog, ID_RENAME_ENTRY, DialogRoleFirstFocus);
  dialog->Entry()->setFocus(Qt::OtherFocusReason);
  // With the whole name selected, the first character typed replaces it.
  dialog->Entry()->selectAll();
  return dialog;
}
