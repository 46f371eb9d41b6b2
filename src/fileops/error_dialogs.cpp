/*
 * Asks the user what to do about one file that could not be copied, moved or deleted, and returns
 * the id of the button pressed. The two Show functions choose the title, the button table and the
 * default from the operation and the cause, and pass them to RunDialog. RunDialog builds and runs
 * the modal dialog on the GUI thread and hands the answer back to the waiting caller through a
 * local variable. That variable starts as Cancel, so a dialog that is not shown or gives no answer
 * counts as Cancel.
 */
#include "fileops/error_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <cstring>
#include <initializer_list>

#include "core/app_records.h"
#include "core/dialog_frame.h"
#include "core/file_window_data.h"
#include "messages/help.h"
#include "platform/pm.h"

namespace {

// One button of a row, in order from the left. With shown false the button is not created at all;
// with enabled false it is there but greyed.
struct ButtonSpec {
  USHORT id;
  const char* text;
  bool enabled = true;
  bool shown = true;
};

// Compares the characters and not the pointers, so a cause copied into another buffer still
// matches. A null cause matches nothing.
bool SameCause(const char* cause, const char* text) { return cause && std::strcmp(cause, text) == 0; }

// Serves both dialogs. The id of the pressed button becomes the dialog's result, so each id in the
// button tables must be above zero to get through RunDialog.
class ErrorDialog : public QDialog {
 public:
  ErrorDialog(QWidget* owner, USHORT dialogId, const char* title, const char* path, const char* cause,
              std::initializer_list<ButtonSpec> buttons, USHORT defaultId, USHORT helpId, USHORT panel)
      : QDialog(owner) {
    WinSetWindowId(this, dialogId);
    setWindowTitle(title);
    setModal(true);

    auto* fields = new QGridLayout;
    auto* nameLabel = new QLabel("Filename:", this);
    auto* name = new QLabel(DisplayText(path ? path : ""), this);
    WinSetWindowId(name, ID_ERROR_FILENAME);
    // A file name may hold characters that look like markup; left to itself, QLabel would guess
    // the format and could show them as rich text.
    name->setTextFormat(Qt::PlainText);
    WinAnnounceText(name, "Filename");  // heard as the file Enter replaces
    nameLabel->setBuddy(name);
    auto* causeLabel = new QLabel("Cause:", this);
    auto* causeText = new QLabel(DisplayText(cause ? cause : ""), this);
    WinSetWindowId(causeText, ID_ERROR_CAUSE);
    causeText->setTextFormat(Qt::PlainText);
    WinAnnounceText(causeText, "Cause");
    causeLabel->setBuddy(causeText);
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(name, 0, 1);
    fields->addWidget(causeLabel, 1, 0);
    fields->addWidget(causeText, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* row = new QHBoxLayout;
    for (const ButtonSpec& spec : buttons) {
      if (!spec.shown) continue;
      auto* button = new QPushButton(MenuTextFromResource(spec.text).label, this);
      WinSetWindowId(button, spec.id);
      // With Qt's auto-default on, the focused button would become the one Enter presses; off,
      // Enter stays with the button named by defaultId.
      button->setAutoDefault(false);
      button->setEnabled(spec.enabled);
      row->addWidget(button);
      const USHORT id = spec.id;
      // Help opens its panel and leaves the question standing; the other buttons end the dialog
      // with their id.
      if (id == helpId) {
        connect(button, &QPushButton::clicked, this, [panel] { ShowHelpPanel(panel); });
      } else {
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
      }
      if (id == defaultId) {
        button->setDefault(true);
        button->setFocus();
      }
    }
    row->addStretch();
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [panel] { ShowHelpPanel(panel); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(row);
    SetupDialogFrame(this);
  }

  // Esc and Close answer Cancel.
  void reject() override { done(DID_ERROR_CANCEL); }

  // At the drive list's place in the main window, inside the frame's border.
  void PlaceAtDriveList() {
    if (!g_windows || !g_windows->driveList || !g_windows->frame) return;
    QWidget* drives = g_windows->driveList;
    // The difference holds the left and the right border together, hence the half: a frame of 808
    // around 800 moves the dialog 4 pixels right and down.
    const int border = g_windows->frame->frameGeometry().width() - g_windows->frame->width();
    move(drives->mapToGlobal(QPoint(0, 0)) + QPoint(border / 2, border / 2));
  }
};

USHORT RunDialog(USHORT dialogId, const char* title, const char* path, const char* cause,
                 std::initializer_list<ButtonSpec> buttons, USHORT defaultId, USHORT helpId, USHORT panel) {
  USHORT answer = DID_ERROR_CANCEL;
  // The captures are references to the caller's path, cause and buttons, so this call must not
  // return before the dialog is finished.
  WinSendToGui([&] {
    if (!qApp || (g_flags && g_flags->closing)) return;
    QWidget* owner = g_windows ? g_windows->client : nullptr;
    // exec runs a nested event loop in which the owner may be destroyed and its child dialog with
    // it. The QPointer is then null and the delete below does nothing.
    QPointer<ErrorDialog> dialog = new ErrorDialog(owner, dialogId, title, path, cause, buttons, defaultId, helpId, panel);
    dialog->PlaceAtDriveList();
    const int result = dialog->exec();
    // Zero is Qt's plain rejection and no button id, so it leaves Cancel in place.
    if (result > 0) answer = static_cast<USHORT>(result);
    delete dialog.data();
    // The main window takes the keyboard back, as a window manager would give it back.
    if (owner && !QApplication::activeWindow()) owner->window()->activateWindow();
  });
  return answer;
}

}  // namespace

USHORT ShowFileErrorDialog(USHORT operation, const char* sourcePath, const char* cause, bool offerSkipAll) {
  const char* title = operation == OP_MOVE ? "File Move Error" : "File Copy Error";
  // Sets both the enabling and the default, so the default is never a greyed button: an existing
  // target makes Enter answer 1982, another cause 1980.
  const bool exists = SameCause(cause, kCauseTargetExists);
  return RunDialog(DLG_FILE_ERROR, title, sourcePath, cause,
                   {{DID_OVERWRITE_ALL, "O/W ~All", exists},
                    {DID_OVERWRITE, "~OverWrite", exists},
                    {DID_SKIP, "~Skip"},
                    {DID_SKIP_ALL, "Skip A~ll", true, offerSkipAll},
                    {DID_ERROR_CANCEL, "~Cancel"},
                    {DID_FILE_ERROR_HELP, "~Help"}},
                   exists ? DID_OVERWRITE_ALL : DID_SKIP, DID_FILE_ERROR_HELP, PANEL_FILE_ERROR);
}

USHORT ShowDeleteErrorDialog(const char* sourcePath, const char* cause, bool offerSkipAll) {
  // Unlike the overwrite buttons, Del R/O stays enabled for other causes; only the default moves,
  // from 1996 for a read-only file to 1994.
  return RunDialog(DLG_DELETE_ERROR, "File Delete Error", sourcePath, cause,
                   {{DID_DELETE_READONLY, "~Del R/O"},
                    {DID_DELETE_SKIP, "~Skip"},
                    {DID_DELETE_SKIP_ALL, "Skip A~ll", true, offerSkipAll},
                    {DID_ERROR_CANCEL, "~Cancel"},
                    {DID_DELETE_ERROR_HELP, "~Help"}},
                   SameCause(cause, kCauseReadOnly) ? DID_DELETE_READONLY : DID_DELETE_SKIP, DID_DELETE_ERROR_HELP,
                   PANEL_DELETE_ERROR);
}
