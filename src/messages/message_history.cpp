#include "messages/message_history.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/app_records.h"
#include "core/dialog_frame.h"
#include "messages/help.h"
#include "messages/message_line.h"
#include "messages/messages.h"

namespace {

constexpr USHORT kDialogId = 9000;
constexpr USHORT kListId = 9002;
constexpr USHORT kCancelId = 9004;
constexpr USHORT kHelpId = 9006;
constexpr USHORT kInfoId = 9008;
constexpr USHORT kWarningId = 9010;
constexpr USHORT kErrorId = 9012;
constexpr USHORT kHelpPanel = 14250;

// Only the label part of MenuTextFromResource's answer is used, so callers pass the resource form,
// such as ~Cancel.
QPushButton* NewButton(const char* resourceText, USHORT id, QWidget* parent) {
  auto* button = new QPushButton(MenuTextFromResource(resourceText).label, parent);
  WinSetWindowId(button, id);
  return button;
}

// A modeless dialog that is created with new and deletes itself when it ends. The list is a copy
// taken when a level is selected, so messages reported later show up only after another level is
// chosen or a new dialog is opened.
class MessageHistoryDialog : public QDialog {
 public:
  explicit MessageHistoryDialog(QWidget* owner) : QDialog(owner) {
    WinSetWindowId(this, kDialogId);
    setWindowTitle("Corvalin Message History");

    auto* listGroup = new QGroupBox("Selected Messages", this);
    list_ = new QListWidget(listGroup);
    WinSetWindowId(list_, kListId);
    list_->setAccessibleName("Selected Messages");
    list_->setMinimumSize(420, 180);
    auto* listLayout = new QVBoxLayout(listGroup);
    listLayout->addWidget(list_);

    auto* typeGroup = new QGroupBox("Select Message Type", this);
    auto* info = new QRadioButton("Info (Silent)", typeGroup);
    auto* warning = new QRadioButton("Warning (Beep)", typeGroup);
    auto* error = new QRadioButton("Error (Ring)", typeGroup);
    WinSetWindowId(info, kInfoId);
    WinSetWindowId(warning, kWarningId);
    WinSetWindowId(error, kErrorId);
    auto* typeLayout = new QHBoxLayout(typeGroup);
    typeLayout->addWidget(info);
    typeLayout->addWidget(warning);
    typeLayout->addWidget(error);

    auto* cancel = NewButton("~Cancel", kCancelId, this);
    auto* help = NewButton("~Help", kHelpId, this);
    // Qt makes push buttons in a dialog auto-default; this keeps Help from becoming the button
    // that Enter presses.
    help->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listGroup, 1);
    layout->addWidget(typeGroup);
    layout->addLayout(buttons);

    // Checked before the signals are connected, so this sets off no fill and the first one is
    // called by hand.
    info->setChecked(true);
    Fill(MessageHistory::Info);
    // A change of level makes two buttons report: going from Info to Error, Info sends false and
    // is ignored, while Error sends true and fills the list. Without the test the list would be
    // filled twice.
    connect(info, &QRadioButton::toggled, this, [this](bool on) {
      if (on) Fill(MessageHistory::Info);
    });
    connect(warning, &QRadioButton::toggled, this, [this](bool on) {
      if (on) Fill(MessageHistory::Warning);
    });
    connect(error, &QRadioButton::toggled, this, [this](bool on) {
      if (on) Fill(MessageHistory::Error);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpPanel(kHelpPanel); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { ShowHelpPanel(kHelpPanel); });
  }

  // Cancel, Esc and the system Close all end here.
  void done(int result) override {
    QDialog::done(result);
    // The call may come from a signal of one of the dialog's own buttons, so the object is deleted
    // later from the event loop instead of at once.
    deleteLater();
    // Focus goes back only while the program holds the focus, as after every command.
    if (g_flags && g_flags->appActive && g_windows && g_windows->activeFileWindow)
      WinSetFocus(HWND_DESKTOP, g_windows->activeFileWindow);
  }

 private:
  // The history is copied into a local buffer first, so the reporting lock is free again before
  // the list is touched. The list gets ten rows every time, unused entries included.
  void Fill(MessageHistory which) {
    char entries[10][128];
    CopyMessageHistory(which, entries);
    list_->clear();
    for (const auto& entry : entries) list_->addItem(DisplayText(entry));
  }

  QListWidget* list_;
};

// GUI thread only. Size and place are settled before show() so that the dialog does not appear
// elsewhere and jump. The returned handle is good only until the dialog closes.
HWND OpenHistory() {
  auto* dialog = new MessageHistoryDialog(g_windows ? g_windows->client : nullptr);
  SetupDialogFrame(dialog);
  messages::CentreOverClient(dialog);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

}  // namespace

HWND ShowMessageHistory() {
  HWND dialog = nullptr;
  if (IsGuiThread())
    dialog = OpenHistory();
  else
    WinSendToGui([&] { dialog = OpenHistory(); });
  return dialog;
}
