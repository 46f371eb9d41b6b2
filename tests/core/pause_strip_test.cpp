// The pause strip of a running job on any window: pause, abort and continue reach the job's
// control, the bar follows what a worker feeds it, and a screen reader hears every control.
#include "core/pause_strip.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <thread>

#include "core/file_job.h"
#include "support/wait.h"

using testing_support::WaitUntil;

namespace {

class PauseStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = std::make_unique<QWidget>();
    owner_->resize(600, 400);
    owner_->show();
    owner_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner_.get()));
  }
  std::shared_ptr<JobControl> control_ = std::make_shared<JobControl>();
  std::unique_ptr<QWidget> owner_;
};

QString AccessibleName(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(QAccessible::Name) : QString();
}

TEST_F(PauseStripTest, PauseAbortAndContinueReachTheJobAndShowTheirButtons) {
  std::shared_ptr<PauseStripFeed> feed = ShowPauseStrip(owner_.get(), control_);
  ASSERT_TRUE(feed && feed->Strip());
  PauseStrip* strip = feed->Strip();
  EXPECT_EQ(strip->parentWidget(), owner_.get());
  EXPECT_TRUE(strip->PauseButton()->isVisible());
  EXPECT_FALSE(strip->AbortButton()->isVisible());
  EXPECT_EQ(strip->FocusButton(), strip->PauseButton());

  strip->PauseButton()->click();
  EXPECT_TRUE(control_->PauseRequested());
  EXPECT_FALSE(strip->PauseButton()->isVisible());
  EXPECT_TRUE(strip->AbortButton()->isVisible() && strip->ContinueButton()->isVisible());
  EXPECT_TRUE(strip->AbortButton()->isDefault());
  EXPECT_EQ(strip->FocusButton(), strip->ContinueButton());

  strip->ContinueButton()->click();
  EXPECT_FALSE(control_->PauseRequested());
  EXPECT_TRUE(strip->PauseButton()->isVisible());

  // Esc is the pause key; Abort then takes the focus.
  strip->PauseButton()->setFocus();
  QTest::keyClick(strip->PauseButton(), Qt::Key_Escape);
  EXPECT_TRUE(control_->PauseRequested());
  EXPECT_TRUE(strip->AbortButton()->hasFocus());
  strip->AbortButton()->click();
  EXPECT_TRUE(control_->Cancelled());
  EXPECT_FALSE(strip->isVisible());
  EXPECT_FALSE(feed->Showing()) << "nothing is left to let a pause go on";

  ClosePauseStrip(feed);
  EXPECT_EQ(feed->Strip(), nullptr);
  EXPECT_TRUE(owner_->findChildren<PauseStrip*>().isEmpty());
  ClosePauseStrip(feed);  // twice is harmless
}

TEST_F(PauseStripTest, TheBarShowsWhatAWorkerFeedsItAndAScreenReaderHearsIt) {
  std::shared_ptr<PauseStripFeed> feed = ShowPauseStrip(owner_.get(), control_);
  PauseStrip* strip = feed->Strip();
  QProgressBar* bar = strip->ProgressBar();
  EXPECT_EQ(AccessibleName(strip->PauseButton()), "Push/Esc to Pause");
  EXPECT_EQ(AccessibleName(strip->AbortButton()), "Abort");
  EXPECT_EQ(AccessibleName(strip->ContinueButton()), "Continue");
  EXPECT_EQ(AccessibleName(bar), "Progress");

  std::thread worker([feed] {
    for (std::uint64_t done = 1; done <= 500; ++done) feed->SetProgress(done, 2000);
  });
  worker.join();
  ASSERT_TRUE(WaitUntil([&] { return bar->value() == 500; }));
  EXPECT_EQ(bar->maximum(), 2000);
  EXPECT_EQ(bar->text(), "500 / 2000");
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
  ASSERT_TRUE(face && face->valueInterface());
  EXPECT_EQ(face->valueInterface()->currentValue().toInt(), 500);
  EXPECT_EQ(face->text(QAccessible::Description), "500 / 2000");

  // Without a total the count alone moves; a total beyond an int is shown in proportion.
  feed->SetProgress(1234, 0);
  ASSERT_TRUE(WaitUntil([&] { return bar->text() == "1234"; }));
  EXPECT_EQ(bar->value(), 0);
  feed->SetProgress(3'000'000'000ULL, 6'000'000'000ULL);
  ASSERT_TRUE(WaitUntil([&] { return bar->text() == "3000000000 / 6000000000"; }));
  EXPECT_NEAR(double(bar->value()) / bar->maximum(), 0.5, 0.01);

  // A caption says what the count counts, to the eye and to the screen reader.
  strip->SetCaption("Deleted:");
  feed->SetProgress(7, 0);
  ASSERT_TRUE(WaitUntil([&] { return bar->text() == "Deleted: 7"; }));
  EXPECT_EQ(AccessibleName(bar), "Deleted:");

  // A worker that took the pause shows Abort and Continue.
  std::thread([feed] { feed->ShowPaused(); }).join();
  ASSERT_TRUE(WaitUntil([&] { return strip->AbortButton()->isVisible(); }));
  ClosePauseStrip(feed);
}

TEST_F(PauseStripTest, TheStripSitsAtItsOwnersBottomAndFollowsItsSize) {
  std::shared_ptr<PauseStripFeed> feed = ShowPauseStrip(owner_.get(), control_);
  PauseStrip* strip = feed->Strip();
  EXPECT_NEAR(strip->geometry().center().x(), owner_->width() / 2, 2);
  EXPECT_EQ(strip->geometry().bottom(), owner_->height() - 2);
  owner_->resize(900, 300);
  EXPECT_NEAR(strip->geometry().center().x(), 450, 2);
  EXPECT_EQ(strip->geometry().bottom(), 298);
  owner_->resize(100, 300);
  EXPECT_LE(strip->width(), 100);
  ClosePauseStrip(feed);
}

// A worker still holding its feed after the strip went is told nothing and harms nothing; a job
// left paused by a strip that went stops instead of waiting for ever.
TEST_F(PauseStripTest, AStripThatGoesStopsItsPausedJobAndLeavesItsFeedHarmless) {
  std::shared_ptr<PauseStripFeed> feed = ShowPauseStrip(owner_.get(), control_);
  feed->Strip()->Pause();
  std::thread waiter([control = control_] { EXPECT_FALSE(control->WaitWhilePaused()); });
  owner_.reset();  // the owner takes its strip with it
  waiter.join();
  EXPECT_TRUE(control_->Cancelled());
  EXPECT_FALSE(feed->Showing());
  feed->SetProgress(1, 2);
  feed->ShowPaused();
  QCoreApplication::processEvents();
  EXPECT_EQ(feed->Strip(), nullptr);
  EXPECT_EQ(ShowPauseStrip(nullptr, control_), nullptr);
}

// Over a dialog the strip's buttons take Enter while it lives and hand it back when it goes;
// placed among the dialog's own buttons it never takes it.
TEST_F(PauseStripTest, ADialogsDefaultButtonComesBackWhenTheStripGoes) {
  QDialog dialog;
  auto* own = new QPushButton("Find", &dialog);
  own->setDefault(true);
  dialog.show();
  auto* over = new PauseStrip(&dialog, control_);
  EXPECT_TRUE(over->PauseButton()->isDefault());
  EXPECT_FALSE(own->isDefault());
  delete over;
  EXPECT_TRUE(own->isDefault());
  auto* placed = new PauseStrip(&dialog, control_, PauseStrip::Placement::Placed);
  placed->Pause();
  EXPECT_TRUE(own->isDefault());
  EXPECT_FALSE(placed->AbortButton()->isDefault());
  delete placed;
  EXPECT_TRUE(control_->Cancelled()) << "it went while paused";
}

}  // namespace
