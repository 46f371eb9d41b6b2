/*
 * Turns the selection of a file window into running desktop programs. OpenOpenWithDialog collects
 * the native paths with SelectedFilesToOpen, asks the platform which programs handle the type of
 * one of them, and builds a chooser that holds both lists. Choosing a row copies what is needed,
 * closes the chooser and calls StartDesktopApp, which expands the program's command into argument
 * vectors and starts a session for each. The chooser deletes itself once closed, so its ways out
 * lead through closeEvent and Finish, which also drops it from the dialog registry.
 */
#include "launch/open_with.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "launch/launch.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"
#include "platform/session.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"

namespace {

constexpr USHORT kDialog = 5200, kFileLabel = 5202, kList = 5204, kTypeLabel = 5206, kButtonFrame = 5208,
                 kOpen = 5210, kCancel = 5212, kHelp = 5214;

// A message of the table with its "%s" marks filled in order, the names taken as they are.
std::string Filled(USHORT id, std::initializer_list<std::string> names) {
  std::string_view text;
  if (!LookupMessage(id, &text)) return "";
  std::string out;
  auto name = names.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Inserted names are not scanned again, so a file name that itself contains "%s" cannot use up
    // the next name. When the names run out, further marks stay as text: "%s: %s" with the one
    // name "a" gives "a: %s".
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && name != names.end()) {
      out += *name++;
      ++i;
    } else {
      out += text[i];
    }
  }
  // The cut comes after the filling, so the names count towards the limit of 127.
  return std::string(CutOnCharacter(out, 127));
}

// Expects a native path: "/home/a/b.txt" gives "b.txt", and text without a slash comes back whole.
std::string NameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void FocusActive() {
  if (FileWindowData* active = ActiveFileWindowData())
    SetFocusIfAllowed(active->container ? active->container : active->dialog);
}

class OpenWithDialog : public QDialog {
 public:
  OpenWithDialog(QWidget* owner, FileWindowData* window, OpenWithFiles files, const std::string& type,
                 std::vector<platform::DesktopApp> apps)
      : QDialog(owner), window_(window), files_(std::move(files)), apps_(std::move(apps)) {
    WinSetWindowId(this, kDialog);
    setWindowTitle("Open With");
    auto* grid = new QGridLayout(this);
    auto* fileLabel = new QLabel(this);
    WinSetWindowId(fileLabel, kFileLabel);
    // Reads the member files_, because the parameter files has already been moved from. One path
    // gives "Open b.txt with:", three give "Open 3 files with:".
    fileLabel->setText(files_.files.size() == 1
                           ? "Open " + DisplayText(NameOf(files_.files.front())) + " with:"
                           : QString("Open %1 files with:").arg(files_.files.size()));
    list_ = new QListWidget(this);
    WinSetWindowId(list_, kList);
    list_->setAccessibleName("Programs");
    fileLabel->setBuddy(list_);
    // Rows are added in the order of apps_, and Open uses the row number as the index into it.
    // Sorting or filtering the list would start the wrong program.
    for (const platform::DesktopApp& app : apps_) {
      QString text = QString::fromUtf8(app.name.empty() ? app.id : app.name);
      if (app.isDefault) text += " (default)";
      list_->addItem(text);
    }
    // Open does nothing without a current row, so one is chosen before the user touches the list.
    list_->setCurrentRow(0);
    list_->setMinimumWidth(300);
    auto* typeLabel = new QLabel(DisplayText(platform::ContentTypeDescription(type) + " (" + type + ")"), this);
    WinSetWindowId(typeLabel, kTypeLabel);
    typeLabel->setWordWrap(true);

    auto* buttonFrame = new QFrame(this);
    WinSetWindowId(buttonFrame, kButtonFrame);
    buttonFrame->setFrameShape(QFrame::StyledPanel);
    auto* buttons = new QVBoxLayout(buttonFrame);
    auto* open = Button(kOpen, "~Open");
    open->setDefault(true);
    auto* cancel = Button(kCancel, "~Cancel");
    auto* help = Button(kHelp, "~Help");
    WinSetHelpButton(help);
    buttons->addWidget(open);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    buttons->addStretch();

    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(list_, 1, 0);
    grid->addWidget(typeLabel, 2, 0);
    grid->addWidget(buttonFrame, 0, 1, 3, 1);
    grid->setColumnStretch(0, 1);

    connect(open, &QPushButton::clicked, this, [this] { Open(); });
    // Enter in the list goes on to the default button: the list's own activation would start twice.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Open(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
  }

  void Open() {
    const int row = list_->currentRow();
    // finished_ stops a second activation that arrives between close() and the deferred deletion.
    // An empty choice gives row -1.
    if (finished_ || row < 0 || row >= static_cast<int>(apps_.size())) return;
    // Copies, because close() schedules this dialog for deletion and the start below must not
    // depend on its members.
    const platform::DesktopApp app = apps_[row];
    const OpenWithFiles files = files_;
    const std::string directory = window_ ? window_->directory : "";
    close();  // the message line then tells how the start went
    StartDesktopApp(app, files.files, directory.empty() ? nullptr : directory.c_str());
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      close();
      return;
    }
    QDialog::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    Finish();
    QDialog::closeEvent(event);
  }
  // The base class would only hide the dialog without sending a close event, and Finish would not
  // run.
  void reject() override { close(); }

 private:
  QPushButton* Button(USHORT id, const char* text) {
    auto* button = new QPushButton(MenuTextFromResource(text).label, this);
    WinSetWindowId(button, id);
    // An auto-default button takes over Enter while it has the focus; with this off, Enter stays
    // with Open.
    button->setAutoDefault(false);
    return button;
  }
  // Runs its steps once, however many close events arrive. The registry entry goes at once, while
  // deletion waits for the event loop, since this is called from inside the dialog's own event
  // handler.
  void Finish() {
    if (finished_) return;
    finished_ = true;
    UnregisterDialog(this);
    deleteLater();
    FocusActive();
  }

  // Not owned; when null, Open passes no directory.
  FileWindowData* window_;
  OpenWithFiles files_;
  std::vector<platform::DesktopApp> apps_;
  QListWidget* list_;
  bool finished_ = false;
};

}  // namespace

OpenWithFiles SelectedFilesToOpen(const FileWindowData* window) {
  OpenWithFiles result;
  if (!window || !window->model) return result;
  const FileRecord* cursored = window->model->Cursored();
  for (FileRecord* r = window->model->FirstWithEmphasis(CRA_SELECTED); r;
       r = window->model->FirstWithEmphasis(CRA_SELECTED, r)) {
    std::string path, native;
    // A name that cannot be joined or converted is left out without a report, so the result can be
    // shorter than the selection, or empty.
    if (platform::JoinPath(window->directory, std::string(r->name, r->nameLength), path) != NO_ERROR) continue;
    if (platform::ToNativePath(path, native) != NO_ERROR) continue;
    // The first usable file sets the type file and the cursored one replaces it when reached. With
    // a.txt, b.png and c.pdf selected and the cursor on b.png, it goes from a.txt to b.png and
    // stays there. This must precede the next line, which moves native away.
    if (r == cursored || result.typeFile.empty()) result.typeFile = native;
    result.files.push_back(std::move(native));
  }
  return result;
}

int StartDesktopApp(const platform::DesktopApp& app, const std::vector<std::string>& files, const char* directory) {
  std::vector<std::vector<std::string>> processes;
  std::string reason;
  const std::string name = app.name.empty() ? app.id : app.name;
  if (!platform::ExpandDesktopExec(app, files, &processes, &reason)) {
    ReportErrorText(Filled(msg::OpenWithCannotStart, {name, reason}).c_str(), ERROR_BEEP, ERROR_HOLD);
    return 0;
  }
  // The program entry's own directory wins over the caller's; the result may be null, which
  // StartSession takes as the current directory.
  const char* where = !app.directory.empty() ? app.directory.c_str() : directory;
  int started = 0;
  for (const std::vector<std::string>& argv : processes) {
    // Each argv must hold at least the program name, which is split off here and passed
    // separately.
    const std::vector<std::string> arguments(argv.begin() + 1, argv.end());
    std::string inputs;
    // Plain joined text without quoting: the argument "a b.txt" becomes " a b.txt". The exact word
    // boundaries travel in extras.arguments instead.
    for (const std::string& word : arguments) inputs += " " + word;
    SessionExtras extras;
    // Only the address is stored, so the vector has to live until StartSession returns.
    extras.arguments = &arguments;
    extras.workingDirectory = where;
    extras.displayName = name;
    // A text-screen program gets its terminal; any other runs as it is.
    const USHORT type = app.terminal ? SSF_TYPE_WINDOWABLEVIO : SSF_TYPE_PM;
    const SessionStart start = StartSession(argv.front().c_str(), inputs.c_str(), name.c_str(), nullptr, false,
                                            SSF_RELATED_INDEPENDENT, type, SSF_CONTROL_VISIBLE,
                                            SSF_INHERTOPT_PARENT, extras);
    // A failed start has session id 0 and is not counted; the loop still tries the remaining
    // processes.
    if (start.sessionId) ++started;
  }
  return started;
}

HWND OpenOpenWithDialog(FileWindowData* window) {
  // Closing unregisters the old chooser immediately, even though its deletion comes later, so the
  // new one can be registered below. It happens even when no new chooser follows.
  if (auto open = OpenDialogOfKind(DialogKind::OpenWith)) open->dialog->close();
  if (!g_windows || !window) return nullptr;
  OpenWithFiles files = SelectedFilesToOpen(window);
  if (files.files.empty()) return nullptr;
  const std::string type = platform::ContentTypeOf(files.typeFile);
  std::vector<platform::DesktopApp> apps = platform::DesktopAppsForType(type);
  if (apps.empty()) {
    // When no content type was found, the message names the file instead of the type.
    ReportWarningText(Filled(msg::OpenWithNoPrograms, {type.empty() ? NameOf(files.typeFile) : type}).c_str());
    FocusActive();
    return nullptr;
  }
  auto* dialog = new OpenWithDialog(g_windows->client, window, std::move(files), type, std::move(apps));
  SetupDialogFrame(dialog);
  dialog->setMinimumSize(dialog->sizeHint());
  if (g_windows->frame) {
    const QRect frame = g_windows->frame->frameGeometry();
    // The size hint stands in for the size of a dialog not yet shown. A frame centred on (500,
    // 400) and a hint of 400 by 300 put the top left corner at (300, 250).
    dialog->move(frame.center() - QPoint(dialog->sizeHint().width() / 2, dialog->sizeHint().height() / 2));
  }
  RegisterDialog(DialogKind::OpenWith, dialog, kList, DialogRoleFirstFocus | DialogRoleCloseFirst);
  dialog->show();
  dialog->activateWindow();
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, kList));
  return dialog;
}
