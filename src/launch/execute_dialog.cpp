/*
 * Turns a command text into a session. The text is copied into a heap record, split into program
 * and rest and classified by application type and name; the result sets the label, the caption and
 * the check boxes. Go repeats this on the field's current text and hands program, inputs and
 * argument vector to StartSession. Results flow back through the record, so the session type of
 * one classification is the input of the next. The record belongs to the dialog until it closes.
 */
#include "launch/execute_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cctype>
#include <cstring>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "fileops/operation_dialogs.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/file_window_hooks.h"
#include "launch/launch.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/dos.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"
#include "platform/session.h"
#include "resources/message_ids.h"
#include "settings/settings.h"

namespace {

constexpr USHORT kDialog = 5100, kEntryFrame = 5116, kButtonFrame = 5118, kOptionFrame = 5120;
constexpr USHORT kCombo = 5102, kWindowed = 5104, kAutoClose = 5106, kGo = 5110, kCancel = 5112, kHelp = 5114,
                 kLabel = 5122;

// The part is found wherever it stands in the text, not just at the end, and the caller must pass
// upper case.
bool Has(const std::string& upper, const char* part) { return upper.find(part) != std::string::npos; }

std::string FileNameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

bool WindowsLoaderExists() {
  FILESTATUS3 status{};
  return g_globals && g_globals->windowsLoader[0] &&
         DosQueryPathInfo(g_globals->windowsLoader, FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

void FocusActive() {
  if (FileWindowData* active = ActiveFileWindowData())
    SetFocusIfAllowed(active->container ? active->container : active->dialog);
}

// Allocated by OpenExecuteDialog on the program heap and freed by Finish. The texts are fixed-size
// fields, filled through CopyText.
struct ExecuteDialogState {
  USHORT cb;
  ULONG autoClose;
  ULONG windowedState;
  ULONG appType;
  char command[260];
  char program[260];
  char inputs[260];
  char title[128];
  char caption[128];
  USHORT sessionType;  // of the request, kept between Go presses
  FileWindowData* window;
};

class ExecuteDialog : public QDialog {
 public:
  ExecuteDialog(QWidget* owner, ExecuteDialogState* state) : QDialog(owner), state_(state) {
    WinSetWindowId(this, kDialog);
    auto* grid = new QGridLayout(this);
    auto* entryFrame = Frame(kEntryFrame);
    auto* entryGrid = new QGridLayout(entryFrame);
    label_ = new QLabel(this);
    WinSetWindowId(label_, kLabel);
    combo_ = new QComboBox(this);
    WinSetWindowId(combo_, kCombo);
    combo_->setEditable(true);
    // The combo box must not add entries by itself on Enter: Go inserts them after comparing with
    // the history.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->lineEdit()->setMaxLength(260);
    combo_->setMinimumWidth(360);
    label_->setBuddy(combo_);
    entryGrid->addWidget(label_, 0, 0);
    entryGrid->addWidget(combo_, 0, 1);
    auto* optionFrame = Frame(kOptionFrame);
    auto* optionRow = new QHBoxLayout(optionFrame);
    windowed_ = new QCheckBox(MenuTextFromResource("Windowed").label, this);
    WinSetWindowId(windowed_, kWindowed);
    autoClose_ = new QCheckBox(MenuTextFromResource("Auto Close").label, this);
    WinSetWindowId(autoClose_, kAutoClose);
    optionRow->addWidget(windowed_);
    optionRow->addWidget(autoClose_);
    auto* buttonFrame = Frame(kButtonFrame);
    auto* buttons = new QVBoxLayout(buttonFrame);
    go_ = Button(kGo, "~Go");
    go_->setDefault(true);
    auto* cancel = Button(kCancel, "~Cancel");
    auto* help = Button(kHelp, "~Help");
    WinSetHelpButton(help);
    buttons->addWidget(go_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    grid->addWidget(entryFrame, 0, 0);
    grid->addWidget(optionFrame, 1, 0);
    grid->addWidget(buttonFrame, 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);

    // Runs for typing, for a pick from the list and for setEditText, so Fill and Go also pass
    // through here when they change the text.
    connect(combo_, &QComboBox::editTextChanged, this, [this](const QString& text) {
      CopyText(state_->command, TextBytes(text));
      Update();
    });
    connect(windowed_, &QCheckBox::toggled, this, [this](bool on) {
      state_->windowedState = on ? kWindowedState : kFullScreenState;
      // Comes before Update, whose classification may disable the box again, for instance for a
      // program of session type 3.
      autoClose_->setEnabled(on);
      Update();
    });
    connect(autoClose_, &QCheckBox::toggled, this, [this](bool on) { state_->autoClose = on ? 1 : 0; });
    connect(go_, &QPushButton::clicked, this, [this] { Go(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
  }

  QComboBox* combo() const { return combo_; }
  QCheckBox* windowed() const { return windowed_; }
  QCheckBox* autoClose() const { return autoClose_; }
  ExecuteDialogState* state() const { return state_; }

  // The field's text is a name rather than a command line while it is a path the dialog put there.
  void Fill(const std::string& path) {
    // Set first, because setEditText can run Update at once and Names must already hold the path
    // then; otherwise a path with blanks could be split at its first blank. An empty path clears
    // the field and drops out of Names.
    filled_ = path;
    combo_->setEditText(DisplayText(path));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (!filled_.empty()) names.push_back(filled_);
    if (state_ && state_->window && state_->window->cursoredPath[0]) names.emplace_back(state_->window->cursoredPath);
    return names;
  }

  // Works from state_->command, not from the field, so the command and the windowed state must be
  // stored before the call. The session type goes in as the current one and is replaced just when
  // the text names a program.
  void Update() {
    const CommandView view =
        ViewOfCommand(state_->command, state_->windowedState == kWindowedState, state_->sessionType, Names());
    label_->setText(DisplayText(view.label));
    if (view.isProgram) {
      const Classification& c = view.classification;
      windowed_->setEnabled(c.windowedEnabled);
      autoClose_->setEnabled(c.autoCloseEnabled);
      if (c.forceAutoClose) state_->autoClose = 1;
      state_->sessionType = c.sessionType;
      CopyText(state_->program, c.program);
      CopyText(state_->inputs, c.inputs);
      CopyText(state_->title, c.title);
    } else {
      windowed_->setEnabled(true);
      autoClose_->setEnabled(state_->windowedState == kWindowedState);
    }
    CopyText(state_->caption, view.caption);
    setWindowTitle(DisplayText(FieldText(state_->caption)));
  }

  void Go() {
    // The field is read again because state_->command may hold the cursored path from the last
    // activation; what starts is the text the user sees.
    const std::string command = TextBytes(combo_->currentText());
    CopyText(state_->command, command);
    // The history: compared with the list's first 19 items, newest first.
    bool found = command.empty();
    // An empty command counts as found and so is not stored. Past the end of a shorter list
    // itemText gives an empty string, which cannot equal a non-empty command.
    for (int i = 0; i < 19 && !found; ++i) found = TextBytes(combo_->itemText(i)) == command;
    if (!found && g_settings && RememberCommand(g_settings->execList, command)) combo_->insertItem(0, DisplayText(command));
    combo_->setEditText(DisplayText(command));

    const CommandView view =
        ViewOfCommand(command, state_->windowedState == kWindowedState, state_->sessionType, Names());
    std::string program, inputs, title;
    std::vector<std::string> arguments;
    if (view.isProgram || view.split.named) {
      // A file's name is data: the program gets its words as an argument vector, never a shell.
      const Classification c = view.isProgram ? view.classification
                                              : ClassifyExecutable(view.split.program, view.split.rest,
                                                                   state_->windowedState == kWindowedState,
                                                                   state_->sessionType);
      ApplyChecks(c);
      state_->sessionType = c.sessionType;
      program = c.program;
      inputs = c.inputs;
      title = c.title;
      arguments = c.arguments;
    } else {
      // A command line: the user's shell runs it, the one place where a shell reads a text.
      title = command;
      // The inputs are the text shown for the start. The child's argument vector is "-c" and the
      // whole command as one element, so its blanks and quotes reach the shell unsplit.
      inputs = " /C " + command;
      program = g_globals->commandProcessor;
      arguments = {"-c", command};
      if (state_->windowedState == kWindowedState) {
        state_->sessionType = 2;
        autoClose_->setEnabled(true);
      } else {
        state_->sessionType = 1;
      }
    }
    CopyText(state_->program, program);
    CopyText(state_->inputs, inputs);
    CopyText(state_->title, title);
    // With Auto Close off the session stays open after the program ends, so its output can still
    // be read.
    const USHORT control = state_->autoClose ? 0 : SSF_CONTROL_NOAUTOCLOSE;
    SessionExtras extras;
    extras.arguments = &arguments;
    extras.displayName = FieldText(state_->title).empty() ? FileNameOf(program) : std::string(state_->title);
    StartSession(program.c_str(), inputs.c_str(), state_->title, nullptr, false, 0, state_->sessionType, control, 1,
                 extras);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!OperationDialogKeys(this, event)) QDialog::keyPressEvent(event);
  }
  bool event(QEvent* event) override {
    // Each activation takes the creating window's cursored file as the command text again.
    if (event->type() == QEvent::WindowActivate && state_ && state_->window) {
      CopyText(state_->command, state_->window->cursoredPath);
      Update();
    }
    return QDialog::event(event);
  }
  void closeEvent(QCloseEvent* event) override {
    Finish();
    QDialog::closeEvent(event);
  }
  void reject() override { close(); }

 private:
  QFrame* Frame(USHORT id) {
    auto* frame = new QFrame(this);
    WinSetWindowId(frame, id);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
  }
  QPushButton* Button(USHORT id, const char* text) {
    auto* button = new QPushButton(MenuTextFromResource(text).label, this);
    WinSetWindowId(button, id);
    // Qt makes push buttons in a dialog auto-default; with that off, a focused Cancel or Help does
    // not take the default role from Go.
    button->setAutoDefault(false);
    return button;
  }
  void ApplyChecks(const Classification& c) {
    windowed_->setEnabled(c.windowedEnabled);
    autoClose_->setEnabled(c.autoCloseEnabled);
    if (c.forceAutoClose) state_->autoClose = 1;
  }
  // A second call finds state_ null and returns, so the record is freed once. Unregistering comes
  // first, so that OpenDialog no longer finds a dialog whose record is gone. deleteLater is needed
  // because this runs inside the dialog's own close event.
  void Finish() {
    if (!state_) return;
    UnregisterDialog(this);
    if (platform::AppHeap* heap = platform::ProgramHeap()) platform::DeleteRecord(*heap, state_);
    state_ = nullptr;
    SaveSettings();  // the history
    deleteLater();
    FocusActive();
  }

  ExecuteDialogState* state_;
  QLabel* label_;
  QComboBox* combo_;
  QCheckBox *windowed_, *autoClose_;
  QPushButton* go_;
  std::string filled_;
};

ExecuteDialog* OpenDialog() {
  const auto open = OpenDialogOfKind(DialogKind::Execute);
  return open ? static_cast<ExecuteDialog*>(open->dialog) : nullptr;
}

// Ignores a closed or hidden dialog and a selection count other than one. The window need not be
// the one the dialog was opened for, since Fill records the path for Names. A file that is no
// program empties the field.
void TrackOneSelected(FileWindowData* window) {
  ExecuteDialog* dialog = OpenDialog();
  if (!dialog || !dialog->isVisible() || !window || SelectedCount(window) != 1) return;
  dialog->Fill(IsProgramFile(window->cursoredPath) ? window->cursoredPath : "");
}

}  // namespace

// The first matching branch wins. Programs of this system are recognised before the name is looked
// at; .BAT and .CMD go by name alone, and the branches that test a type also need .COM or .EXE in
// the name. A DOS program gives session type 7 when windowed, with Auto Close left to the user,
// and type 4 with Auto Close forced when not.
Classification ClassifyExecutable(const std::string& program, const std::string& inputs, bool windowed,
                                  USHORT currentType) {
  Classification c;
  const std::string path = Unquoted(program);
  ULONG type = 0;
  DosQueryAppType(path.c_str(), &type);
  const std::string upper = Upper(path);
  const bool comExe = Has(upper, ".COM") || Has(upper, ".EXE");
  c.program = path;
  c.inputs = inputs;
  c.title = FileNameOf(path);
  c.arguments = platform::SplitArguments(inputs);
  c.windowedEnabled = true;
  c.autoCloseEnabled = false;
  // Makes the runner the program and the file its one argument, in place of the words typed after
  // the name. With " /C " and C:\JOBS\Run.bat the inputs read " /C C:\JOBS\RUN.BAT" and the title
  // RUN.BAT, while the argument is made from the path as written.
  auto replaceBy = [&](const std::string& runner, const char* switchText) {
    c.program = runner;
    c.inputs = std::string(switchText) + upper;
    c.title = FileNameOf(upper);
    c.arguments = {platform::PathArgument(path)};  // the file's own spelling: names here keep their case
  };
  const USHORT byWindow = windowed ? 2 : 1;
  if (IsSystemProgram(path.c_str())) {
    if (type == APPTYPE_ELF_GUI) {
      c.suffix = " - (Linux GUI program)";
      c.sessionType = 3;
      c.windowedEnabled = false;
    } else {
      c.suffix = type == APPTYPE_SCRIPT ? " - (Linux script)" : " - (Linux program)";
      c.sessionType = byWindow;
      c.autoCloseEnabled = windowed;
    }
  } else if (type == FAPPTYP_DOS && comExe) {
    c.suffix = " - (DOS executable)";
    c.sessionType = windowed ? 7 : 4;
    c.autoCloseEnabled = windowed;
    c.forceAutoClose = !windowed;
  } else if (Has(upper, ".BAT")) {
    c.suffix = " - (DOS batch)";
    c.sessionType = windowed ? 7 : 4;
    c.autoCloseEnabled = windowed;
    c.forceAutoClose = !windowed;
    replaceBy(g_globals ? g_globals->shell : "", " /C ");
  } else if (type == FAPPTYP_NOTWINDOWCOMPAT && comExe) {
    c.suffix = " - (OS/2 full screen only, 16-bit)";
    c.sessionType = 1;
    c.windowedEnabled = false;
  } else if (type == 0x4001 && comExe) {
    c.suffix = " - (OS/2 full screen only, 32-bit)";
    c.sessionType = 1;
    c.windowedEnabled = false;
  } else if ((type == 0x000A || type == 0x4002 || type == 0x0002) && comExe) {
    c.suffix = type == 0x000A   ? " - (OS/2 or DOS windowable, 16-bit)"
               : type == 0x4002 ? " - (OS/2 windowable, 32-bit)"
                                : " - (OS/2 windowable, 16-bit)";
    c.sessionType = byWindow;
    c.autoCloseEnabled = windowed;
  } else if ((type == FAPPTYP_WINDOWSPROT || type == FAPPTYP_WINDOWSPROT31 || type == FAPPTYP_WINDOWSREAL) &&
             Has(upper, ".EXE")) {
    c.suffix = type == FAPPTYP_WINDOWSPROT     ? " - (Windows 3.0 Protected Mode)"
               : type == FAPPTYP_WINDOWSPROT31 ? " - (Windows 3.1 Protected Mode)"
                                               : " - (Windows Real Mode - Not Supported)";
    c.sessionType = windowed ? 18 : 4;
    // Without a loader on the disk the program itself stays the one to start, with the same
    // session type.
    if (WindowsLoaderExists()) replaceBy(g_globals->windowsLoader, " /K ");
  } else if ((type == 0x4003 || type == FAPPTYP_WINDOWAPI) && comExe) {
    c.suffix = type == 0x4003 ? " - (OS/2 PM, 32-bit)" : " - (OS/2 PM, 16-bit)";
    c.sessionType = 3;
    c.windowedEnabled = false;
  } else if (Has(upper, ".CMD")) {
    c.suffix = " - (OS/2 batch)";
    c.sessionType = byWindow;
    c.autoCloseEnabled = windowed;
    replaceBy(g_globals ? g_globals->commandProcessor : "", " /C ");
  } else if (type == 0 && comExe) {
    c.suffix = " - (Type not determinable)";
    c.sessionType = 1;
    c.windowedEnabled = false;
  } else {
    // No branch knows the file: the session type in force is handed back, so a caller that stores
    // it sees no change.
    c.sessionType = currentType;
    c.autoCloseEnabled = true;
  }
  return c;
}

// Tries the known names first, then a quoted text that is an existing file, then a quoted first
// word, and last a cut at the first blank. The order matters: with the name C:\MY APP.EXE, the
// command C:\MY APP.EXE /X gives that whole name and the rest " /X", where a cut at the blank
// would give C:\MY.
CommandSplit SplitCommand(const std::string& command, const std::vector<std::string>& names) {
  CommandSplit split;
  for (const std::string& name : names) {
    if (name.empty() || command.compare(0, name.size(), name) != 0) continue;
    // The name must end at a blank or with the command, otherwise C:\A.EXE would also match the
    // start of C:\A.EXEC.
    if (command.size() > name.size() && command[name.size()] != ' ') continue;
    split.program = Unquoted(name);
    split.rest = command.substr(name.size());
    split.named = true;
    return split;
  }
  // Wholly in double quotes: the form the dialog gives a path, so never a command line, even
  // when the file has gone since it was stored in the history.
  const bool pathForm = command.size() >= 2 && command.front() == '"' && command.back() == '"';
  if (pathForm) {
    FILESTATUS3 status{};
    const std::string inner = command.substr(1, command.size() - 2);
    // The inner text is taken whole when the disk knows it. If not, the quoted-word case below
    // takes over: "A.EXE" "B" then gives the program A.EXE and a rest that starts at the blank,
    // still marked as named.
    if (DosQueryPathInfo(inner.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR) {
      split.program = inner;
      split.named = true;
      return split;
    }
  }
  if (!command.empty() && command.front() == '"') {
    const std::size_t close = command.find('"', 1);
    // The second argument is a count: in "C:\A B.EXE" /X the closing quote is at index 11, so 10
    // characters are taken. Without a closing quote the remainder of the text is the program.
    split.program = command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    split.rest = close == std::string::npos ? "" : command.substr(close + 1);
    split.named = pathForm;
    return split;
  }
  const std::size_t blank = command.find(' ');
  // The rest keeps its leading blank: EDIT A.TXT gives EDIT and " A.TXT". Without a blank the
  // whole text is the program and the rest is empty.
  split.program = command.substr(0, blank);
  split.rest = blank == std::string::npos ? "" : command.substr(blank);
  return split;
}

// The classification is filled just for a program and keeps its defaults otherwise, so callers
// must look at isProgram first. The split is returned in both cases, since Go also needs its named
// flag.
CommandView ViewOfCommand(const std::string& command, bool windowed, USHORT currentType,
                          const std::vector<std::string>& names) {
  CommandView view;
  view.split = SplitCommand(command, names);
  if (IsProgramFile(view.split.program.c_str())) {
    view.isProgram = true;
    view.label = "Run";
    view.classification = ClassifyExecutable(view.split.program, view.split.rest, windowed, currentType);
    view.caption = "Executable File" + view.classification.suffix;
  } else {
    view.label = "Cmd";
    view.caption = "Command Line";
  }
  return view;
}

// The history must have 20 slots. The last one is left out of the comparison because the shift
// drops it: a text found there alone moves to the top without a second copy. The shift starts at
// slot 19 so that a slot is copied before it is overwritten.
bool RememberCommand(char (*history)[260], const std::string& text) {
  if (text.empty()) return false;
  for (int i = 0; i < 19; ++i)
    if (text == history[i]) return false;
  for (int i = 19; i > 0; --i) std::memcpy(history[i], history[i - 1], 260);
  CopyText(history[0], text);
  return true;
}

// One dialog at a time: an open one is brought forward as it stands, and the window passed in is
// then not used.
HWND OpenExecuteDialog(FileWindowData* window) {
  if (ExecuteDialog* open = OpenDialog()) {
    open->show();
    open->activateWindow();
    return open;
  }
  if (!g_windows || !window) return nullptr;
  platform::AppHeap* heap = platform::ProgramHeap();
  auto* state = heap ? platform::NewRecord<ExecuteDialogState>(*heap) : nullptr;
  if (!state) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    FocusActive();
    return nullptr;
  }
  state->window = window;
  auto* dialog = new ExecuteDialog(g_windows->client, state);
  SetupDialogFrame(dialog);
  dialog->setMinimumSize(dialog->sizeHint());
  if (g_windows->frame) {
    const QRect frame = g_windows->frame->frameGeometry();
    dialog->move(frame.center() - QPoint(dialog->sizeHint().width() / 2, dialog->sizeHint().height() / 2));
  }
  RegisterDialog(DialogKind::Execute, dialog, kGo, DialogRoleFileKeys | DialogRoleFirstFocus | DialogRoleCloseFirst);

  state->autoClose = 1;
  dialog->autoClose()->setChecked(true);
  state->windowedState = kWindowedState;
  dialog->windowed()->setChecked(true);
  // Up to 19 stored commands are listed, ending at the first empty slot. This comes before Fill
  // because the first item added to an empty combo box becomes its text.
  for (int i = 0; i < 19 && g_settings && g_settings->execList[i][0]; ++i)
    dialog->combo()->addItem(DisplayText(FieldText(g_settings->execList[i])));
  dialog->Fill(IsProgramFile(window->cursoredPath) ? window->cursoredPath : "");
  // Comes after Fill, whose change signal would overwrite the command. For a file that is no
  // program the field is empty while the record holds its path. Update is called directly, since
  // Fill sends no signal when the text stays the same.
  CopyText(state->command, window->cursoredPath);
  dialog->Update();
  dialog->show();
  dialog->activateWindow();
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, kGo));
  return dialog;
}

void ExecuteDialogTrackSelection(FileWindowData* window) { TrackOneSelected(window); }

void ExecuteDialogGo(HWND dialog) {
  if (auto* execute = dynamic_cast<ExecuteDialog*>(dialog)) execute->Go();
}
