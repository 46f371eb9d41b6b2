// The drive list 1204 and its pop-up menu 3020 as real widgets, and the drive thread it starts.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QTest>

#include "drive_fixture.h"
#include "core/commands.h"
#include "support/busy.h"
#include "platform/dos.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "tree/drive_pane.h"
#include "tree/drive_thread.h"
#include "tree/drives.h"
#include "support/drive_fixtures.h"
#include "tree/tree_state.h"

namespace {

// Each test starts with start-up marked as finished and the real list widget filled from the drive
// map. The letters passed to DriveFixture become the rows A:, C: and X:, numbered 0, 1 and 2, and
// tests that call setCurrentRow depend on that order.
class DrivePaneTest : public DriveFixture {
 protected:
  DrivePaneTest() : DriveFixture("ACX") {}
  void SetUp() override {
    DriveFixture::SetUp();
    ULONG current = 0, map = 0;
    // The map has one bit per letter, with A: at bit 0. The list is filled from this map, so the
    // drives must already be mapped by DriveFixture::SetUp.
    DosQueryCurrentDisk(&current, &map);
    FillDriveList(g_windows->driveList, map);
    // While initDone is 0 the arrow keys leave the window's selected drive alone, so the tests
    // need it set before they send keys.
    g_flags->initDone = 1;
  }
  // The cast gives null if driveList is not a QListWidget, and callers use the result without a
  // check.
  QListWidget* List() { return qobject_cast<QListWidget*>(g_windows->driveList); }
  QStringList Items() {
    QStringList items;
    for (int i = 0; i < List()->count(); ++i) items << List()->item(i)->text();
    return items;
  }
};

TEST_F(DrivePaneTest, ListsTheMappedDrivesInLetterOrderAndHighlightsTheWindowsDrive) {
  EXPECT_EQ(Items(), (QStringList{"A:", "C:", "X:"}));
  FileWindowData& w = windows_[0];
  CopyText(w.driveRoot, "X:\\");
  CopyText(w.directory, "X:\\");
  // The call shows the drive in three places, checked below: the highlighted row, the text of the
  // pane and the window's selectedDrive. The first two use "X:", while selectedDrive keeps the
  // backslash.
  ASSERT_TRUE(ShowWindowDrive(&w, false));
  ASSERT_NE(List()->currentItem(), nullptr);
  EXPECT_EQ(List()->currentItem()->text(), "X:");
  EXPECT_EQ(WinQueryWindowText(g_windows->drivePane), "X:");
  EXPECT_STREQ(TreeStateOf(w).selectedDrive, "X:\\");
}

// A directory that is gone leaves the window on its drive; only a drive that is gone as a
// whole sends it to the boot drive.
TEST_F(DrivePaneTest, AWindowWhoseDirectoryIsGoneStaysOnItsDriveUnlessTheDriveIsGone) {
  drives_.MakeDir('C', "Home");
  // This current directory on C: is where the window must end up in the second half, so the move
  // to the boot drive can be told from a plain jump to C:\.
  ASSERT_EQ(DosSetCurrentDir("C:\\Home"), NO_ERROR);
  FileWindowData& w = windows_[0];
  CopyText(w.driveRoot, "X:\\");
  CopyText(w.directory, "X:\\Deleted\\Deeper");
  bool moved = false;
  EXPECT_TRUE(ShowWindowDrive(&w, false, &moved));
  // The return value stays true because the drive is still usable; moved is what tells the caller
  // that the directory was replaced.
  EXPECT_TRUE(moved);
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0], "Invalid path/path not found.");
  EXPECT_STREQ(w.directory, "X:\\");
  EXPECT_STREQ(TreeStateOf(w).selectedDrive, "X:\\");
  EXPECT_EQ(List()->currentItem()->text(), "X:");

  // Removing the native directory behind X: makes the drive itself unusable, not just a path on
  // it.
  std::filesystem::remove_all(drives_.Root('X'));
  CopyText(w.directory, "X:\\Deleted");
  EXPECT_FALSE(ShowWindowDrive(&w, false));
  // The selection has already changed when the call returns, but directory and driveRoot are set
  // by the drive thread. They may be checked only after WaitForWorkers.
  EXPECT_STREQ(TreeStateOf(w).selectedDrive, "C:\\");
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_STREQ(w.directory, "C:\\Home");
  EXPECT_STREQ(w.driveRoot, "C:\\");
  EXPECT_EQ(List()->currentItem()->text(), "C:");
}

TEST_F(DrivePaneTest, ArrowKeysChangeTheSelectedDriveOnlyAfterStartUp) {
  List()->setCurrentRow(0);
  // Set after setCurrentRow, so that a selection change caused by that call cannot alter the
  // starting value.
  CopyText(TreeStateOf(windows_[0]).selectedDrive, "C:\\");
  g_flags->initDone = 0;
  QTest::keyClick(List(), Qt::Key_Down);
  EXPECT_STREQ(TreeStateOf(windows_[0]).selectedDrive, "C:\\") << "start-up still running";
  g_flags->initDone = 1;
  // The first key moved the highlight from A: to C: even during start-up, so this one goes from
  // row 1 to row 2, which is X:.
  QTest::keyClick(List(), Qt::Key_Down);
  EXPECT_EQ(List()->currentItem()->text(), "X:");
  EXPECT_STREQ(TreeStateOf(windows_[0]).selectedDrive, "X:\\");
  EXPECT_STREQ(windows_[0].driveRoot, "C:\\") << "a selection does not change drives";
  // The active window is the one that takes the selection.
  g_windows->activeFileWindow = windows_[1].dialog;
  QTest::keyClick(List(), Qt::Key_Up);
  // Up goes from X: back to C:. The second window takes the new selection and the first keeps X:,
  // since the selected drive is stored per window.
  EXPECT_STREQ(TreeStateOf(windows_[1]).selectedDrive, "C:\\");
  EXPECT_STREQ(TreeStateOf(windows_[0]).selectedDrive, "X:\\");
}

TEST_F(DrivePaneTest, EnterStartsTheDriveThreadUnlessTheWindowIsBusy) {
  drives_.MakeDir('X', "Projects");
  // The drive keeps its own current directory, and entering X: must open the window there and not
  // at the root.
  ASSERT_EQ(DosSetCurrentDir("X:\\Projects"), NO_ERROR);
  FileWindowData& w = windows_[0];
  List()->setCurrentRow(2);

  testing_support::MarkBusy(w, DRIVE_BUSY);
  QTest::keyClick(List(), Qt::Key_Return);
  EXPECT_STREQ(w.driveRoot, "C:\\") << "ignored while busy";
  // The direct call must refuse as well, so the busy check does not depend on the key handling.
  EXPECT_FALSE(DriveListEntered("X:"));

  testing_support::MarkBusy(w, 0);
  QTest::keyClick(List(), Qt::Key_Return);
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_STREQ(w.driveRoot, "X:\\");
  EXPECT_STREQ(w.directory, "X:\\Projects");
  // Drive numbers count from 1 for A:, so X: is 24, one more than its bit number in the drive map.
  EXPECT_EQ(w.driveNumber, 24u);
  EXPECT_EQ(TreeStateOf(w).expandOnly, 0u);
}

TEST_F(DrivePaneTest, AThreadStartedDuringAnotherWaitsForIt) {
  FileWindowData& w = windows_[0];
  testing_support::MarkBusy(w, DRIVE_BUSY);  // as if the first drive change were still running
  CopyText(w.driveRoot, "X:\\");
  ASSERT_TRUE(StartDriveThread(&w));
  // The wait gives the new thread time to run, so an unchanged directory means that it is held
  // back by the busy mark and has not merely failed to start yet.
  QTest::qWait(100);
  EXPECT_STREQ(w.directory, "C:\\") << "the second thread has not begun";
  // Clearing the mark is what releases the waiting thread. Without it WaitForWorkers would run
  // into its time limit.
  testing_support::MarkBusy(w, 0);
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_STREQ(w.directory, "X:\\");
}

// The rules depend on five inputs: the active window's selected drive, tree directory and busy
// mark, and the other window's directory and busy mark. Each row sets them all, so nothing carries
// over from the row before.
TEST_F(DrivePaneTest, MenuRules) {
  struct Case {
    const char* selected;
    const char* tree;
    USHORT activeBusy;
    const char* otherDirectory;
    USHORT otherBusy;
    DriveMenuState expected;
  } cases[] = {
      {"D:\\", "D:\\WORK", 0, "C:\\", 0, {true, true, true}},
      {"D:\\", "D:\\WORK", DRIVE_BUSY, "C:\\", 0, {false, false, false}},
      // The other window shows the selected drive: no checking or formatting under it.
      {"C:\\", "C:\\WORK", 0, "C:\\DATA", 0, {true, false, false}},
      {"c:\\", "C:\\WORK", 0, "C:\\DATA", 0, {true, false, false}},
      {"D:\\", "c:\\data", 0, "C:\\DATA", 0, {true, false, false}},
      // ... and while it is busy on that drive, no rescanning either.
      {"C:\\", "C:\\WORK", 0, "C:\\DATA", DRIVE_BUSY, {false, false, false}},
      {"D:\\", "D:\\WORK", 0, "C:\\DATA", DRIVE_BUSY, {true, true, true}},
  };
  for (const Case& c : cases) {
    FileWindowData& active = windows_[0];
    FileWindowData& other = windows_[1];
    CopyText(TreeStateOf(active).selectedDrive, c.selected);
    CopyText(TreeStateOf(active).treeDirectory, c.tree);
    testing_support::MarkBusy(active, c.activeBusy);
    CopyText(other.directory, c.otherDirectory);
    testing_support::MarkBusy(other, c.otherBusy);
    const DriveMenuState state = DriveMenuRules(active, other);
    EXPECT_EQ(state.rescan, c.expected.rescan) << c.selected << " " << c.otherDirectory;
    EXPECT_EQ(state.check, c.expected.check) << c.selected << " " << c.otherDirectory;
    EXPECT_EQ(state.format, c.expected.format) << c.selected << " " << c.otherDirectory;
  }
}

TEST_F(DrivePaneTest, ThePopUpMenuHoldsItsItemsAndEnablesThemByTheRules) {
  auto* menu = qobject_cast<QMenu*>(g_windows->driveMenu);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(WinQueryWindowUShortId(menu), menu_id::DrivePopup);
  QStringList texts;
  // Separators are written as "-" so that their places are compared along with the texts.
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts, (QStringList{"-", "Drive", "-", "Rescan\tCtrl+R", "Query...\tAlt+Q", "Check...", "Format...",
                                "Find File...\tAlt+F", "Find Text..."}));
  // Maps command ids to their enabled state. Entries whose data is 0 are left out, which drops the
  // separators and the "Drive" heading and leaves six of the nine entries.
  auto enabled = [menu] {
    std::map<int, bool> out;
    for (QAction* a : menu->actions())
      if (a->data().toInt()) out[a->data().toInt()] = a->isEnabled();
    return out;
  };
  CopyText(TreeStateOf(windows_[0]).selectedDrive, "X:\\");
  CopyText(TreeStateOf(windows_[0]).treeDirectory, "X:\\");
  CopyText(windows_[1].directory, "C:\\");
  UpdateDriveMenu(menu);
  EXPECT_EQ(enabled(), (std::map<int, bool>{{3024, true}, {3026, true}, {3028, true}, {3030, true},
                                              {3032, true}, {3034, true}}));
  // The other window now shows the selected drive X:, so 3028 and 3030 go off while 3024 stays on.
  CopyText(windows_[1].directory, "X:\\Projects");
  UpdateDriveMenu(menu);
  EXPECT_EQ(enabled(), (std::map<int, bool>{{3024, true}, {3026, true}, {3028, false}, {3030, false},
                                              {3032, true}, {3034, true}}));
  // A busy active window takes 3024 away too. The remaining ids 3026, 3032 and 3034 are not
  // subject to the drive rules and stay enabled throughout.
  testing_support::MarkBusy(windows_[0], DRIVE_BUSY);
  UpdateDriveMenu(menu);
  EXPECT_EQ(enabled(), (std::map<int, bool>{{3024, false}, {3026, true}, {3028, false}, {3030, false},
                                              {3032, true}, {3034, true}}));
  testing_support::MarkBusy(windows_[0], 0);
}

TEST_F(DrivePaneTest, QueryOpensTheDialogForTheSelectedDrive) {
  CopyText(TreeStateOf(windows_[0]).selectedDrive, "X:\\");
  // The command returns while the dialog is still open, so the test can look for it among the
  // client's descendants by its window id 700.
  DriveMenuCommand(cmd::DriveQuery);
  QWidget* dialog = nullptr;
  for (QWidget* w : client_->findChildren<QWidget*>())
    if (WinQueryWindowUShortId(w) == 700) dialog = w;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WinQueryWindowText(dialog), "Drive  X:");
  EXPECT_TRUE(dialog->isVisible());
  dialog->close();
}

TEST_F(DrivePaneTest, KeysMoveTheFocusBetweenThePanes) {
  QWidget tree1(client_.get()), container2(client_.get()), buttons(client_.get());
  for (QWidget* w : {&tree1, &container2, &buttons, panel_.get()}) w->setFocusPolicy(Qt::StrongFocus);
  // The panel must belong to the same top-level window as the list for the focus to move between
  // them inside one active window.
  panel_->setParent(client_.get());
  windows_[0].treeContainer = &tree1;
  g_windows->fileContainer2 = &container2;
  g_windows->buttonBar = &buttons;
  g_windows->drivePane->show();
  client_->show();
  // hasFocus is true only in the active window, so no key is sent before the client has been
  // activated.
  ASSERT_TRUE(QTest::qWaitForWindowActive(client_.get()));
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    // The setting decides where Alt+Up leads: to the button bar when it is 1, to the panel when it
    // is 0.
    ULONG buttonBar;
    QWidget* target;
  } cases[] = {
      {Qt::Key_Left, Qt::AltModifier, 1, &container2}, {Qt::Key_Right, Qt::AltModifier, 1, &tree1},
      {Qt::Key_Up, Qt::AltModifier, 1, &buttons},      {Qt::Key_Up, Qt::AltModifier, 0, panel_.get()},
      {Qt::Key_Down, Qt::AltModifier, 1, panel_.get()}, {Qt::Key_Tab, Qt::NoModifier, 1, &tree1},
      {Qt::Key_Backtab, Qt::ShiftModifier, 1, &container2},
  };
  for (const Case& c : cases) {
    g_settings->buttonBar = c.buttonBar;
    // The row before has moved the focus away, so it is brought back to the list and confirmed
    // before the next key.
    List()->setFocus();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return List()->hasFocus(); }));
    QTest::keyClick(List(), Qt::Key(c.key), c.modifiers);
    EXPECT_TRUE(testing_support::WaitUntil([&] { return c.target->hasFocus(); }, 1000)) << c.key;
  }
  // A QWidget deletes its children, and the fixture also holds panel_ through its own pointer.
  // Detaching it keeps client_ from deleting it under that pointer.
  panel_->setParent(nullptr);
  // The button bar and the second container live on this test's stack, so the global pointers to
  // them are cleared before they go out of scope.
  g_windows->buttonBar = nullptr;
  g_windows->fileContainer2 = nullptr;
}

// Answers the message box 5300 with the button of id once it shows; records the box's text.
void AnswerBox(USHORT id, std::string* text) {
  // The box does not exist yet when this function is called, so a timer looks for it every 10 ms
  // until it is visible. As a child of qApp the timer outlives the function, and text must stay
  // valid until the box has been answered.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, id, text] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || WinQueryWindowUShortId(w) != 5300) continue;
      // Stopped before the click, so that events handled during the click cannot start a second
      // answer. The timer is released with deleteLater because this code runs inside its own
      // signal.
      poll->stop();
      poll->deleteLater();
      // The text is copied before the click, because the click may close the box and take its
      // labels with it.
      for (QLabel* label : w->findChildren<QLabel*>())
        if (label->text().contains("Format")) *text = label->text().toStdString();
      if (auto* button = qobject_cast<QPushButton*>(WinWindowFromID(w, id))) button->click();
      return;
    }
  });
  poll->start(10);
}

// A diskette without a file system the machine knows: the question, and the window stays.
TEST_F(DrivePaneTest, AnUnformattedDisketteAsksToFormatAndTheWindowStays) {
  testing_support::DriveInfoFixture sys;  // a mount table that knows no file system on A:
  drives_.MakeDir('C', "Work");
  FileWindowData& w = windows_[0];
  CopyText(w.directory, "C:\\Work");
  ASSERT_EQ(DosSetCurrentDir("C:\\Work"), NO_ERROR);
  struct Case {
    USHORT answer;
    // Warnings add up over the rows, so the answer 7, which leaves none, has to come before the
    // answer 6, which leaves one. In the opposite order the row expecting none would still find
    // the earlier warning.
    size_t warnings;
  } cases[] = {{7, 0}, {6, 1}};
  for (const Case& c : cases) {
    std::string question;
    AnswerBox(c.answer, &question);
    CopyText(TreeStateOf(w).selectedDrive, "A:\\");
    List()->setCurrentRow(0);
    QTest::keyClick(List(), Qt::Key_Return);
    // The question is recorded before the button is clicked, so its text alone does not show that
    // the thread is done. The busy mark must be clear too before the window's fields are read.
    ASSERT_TRUE(testing_support::WaitUntil([&] { return !question.empty() && BusyMark(w) == 0; })) << c.answer;
    EXPECT_EQ(question, "Unknown media type or disk not formatted!\nFormat disk?");
    EXPECT_STREQ(w.driveRoot, "C:\\") << c.answer;
    EXPECT_STREQ(w.directory, "C:\\Work") << c.answer;
    EXPECT_EQ(w.driveNumber, 3u);
    // The class found for A: is kept under its letter even though the window itself stays on C:.
    EXPECT_STREQ(DriveClassOf('A').fileSystemName, "UNKNOWN");
    ASSERT_EQ(Warnings().size(), c.warnings) << c.answer << (Warnings().empty() ? "" : Warnings()[0]);
    if (c.warnings) {
      EXPECT_EQ(Warnings()[0], "Formatting disks is not available in this version.");
    }
  }
}

}  // namespace
