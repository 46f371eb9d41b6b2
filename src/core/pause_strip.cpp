/*
 * Builds and drives a strip of pause, abort and continue buttons with a progress bar for a running
 * job. User actions go straight from the buttons or Esc to the JobControl. Progress travels the
 * other way: the feed stores the numbers and posts to the GUI thread, where the strip pointer is
 * read and the widgets change. The destructor clears that pointer, so a posted update that runs
 * later finds no strip and does nothing.
 */
#include "core/pause_strip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/file_job.h"
#include "platform/pm.h"

namespace {

constexpr int kStripWidth = 240;

// A bar's range is an int: large totals are shown in proportion, the text keeps the counts.
constexpr std::uint64_t kBarRange = 1'000'000;

}  // namespace

void PauseStripFeed::SetProgress(std::uint64_t done, std::uint64_t total) {
  done_ = done;
  total_ = total;
  // While a post is waiting, new numbers are only stored, and that post will read them. A worker
  // that reports thousands of times therefore does not flood the GUI thread's queue.
  if (due_.exchange(true)) return;
  WinPostToGui([feed = shared_from_this()] {
    // Cleared before the numbers are read: a report landing after the read then posts again
    // instead of being lost.
    feed->due_ = false;
    if (feed->strip_) feed->strip_->SetProgress(feed->done_, feed->total_);
  });
}

void PauseStripFeed::ShowPaused() {
  // A strip hidden by Abort is left alone, so a late pause report does not bring its buttons back.
  WinPostToGui([feed = shared_from_this()] {
    if (feed->strip_ && feed->strip_->isVisible()) feed->strip_->ShowPaused(true);
  });
}

PauseStrip::PauseStrip(QWidget* owner, std::shared_ptr<JobControl> control, Placement placement)
    : QWidget(owner), control_(std::move(control)), placement_(placement) {
  WinSetWindowId(this, DLG_PAUSE_STRIP);
  setAccessibleName("Operation pause");
  pause_ = NewButton("Push/Esc to Pause", DID_PAUSE_BUTTON);
  abort_ = NewButton("Abort", DID_PAUSE_ABORT);
  continue_ = NewButton("Continue", DID_PAUSE_CONTINUE);
  progress_ = new QProgressBar(this);
  WinSetWindowId(progress_, DID_PAUSE_PROGRESS);
  progress_->setAccessibleName("Progress");
  progress_->setTextVisible(true);
  progress_->setFocusPolicy(Qt::NoFocus);
  SetProgress(0, 0);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  buttons->addWidget(pause_);
  buttons->addWidget(abort_);
  buttons->addWidget(continue_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(progress_);
  layout->addLayout(buttons);
  connect(pause_, &QPushButton::clicked, this, [this] { Pause(); });
  connect(abort_, &QPushButton::clicked, this, [this] { Abort(); });
  connect(continue_, &QPushButton::clicked, this, [this] { Continue(); });
  // Looked up before ShowPaused makes the pause button the default, so the destructor can give
  // Enter back to the button found here.
  if (owner && placement_ == Placement::Over)
    for (QPushButton* button : owner->findChildren<QPushButton*>())
      if (button->isDefault() && button->parentWidget() != this) ownerDefault_ = button;
  ShowPaused(false);
  feed_->strip_ = this;
  feed_->showing_ = true;
  if (owner && placement_ == Placement::Over) {
    owner->installEventFilter(this);
    Center();
  } else {
    // Among a dialog's buttons it keeps the width its count needs.
    setMinimumWidth(kStripWidth);
  }
}

PauseStrip::~PauseStrip() {
  feed_->showing_ = false;
  feed_->strip_ = nullptr;
  // A dialog's own default button takes Enter again.
  if (ownerDefault_) ownerDefault_->setDefault(true);
  // Nothing else could let a paused job go on: it stops.
  if (control_ && control_->PauseRequested()) control_->Cancel();
}

QPushButton* PauseStrip::NewButton(const char* text, USHORT id) {
  auto* button = new QPushButton(text, this);
  WinSetWindowId(button, id);
  // Qt turns auto-default on for push buttons in a dialog, where mere focus would then move the
  // Enter key. For these buttons ShowPaused makes that choice.
  button->setAutoDefault(false);
  return button;
}

void PauseStrip::Pause() {
  if (control_) control_->Pause();
  ShowPaused(true);
}

void PauseStrip::Abort() {
  if (control_) control_->Cancel();
  // From here on Showing() answers false: no button is left that could let a waiting job go on.
  feed_->showing_ = false;
  // The buttons are hidden one by one as well as the strip, because FocusButton asks for their
  // visibility relative to the strip and would otherwise still offer one.
  pause_->hide();
  abort_->hide();
  continue_->hide();
  hide();
}

void PauseStrip::Continue() {
  if (control_) control_->Continue();
  ShowPaused(false);
}

void PauseStrip::ShowPaused(bool paused) {
  pause_->setVisible(!paused);
  abort_->setVisible(paused);
  continue_->setVisible(paused);
  // Over a window the strip's button takes Enter; placed among a dialog's own buttons it leaves
  // the dialog's default alone.
  if (placement_ != Placement::Over) return;
  // Enter pauses a running job and aborts a paused one.
  pause_->setDefault(!paused);
  abort_->setDefault(paused);
}

void PauseStrip::SetProgress(std::uint64_t done, std::uint64_t total) { SetProgress(done, total, done, total); }

void PauseStrip::SetProgress(std::uint64_t done, std::uint64_t total, std::uint64_t barDone, std::uint64_t barTotal) {
  done_ = done;
  total_ = total;
  // Without a measure for the bar, the count itself fills it; the two-argument form gives the same
  // result.
  if (!barTotal) barDone = done, barTotal = total;
  if (total) {
    // Rounded up so the range stays within kBarRange. A total of 2,500,000 gives step 3 and a
    // range of 0 to 833,333; 1,250,000 done then shows as 416,666.
    const std::uint64_t step = barTotal <= kBarRange ? 1 : (barTotal + kBarRange - 1) / kBarRange;
    progress_->setRange(0, int(barTotal / step));
    // Capped at the total because QProgressBar ignores a value outside its range, which would
    // leave the bar at its old place.
    progress_->setValue(int(std::min(barDone, barTotal) / step));
  } else {
    // No end known: the bar stays empty and the text carries the count.
    progress_->setRange(0, 1);
    // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, hence the end of 1.
    progress_->setValue(0);
  }
  ShowCount();
}

void PauseStrip::SetCaption(const QString& caption) {
  caption_ = caption;
  progress_->setAccessibleName(caption.isEmpty() ? QStringLiteral("Progress") : caption);
  ShowCount();
}

void PauseStrip::ShowCount() {
  // With the caption "Files", 3 of 10 reads "Files 3 / 10", and 3 with no known total reads "Files
  // 3".
  QString count = total_ ? QStringLiteral("%1 / %2").arg(done_).arg(total_) : QString::number(done_);
  if (!caption_.isEmpty()) count = caption_ + ' ' + count;
  progress_->setFormat(count);
  // A screen reader reads the bar's value as a number: it hears the count as the description.
  progress_->setAccessibleDescription(count);
}

QPushButton* PauseStrip::FocusButton() const {
  if (continue_->isVisibleTo(this)) return continue_;
  return pause_->isVisibleTo(this) ? pause_ : nullptr;
}

void PauseStrip::Center() {
  const QWidget* owner = parentWidget();
  if (!owner || placement_ != Placement::Over) return;
  // In an owner 800 wide the strip is 240 wide at x 280; in one 200 wide it shrinks to 198 at x 1.
  // The width never falls below 1.
  const int width = std::min(kStripWidth, std::max(owner->width() - 2, 1));
  const int height = sizeHint().height();
  setGeometry((owner->width() - width) / 2, owner->height() - height - 1, width, height);
  raise();
}

void PauseStrip::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Pause();
    // Comes after Pause, which shows Abort and hides the pause button that may have held the
    // focus.
    abort_->setFocus();
    // An Esc passed on to an owning dialog would close it.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool PauseStrip::eventFilter(QObject* watched, QEvent* event) {
  // The base filter answers false, so the owner still handles its own resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize) Center();
  return QWidget::eventFilter(watched, event);
}

std::shared_ptr<PauseStripFeed> ShowPauseStrip(QWidget* owner, std::shared_ptr<JobControl> control) {
  std::shared_ptr<PauseStripFeed> feed;
  if (!owner) return feed;
  // The lambda captures locals by reference and fills in the feed, so this relies on the call
  // having run before WinSendToGui returns.
  WinSendToGui([&] {
    auto* strip = new PauseStrip(owner, std::move(control));
    strip->show();
    feed = strip->Feed();
  });
  return feed;
}

void ClosePauseStrip(const std::shared_ptr<PauseStripFeed>& feed) {
  if (!feed) return;
  // The strip pointer belongs to the GUI thread, so it is read inside the call. A second close
  // finds it null. Deleting a strip whose job has a pause requested also cancels that job.
  WinSendToGui([feed] {
    if (PauseStrip* strip = feed->Strip()) {
      strip->hide();
      delete strip;
    }
  });
}
