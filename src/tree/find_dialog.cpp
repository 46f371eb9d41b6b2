/*
 * Searches chosen drives for files matching a pattern and lists the hits in a modeless dialog,
 * from which a double click sends the active file window to a found directory. FindOrStop packs
 * the criteria and drives into a Search and starts SearchThread on a worker, which runs
 * SearchDrive for one drive after another. Lines, drive changes and the end come back as posts to
 * the GUI thread, each carrying its Search, so posts of a search the dialog has let go are
 * dropped. The free functions below the dialog turn walk results into the text lines that Jump
 * later reads back.
 */
#include "tree/find_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_job.h"
#include "core/pause_strip.h"
#include "core/window_ids.h"
#include "core/worker.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_info.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"
#include "resources/message_ids.h"
#include "tree/drives.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"

namespace {

constexpr USHORT kCriteria = DID_FIND_CRITERIA, kDrives = 2104, kResults = 2106, kFind = 2108, kCancel = 2110,
                 kErase = 2112, kSummary = 2114, kHelp = 2116, kState = 2118, kDrive = 2120, kAllFixed = 2122;

// Shared by the dialog and its search: the dialog clears running (and cancels the control) to
// stop it, and the search never waits for the dialog (it only posts to it). The pause strip
// pauses and stops it through the control and shows its count through the feed.
struct Search {
  // Atomic because the GUI thread clears it while the worker reads it.
  std::atomic<bool> running{true};
  std::string criteria;
  std::vector<char> drives;
  std::shared_ptr<JobControl> control = std::make_shared<JobControl>();
  // Set in FindOrStop before the worker starts and not changed afterwards, so the worker reads it
  // without a lock.
  std::shared_ptr<PauseStripFeed> feed;
  void Stop() {
    running = false;
    control->Cancel();
  }
};

// A drive whose parameters cannot be queried counts as not fixed.
bool IsFixedDisk(char letter) {
  const char name[3] = {letter, ':', '\0'};
  BIOSPARAMETERBLOCK parameters{};
  return DosQueryDeviceParameters(name, &parameters) == NO_ERROR && (parameters.fsDeviceAttr & DEVATTR_NONREMOVABLE);
}

void GoToDirectory(FileWindowData* window, std::string path);

// Lives on the GUI thread. The worker holds it through a QPointer and reaches it by posts alone,
// so it may be closed and deleted in the middle of a search.
class FindDialog : public QDialog {
 public:
  explicit FindDialog(QWidget* owner, FileWindowData* window) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    WinSetWindowId(this, ID_FIND_DIALOG);
    setWindowTitle("File Find");
    auto* grid = new QGridLayout(this);
    auto* criteriaLabel = new QLabel("Find criteria:", this);
    criteria_ = new QLineEdit(this);
    WinSetWindowId(criteria_, kCriteria);
    criteria_->setMaxLength(259);
    criteriaLabel->setBuddy(criteria_);
    grid->addWidget(criteriaLabel, 0, 0);
    grid->addWidget(criteria_, 0, 1, 1, 3);

    auto* searchLabel = new QLabel("Search", this);
    drives_ = new QListWidget(this);
    WinSetWindowId(drives_, kDrives);
    drives_->setAccessibleName("Drives to search");
    drives_->setMaximumWidth(80);
    searchLabel->setBuddy(drives_);
    grid->addWidget(searchLabel, 1, 0);
    grid->addWidget(drives_, 2, 0, 3, 1);
    allFixed_ = new QCheckBox("All Fixed Disks", this);
    WinSetWindowId(allFixed_, kAllFixed);
    grid->addWidget(allFixed_, 5, 0);

    results_ = new QListWidget(this);
    WinSetWindowId(results_, kResults);
    results_->setAccessibleName("Found files");
    results_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    results_->setUniformItemSizes(true);
    results_->setMinimumWidth(QFontMetrics(results_->font()).horizontalAdvance(QString(48, 'M')));
    grid->addWidget(results_, 1, 1, 4, 3);
    grid->addWidget(new QLabel("Go To Directory - Double click path with Primary Mouse Button", this), 5, 1, 1, 3);

    auto* foundLabel = new QLabel("Found:", this);
    summary_ = new QLabel(this);
    WinSetWindowId(summary_, kSummary);
    WinAnnounceText(summary_, "Found");
    state_ = new QLabel(this);
    WinSetWindowId(state_, kState);
    WinAnnounceText(state_, "Search state");
    drive_ = new QLabel(this);
    WinSetWindowId(drive_, kDrive);
    WinAnnounceText(drive_, "Drive searched");
    auto* status = new QHBoxLayout;
    status->addWidget(foundLabel);
    status->addWidget(summary_, 1);
    status->addWidget(state_);
    status->addWidget(drive_);
    grid->addLayout(status, 6, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    auto button = [&](USHORT id, const char* text) { return AddDialogButton(this, buttons, id, text); };
    find_ = button(kFind, "~Find");
    find_->setDefault(true);
    cancel_ = button(kCancel, "~Cancel");
    erase_ = button(kErase, "~Erase");
    QPushButton* help = button(kHelp, "~Help");
    WinSetHelpButton(help);
    buttons->addStretch(1);
    // Kept because FindOrStop adds the pause strip to this row each time a search starts.
    buttons_ = buttons;
    grid->addLayout(buttons, 7, 0, 1, 4);

    // The drives of the window's map, its own drive selected.
    const ULONG map = window && window->driveMap ? window->driveMap : platform::DriveBitMask();
    // The drive the window last selected comes first, its drive root second. With neither, own
    // stays 0 and no drive is preselected.
    char own = window ? TreeStateOf(window).selectedDrive[0] : 0;
    if (!own && window) own = window->driveRoot[0];
    for (int i = 0; i < 26; ++i) {
      if (!(map & (1u << i))) continue;
      const char text[3] = {char('A' + i), ':', '\0'};
      auto* item = new QListWidgetItem(text, drives_);
      // Clearing bit 0x20 turns a small letter into its capital: 'c' (0x63) becomes 'C' (0x43),
      // which equals 'A' + 2 for i = 2.
      item->setSelected(own && (own & ~0x20) == 'A' + i);
    }
    drives_->setSelectionMode(QAbstractItemView::MultiSelection);
    ownDrive_ = own & ~0x20;

    erase_->hide();
    find_->setEnabled(false);
    // Find doubles as Stop while a search runs, so it must stay enabled then whatever the criteria
    // field holds.
    connect(criteria_, &QLineEdit::textChanged, this, [this] { find_->setEnabled(!criteria_->text().isEmpty() || search_); });
    connect(find_, &QPushButton::clicked, this, [this] { FindOrStop(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { End(); });
    connect(erase_, &QPushButton::clicked, this, [this] { Erase(); });
    connect(allFixed_, &QCheckBox::clicked, this, [this](bool on) { AllFixed(on); });
    connect(results_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { Jump(item); });
    // Enter on a result is its double click; passed on, it would press Find and search again.
    results_->installEventFilter(this);
  }

  // Covers destruction that did not pass through End, such as the owner being deleted. After End
  // search_ is already empty.
  ~FindDialog() override {
    if (search_) search_->Stop();
  }

  // The search's lines, in the order found.
  void Add(const std::shared_ptr<Search>& search, const std::vector<std::pair<std::string, bool>>& lines) {
    // A search stopped by the Stop button is still search_, so its last lines are accepted. After
    // End search_ is empty and late batches fall away here.
    if (search != search_) return;
    for (const auto& [line, file] : lines) {
      results_->addItem(DisplayText(line));
      if (file) ++matches_;
    }
  }

  void Searching(const std::shared_ptr<Search>& search, char letter) {
    if (search != search_) return;
    const char text[3] = {letter, ':', '\0'};
    WinSetWindowText(state_, "Searching");
    WinSetWindowText(drive_, text);
  }

  // Runs when the worker's last post arrives, or directly from FindOrStop when no worker could be
  // started. It undoes what FindOrStop set up: the strip goes, the fields are enabled and the
  // button reads Find again.
  void Finished(const std::shared_ptr<Search>& search) {
    if (search != search_) return;
    search_.reset();
    delete strip_;
    strip_ = nullptr;
    WinSetWindowText(state_, "Finished");
    WinSetWindowText(drive_, "");
    char text[64];
    // The list is not cleared when a search starts, so the count adds up until Erase: 5 matches
    // followed by 3 more read 8.
    if (results_->count() > 0)
      std::snprintf(text, sizeof text, "%lu  %s", static_cast<unsigned long>(matches_), " matching files.");
    else
      std::snprintf(text, sizeof text, "%s", "No matching files found.");
    WinSetWindowText(summary_, text);
    for (QWidget* w : std::initializer_list<QWidget*>{criteria_, drives_, results_, cancel_}) w->setEnabled(true);
    erase_->setVisible(results_->count() > 0);
    find_->setText(MenuTextFromResource("~Find").label);
    find_->setEnabled(!criteria_->text().isEmpty());
  }

  // Reached from Cancel, Escape, closing the window and Jump; ended_ lets the steps below run
  // once. Resetting search_ makes the worker's remaining posts no longer match.
  void End() {
    if (ended_) return;
    ended_ = true;
    if (search_) search_->Stop();  // the search ends by itself; nobody waits for it
    search_.reset();
    EndModelessDialog(this);
  }

 protected:
  void reject() override { End(); }
  void closeEvent(QCloseEvent* event) override {
    End();
    event->accept();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == results_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Jump(results_->currentItem());
        // The key is consumed even when Jump does nothing, for example on a file line, so it never
        // reaches the default button.
        return true;
      }
    }
    return QDialog::eventFilter(watched, event);
  }

 private:
  void FindOrStop();
  void Erase() {
    results_->clear();
    erase_->hide();
    WinSetWindowText(summary_, "");
    matches_ = 0;
  }
  // Switching on selects the fixed disks from C: up and deselects the other drives there;
  // switching off leaves just the window's own drive selected among them. A: and B: keep whatever
  // selection the user gave them.
  void AllFixed(bool on) {
    for (int i = 0; i < drives_->count(); ++i) {
      QListWidgetItem* item = drives_->item(i);
      const char letter = item->text().at(0).toLatin1();
      if (letter < 'C') continue;
      item->setSelected(on ? IsFixedDisk(letter) : letter == ownDrive_);
    }
  }
  void Jump(QListWidgetItem* item) {
    if (!item || search_) return;
    std::string line(CutOnCharacter(TextBytes(item->text()), CCHMAXPATH - 1));
    // FindFileLine starts its lines with two blanks, which is what tells them from directory lines
    // here.
    if (line.size() < 2 || line[0] < 'A' || line[0] > 'Z' || line[1] != ':') return;  // a file line
    // FindDirectoryLine shortens a root to "C:". The backslash goes back on because GoToDirectory
    // takes the first three characters as the drive root.
    if (line.size() == 2) line += '\\';
    FileWindowData* window = ActiveFileWindowData();
    if (!window) return;
    if (BusyMark(*window)) {
      ReportWarning(msg::OperationRunning);
      return;
    }
    // The item's text was copied into line above, so nothing of the dialog is needed once it has
    // ended.
    End();
    GoToDirectory(window, line);
  }

  QLineEdit* criteria_;
  QListWidget* drives_;
  QListWidget* results_;
  QCheckBox* allFixed_;
  QLabel *summary_, *state_, *drive_;
  QPushButton *find_, *cancel_, *erase_;
  QHBoxLayout* buttons_;
  PauseStrip* strip_ = nullptr;  // while a search runs
  char ownDrive_ = 0;
  // Counts file lines only; directory lines are in the list but not in this number.
  unsigned long matches_ = 0;
  // Set while a search runs, and also the mark by which Add, Searching and Finished recognise
  // their own search.
  std::shared_ptr<Search> search_;
  bool ended_ = false;
};

// The worker: it hands its lines over in batches, a few times a second, and never waits.
void SearchThread(QPointer<FindDialog> dialog, std::shared_ptr<Search> search) {
  // Starts zeroed: where a separator is left empty, FindDateText and FindTimeText put in "-" and
  // ":".
  COUNTRYINFO country{};
  const COUNTRYCODE code{0, 850};
  ULONG returned = 0;
  DosQueryCtryInfo(sizeof country, &code, &country, &returned);
  std::vector<std::pair<std::string, bool>> lines;
  auto sent = std::chrono::steady_clock::now();
  auto flush = [&] {
    if (lines.empty()) return;
    // The QPointer is tested inside the post, on the GUI thread where the dialog is deleted, so it
    // cannot vanish between the test and the call.
    WinPostToGui([dialog, search, batch = std::move(lines)] {
      if (dialog) dialog->Add(search, batch);
    });
    // A vector that was moved from has no guaranteed content; clearing makes it certainly empty
    // for the next batch.
    lines.clear();
    sent = std::chrono::steady_clock::now();
  };
  // The directories of the drives searched before this one.
  std::uint64_t searched = 0, before = 0;
  const auto goOn = [&] {
    JobControl& control = *search->control;
    if (control.PauseRequested() && search->feed) {
      // Hands over what has been found so far, so the list and the count are up to date while the
      // search stands still.
      flush();
      search->feed->SetProgress(searched, 0);
      control.WaitWhilePaused();
    }
    // Both are tested because Stop in the dialog clears running, while the strip acts on the
    // control alone.
    return search->running.load() && !control.Cancelled();
  };
  // The walk counts directories for its own drive; before carries the earlier drives. With 1200 on
  // the first drive and 300 so far on the second, the strip shows 1500.
  const auto progress = [&](const platform::BranchTotals& totals) {
    searched = before + totals.directories;
    if (search->feed) search->feed->SetProgress(searched, 0);
  };
  for (char letter : search->drives) {
    before = searched;
    if (!search->running) break;
    // Sends the previous drive's lines ahead of the post that changes the drive shown.
    flush();
    WinPostToGui([dialog, search, letter] {
      if (dialog) dialog->Searching(search, letter);
    });
    HardErrorsOff quiet;
    const APIRET rc = SearchDrive(letter, search->criteria, country, goOn, [&](std::string line, bool file) {
      lines.emplace_back(std::move(line), file);
      // Checked only as a line arrives, so a lone hit may wait for the next hit, the next drive, a
      // pause or the end.
      if (lines.size() >= 512 || std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(100)) flush();
      return true;
    }, progress);
    // The warning does not end the search; the next selected drive follows.
    if (rc == ERROR_NOT_READY || rc == ERROR_INVALID_DRIVE) ReportWarning(msg::DriveNotReady);
  }
  // Must come before the Finished post: that one resets search_, and Add would then refuse these
  // lines.
  flush();
  WinPostToGui([dialog, search] {
    if (dialog) dialog->Finished(search);
  });
}

// Stopping only asks: search_ and the disabled fields stay as they are until the worker's Finished
// post arrives, so a second search cannot start beside the first.
void FindDialog::FindOrStop() {
  if (search_) {
    search_->Stop();
    return;
  }
  if (criteria_->text().isEmpty()) return;
  auto search = std::make_shared<Search>();
  search->criteria = TextBytes(criteria_->text());
  for (int i = 0; i < drives_->count(); ++i)
    if (drives_->item(i)->isSelected()) search->drives.push_back(drives_->item(i)->text().at(0).toLatin1());
  for (QWidget* w : std::initializer_list<QWidget*>{criteria_, drives_, results_, cancel_}) w->setEnabled(false);
  erase_->hide();
  find_->setText("Stop");
  find_->setEnabled(true);
  // Must be set before the worker starts, since its posts are matched against search_.
  search_ = search;
  // The strip sits with the buttons: over the dialog's bottom edge it would hide them.
  strip_ = new PauseStrip(this, search->control, PauseStrip::Placement::Placed);
  char caption[64] = "";
  WinLoadMessage(0, nullptr, msg::DirectoriesSearchedCaption, sizeof caption, caption);
  strip_->SetCaption(DisplayText(caption));
  buttons_->addWidget(strip_);
  strip_->show();
  search->feed = strip_->Feed();
  if (!StartWorker([dialog = QPointer<FindDialog>(this), search] { SearchThread(dialog, search); }, kReadStack))
    Finished(search);
}

// The window goes to the directory, with its drive's tree, on a worker as a drive change does.
void GoToDirectory(FileWindowData* window, std::string path) {
  // Both fields are written before the worker starts: "C:\OS2" gives the drive root "C:\".
  CopyText(window->directory, path);
  CopyText(window->driveRoot, std::string_view(path).substr(0, 3));
  StartWorker(
      [window] {
        // Named so that it lives to the end of the lambda: the window stays marked busy through
        // the drive change and the tree load, and Jump refuses it meanwhile.
        const ActivityHold change(window->activity.BeginWhenIdle(DRIVE_BUSY));
        // On failure SelectDrive has already reported the error and done its own fallback, so
        // nothing is left to do here.
        if (SelectDrive(window) == NO_ERROR) {
          CopyText(TreeStateOf(window).selectedDrive, FieldText(window->driveRoot));
          SelectDriveListItem(window->driveRoot);
          TreeStateOf(window).scanRequest = 0;
          LoadDriveTree(window, true);
        }
      },
      kWorkStack);
}

}  // namespace

// "C:\" becomes "C:" and "C:\OS2\" becomes "C:\OS2". Jump depends on this form to turn a line back
// into a path.
std::string FindDirectoryLine(const std::string& directory) {
  if (directory.size() <= 3) return directory.substr(0, 2);
  return directory.back() == '\\' ? directory.substr(0, directory.size() - 1) : directory;
}

// FDATE counts years from 1980, so 2026 is stored as 46; 46 + 80 = 126, and the remainder by 100
// gives 26.
std::string FindDateText(const FDATE& date, const COUNTRYINFO& country) {
  char text[32];
  const char* separator = country.szDateSeparator[0] ? country.szDateSeparator : "-";
  // The year in two digits: "years since 1900" as it stands reads 126 for 2026.
  std::snprintf(text, sizeof text, "%2d%s%02d%s%02d", int(date.month), separator, int(date.day), separator,
                (int(date.year) + 80) % 100);
  return text;
}

std::string FindTimeText(const FTIME& time, const COUNTRYINFO& country) {
  char text[32];
  const char* separator = country.szTimeSeparator[0] ? country.szTimeSeparator : ":";
  const int hours = time.hours, minutes = time.minutes;
  // Bit 0 set means the 24-hour clock.
  if (country.fsTimeFmt & 1) {
    std::snprintf(text, sizeof text, "%02d%s%02d", hours, separator, minutes);
  } else {
    // Hours 0 and 12 both show as 12: 0:05 gives "12:05am", 12:05 gives "12:05pm" and 13:05 gives
    // " 1:05pm".
    const int twelve = hours % 12 == 0 ? 12 : hours % 12;
    std::snprintf(text, sizeof text, "%2d%s%02d%c%s", twelve, separator, minutes, hours < 12 ? 'a' : 'p', "m");
  }
  return text;
}

// The two leading blanks are part of the format, as Jump relies on them. A name longer than 16
// bytes is not cut to its column but pushes the later ones to the right.
std::string FindFileLine(const platform::BranchFound& file, const COUNTRYINFO& country) {
  char text[CCHMAXPATH + 64];
  std::snprintf(text, sizeof text, "  %-*s %*llu %-*s %-*s", 16, file.name.c_str(), 7,
                static_cast<unsigned long long>(file.size), 8, FindDateText(file.date, country).c_str(), 7,
                FindTimeText(file.time, country).c_str());
  return text;
}

APIRET SearchDrive(char letter, std::string_view criteria, const COUNTRYINFO& country,
                   const std::function<bool()>& goOn, const std::function<bool(std::string line, bool file)>& add,
                   const std::function<void(const platform::BranchTotals&)>& progress) {
  // The directory part, if any, and the pattern after the last backslash.
  const std::size_t split = criteria.find_last_of("\\/");
  const std::string_view pattern = split == std::string_view::npos ? criteria : criteria.substr(split + 1);
  // For drive c and "os2\*.exe" the walk starts at "C:\os2" with the pattern "*.exe"; without a
  // backslash or slash it starts at the root.
  std::string top = {char(letter & ~0x20), ':', '\\'};
  if (split != std::string_view::npos) top += criteria.substr(0, split);
  // Criteria ending in a separator, such as "os2\", leave no pattern; the drive then yields no
  // lines and no error.
  if (pattern.empty()) return NO_ERROR;
  platform::BranchWalk walk;
  walk.goOn = goOn;
  walk.progress = progress;
  std::string lastDirectory;
  bool first = true;
  platform::BranchResult result;
  return platform::FindInBranch(
      top.c_str(), pattern, walk,
      [&](const std::string& directory, const platform::BranchFound& file) {
        // A directory line is written just before the first match in it, so directories without
        // matches do not appear. Later matches share that line as long as they follow one another.
        if (first || directory != lastDirectory) {
          first = false;
          lastDirectory = directory;
          if (!add(FindDirectoryLine(directory), false)) return false;
        }
        return add(FindFileLine(file, country), true);
      },
      result);
}

HWND OpenFindDialog(FileWindowData* window) {
  // There is one find dialog at a time: an open one is raised and keeps its drive selection,
  // whichever window asks.
  if (HWND open = RaiseDialogOfKind(DialogKind::Find)) return open;
  // No owner has to free it: WA_DeleteOnClose deletes it when it closes.
  auto* dialog = new FindDialog(g_windows ? g_windows->client : nullptr, window);
  RegisterDialog(DialogKind::Find, dialog, kCriteria, DialogRoleFirstFocus | DialogRoleCloseFirst);
  SetupDialogFrame(dialog);
  dialog->show();
  // Centred on the screen.
  if (QScreen* screen = dialog->screen()) {
    const QRect area = screen->availableGeometry();
    dialog->move(area.center() - dialog->rect().center());
  }
  dialog->raise();
  dialog->activateWindow();
  if (HWND field = WinWindowFromID(dialog, kCriteria)) field->setFocus(Qt::OtherFocusReason);
  return dialog;
}
