// Compare Directories and the Synchronize dialog in the running main window: real file
// windows, real widgets, the error dialog answered as a user would.
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>

#include "core/dialog_registry.h"
#include "core/pause_strip.h"
#include "fileops/workers_fixture.h"
#include "resources/command_ids.h"
#include "support/fs_scratch.h"
#include "support/wait.h"
#include "sync/sync_dialog.h"

namespace {

using namespace workers_test;
using testing_support::WaitUntil;

// Sets up directories a and b on drive C, one for each file window, and drives the main window
// through its commands and buttons. Commands and runs finish in the background, so the tests wait
// for the information line or a button's state before they look at results.
class SyncWindows : public WorkersFixture {
 protected:
  void Write(const std::string& relative, const std::string& contents, std::int64_t seconds) {
    const std::string path = drives_.WriteFile('C', relative, contents);
    // Both times are set explicitly, so "newer" in a comparison comes from the test's numbers.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  // The cast gives null for a missing id or another kind of widget; callers use the result
  // directly, so the id must name a push button of this dialog.
  static QPushButton* ButtonOf(HWND dialog, USHORT id) { return qobject_cast<QPushButton*>(WinWindowFromID(dialog, id)); }
  static constexpr std::int64_t kBase = 1700000000;
};

TEST_F(SyncWindows, CompareSelectsInEachWindowWhatTheOtherLacksOrHoldsOtherwise) {
  // Same size and time on both sides: this file must stay unselected in both comparisons.
  Write("a/same", "s", kBase);
  Write("b/same", "s", kBase);
  Write("a/newer", "new!", kBase + 9);
  Write("b/newer", "old", kBase);
  Write("a/only here", "x", kBase);
  // "both" exists on each side with different files in it, and "new dir" on one side; neither may
  // be counted or selected.
  Write("a/both/x", "1", kBase);
  Write("b/both/y", "2", kBase);
  Write("a/new dir/z", "1", kBase);
  Write("b/only there", "x", kBase);
  Write("a/same size", "abc", kBase);  // what only the content tells
  Write("b/same size", "abd", kBase);
  Show(g_fileWindow1, "a");
  Show(g_fileWindow2, "b");
  Select(g_fileWindow1, {"same"});  // what was selected before goes
  // The command returns before the comparison is finished, hence the wait for its closing message.
  ASSERT_TRUE(SendClientCommand(cmd::CompareDirectories));
  // The windows list files: a directory on one side only is the tree's to show.
  const std::string said = "Compared: 2 differ in window 1, 2 in window 2.";
  ASSERT_TRUE(WaitUntil([&] { return LastInfo() == said; })) << LastInfo();
  EXPECT_EQ(SelectedNames(g_fileWindow1), (std::vector<std::string>{"newer", "only here"}));
  EXPECT_EQ(SelectedNames(g_fileWindow2), (std::vector<std::string>{"newer", "only there"}));
  // The model's own selection must agree with what the widget shows, since the two could drift
  // apart.
  EXPECT_EQ(g_fileWindow1->model->Selection().Count(), 2u);

  ASSERT_TRUE(SendClientCommand(cmd::CompareByContent));
  // "same size" has equal length and time but abc against abd, so reading the contents raises each
  // count from 2 to 3.
  ASSERT_TRUE(WaitUntil([&] { return LastInfo() == "Compared: 3 differ in window 1, 3 in window 2."; })) << LastInfo();
  EXPECT_EQ(SelectedNames(g_fileWindow1), (std::vector<std::string>{"newer", "only here", "same size"}));
  EXPECT_EQ(SelectedNames(g_fileWindow2), (std::vector<std::string>{"newer", "only there", "same size"}));
  // The pause strip may go a little after the message appears, so its absence is waited for.
  EXPECT_TRUE(WaitUntil([&] { return g_fileWindow1->dialog->findChildren<PauseStrip*>().isEmpty(); }));
}

TEST_F(SyncWindows, TheDialogPlansListsTakesAChangeOfActionAndRuns) {
  // Three cases for three rows: "new" exists on the left alone, "both" has equal times but 4
  // against 5 bytes, and "later" is 50 seconds newer on the left.
  Write("a/new", "n", kBase);
  Write("a/both", "left", kBase);
  Write("b/both", "right", kBase);
  Write("a/later", "new", kBase + 50);
  Write("b/later", "old", kBase);
  Show(g_fileWindow1, "a");
  Show(g_fileWindow2, "b");
  ASSERT_TRUE(SendClientCommand(cmd::Synchronize));
  auto entry = OpenDialogOfKind(DialogKind::Synchronize);
  ASSERT_TRUE(entry);
  HWND dialog = entry->dialog;
  auto* list = qobject_cast<QTreeView*>(WinWindowFromID(dialog, DID_SYNC_LIST));
  ASSERT_TRUE(list);
  ButtonOf(dialog, DID_SYNC_PLAN)->click();
  // The Run button becoming enabled is the sign that the plan is ready; the rows may not be read
  // before.
  ASSERT_TRUE(WaitUntil([&] { return ButtonOf(dialog, DID_SYNC_RUN)->isEnabled(); }));
  QAbstractItemModel* model = list->model();
  // Rows come in path order, both, later, new, and the row numbers below rely on it.
  ASSERT_EQ(model->rowCount(), 3);
  // Reads the text shown in a cell, so the checks cover what the user sees and not the plan's
  // internal values.
  auto cell = [&](int row, int column) { return model->index(row, column).data().toString().toStdString(); };
  EXPECT_EQ(cell(0, dirsync::PlanModel::Path), "both");
  EXPECT_EQ(cell(0, dirsync::PlanModel::Action), "conflict");
  EXPECT_EQ(cell(0, dirsync::PlanModel::LeftSize), "4");
  EXPECT_EQ(cell(0, dirsync::PlanModel::RightSize), "5");
  EXPECT_EQ(cell(1, dirsync::PlanModel::Action), "\u2192 copy");
  EXPECT_EQ(cell(2, dirsync::PlanModel::Path), "new");
  // A side without the file shows an empty cell, which keeps it apart from a file of size 0.
  EXPECT_EQ(cell(2, dirsync::PlanModel::RightSize), "");

  // The user settles the conflict for the left side's file.
  list->selectionModel()->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The direction button works on the selected rows, so the row is selected as a whole first.
  ButtonOf(dialog, DID_SYNC_TO_RIGHT)->click();
  EXPECT_EQ(cell(0, dirsync::PlanModel::Action), "\u2192 copy");
  // Changed after the plan: the run asks before it replaces it.
  Write("b/later", "changed meanwhile", kBase + 60);
  // Queued before the click, because the error dialog comes up while the run is under way and
  // needs its answer then.
  answers_ = {DID_OVERWRITE};
  ButtonOf(dialog, DID_SYNC_RUN)->click();
  ASSERT_TRUE(WaitUntil([&] { return LastInfo() == "Synchronized: 3 of 3 done."; }, 10000)) << LastInfo();
  // One question for three items: the settled conflict and the new file go through unasked, and
  // just the target changed after planning is brought up.
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].cause, " File exists in target directory.");
  EXPECT_EQ(ReadAll(Dir("b/both")), "left");
  EXPECT_EQ(ReadAll(Dir("b/new")), "n");
  EXPECT_EQ(ReadAll(Dir("b/later")), "new");
  // A new plan follows the run and shows nothing left to do.
  ASSERT_TRUE(WaitUntil([&] { return ButtonOf(dialog, DID_SYNC_RUN)->isEnabled(); }));
  // Rows for equal files may remain in the list; what counts is that none of them has an action.
  for (int row = 0; row < model->rowCount(); ++row) EXPECT_EQ(cell(row, dirsync::PlanModel::Action), "") << row;
  QTest::keyClick(dialog, Qt::Key_Escape);
  // With no run in progress Esc closes the dialog, but the closing may take a turn of the event
  // loop.
  EXPECT_TRUE(WaitUntil([&] { return !OpenDialogOfKind(DialogKind::Synchronize); }));
}

// Esc during the run pauses it at the strip among the buttons; Continue finishes it.
TEST_F(SyncWindows, EscPausesTheRunAndContinueFinishesIt) {
  // Five hundred files of 16 KiB keep the run busy long enough for the key press after the click
  // to find it unfinished.
  constexpr int kFiles = 500;
  for (int i = 0; i < kFiles; ++i) Write("a/f" + std::to_string(i), std::string(16 * 1024, 'x'), kBase);
  // The second window needs an existing directory to show, although nothing is in it yet.
  drives_.MakeDir('C', "b");
  Show(g_fileWindow1, "a");
  Show(g_fileWindow2, "b");
  HWND dialog = dirsync::OpenSyncDialog(g_fileWindow1, g_fileWindow2);
  ASSERT_TRUE(dialog);
  ButtonOf(dialog, DID_SYNC_PLAN)->click();
  ASSERT_TRUE(WaitUntil([&] { return ButtonOf(dialog, DID_SYNC_RUN)->isEnabled(); }));
  ButtonOf(dialog, DID_SYNC_RUN)->click();
  // Sent straight after the click, with no wait in between, so the run has barely begun.
  QTest::keyClick(dialog, Qt::Key_Escape);
  auto* strip = dialog->findChild<PauseStrip*>();
  ASSERT_TRUE(strip) << "Esc paused, the dialog stays";
  // The Continue button shows once the run has really come to rest; before that, the number of
  // copied files could still grow.
  ASSERT_TRUE(WaitUntil([&] { return strip->ContinueButton()->isVisible(); }));
  const std::size_t copied = testing_support::Names(Dir("b")).size();
  EXPECT_LT(copied, std::size_t(kFiles));
  EXPECT_TRUE(testing_support::StrayTemporaries(Dir("b")).empty()) << "paused between files";
  strip->ContinueButton()->click();
  // The total covers the files from before and after the pause, so continuing neither repeats nor
  // loses an item.
  ASSERT_TRUE(WaitUntil([&] { return LastInfo() == "Synchronized: 500 of 500 done."; }, 20000)) << LastInfo();
  EXPECT_EQ(testing_support::Names(Dir("b")).size(), std::size_t(kFiles));
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return !OpenDialogOfKind(DialogKind::Synchronize); }));
}

}  // namespace
