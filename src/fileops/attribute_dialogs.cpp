#include "fileops/attribute_dialogs.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "fileops/attribute_workers.h"
#include "fileops/operation_dialogs.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/file_attrs.h"
#include "platform/help_manager.h"
#include "platform/pm.h"
#include "resources/message_ids.h"

namespace {

// The order is shared by kLabels, kAttributeButtons, radios_ and the state's attributes array:
// index i means the same attribute in each, so a reordering has to be made in all of them.
constexpr ULONG kBits[4] = {FILE_READONLY, FILE_HIDDEN, FILE_SYSTEM, FILE_ARCHIVED};

QString ResourceText(const char* text) { return MenuTextFromResource(text).label; }

// What the two dialogs share: the state they set up, the buttons, the keys and the end.
class ChangeDialog : public QDialog {
 public:
  ChangeDialog(USHORT id, DialogKind kind, QWidget* owner) : QDialog(owner), kind_(kind) { WinSetWindowId(this, id); }

  DialogKind kind() const { return kind_; }
  OperationState* state() const { return state_; }
  // The state arrives after construction, so handlers connected in the constructors must cope with
  // a null state().
  void SetState(OperationState* state) { state_ = state; }

  // Without a change: the state freed, the window idle, the active file window focused.
  void Cancel() {
    // Closing can arrive here more than once, through the button, reject and closeEvent, and also
    // after Set. ended_ makes the later calls do nothing, so the state is not given up twice.
    if (ended_) return;
    // Kept in a local because End clears state_.
    OperationState* state = state_;
    End();
    CancelOperationDialog(this, state);
  }

 protected:
  QPushButton* Button(USHORT id, const char* text) {
    auto* button = new QPushButton(ResourceText(text), this);
    WinSetWindowId(button, id);
    button->setAccessibleName(ResourceText(text).remove('&'));
    // Without this Qt would let a button with the focus take over Enter; Enter stays with the one
    // made default, which is Set.
    button->setAutoDefault(false);
    return button;
  }

  // The Set, Cancel and Help column.
  QVBoxLayout* Buttons(USHORT set, USHORT cancel, USHORT help) {
    auto* column = new QVBoxLayout;
    QPushButton* start = Button(set, "~Set");
    start->setDefault(true);
    QPushButton* stop = Button(cancel, "~Cancel");
    QPushButton* helpButton = Button(help, "~Help");
    WinSetHelpButton(helpButton);
    connect(start, &QPushButton::clicked, this, [this] { Set(); });
    connect(stop, &QPushButton::clicked, this, [this] { Cancel(); });
    column->addWidget(start);
    column->addWidget(stop);
    column->addWidget(helpButton);
    column->addStretch();
    return column;
  }

  // The change is taken from the controls; false keeps the dialog open.
  virtual bool Collect() = 0;
  // Called by Set after the dialog has ended, so an override must work from the state it is given
  // and not from state(), which is null by then.
  virtual bool Start(OperationState* state) = 0;

  // Collect comes before End because it writes through state(), which End clears. When Collect
  // refuses, nothing has been changed yet and the dialog goes on with its state. The change starts
  // last, once the dialog is unregistered and hidden and the file window has the focus back.
  void Set() {
    if (ended_ || !state_ || !Collect()) return;
    OperationState* state = state_;
    FileWindowData* source = state->sourceWindow;
    End();
    hide();
    // Deleted later and not at once, since this runs inside the clicked signal of one of the
    // dialog's own buttons.
    deleteLater();
    if (source) {
      source->pauseWindow = nullptr;
      SetFocusIfAllowed(source->container ? source->container : source->dialog);
    }
    Start(state);
  }

  // OperationDialogKeys gets each key first, on press and on release; only what it does not take
  // reaches Qt's handling, where Esc leads to reject and so to Cancel.
  void keyPressEvent(QKeyEvent* event) override {
    if (!OperationDialogKeys(this, event)) QDialog::keyPressEvent(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    if (!OperationDialogKeys(this, event)) QDialog::keyReleaseEvent(event);
  }
  void reject() override { Cancel(); }
  void closeEvent(QCloseEvent* event) override {
    Cancel();
    event->accept();
  }

 private:
  // Marks the dialog as ended and takes it off the registry without touching the state itself.
  // Callers must have copied state_ before.
  void End() {
    ended_ = true;
    state_ = nullptr;
    UnregisterDialog(this);
  }

  DialogKind kind_;
  OperationState* state_ = nullptr;
  bool ended_ = false;
};

class AttributesDialog : public ChangeDialog {
 public:
  explicit AttributesDialog(QWidget* owner) : ChangeDialog(DLG_ATTRIBUTES, DialogKind::Attributes, owner) {
    auto* row = new QHBoxLayout(this);
    auto* groups = new QGridLayout;
    static constexpr const char* kLabels[4] = {"Read Only (R)", "Hidden (H)", "System (S)", "Archive (A)"};
    for (int i = 0; i < 4; ++i) {
      auto* box = new QGroupBox(kLabels[i], this);
      auto* column = new QVBoxLayout(box);
      const AttributeButtons& ids = kAttributeButtons[i];
      const struct {
        USHORT id;
        const char* text;
        LONG choice;
      } choices[] = {{ids.noChange, "No Change", 0},
                     {ids.clear, "Clear", -static_cast<LONG>(kBits[i])},
                     {ids.set, "Set", static_cast<LONG>(kBits[i])}};
      auto* group = new QButtonGroup(box);
      for (const auto& c : choices) {
        auto* radio = new QRadioButton(c.text, box);
        WinSetWindowId(radio, c.id);
        radio->setAccessibleName(QString("%1 %2").arg(kLabels[i], c.text));
        group->addButton(radio);
        column->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, [this, i, choice = c.choice](bool on) {
          if (on && state()) state()->attributes[i] = choice;
        });
        radios_[i].push_back(radio);
      }
      groups->addWidget(box, i / 2, i % 2);
    }
    auto* note = new QLabel("Change applied to all selected files.", this);
    groups->addWidget(note, 2, 0, 1, 2);
    row->addLayout(groups);
    row->addLayout(Buttons(DID_ATTRIBUTES_SET, DID_ATTRIBUTES_CANCEL, DID_ATTRIBUTES_HELP));
  }

  // Needs the state to be set already, so that the toggled signals store 0 for each attribute. The
  // front button is No Change because it comes first in choices.
  void CheckNoChange() {
    for (auto& group : radios_) group.front()->setChecked(true);
  }

 protected:
  bool Collect() override {
    // Reads the buttons afresh by position, 1 for Clear and 2 for Set, so the order of choices in
    // the constructor must not change. Nothing is refused here: four times No Change is accepted
    // too.
    for (int i = 0; i < 4; ++i) {
      LONG choice = 0;
      if (radios_[i][1]->isChecked()) choice = -static_cast<LONG>(kBits[i]);
      if (radios_[i][2]->isChecked()) choice = static_cast<LONG>(kBits[i]);
      state()->attributes[i] = choice;
    }
    return true;
  }
  bool Start(OperationState* state) override { return StartAttributeChange(state); }

 private:
  std::vector<QRadioButton*> radios_[4];
};

class DateTimeDialog : public ChangeDialog {
 public:
  explicit DateTimeDialog(QWidget* owner) : ChangeDialog(DLG_DATETIME, DialogKind::DateTime, owner) {
    WinSetWindowText(this, "Set File Date/Time");
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* fields = new QHBoxLayout;
    struct Spin {
      const char* label;
      const char* name;
      int low, high;
    };
    // In the order of the state's fields; shown month, day, year, then hour, minute, second.
    static constexpr Spin kSpins[6] = {{"Mo.", "Month", 1, 12},   {"Day", "Day", 1, 31},
                                       {"Yr.", "Year", 1970, 2099}, {"Hr.", "Hour", 0, 23},
                                       {"Min.", "Minute", 0, 59}, {"Sec.", "Second", 0, 59}};
    for (int group = 0; group < 2; ++group) {
      auto* box = new QGroupBox(group == 0 ? "Date" : "Time", this);
      auto* grid = new QGridLayout(box);
      for (int i = group * 3; i < group * 3 + 3; ++i) {
        auto* spin = new QSpinBox(box);
        WinSetWindowId(spin, kDateTimeSpins[i]);
        spin->setRange(kSpins[i].low, kSpins[i].high);
        spin->setAccessibleName(kSpins[i].name);
        // The year takes four digits: today's dates lie past 1999.
        spin->setMinimumWidth(spin->fontMetrics().horizontalAdvance(i == 2 ? "00000" : "000") + 28);
        auto* label = new QLabel(kSpins[i].label, box);
        label->setBuddy(spin);
        grid->addWidget(label, 0, i % 3);
        grid->addWidget(spin, 1, i % 3);
        // The end of a spin or of typing takes all six into the state.
        connect(spin, &QSpinBox::editingFinished, this, [this] { Read(); });
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this] { Read(); });
        spins_[i] = spin;
      }
      fields->addWidget(box);
    }
    left->addLayout(fields);
    left->addWidget(new QLabel("Change applied to all selected files", this));
    row->addLayout(left);
    row->addLayout(Buttons(DID_DATETIME_SET, DID_DATETIME_CANCEL, DID_DATETIME_HELP));
  }

  // The spin buttons and the state from the file's last write, else the fields' lowest values.
  void Preset(const char* path) {
    FILESTATUS3 status{};
    if (path && DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR) {
      // The file system keeps the year counted from 1980 and the seconds halved: a year of 44
      // shows as 2024, and a twosecs of 22 as 44 seconds, so an odd second never appears here.
      const int values[6] = {status.fdateLastWrite.month,         status.fdateLastWrite.day,
                             status.fdateLastWrite.year + 1980,   status.ftimeLastWrite.hours,
                             status.ftimeLastWrite.minutes,       status.ftimeLastWrite.twosecs * 2};
      for (int i = 0; i < 6; ++i) spins_[i]->setValue(values[i]);
    }
    // Needed even after setValue, which gives no signal when the value stays the same, and when no
    // path was given or the query failed. The state then holds January 1, 1970, 00:00:00.
    Read();
  }

  void FocusDay() { spins_[1]->setFocus(); }

 protected:
  bool Collect() override {
    // A value typed but not yet confirmed counts as well.
    for (QSpinBox* spin : spins_) spin->interpretText();
    Read();
    if (platform::IsValidDateTime(DateTimeOf(*state()))) return true;
    ReportWarning(msg::NoSuchDate);
    FocusDay();
    return false;
  }
  bool Start(OperationState* state) override { return StartDateTimeChange(state); }

 private:
  void Read() {
    OperationState* s = state();
    // Null once the dialog has ended; a spin button losing the focus as the dialog hides may still
    // signal.
    if (!s) return;
    // Only the year, index 2, is shifted: 2024 is stored as 124, and DateTimeOf adds the 1900
    // again.
    for (int i = 0; i < 6; ++i) s->dateTime[i] = spins_[i]->value() - (i == 2 ? 1900 : 0);
  }

  QSpinBox* spins_[6] = {};
};

// Just inside the main window's lower left corner, raised by lift.
void PlaceLowerLeft(QDialog* dialog, int lift) {
  HWND frame = g_windows ? g_windows->frame : nullptr;
  if (!frame || !frame->isVisible()) return;
  const QRect area = frame->geometry();
  const int height = dialog->frameGeometry().height();
  // With the area's bottom at 767, a dialog 200 high and a lift of 40, the top comes to 767 - 200
  // - 8 - 40 = 519. The max keeps the dialog's top from rising above the main window when that is
  // too low to hold it.
  dialog->move(area.left() + 8, std::max(area.top(), area.bottom() - height - 8 - lift));
}

// The prefix ends with an open bracket that the suffix closes, giving "( 1 file)" or "( 3 files
// )".
void SetTitle(QDialog* dialog, const char* prefix, ULONG count) {
  char title[128];
  std::snprintf(title, sizeof title, "%s%d%s", prefix, static_cast<int>(count), count == 1 ? " file)" : " files )");
  WinSetWindowText(dialog, title);
}

// Steps shared by both dialogs: the state, the registry, the frame, the selection, the title and
// the window's operation code. nullptr when the dialog did not open.
template <class Dialog>
Dialog* OpenChangeDialog(FileWindowData* window, DialogKind kind, USHORT firstFocus, USHORT code, const char* title) {
  if (!window || !g_windows || !g_windows->client) return nullptr;
  if (const auto open = OpenDialogOfKind(kind)) {
    open->dialog->activateWindow();
    WinSetFocus(HWND_DESKTOP, FirstFocusControl(*open));
    return nullptr;
  }
  if (!WindowFree(*window)) return nullptr;
  OperationState* state = AllocOperationState();
  if (!state) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    return nullptr;
  }
  auto* dialog = new Dialog(g_windows->client);
  state->dialog = dialog;
  state->sourceWindow = window;
  SetOperationOf(window, state);
  ProposeOtherWindow(state);
  TakeSourceWindow(state);
  dialog->SetState(state);
  DialogEntry entry;
  entry.kind = kind;
  entry.dialog = dialog;
  entry.firstFocusId = firstFocus;
  entry.roles = DialogRoleFileKeys | DialogRoleFirstFocus | DialogRoleCloseFirst;
  entry.source = window;
  RegisterDialog(std::move(entry));
  SetupDialogFrame(dialog);
  // The title counts these files, and Set changes these, whatever the selection is by then.
  if (!ChooseSelection(state)) {
    dialog->Cancel();
    ReportWarning(msg::NoFilesSelected);
    return nullptr;
  }
  SetTitle(dialog, title, static_cast<ULONG>(state->chosen.size()));
  window->activity.Hold(code, state->control);
  return dialog;
}

// Shown and sized before it is placed, because PlaceLowerLeft measures the frame's height, and the
// window's border is not known before it is shown.
void ShowDialog(QDialog* dialog, int lift) {
  dialog->show();
  dialog->adjustSize();
  PlaceLowerLeft(dialog, lift);
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace

HWND OpenAttributesDialog(FileWindowData* window) {
  auto* dialog = OpenChangeDialog<AttributesDialog>(window, DialogKind::Attributes, DID_ATTRIBUTES_SET, OP_ATTRIBUTES,
                                                    "Change File Attributes - ( ");
  if (!dialog) return nullptr;
  // Must follow OpenChangeDialog, which sets the state that the buttons write into.
  dialog->CheckNoChange();
  ShowDialog(dialog, 0);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, DID_ATTRIBUTES_SET));
  return dialog;
}

HWND OpenDateTimeDialog(FileWindowData* window) {
  auto* dialog = OpenChangeDialog<DateTimeDialog>(window, DialogKind::DateTime, kDateTimeSpins[1], OP_DATETIME,
                                                  "Change File Date/Time - ( ");
  if (!dialog) return nullptr;
  // The cursored file's date and time to begin with.
  FileRecord* cursored = window->currentRecord;
  // The window's current record goes first; the model's cursored one is asked only when there is
  // none.
  if (!cursored && window->model) cursored = window->model->Cursored();
  std::string path;
  const bool named =
      cursored &&
      platform::JoinPath(window->directory, std::string_view(cursored->name, cursored->nameLength), path) == NO_ERROR;
  // Without a record or a path that can be joined, the fields start from their lowest values. The
  // path is a local string, used only during this call.
  dialog->Preset(named ? path.c_str() : nullptr);
  ShowDialog(dialog, 40);
  dialog->FocusDay();
  return dialog;
}
