/*
 * Shows the figures of one directory branch in a modeless dialog that a worker fills while it
 * walks the tree. OpenDirectoryInfo creates or reuses the dialog, takes a new number from
 * g_request and starts CountThread with that number and a copy of the path. The worker resets the
 * fields, writes running totals during the walk, and ends with the final totals and the
 * directory's own attributes. The worker writes to the dialog inside WinSendToGui, looking it up
 * again each time, since the user may close it or start another count meanwhile.
 */
#include "tree/directory_info.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/worker.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/dos_branch.h"
#include "platform/help_manager.h"
#include "resources/message_ids.h"
#include "tree/tree_state.h"

namespace {

constexpr USHORT kSummary = 3704, kSubdirectories = 3702, kFiles = 3714, kSize = 3716, kAllocated = 3718;
constexpr USHORT kReadOnly = 3706, kHidden = 3710, kSystem = 3708, kArchived = 3712;
constexpr USHORT kDate = 3720, kTime = 3722, kCancel = 2, kHelp = 3724;

// Each request takes the next number; a count whose number is no longer the latest stops and
// writes nothing more.
std::atomic<unsigned> g_request{0};

// Callers ask the registry at each use instead of keeping the pointer, and take null as "not
// open".
HWND OpenInfo() {
  const auto open = OpenDialogOfKind(DialogKind::Information);
  return open ? open->dialog : nullptr;
}

class DirectoryInfoDialog : public QDialog {
 public:
  explicit DirectoryInfoDialog(QWidget* owner) : QDialog(owner) {
    // Qt frees the dialog once it closes, so a pointer to it must not be kept from one GUI call to
    // the next.
    setAttribute(Qt::WA_DeleteOnClose);
    WinSetWindowId(this, ID_DIRECTORY_INFO);
    setWindowTitle("Directory Info");
    auto* grid = new QGridLayout(this);
    const struct {
      USHORT id;
      const char* label;
    } fields[] = {{kSummary, "Summary of:"}, {kSubdirectories, "Subdirectories:"}, {kFiles, "Files:"},
                  {kSize, "Size (Bytes):"}, {kAllocated, "Allocated Size (Bytes):"}};
    int row = 0;
    for (const auto& f : fields) {
      auto* label = new QLabel(f.label, this);
      auto* entry = new QLineEdit(this);
      WinSetWindowId(entry, f.id);
      entry->setReadOnly(true);
      entry->setMaxLength(256);
      // Drops the colon for screen readers: "Files:" becomes "Files".
      entry->setAccessibleName(QString(f.label).chopped(1));
      if (f.id != kSummary) entry->setAlignment(Qt::AlignRight);
      label->setBuddy(entry);
      grid->addWidget(label, row, 0);
      // The entry spans columns 1 to 3, which the date row further down splits into date, "at" and
      // time.
      grid->addWidget(entry, row++, 1, 1, 3);
    }
    const struct {
      USHORT id;
      const char* text;
    } boxes[] = {{kReadOnly, "Read Only"}, {kHidden, "Hidden"}, {kSystem, "System"}, {kArchived, "Archived"}};
    auto* attributes = new QHBoxLayout;
    for (const auto& b : boxes) {
      auto* box = new QCheckBox(b.text, this);
      WinSetWindowId(box, b.id);
      // They only show the attributes: clicks and keys do not reach them.
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
      box->setFocusPolicy(Qt::NoFocus);
      attributes->addWidget(box);
    }
    grid->addLayout(attributes, row++, 0, 1, 4);
    grid->addWidget(new QLabel("Created:", this), row, 0);
    auto* date = new QLabel(this);
    WinSetWindowId(date, kDate);
    grid->addWidget(date, row, 1);
    grid->addWidget(new QLabel("at", this), row, 2);
    auto* time = new QLabel(this);
    WinSetWindowId(time, kTime);
    grid->addWidget(time, row++, 3);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(MenuTextFromResource("~Cancel").label, this);
    WinSetWindowId(cancel, kCancel);
    auto* help = new QPushButton(MenuTextFromResource("~Help").label, this);
    WinSetWindowId(help, kHelp);
    WinSetHelpButton(help);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    grid->addLayout(buttons, row, 0, 1, 4);
    connect(cancel, &QPushButton::clicked, this, [this] { End(); });
  }

  // The Cancel button, Esc through reject() and the window's close box all end here.
  void End() { EndModelessDialog(this); }

 protected:
  void reject() override { End(); }
  void closeEvent(QCloseEvent* event) override {
    End();
    event->accept();
  }
};

// Writes a field only while the count is the latest and the dialog open.
bool Current(unsigned request) { return g_request == request && OpenInfo(); }

// Current is tested inside the GUI call: new requests are also taken on the GUI thread, so none
// can come between the test and the write. The lambda captures by reference and so relies on
// WinSendToGui returning only after it has run.
void SetText(unsigned request, USHORT id, const char* text) {
  WinSendToGui([&] {
    if (HWND dialog = Current(request) ? OpenInfo() : nullptr) WinSetDlgItemText(dialog, id, text);
  });
}

void SetNumber(unsigned request, USHORT id, std::uint64_t value) {
  char text[32];
  FormatThousands(value, text);
  SetText(request, id, text);
}

// Each figure is its own GUI call, so a newer request can come between two of them; the remaining
// ones are then dropped.
void ShowTotals(unsigned request, const platform::BranchTotals& t) {
  SetNumber(request, kSubdirectories, t.directories);
  SetNumber(request, kFiles, t.files);
  SetNumber(request, kSize, t.bytes);
  SetNumber(request, kAllocated, t.allocated);
}

// If the query fails, the boxes are cleared and date and time stay blank, except that a drive root
// still shows "n/a".
void ShowAttributes(unsigned request, const std::string& path) {
  FILESTATUS3 status{};
  const bool known = DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR;
  char date[16] = "", time[16] = "";
  // Three characters or fewer is a drive root such as C:\, which gets no date.
  if (path.size() <= 3) {
    std::snprintf(date, sizeof date, "n/a");
    std::snprintf(time, sizeof time, "n/a");
  } else if (known) {
    const FDATE& d = status.fdateLastWrite;
    const FTIME& t = status.ftimeLastWrite;
    // Two-digit years, as the status panel shows them.
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", int(d.month), int(d.day), (int(d.year) + 80) % 100);
    std::snprintf(time, sizeof time, "%02d:%02d", int(t.hours), int(t.minutes));
  }
  WinSendToGui([&] {
    HWND dialog = Current(request) ? OpenInfo() : nullptr;
    if (!dialog) return;
    const std::pair<USHORT, ULONG> boxes[] = {{kReadOnly, FILE_READONLY}, {kHidden, FILE_HIDDEN}, {kSystem, FILE_SYSTEM},
                                              {kArchived, FILE_ARCHIVED}};
    for (auto [id, bit] : boxes)
      if (auto* box = qobject_cast<QCheckBox*>(WinWindowFromID(dialog, id))) box->setChecked(known && (status.attrFile & bit));
    WinSetDlgItemText(dialog, kDate, date);
    WinSetDlgItemText(dialog, kTime, time);
  });
}

void CountThread(unsigned request, std::string path) {
  // A request overtaken during this wait ends at the next check, before it touches the dialog or
  // starts a walk.
  DosSleep(100);
  if (!Current(request)) return;
  // A reused dialog still holds the previous count's figures, so they are reset before the walk
  // begins.
  WinSendToGui([&] {
    HWND dialog = OpenInfo();
    if (!dialog) return;
    WinSetDlgItemText(dialog, kSummary, path.c_str());
    for (USHORT id : {kReadOnly, kHidden, kSystem, kArchived})
      if (auto* box = qobject_cast<QCheckBox*>(WinWindowFromID(dialog, id))) box->setChecked(false);
    for (USHORT id : {kSubdirectories, kFiles, kSize, kAllocated}) WinSetDlgItemText(dialog, id, "0");
    WinSetDlgItemText(dialog, kDate, "");
    WinSetDlgItemText(dialog, kTime, "");
  });
  platform::BranchWalk walk;
  // Turns false as soon as OpenDirectoryInfo takes another number.
  walk.goOn = [request] { return g_request == request; };
  // The figures follow the count a few times a second, not at every directory.
  auto shown = std::chrono::steady_clock::now();
  walk.progress = [&](const platform::BranchTotals& totals) {
    const auto now = std::chrono::steady_clock::now();
    // With the walk starting at 0 ms, calls at 40 and 90 ms are skipped, one at 110 ms is shown,
    // and the next is shown at 210 ms or later.
    if (now - shown < std::chrono::milliseconds(100) || !Current(request)) return;
    shown = now;
    ShowTotals(request, totals);
  };
  platform::BranchResult result;
  const APIRET rc = platform::CountBranch(path.c_str(), walk, result);
  if (result.stopped || !Current(request)) return;
  // The throttle may have skipped the last progress call, so the final totals are written here in
  // any case.
  ShowTotals(request, result.totals);
  ShowAttributes(request, path);
  // An error that left entries in result.stayed gives no message; only one without such entries is
  // reported.
  if (rc != NO_ERROR && result.stayed.empty()) ReportError(msg::ForSystemError(rc), ERROR_BEEP, ERROR_HOLD);
}

}  // namespace

HWND OpenDirectoryInfo(FileWindowData* window) {
  if (!window) return nullptr;
  HWND dialog = OpenInfo();
  if (!dialog) {
    auto* info = new DirectoryInfoDialog(g_windows ? g_windows->client : nullptr);
    // Must come before the worker starts, because OpenInfo finds the dialog only through the
    // registry.
    RegisterDialog(DialogKind::Information, info, kCancel);
    SetupDialogFrame(info);
    info->show();
    // Near the right edge of the main window, on top.
    if (HWND frame = g_windows ? g_windows->frame : nullptr; frame && frame->isVisible()) {
      const QRect f = frame->frameGeometry();
      // Runs after show() so that the frame's width is known. With f.right() at 999 and a dialog
      // 300 wide, the left edge lands at 999 - 300 - 16 = 683.
      info->move(f.right() - info->frameGeometry().width() - 16, f.top() + 80);
    }
    info->raise();
    dialog = info;
  }
  // The tree's directory comes first, the window's own only when that is empty. The string is a
  // copy, so the worker does not read the window's fields while they change.
  const std::string path = TreeStateOf(window).treeDirectory[0] ? TreeStateOf(window).treeDirectory : window->directory;
  // From here on an older count fails its checks, even before the new worker runs.
  const unsigned request = ++g_request;
  StartWorker([request, path] { CountThread(request, path); }, kReadStack);
  return dialog;
}
