/*
 * Runs a directory synchronization from one window: a worker builds a SyncPlan, PlanModel shows
 * its lines for the user to change, and a file job carries the plan out. StartPlan, PlanBuilt,
 * StartRun and RunFinished follow each other in that order, and RunFinished goes back to StartPlan
 * to show what is left. The plan's progress and result and the end of the run reach the dialog as
 * lambdas posted to the GUI thread, which test a QPointer first because the dialog may be gone by
 * then.
 */
#include "sync/sync_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>

#include "core/app_records.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/job_engine.h"
#include "core/pause_strip.h"
#include "core/worker.h"
#include "fileops/error_dialogs.h"
#include "fileops/operation_workers.h"
#include "filewin/read_directory.h"
#include "messages/help.h"
#include "messages/messages.h"
#include "platform/drive_map.h"
#include "platform/pm.h"
#include "resources/message_ids.h"
#include "sync/sync_runner.h"

namespace dirsync {

using platform::EntryKind;

QString ActionText(SyncAction action) {
  switch (action) {
    case SyncAction::Nothing: return QString();
    case SyncAction::CopyToRight: return QStringLiteral("\u2192 copy");
    case SyncAction::CopyToLeft: return QStringLiteral("\u2190 copy");
    case SyncAction::DeleteLeft: return QStringLiteral("delete left");
    case SyncAction::DeleteRight: return QStringLiteral("delete right");
    case SyncAction::Conflict: return QStringLiteral("conflict");
  }
  return QString();
}

namespace {

QString SizeText(const SideEntry& side) {
  if (!side.present) return QString();
  switch (side.kind) {
    case EntryKind::Directory: return QStringLiteral("<DIR>");
    case EntryKind::Link: return QStringLiteral("<LINK>");
    case EntryKind::Other: return QStringLiteral("<OTHER>");
    case EntryKind::File: return QString::number(qulonglong(side.size));
  }
  return QString();
}

QString TimeText(const SideEntry& side) {
  if (!side.present) return QString();
  // The time is held in nanoseconds since 1970 and Qt takes milliseconds: 1500000000 becomes 1500,
  // one and a half seconds after the epoch, and the format drops the fraction. The text is in
  // local time.
  return QDateTime::fromMSecsSinceEpoch(side.modified / 1000000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The callers here hand the text to snprintf as its format, so the placeholders in each message
// must match the arguments at the call in number, order and type.
std::string Message(USHORT id) {
  char text[256] = "";
  WinLoadMessage(0, nullptr, id, sizeof text, text);
  return text;
}

// Splits at semicolons and trims each piece, so " .git ; build ; " gives ".git" and "build". The
// last piece is a blank, which SkipEmptyParts lets through and the test after trimming drops.
std::vector<std::string> Patterns(const QString& text) {
  std::vector<std::string> out;
  for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (QString p = part.trimmed(); !p.isEmpty()) out.push_back(TextBytes(p));
  return out;
}

}  // namespace

// A null plan is allowed and empties the list. The swap has to stand between the two reset calls,
// since views drop their indexes and selection on a reset and would otherwise keep rows of the old
// plan.
void PlanModel::SetPlan(std::shared_ptr<SyncPlan> plan) {
  beginResetModel();
  plan_ = std::move(plan);
  endResetModel();
}

// The plan is a flat table, so a valid parent, meaning a row, has no children. Depth shows only in
// the path text.
int PlanModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !plan_ ? 0 : int(plan_->lines.size());
}

int PlanModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PlanModel::data(const QModelIndex& index, int role) const {
  if (!plan_ || !index.isValid() || index.row() >= int(plan_->lines.size())) return {};
  const PlanLine& line = plan_->lines[std::size_t(index.row())];
  if (role == Qt::TextAlignmentRole && (index.column() == LeftSize || index.column() == RightSize))
    return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  switch (index.column()) {
    case Path: return DisplayText(line.path);
    case LeftSize: return SizeText(line.left);
    case LeftTime: return TimeText(line.left);
    case Action: {
      QString text = ActionText(line.action);
      // The action cell is blank on screen when nothing is to be done, so a screen reader is given
      // a word for it.
      if (line.action == SyncAction::Nothing && role == Qt::AccessibleTextRole) text = QStringLiteral("nothing");
      return text;
    }
    case RightSize: return SizeText(line.right);
    case RightTime: return TimeText(line.right);
  }
  return {};
}

QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeads[] = {"Path", "Left size", "Left time", "Action", "Right size", "Right time"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(kHeads[section]) : QVariant();
}

// Gives the action to the rows it suits and answers how many took it; the others keep what they
// had. A copy needs a source that is present and is not of kind Other, Nothing suits every line,
// and Conflict cannot be set by hand. For a delete the caller may pass either side: a line present
// only on the left gets DeleteLeft even when DeleteRight was asked for, and a line present on both
// sides is passed over.
int PlanModel::SetAction(const std::vector<int>& rows, SyncAction action) {
  if (!plan_) return 0;
  int taken = 0;
  for (int row : rows) {
    if (row < 0 || row >= int(plan_->lines.size())) continue;
    PlanLine& line = plan_->lines[std::size_t(row)];
    bool fits = true;
    switch (action) {
      case SyncAction::CopyToRight: fits = line.left.present && line.left.kind != EntryKind::Other; break;
      case SyncAction::CopyToLeft: fits = line.right.present && line.right.kind != EntryKind::Other; break;
      case SyncAction::DeleteLeft:
      case SyncAction::DeleteRight:
        // Delete takes away an entry the other side lacks; which side follows from the line.
        if (line.left.present == line.right.present) fits = false;
        else action = line.left.present ? SyncAction::DeleteLeft : SyncAction::DeleteRight;
        break;
      case SyncAction::Nothing: break;
      case SyncAction::Conflict: fits = false; break;
    }
    if (!fits) continue;
    // For deletes, action may have been rewritten for this line. That does not mislead the next
    // row, because both delete cases work the side out again.
    line.action = action;
    ++taken;
    emit dataChanged(index(row, Action), index(row, Action));
  }
  return taken;
}

namespace {

class SyncDialog;

// What the run tells the dialog: the strip's count of files with its bar by bytes, the usual
// error dialogs, the end.
class SyncObserver : public FileJobObserver {
 public:
  SyncObserver(QPointer<SyncDialog> dialog, QPointer<PauseStrip> strip, std::shared_ptr<PauseStripFeed> feed)
      : dialog_(dialog), strip_(strip), feed_(std::move(feed)) {}
  void Totals(const JobTotals& totals) override {
    total_ = totals.items;
    bytesTotal_ = totals.bytes;
    Show(true);
  }
  void ItemProgress(const JobItem&, std::uint64_t done, std::uint64_t) override {
    inFile_ = done;
    Show(false);
  }
  void ItemDone(const JobItem& item, ItemOutcome) override {
    // The whole size is added whatever the outcome, so the bar also moves past skipped files.
    // Clearing inFile_ keeps the file from counting twice: 400 bytes into a 1000-byte file the sum
    // holds 400 for it, afterwards 1000.
    bytesDone_ += item.size;
    inFile_ = 0;
  }
  void Progress(ULONG done, ULONG) override {
    done_ = done;
    // The last count is shown at once, as no later call might come to replace a figure held back
    // by the time limit.
    Show(done_ == total_);
  }
  void Paused() override {
    Show(true);
    if (feed_) feed_->ShowPaused();
  }
  JobAnswer AskOnError(const JobError& error) override {
    // The plan line behind the item tells whether a delete or a copy failed, which decides the
    // cause text, the dialog and the answers on offer.
    const SyncAction action = LineOf(error.item).action;
    const bool del = action == SyncAction::DeleteLeft || action == SyncAction::DeleteRight;
    char cause[128] = {};
    CauseText(del ? OP_DELETE : OP_COPY, error.code, del ? error.readOnly : error.targetExists, cause, sizeof cause);
    // "Skip all" covers one cause, not every error: the text of the cause is the key, and later
    // errors with the same text are skipped without a dialog. Another cause still asks.
    if (skipped_.count(cause)) return JobAnswer::Skip;
    if (del) {
      switch (ShowDeleteErrorDialog(error.item.path.c_str(), cause, true)) {
        case DID_DELETE_READONLY: return JobAnswer::RemoveReadOnly;
        case DID_DELETE_SKIP_ALL: skipped_.insert(cause); [[fallthrough]];
        case DID_DELETE_SKIP: return JobAnswer::Skip;
        // An answer not listed above, from either dialog, cancels the whole job.
        default: return JobAnswer::Cancel;
      }
    }
    switch (ShowFileErrorDialog(OP_COPY, error.item.path.c_str(), cause, true)) {
      case DID_OVERWRITE_ALL: return JobAnswer::ReplaceAll;
      case DID_OVERWRITE: return JobAnswer::Replace;
      case DID_SKIP_ALL: skipped_.insert(cause); [[fallthrough]];
      case DID_SKIP: return JobAnswer::Skip;
      default: return JobAnswer::Cancel;
    }
  }
  void Finished(const JobSummary& summary) override;

 private:
  // Now and then, and always when told to: files done of all, the bar by bytes.
  void Show(bool now) {
    const auto at = std::chrono::steady_clock::now();
    if (!now && at - shown_ < std::chrono::milliseconds(50)) return;
    shown_ = at;
    // The figures are captured by value, so the posted lambda reads nothing from the observer,
    // which goes on counting. When the total is 0 bytes, as with a plan of deletes or empty files,
    // the bar runs by files instead: 3 of 10 done fills three tenths.
    WinPostToGui([strip = strip_, done = done_, total = total_, bytes = bytesDone_ + inFile_, all = bytesTotal_] {
      if (strip) strip->SetProgress(done, total, all ? bytes : done, all ? all : total);
    });
  }

  QPointer<SyncDialog> dialog_;
  QPointer<PauseStrip> strip_;
  std::shared_ptr<PauseStripFeed> feed_;
  ULONG done_ = 0, total_ = 0;
  std::uint64_t bytesDone_ = 0, bytesTotal_ = 0, inFile_ = 0;
  std::chrono::steady_clock::time_point shown_{};
  std::set<std::string> skipped_;
};

class SyncDialog : public QDialog {
 public:
  // Both directories are copied from the windows at opening. Plan and run keep to these paths even
  // if a window later shows another directory.
  SyncDialog(QWidget* owner, FileWindowData* left, FileWindowData* right)
      : QDialog(owner), leftWindow_(left), rightWindow_(right), leftPath_(left->directory), rightPath_(right->directory) {
    setAttribute(Qt::WA_DeleteOnClose);
    WinSetWindowId(this, DLG_SYNC);
    setWindowTitle("Synchronize");
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto addPath = [&](const char* label, const std::string& path, USHORT id) {
      auto* l = Label(label);
      auto* field = new QLineEdit(DisplayText(path), this);
      field->setReadOnly(true);
      WinSetWindowId(field, id);
      l->setBuddy(field);
      grid->addWidget(l, row, 0);
      grid->addWidget(field, row++, 1, 1, 3);
    };
    addPath("~Left:", leftPath_, DID_SYNC_LEFT);
    addPath("~Right:", rightPath_, DID_SYNC_RIGHT);

    auto* criteriaLabel = Label("Compare ~by:");
    criteria_ = new QComboBox(this);
    criteria_->addItems({"Time and size", "Content"});
    WinSetWindowId(criteria_, DID_SYNC_CRITERIA);
    criteriaLabel->setBuddy(criteria_);
    auto* directionLabel = Label("~Direction:");
    direction_ = new QComboBox(this);
    // Options() casts the index of the chosen item to SyncDirection, so these items must stand in
    // the order of its enumerators. The criteria box above is tied to Options() too, where index 1
    // means by content.
    direction_->addItems({"Left to right", "Right to left", "Both ways"});
    WinSetWindowId(direction_, DID_SYNC_DIRECTION);
    directionLabel->setBuddy(direction_);
    grid->addWidget(criteriaLabel, row, 0);
    grid->addWidget(criteria_, row, 1);
    grid->addWidget(directionLabel, row, 2);
    grid->addWidget(direction_, row++, 3);

    recursive_ = Check("Include ~subdirectories", DID_SYNC_RECURSIVE, true);
    empty_ = Check("Include ~empty directories", DID_SYNC_EMPTY, false);
    grid->addWidget(recursive_, row, 0, 1, 2);
    grid->addWidget(empty_, row++, 2, 1, 2);
    delete_ = Check("Delete what the other side lac~ks", DID_SYNC_DELETE, false);
    forGood_ = Check("For ~good, not into the Trash", DID_SYNC_FOR_GOOD, false);
    grid->addWidget(delete_, row, 0, 1, 2);
    grid->addWidget(forGood_, row++, 2, 1, 2);
    verify_ = Check("~Verify each copy", DID_SYNC_VERIFY, false);
    grid->addWidget(verify_, row++, 0, 1, 2);
    auto* excludeLabel = Label("Le~ave out (names, ';' between):");
    exclude_ = new QLineEdit(".git", this);
    WinSetWindowId(exclude_, DID_SYNC_EXCLUDE);
    excludeLabel->setBuddy(exclude_);
    grid->addWidget(excludeLabel, row, 0, 1, 2);
    grid->addWidget(exclude_, row++, 2, 1, 2);

    model_ = new PlanModel(this);
    list_ = new QTreeView(this);
    WinSetWindowId(list_, DID_SYNC_LIST);
    list_->setAccessibleName("Plan");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setModel(model_);
    list_->header()->setStretchLastSection(false);
    list_->setMinimumSize(720, 300);
    grid->addWidget(list_, row++, 0, 1, 4);
    counts_ = new QLabel(this);
    WinSetWindowId(counts_, DID_SYNC_COUNTS);
    WinAnnounceText(counts_, "Plan");
    grid->addWidget(counts_, row++, 0, 1, 4);

    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel("Selected lines:", this));
    // The Delete button passes DeleteRight for any line, as PlanModel::SetAction picks the side
    // that holds the entry.
    for (auto [text, id, action] : {std::tuple{"\u2192 ~Copy", DID_SYNC_TO_RIGHT, SyncAction::CopyToRight},
                                    std::tuple{"\u2190 C~opy", DID_SYNC_TO_LEFT, SyncAction::CopyToLeft},
                                    std::tuple{"Dele~te", DID_SYNC_REMOVE, SyncAction::DeleteRight},
                                    std::tuple{"~Nothing", DID_SYNC_NOTHING, SyncAction::Nothing}}) {
      auto* b = Button(text, id);
      connect(b, &QPushButton::clicked, this, [this, action = action] { SetSelected(action); });
      actions->addWidget(b);
      actionButtons_.push_back(b);
    }
    actions->addStretch();
    grid->addLayout(actions, row++, 0, 1, 4);

    buttons_ = new QHBoxLayout;
    plan_ = Button("~Plan", DID_SYNC_PLAN);
    run_ = Button("R~un", DID_SYNC_RUN);
    close_ = Button("Close", DID_SYNC_CLOSE);
    auto* help = Button("Help", DID_SYNC_HELP);
    // Button() turns autoDefault off for all of them, so Enter presses Plan wherever the focus is
    // on a field or box that leaves the key to the dialog.
    plan_->setDefault(true);
    run_->setEnabled(false);
    for (QPushButton* b : {plan_, run_, close_, help}) buttons_->addWidget(b);
    buttons_->addStretch();
    grid->addLayout(buttons_, row++, 0, 1, 4);
    // One button starts and stops the planning. StartPlan and PlanBuilt change its text together
    // with planning_, and the two must stay in step.
    connect(plan_, &QPushButton::clicked, this, [this] { planning_ ? StopPlan() : StartPlan(); });
    connect(run_, &QPushButton::clicked, this, [this] { StartRun(); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpPanel(PANEL_SYNC); });
    // These are the options that shape a plan, so a change to one withdraws the plan on show.
    // Trash and verify are left out because StartRun reads them only when the job is made.
    for (QWidget* w : std::initializer_list<QWidget*>{criteria_, direction_, recursive_, empty_, delete_, exclude_})
      if (auto* c = qobject_cast<QComboBox*>(w)) connect(c, &QComboBox::currentIndexChanged, this, [this] { Stale(); });
      else if (auto* k = qobject_cast<QCheckBox*>(w)) connect(k, &QCheckBox::toggled, this, [this] { Stale(); });
      else if (auto* e = qobject_cast<QLineEdit*>(w)) connect(e, &QLineEdit::textEdited, this, [this] { Stale(); });
  }

  // Closing does not wait for a worker. The planner shares ownership of its stop flag and can
  // still read it after the dialog is gone, and its posted results find the QPointer empty.
  ~SyncDialog() override {
    if (stop_) stop_->store(true);
    if (control_) control_->Cancel();
    UnregisterDialog(this);
  }

  // Ends the planning state on success and on failure alike, always on the GUI thread. On failure
  // the model stays empty, as StartPlan cleared it, and Run stays disabled.
  void PlanBuilt(std::shared_ptr<SyncPlan> plan, APIRET rc) {
    planning_ = false;
    plan_->setText("&Plan");
    SetOptionsEnabled(true);
    if (rc != NO_ERROR) {
      char text[CCHMAXPATH + 128];
      std::snprintf(text, sizeof text, Message(msg::SyncPlanNotBuilt).c_str(), leftPath_.c_str(), static_cast<unsigned long>(rc));
      counts_->setText(DisplayText(text));
      return;
    }
    model_->SetPlan(std::move(plan));
    for (int column : {PlanModel::Path, PlanModel::LeftTime, PlanModel::RightTime}) list_->resizeColumnToContents(column);
    ShowCounts();
    run_->setEnabled(true);
  }

  void ShowPlanning(std::uint64_t entries) {
    char text[128];
    std::snprintf(text, sizeof text, Message(msg::SyncPlanning).c_str(), static_cast<unsigned long long>(entries));
    counts_->setText(DisplayText(text));
  }

  // Clearing strip_ gives Esc its closing role back. It also runs straight from StartRun when the
  // job could not be started, so it must not count on the observer having been called.
  void RunFinished(const JobSummary& summary) {
    if (strip_) strip_->deleteLater();
    strip_ = nullptr;
    control_.reset();
    char text[128];
    std::snprintf(text, sizeof text, Message(msg::SyncDone).c_str(), static_cast<unsigned long>(summary.done),
                  static_cast<unsigned long>(summary.total));
    ReportInfoText(text);
    for (QPushButton* b : {plan_, close_}) b->setEnabled(true);
    SetOptionsEnabled(true);
    // What is left shows in a new plan.
    StartPlan();
  }

 protected:
  // While the plan runs, Esc pauses it as the strip says; else it closes the dialog.
  void reject() override {
    // The close button of the title bar comes here as well, through QDialog::closeEvent, so it too
    // pauses a run instead of ending the dialog.
    if (strip_) {
      strip_->Pause();
      if (strip_->FocusButton()) strip_->FocusButton()->setFocus();
      return;
    }
    QDialog::reject();
  }

 private:
  // Labels are written with '~' before the access key, which Qt marks with '&': "~Left:" becomes
  // "&Left:" and answers to Alt+L. The buddy set by the caller then takes the focus.
  QLabel* Label(const char* text) { return new QLabel(QString::fromUtf8(text).replace(QLatin1Char('~'), QLatin1Char('&')), this); }
  QCheckBox* Check(const char* text, USHORT id, bool on) {
    auto* box = new QCheckBox(QString::fromUtf8(text).replace(QLatin1Char('~'), QLatin1Char('&')), this);
    box->setChecked(on);
    WinSetWindowId(box, id);
    return box;
  }
  QPushButton* Button(const char* text, USHORT id) {
    auto* b = new QPushButton(QString::fromUtf8(text).replace(QLatin1Char('~'), QLatin1Char('&')), this);
    b->setAutoDefault(false);
    WinSetWindowId(b, id);
    return b;
  }

  void SetOptionsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{criteria_, direction_, recursive_, empty_, delete_, forGood_, verify_, exclude_})
      w->setEnabled(on);
    for (QPushButton* b : actionButtons_) b->setEnabled(on);
  }

  // The options changed: the plan shown was built by others and does not run.
  void Stale() {
    // With no plan on show there is nothing to withdraw, and the count line keeps its text, such
    // as the message of a failed plan.
    if (!model_->Plan()) return;
    model_->SetPlan(nullptr);
    run_->setEnabled(false);
    counts_->clear();
  }

  // Reads the widgets, so it belongs on the GUI thread. StartPlan calls it before the worker
  // starts and hands the worker a copy.
  SyncOptions Options() const {
    SyncOptions o;
    o.recursive = recursive_->isChecked();
    o.walkNewBranches = o.recursive;  // without subdirectories no branch is carried, new or not
    o.criteria = criteria_->currentIndex() == 1 ? SyncCriteria::Content : SyncCriteria::TimeAndSize;
    o.direction = static_cast<SyncDirection>(direction_->currentIndex());
    o.includeEmptyDirectories = empty_->isChecked();
    o.deleteMissing = delete_->isChecked();
    o.exclude = Patterns(exclude_->text());
    return o;
  }

  void StartPlan() {
    planning_ = true;
    run_->setEnabled(false);
    SetOptionsEnabled(false);
    plan_->setText("&Stop");
    model_->SetPlan(nullptr);
    ShowPlanning(0);
    // Each planning gets a flag of its own, which also serves as its identity. A result is taken
    // only if stop_ still points to the flag its worker was given, so an older worker cannot
    // deliver into a newer planning.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    auto stop = stop_;
    const SyncOptions options = Options();
    const std::string left = leftPath_, right = rightPath_;
    QPointer<SyncDialog> self(this);
    const bool started = StartWorker(
        [self, stop, options, left, right] {
          auto plan = std::make_shared<SyncPlan>();
          PlanProgress progress;
          progress.stop = [stop] { return stop->load(); };
          auto last = std::chrono::steady_clock::now();
          // Capturing by reference holds here because the callback is used only by BuildSyncPlan
          // below, while this scope is alive. Posting at most every 100 milliseconds keeps a fast
          // walk from flooding the GUI queue.
          progress.entries = [&](std::uint64_t n) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(100)) return;
            last = now;
            WinPostToGui([self, n] {
              if (self) self->ShowPlanning(n);
            });
          };
          const APIRET rc = BuildSyncPlan(left, right, options, *plan, progress);
          WinPostToGui([self, stop, plan, rc] {
            if (self && self->stop_ == stop) self->PlanBuilt(plan, rc);
          });
        },
        kWorkStack);
    // The failure goes the same way as that of a worker, so the buttons and options come back and
    // the message shows.
    if (!started) PlanBuilt(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  }

  // Only raises the flag. The button reads Stop and the options stay disabled until the worker
  // notices it and its posted PlanBuilt arrives.
  void StopPlan() {
    if (stop_) stop_->store(true);
  }

  void ShowCounts() {
    // Needs a plan in the model: PlanBuilt has just set one, and SetSelected tests for it.
    const PlanCounts c = CountPlan(*model_->Plan());
    char text[256];
    std::snprintf(text, sizeof text, Message(msg::SyncPlanCounts).c_str(), static_cast<unsigned long long>(c.copies),
                  static_cast<unsigned long long>(c.bytes), static_cast<unsigned long long>(c.deletes),
                  static_cast<unsigned long long>(c.conflicts));
    counts_->setText(DisplayText(text));
  }

  void SetSelected(SyncAction action) {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
    // With no line selected the one under the cursor is taken, so the buttons also work after
    // moving by keyboard alone.
    if (rows.empty() && list_->currentIndex().isValid()) rows.push_back(list_->currentIndex().row());
    model_->SetAction(rows, action);
    if (model_->Plan()) ShowCounts();
  }

  void StartRun() {
    if (!model_->Plan()) return;
    auto plan = model_->Plan();
    // One control is shared by the strip, which pauses or cancels through it, the job, and this
    // dialog, whose destructor cancels through it. It is made anew for each run.
    control_ = std::make_shared<JobControl>();
    strip_ = new PauseStrip(this, control_, PauseStrip::Placement::Placed);
    buttons_->addWidget(strip_);
    strip_->show();
    strip_->PauseButton()->setFocus();
    for (QPushButton* b : {plan_, run_, close_}) b->setEnabled(false);
    // This also disables the action buttons, so the lines of the plan cannot be changed from the
    // dialog while the job works from them.
    SetOptionsEnabled(false);
    auto observer = std::make_shared<SyncObserver>(QPointer<SyncDialog>(this), QPointer<PauseStrip>(strip_), strip_->Feed());
    FileJob job = SyncJobOf(plan, forGood_->isChecked(), verify_->isChecked());
    if (!StartFileJob(std::move(job), observer, control_)) RunFinished(JobSummary{});
  }

  FileWindowData* leftWindow_;
  FileWindowData* rightWindow_;
  std::string leftPath_, rightPath_;
  QComboBox* criteria_;
  QComboBox* direction_;
  QCheckBox *recursive_, *empty_, *delete_, *forGood_, *verify_;
  QLineEdit* exclude_;
  PlanModel* model_;
  QTreeView* list_;
  QLabel* counts_;
  QHBoxLayout* buttons_;
  QPushButton *plan_, *run_, *close_;
  std::vector<QPushButton*> actionButtons_;
  PauseStrip* strip_ = nullptr;
  std::shared_ptr<JobControl> control_;
  std::shared_ptr<std::atomic<bool>> stop_;
  bool planning_ = false;

 public:
  // The windows showing either side read again (those not busy with work of their own).
  void Reread() {
    for (FileWindowData* w : {leftWindow_, rightWindow_})
      if (w && !w->activity.Busy()) StartWorker([w] { ReadDirectory(w); }, kReadStack);
  }
};

// Stands below SyncDialog because it calls its methods, and the class is only declared where the
// observer is defined. The summary is copied into the lambda, so it need not outlive this call.
void SyncObserver::Finished(const JobSummary& summary) {
  WinPostToGui([dialog = dialog_, summary] {
    if (!dialog) return;
    dialog->Reread();
    dialog->RunFinished(summary);
  });
}

}  // namespace

// Keeps to one dialog at a time: an open one is raised with the directories it was opened for,
// whatever is passed now. A new one needs two different directories, or the call warns and answers
// null. The dialog deletes itself on closing, so the caller must not delete it or hold the pointer
// beyond that.
HWND OpenSyncDialog(FileWindowData* left, FileWindowData* right) {
  if (HWND open = RaiseDialogOfKind(DialogKind::Synchronize)) return open;
  if (!left || !right || !left->directory[0] || !right->directory[0] ||
      platform::SameDirectoryPath(left->directory, right->directory)) {
    ReportWarning(msg::SyncNeedsTwoDirectories);
    return nullptr;
  }
  auto* dialog = new SyncDialog(g_windows ? g_windows->client : nullptr, left, right);
  RegisterDialog(DialogKind::Synchronize, dialog, DID_SYNC_PLAN, DialogRoleFirstFocus | DialogRoleCloseFirst);
  SetupDialogFrame(dialog);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

}  // namespace dirsync
