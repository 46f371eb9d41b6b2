/*
 * Lets the user edit the name pattern, the attribute mask and the sort key that both file windows
 * are read by. A click on a check box or sort button changes the shared mask or setting at once,
 * while the pattern waits for Set or the "*.*" button. Those two copy the sort key into both
 * windows and end the dialog before calling refreshBoth, whose re-read then picks up the new
 * values. Cancel, Escape and closing the window skip the refresh and undo nothing.
 */
#include "filewin/filter_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <atomic>
#include <cstring>
#include <string>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "core/pane_geometry.h"
#include "messages/messages.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"
#include "resources/command_ids.h"
#include "resources/message_ids.h"
#include "settings/settings.h"

namespace {

constexpr USHORT kSystem = 2202, kHidden = 2204, kPattern = 2206, kSet = 2208, kAll = 2210, kCancel = 2212,
                 kHelp = 2214;
constexpr USHORT kSortIds[] = {cmd::SortName, cmd::SortExt, cmd::SortSize, cmd::SortDate, cmd::SortNone};
constexpr const char* kSortTexts[] = {"Name", "Ext", "Size", "Date", "None"};

// Only hands the key over; no records are reordered here. A read sorts by window->sortKey when it
// finishes, so this has to run before Close(true) starts the refresh.
void SortBothWindows() {
  if (!g_settings) return;
  for (FileWindowData* window : {g_fileWindow1, g_fileWindow2})
    if (window) window->sortKey = g_settings->sort;
}

class FilterDialog : public QDialog {
 public:
  FilterDialog(QWidget* owner, void (*refreshBoth)()) : QDialog(owner), refreshBoth_(refreshBoth) {
    setAttribute(Qt::WA_DeleteOnClose);
    WinSetWindowId(this, ID_FILTER_DIALOG);
    setWindowTitle("File Filter and Sort Options");
    auto* layout = new QVBoxLayout(this);

    auto* filter = new QGroupBox("File Filter  -  Limit 40 Char", this);
    auto* filterRow = new QHBoxLayout(filter);
    pattern_ = new QComboBox(filter);
    WinSetWindowId(pattern_, kPattern);
    pattern_->setEditable(true);
    // Enter in an editable combo box would otherwise add the typed text to the list, past the
    // rules of AddToFilterHistory.
    pattern_->setInsertPolicy(QComboBox::NoInsert);
    pattern_->setAccessibleName("File filter");
    pattern_->lineEdit()->setMaxLength(40);
    pattern_->setMinimumContentsLength(24);
    filterRow->addWidget(pattern_, 1);
    layout->addWidget(filter);

    auto* middle = new QHBoxLayout;
    auto* include = new QGroupBox("Include", this);
    auto* includeColumn = new QVBoxLayout(include);
    const ULONG mask = g_globals ? g_globals->searchAttributes : 0;
    for (auto [id, text, bit] : {std::tuple{kSystem, "System", FILE_SYSTEM}, std::tuple{kHidden, "Hidden", FILE_HIDDEN}}) {
      auto* box = new QCheckBox(text, include);
      WinSetWindowId(box, id);
      // Set before toggled is connected: the handler flips the bit, so a box that starts out
      // checked would otherwise clear its own bit in the mask.
      box->setChecked(mask & bit);
      const ULONG b = bit;
      // The mask changes at once; it takes effect at the next read, even after Cancel.
      connect(box, &QCheckBox::toggled, this, [b](bool) {
        if (g_globals) std::atomic_ref<ULONG>(g_globals->searchAttributes).fetch_xor(b);
      });
      includeColumn->addWidget(box);
    }
    middle->addWidget(include);
    auto* sort = new QGroupBox("Sort By", this);
    auto* sortColumn = new QVBoxLayout(sort);
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < std::size(kSortIds); ++i) {
      auto* radio = new QRadioButton(kSortTexts[i], sort);
      WinSetWindowId(radio, kSortIds[i]);
      group->addButton(radio, kSortIds[i]);
      radio->setChecked(g_settings && g_settings->sort == kSortIds[i]);
      sortColumn->addWidget(radio);
    }
    connect(group, &QButtonGroup::idClicked, this, [](int id) {
      if (g_settings) g_settings->sort = static_cast<USHORT>(id);
    });
    middle->addWidget(sort);
    layout->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    auto button = [&](USHORT id, const char* text) { return AddDialogButton(this, buttons, id, text); };
    set_ = button(kSet, "~Set");
    set_->setDefault(true);
    QPushButton* all = button(kAll, "*~.*");
    QPushButton* cancel = button(kCancel, "~Cancel");
    QPushButton* help = button(kHelp, "~Help");
    WinSetHelpButton(help);
    layout->addLayout(buttons);

    // The 19 newest patterns; the 20th is kept but never offered.
    if (g_globals)
      for (int i = 0; i < 19; ++i)
        if (g_globals->filterList[i][0]) pattern_->addItem(DisplayText(FieldText(g_globals->filterList[i])));
    // Comes after the items, since the first item added to an empty combo box becomes current and
    // puts its own text into the field.
    pattern_->setEditText("*.*");
    connect(pattern_, &QComboBox::editTextChanged, this, [this](const QString& text) { set_->setEnabled(!text.isEmpty()); });
    connect(set_, &QPushButton::clicked, this, [this] { Set(); });
    connect(all, &QPushButton::clicked, this, [this] { AllFiles(); });
    connect(cancel, &QPushButton::clicked, this, [this] { End(); });
  }

  void Set() {
    const std::string text(FilterTextOf(TextBytes(pattern_->currentText())));
    if (!FilterPatternUsable(text)) {
      ReportError(msg::PatternUnusable, ERROR_BEEP, ERROR_HOLD);
      pattern_->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (g_globals && !text.empty()) {
      AddToFilterHistory(*g_globals, text);
      CopyText(g_globals->filterPattern, text);
    }
    SortBothWindows();
    if (g_settings && g_globals) StoreFilterList(*g_settings, *g_globals);  // no profile: memory only
    Close(true);
  }

  void AllFiles() {
    if (g_globals) CopyText(g_globals->filterPattern, "*.*");
    SortBothWindows();
    Close(true);
  }

  void End() { Close(false); }

 protected:
  void reject() override { End(); }
  void closeEvent(QCloseEvent* event) override {
    End();
    event->accept();
  }

 private:
  // The buttons, Escape and the window's close all lead here; ended_ lets only the first through,
  // so refreshBoth_ runs at most once. It is set before EndModelessDialog so that a close event
  // raised inside that call returns at once. refreshBoth_ is read from the object afterwards, so
  // the dialog must not be deleted on the spot.
  void Close(bool refresh) {
    if (ended_) return;
    ended_ = true;
    EndModelessDialog(this);
    if (refresh && refreshBoth_) refreshBoth_();
  }

  void (*refreshBoth_)();
  QComboBox* pattern_ = nullptr;
  QPushButton* set_ = nullptr;
  bool ended_ = false;
};

}  // namespace

std::string_view FilterTextOf(std::string_view text) { return CutOnCharacter(text, 39); }

bool FilterPatternUsable(std::string_view pattern) { return pattern.find_first_of("\\/:") == std::string_view::npos; }

bool AddToFilterHistory(AppGlobals& globals, std::string_view pattern) {
  pattern = FilterTextOf(pattern);
  if (pattern.empty() || pattern == "*.*") return false;
  // A repeat is not moved to the front. Only entries 0 to 18 are compared, so a pattern sitting in
  // entry 19 can go in a second time.
  for (int i = 0; i < 19; ++i)
    if (FieldText(globals.filterList[i]) == pattern) return false;
  // Entries 0 to 18 move to 1 to 19, overwriting the oldest. The ranges overlap, hence memmove,
  // and entry 0 may be written only after it.
  std::memmove(globals.filterList[1], globals.filterList[0], sizeof globals.filterList[0] * 19);
  CopyText(globals.filterList[0], pattern);
  return true;
}

HWND OpenFilterDialog(void (*refreshBoth)()) {
  // An open dialog keeps the refreshBoth it was built with; the one passed now is dropped.
  if (HWND open = RaiseDialogOfKind(DialogKind::Filter)) return open;
  auto* dialog = new FilterDialog(g_windows ? g_windows->client : nullptr, refreshBoth);
  RegisterDialog(DialogKind::Filter, dialog, kPattern, DialogRoleFirstFocus);
  SetupDialogFrame(dialog);
  dialog->show();
  // Just inside the main window's lower left corner.
  if (HWND frame = g_windows ? g_windows->frame : nullptr; frame && frame->isVisible()) {
    const QRect f = frame->frameGeometry();
    const int border = g_layout.border > 0 ? g_layout.border : 4;
    // Runs after show(), because frameGeometry() counts the title bar and borders only once the
    // window is shown. With a frame whose left is 100 and bottom 699, a border of 4 and a dialog
    // 300 high, the dialog goes to 104, 395.
    dialog->move(f.left() + border, f.bottom() - dialog->frameGeometry().height() - border);
  }
  dialog->raise();
  dialog->activateWindow();
  if (HWND field = WinWindowFromID(dialog, kPattern)) {
    field->setFocus(Qt::OtherFocusReason);
    if (auto* box = qobject_cast<QComboBox*>(field)) box->lineEdit()->selectAll();
  }
  return dialog;
}
