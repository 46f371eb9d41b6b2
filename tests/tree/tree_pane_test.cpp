// The tree pane 1300 as real widgets on temporary drives: which container shows, the target
// dialogs (stand-ins carrying the target fields' ids), the keys, the pop-up menu's rules, Enter
// through the tree-enter thread.
#include <filesystem>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <filesystem>
#include <functional>
#include <QTreeView>

#include "drive_fixture.h"
#include "core/commands.h"
#include "support/busy.h"
#include "platform/dos.h"
#include "resources/artwork.h"
#include "shell/background_threads.h"
#include "shell/command_table.h"
#include "shell/menus.h"
#include "shell/pane_layout.h"
#include "tree/drive_thread.h"
#include "tree/tree_enter.h"
#include "tree/tree_model.h"
#include "core/dialog_registry.h"
#include "tree/target_dialogs.h"
#include "tree/tree_pane.h"
#include "tree/drives.h"
#include "filewin/read_directory.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"

namespace {

// A dialog of a later part reduced to its target field and the button that gets the focus.
// Registered with the roles the real dialog of its kind registers.
struct StandInDialog {
  // The controls are children of the dialog and are found through their ids. A button id of 0
  // means that no button is made.
  StandInDialog(DialogKind kind, USHORT field, USHORT button) {
    WinSetWindowId(new QLineEdit(&dialog), field);
    if (button) WinSetWindowId(new QPushButton("Go", &dialog), button);
    DialogEntry entry{.kind = kind, .dialog = &dialog, .firstFocusId = button, .roles = DialogRoleTarget,
                      .targetFieldId = field, .targetButtonId = button};
    if (kind == DialogKind::Zip || kind == DialogKind::ViewerZip) entry.targetStyle = TargetStyle::Zip;
    // A Directory dialog first focuses 2316, a field this constructor does not create; a test that
    // needs it adds it.
    if (kind == DialogKind::Directory) {
      entry.targetStyle = TargetStyle::Directory;
      entry.firstFocusId = 2316;
    }
    // ViewerZip is just a target for the directory. The other kinds also take part in the
    // operation, key and first focus roles.
    if (kind != DialogKind::ViewerZip) entry.roles |= DialogRoleOperation | DialogRoleFileKeys | DialogRoleFirstFocus;
    RegisterDialog(entry);
  }
  // The entry is taken out while the dialog member still exists, because members are destroyed
  // after this body.
  ~StandInDialog() { UnregisterDialog(&dialog); }
  std::string Field(USHORT id) const { return WinQueryWindowText(WinWindowFromID(const_cast<QDialog*>(&dialog), id)); }
  HWND Control(USHORT id) { return WinWindowFromID(&dialog, id); }
  QDialog dialog;
};

// Puts a real tree pane and two plain list views, in the place of the file containers, into one
// client window. Tests then send keys and clicks to the trees and read back the window records,
// the pane's texts and the focus.
class TreePaneTest : public DriveFixture {
 protected:
  TreePaneTest() : DriveFixture("CDX") {}
  void SetUp() override {
    DriveFixture::SetUp();
    // Enter in the tree is ignored until start-up is marked as done.
    g_flags->initDone = 1;
    g_flags->appActive = 1;
    g_windows->treePane = LoadTreePane(client_.get());
    g_windows->treeContainer1 = WinWindowFromID(g_windows->treePane, 1310);
    g_windows->treeContainer2 = WinWindowFromID(g_windows->treePane, 1320);
    // Window 0 gets tree container 1310 and window 1 gets 1320; the tests rely on this pairing.
    for (int i = 0; i < 2; ++i) {
      windows_[i].treeContainer = i ? g_windows->treeContainer2 : g_windows->treeContainer1;
      windows_[i].container = &lists_[i];
      lists_[i].setParent(&dialogs_[i]);
    }
    g_windows->fileContainer1 = &lists_[0];
    g_windows->fileContainer2 = &lists_[1];
    g_windows->treePane->resize(220, 300);
    client_->resize(600, 400);
    // With the file dialogs inside the client, the trees and the lists share one top-level window,
    // and focus can move between them.
    for (QWidget* w : {static_cast<QWidget*>(&dialogs_[0]), static_cast<QWidget*>(&dialogs_[1])}) w->setParent(client_.get());
    g_windows->treePane->show();
    client_->show();
    client_->activateWindow();
    // The focus checks need a window that is really active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(client_.get()));
    // With its root, C: has four directories (DATA, OLD and PROG besides it) and D: has two. The
    // count texts below rest on these numbers.
    drives_.MakeDir('C', "DATA/OLD");
    drives_.MakeDir('C', "PROG");
    drives_.WriteFile('C', "DATA/a.txt", "a");
    drives_.WriteFile('C', "DATA/b.txt", "b");
    drives_.MakeDir('D', "WORK");
  }
  // Workers use the window records, so the busy marks and the workers are waited for first. Events
  // they left are processed while the widgets still exist.
  void TearDown() override {
    // Workers this test started must be done before the records go.
    ASSERT_TRUE(testing_support::WaitUntil([&] { return BusyMark(windows_[0]) == 0 && BusyMark(windows_[1]) == 0; }));
    ASSERT_TRUE(WaitForWorkers(5000));
    QCoreApplication::processEvents();
    for (int i = 0; i < 2; ++i) {
      // Lists and dialogs are member objects. A parent that still held them when it was destroyed
      // would delete them as its children.
      lists_[i].setParent(nullptr);
      dialogs_[i].setParent(nullptr);
    }
    g_windows->treeMenu = nullptr;
    delete g_windows->treePane;
    g_windows->treePane = g_windows->treeContainer1 = g_windows->treeContainer2 = nullptr;
    DriveFixture::TearDown();
  }
  // Loads a window's tree from a scan with its directory.
  void Load(int i, const char* directory) {
    // The directory must begin with a drive root: from "C:\DATA" the first three characters give
    // the drive.
    FileWindowData& w = windows_[i];
    CopyText(w.driveRoot, std::string(directory, 3));
    CopyText(w.directory, directory);
    // Clearing bit 0x20 makes the letter upper case, so 'c' and 'C' both give 3.
    w.driveNumber = ULONG((directory[0] & ~0x20) - 'A' + 1);
    TreeStateOf(w).scanRequest = 1;
    ASSERT_TRUE(LoadDriveTree(&w, true));
  }
  // Changes the record alone and does not update the pane; tests that need the switch shown call
  // ShowWindowTree.
  void Activate(int i) { g_windows->activeFileWindow = windows_[i].dialog; }
  QTreeView* Tree(int i) { return qobject_cast<QTreeView*>(windows_[i].treeContainer); }
  HWND Pane(USHORT id) { return WinWindowFromID(g_windows->treePane, id); }
  // Asks whether the control itself was hidden, whatever the state of its parents.
  bool Shown(USHORT id) { return !Pane(id)->isHidden(); }
  TreeRecord* Record(int i, const char* path) { return FindTreeRecord(TreeStateOf(windows_[i]).treeContainerId, path); }
  // A click on a record of window i's tree, as the user makes it.
  void Click(int i, const char* path) {
    const QModelIndex index = TreeStateOf(windows_[i]).treeModel->IndexOf(Record(i, path));
    ASSERT_TRUE(index.isValid()) << path;
    // The record is scrolled into view first, as its rectangle would otherwise lie outside the
    // viewport and the click would miss it.
    Tree(i)->scrollTo(index);
    QTest::mouseClick(Tree(i)->viewport(), Qt::LeftButton, {}, Tree(i)->visualRect(index).center());
  }
  void Key(int i, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    Tree(i)->setFocus();
    QTest::keyClick(Tree(i), key, modifiers);
  }

  // Looks through the loaded records, not the disk, and compares the name with its case.
  static bool Lists(const FileWindowData& w, const char* name) {
    for (FileRecord* r = w.model->First(); r; r = w.model->Next(r))
      if (std::string(r->name) == name) return true;
    return false;
  }

  QListView lists_[2];
};

// Window 0 is loaded first and window 1 is then loaded as the active one, so the pane ends up with
// window 1's controls. Showing window 0 swaps them back, and both trees still have their own
// current record.
TEST_F(TreePaneTest, TheActiveWindowsContainerAndCountShowAndEachKeepsItsSelection) {
  Load(0, "C:\\DATA");
  Activate(1);
  Load(1, "D:\\WORK");
  EXPECT_TRUE(Shown(1320));
  EXPECT_TRUE(Shown(1332));
  EXPECT_FALSE(Shown(1310));
  EXPECT_FALSE(Shown(1331));
  EXPECT_EQ(WinQueryWindowText(Pane(1332)), "   2 Directories");
  EXPECT_EQ(WinQueryWindowText(g_windows->treePane), "D:\\WORK");
  EXPECT_EQ(WinQueryWindowText(g_windows->drivePane), "D:");

  Activate(0);
  ASSERT_TRUE(ShowWindowTree(&windows_[0], false));
  EXPECT_TRUE(Shown(1310));
  EXPECT_TRUE(Shown(1331));
  EXPECT_FALSE(Shown(1320));
  EXPECT_FALSE(Shown(1332));
  EXPECT_EQ(WinQueryWindowText(Pane(1331)), "   4 Directories");
  EXPECT_EQ(WinQueryWindowText(g_windows->treePane), "C:\\DATA");
  EXPECT_EQ(WinQueryWindowText(g_windows->drivePane), "C:");
  EXPECT_STREQ(TreeStateOf(windows_[0]).treeDirectory, "C:\\DATA");
  EXPECT_EQ(TreeModel::RecordAt(Tree(0)->currentIndex()), Record(0, "C:\\DATA"));
  EXPECT_EQ(TreeModel::RecordAt(Tree(1)->currentIndex()), Record(1, "D:\\WORK"));
  EXPECT_TRUE(Tree(0)->isExpanded(TreeStateOf(windows_[0]).treeModel->IndexOf(Record(0, "C:\\DATA"))));
}

// A directory removed outside the program: the window goes to what is left of it on the same
// drive, the tree drops it, and the drive keeps working for both windows.
TEST_F(TreePaneTest, ShowingAWindowWhoseDirectoryIsGoneGoesToTheNearestParentOnItsDrive) {
  drives_.MakeDir('D', "AREA/TEMP/DEEP");
  drives_.WriteFile('D', "AREA/w.txt", "w");
  Activate(0);
  Load(0, "D:\\AREA\\TEMP\\DEEP");
  ASSERT_EQ(TreeStateOf(windows_[0]).directoryCount, 5u);  // D:\, AREA, TEMP, DEEP, WORK
  // As on a drive whose watches ran out: the window does not follow its directory by itself.
  StopFollowingWindow(&windows_[0]);
  std::filesystem::remove_all(drives_.Native('D', "AREA/TEMP"));

  // The other window chooses D: first: the drive's remembered directory is gone too.
  CopyText(windows_[1].driveRoot, "D:\\");
  // The root says D: while the directory still names C:, as in a drive change whose thread has not
  // run yet.
  CopyText(windows_[1].directory, "C:\\");
  ASSERT_TRUE(StartDriveThread(&windows_[1]));
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_TRUE(Lists(windows_[1], "w.txt"));
  EXPECT_STREQ(windows_[1].directory, "D:\\AREA");
  // The fallback for a remembered directory is silent; the warning is kept for the window that was
  // showing the lost directory.
  EXPECT_TRUE(Warnings().empty());

  // The window itself is clicked: one warning, its parent's files, the tree without TEMP.
  ASSERT_TRUE(ShowWindowTree(&windows_[0], false));
  EXPECT_STREQ(windows_[0].directory, "D:\\AREA");
  EXPECT_STREQ(windows_[0].driveRoot, "D:\\");
  EXPECT_TRUE(Lists(windows_[0], "w.txt"));
  ASSERT_NE(TreeStateOf(windows_[0]).directoryRecord, nullptr);
  EXPECT_STREQ(TreeStateOf(windows_[0]).directoryRecord->fullPath, "D:\\AREA");
  EXPECT_EQ(TreeModel::RecordAt(Tree(0)->currentIndex()), TreeStateOf(windows_[0]).directoryRecord);
  // DEEP needs no check of its own, since its path contains TEMP as well.
  for (const TreeRecord* r = TreeStateOf(windows_[0]).treeModel->Root(); r; r = NextInPreOrder(r))
    EXPECT_EQ(std::string(r->fullPath).find("TEMP"), std::string::npos) << r->fullPath;
  // TEMP and DEEP are gone from the five, leaving the root, AREA and WORK.
  EXPECT_EQ(TreeStateOf(windows_[0]).directoryCount, 3u);
  EXPECT_EQ(WinQueryWindowText(Pane(1331)), "   3 Directories");
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0], "Invalid path/path not found.");

  // Choosing D: again and Rescan stay on D: without another warning.
  CopyText(windows_[0].driveRoot, "D:\\");
  ASSERT_TRUE(StartDriveThread(&windows_[0]));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return BusyMark(windows_[0]) == 0; }));
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_STREQ(windows_[0].directory, "D:\\AREA");
  ASSERT_TRUE(StartRescanThread(&windows_[0]));
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_STREQ(windows_[0].directory, "D:\\AREA");
  EXPECT_EQ(TreeStateOf(windows_[0]).directoryCount, 3u);
  EXPECT_EQ(Warnings().size(), 1u);
}

// Moving the cursor changes treeDirectory alone. Return then makes it the window's directory,
// passes it to the open dialog's target field, and has the files read.
TEST_F(TreePaneTest, EnterMakesTheRecordTheWindowsDirectoryAndRefillsItsFiles) {
  Load(0, "C:\\");
  StandInDialog copy(DialogKind::Copy, 1906, 1912);
  Key(0, Qt::Key_Down);  // onto C:\DATA
  ASSERT_STREQ(TreeStateOf(windows_[0]).treeDirectory, "C:\\DATA");
  Key(0, Qt::Key_Return);
  EXPECT_STREQ(windows_[0].directory, "C:\\DATA");
  EXPECT_EQ(TreeStateOf(windows_[0]).directoryRecord, Record(0, "C:\\DATA"));
  EXPECT_EQ(copy.Field(1906), "C:\\DATA");
  // The files arrive later than the directory text: a.txt and b.txt.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return windows_[0].fileCount == 2; })) << windows_[0].fileCount;
  EXPECT_EQ(WinQueryWindowText(g_windows->treePane), "C:\\DATA");
}

TEST_F(TreePaneTest, EnterDoesNothingWhileTheWindowCopiesOrBeforeStartUpIsDone) {
  Load(0, "C:\\");
  Key(0, Qt::Key_Down);
  for (int step = 0; step < 2; ++step) {
    // Step 0 is busy copying with start-up done, step 1 is idle with start-up not done, so each
    // condition is shown to block Enter by itself.
    testing_support::MarkBusy(windows_[0], step == 0 ? OP_COPY : 0);
    g_flags->initDone = step == 0 ? 1 : 0;
    Key(0, Qt::Key_Return);
    EXPECT_STREQ(windows_[0].directory, "C:\\") << step;
  }
  testing_support::MarkBusy(windows_[0], 0);
  g_flags->initDone = 1;
  testing_support::MarkBusy(windows_[0], 112);  // a drive change does not stop it
  // Called directly, so that the return value can be checked as well.
  EXPECT_TRUE(TreeRecordEntered(&windows_[0]));
  testing_support::MarkBusy(windows_[0], 0);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return windows_[0].fileCount == 2; }));
}

TEST_F(TreePaneTest, EnterOnADirectoryDeletedOutsideTheProgramReportsAndGoesToItsParent) {
  drives_.MakeDir('D', "AREA/TEMP");
  drives_.WriteFile('D', "AREA/w.txt", "w");
  Activate(0);
  Load(0, "D:\\AREA");
  Key(0, Qt::Key_Down);
  ASSERT_STREQ(TreeStateOf(windows_[0]).treeDirectory, "D:\\AREA\\TEMP");
  // The cursor already stands on TEMP, so the tree holds a record whose directory no longer exists
  // when Return arrives.
  std::filesystem::remove(drives_.Native('D', "AREA/TEMP"));
  Key(0, Qt::Key_Return);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Warnings().empty(); }));
  EXPECT_EQ(Warnings()[0], "Invalid path/path not found.");
  ASSERT_TRUE(WaitForWorkers(5000));
  // TEMP's parent is the directory the window had before, so it stays where it was and its files
  // are listed.
  EXPECT_STREQ(windows_[0].directory, "D:\\AREA");
  EXPECT_TRUE(Lists(windows_[0], "w.txt"));
}

// Enter on a link to a directory in the file window: on the window's drive through the tree,
// on another drive through a drive change.
TEST_F(TreePaneTest, ALinkedDirectoryBecomesTheWindowsDirectoryOnItsOwnOrAnotherDrive) {
  drives_.MakeDir('D', "AREA/PLACE");
  drives_.WriteFile('D', "AREA/PLACE/p.txt", "p");
  Activate(0);
  Load(0, "D:\\WORK");
  // PLACE lies in another branch than WORK, so the window has to move across the tree of the same
  // drive.
  EnterLinkedDirectory(&windows_[0], "D:\\AREA\\PLACE");
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_STREQ(windows_[0].directory, "D:\\AREA\\PLACE");
  ASSERT_NE(TreeStateOf(windows_[0]).directoryRecord, nullptr);
  EXPECT_STREQ(TreeStateOf(windows_[0]).directoryRecord->fullPath, "D:\\AREA\\PLACE");
  EXPECT_TRUE(Lists(windows_[0], "p.txt"));

  EnterLinkedDirectory(&windows_[0], "C:\\DATA");
  // The drive change runs in the background. The mark and the file are checked together, because
  // either one alone could be true before the change is complete.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return BusyMark(windows_[0]) == 0 && Lists(windows_[0], "a.txt"); }));
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_STREQ(windows_[0].directory, "C:\\DATA");
  EXPECT_STREQ(windows_[0].driveRoot, "C:\\");
  EXPECT_EQ(WinQueryWindowText(g_windows->treePane), "C:\\DATA");
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(TreePaneTest, KeysMoveTheFocusBetweenThePanes) {
  Load(0, "C:\\");
  StandInDialog copy(DialogKind::Copy, 1906, 1912);
  copy.dialog.show();
  // The targets are functions, so the widget is looked up when it is compared and not when the
  // table is built.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<HWND()> target;
    const char* name;
  } cases[] = {
      {Qt::Key_Left, Qt::AltModifier, [] { return g_windows->driveList; }, "Alt+Left"},
      {Qt::Key_Right, Qt::AltModifier, [] { return g_windows->fileContainer1; }, "Alt+Right"},
      {Qt::Key_Tab, {}, [] { return g_windows->fileContainer1; }, "Tab"},
      {Qt::Key_Backtab, Qt::ShiftModifier, [] { return g_windows->driveList; }, "Shift+Tab"},
      {Qt::Key_Down, Qt::AltModifier, [&] { return copy.Control(1912); }, "Alt+Down"},
      {Qt::Key_Up, Qt::AltModifier, [&] { return copy.Control(1912); }, "Alt+Up without the button bar"},
  };
  // Without the button bar Alt+Up has nothing above to go to and lands on the dialog's button,
  // like Alt+Down.
  g_settings->buttonBar = 0;
  for (const auto& c : cases) {
    // An earlier case may have moved the focus into the copy dialog, so the client window is made
    // active again.
    client_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(client_.get()));
    Key(0, c.key, c.modifiers);
    // Another window becomes active some time after the key, so the focus is polled.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return QApplication::focusWidget() == c.target(); }, 2000)) << c.name;
  }
}

// Button 1341 belongs to the first file window and 1342 to the second; a click moves the focus
// into that window's list.
TEST_F(TreePaneTest, TheButtonsBringTheirFileWindowForwardAndLeaveRoomForTheCount) {
  for (USHORT id : {1341, 1342}) {
    QTest::mouseClick(Pane(id), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), id == 1341 ? g_windows->fileContainer1 : g_windows->fileContainer2);
  }
  // The layout measures the button: at a narrow tree pane the count must still fit between both.
  LayoutInput in;
  in.frameWidth = 640;
  in.frameHeight = 480;
  in.border = 4;
  in.titleHeight = 18;
  // Height and width are taken from the real controls, so the check follows the font and style in
  // use.
  in.totalsHeight = Pane(1331)->sizeHint().height();
  in.treeButtonWidth = Pane(1341)->sizeHint().width();
  const PaneLayout out = ComputePaneLayout(in);
  WinSetDlgItemText(g_windows->treePane, 1331, "9999 Directories");
  // The size hint follows the text just set, so the room is measured against a four-digit count.
  EXPECT_GE(out.treeTexts.cx, Pane(1331)->sizeHint().width()) << "tree pane " << out.treeWidth;
}

TEST_F(TreePaneTest, ScrollingPutsTheSelectedRecordSixtyPixelsBelowTheTop) {
  // Names D100 to D139 have equal length, so name order is number order. D131 to D139, OLD and
  // PROG come after D130, which leaves enough below it to scroll it up to 60 pixels in a view of
  // 150.
  for (int i = 0; i < 40; ++i) drives_.MakeDir('C', "DATA/D" + std::to_string(100 + i));
  Load(0, "C:\\DATA\\D130");
  Tree(0)->resize(200, 150);
  TreeStateOf(windows_[0]).selectedRecord = Record(0, "C:\\DATA\\D130");
  ScrollTreeToRecord(&windows_[0]);
  const QModelIndex index = TreeStateOf(windows_[0]).treeModel->IndexOf(TreeStateOf(windows_[0]).selectedRecord);
  EXPECT_EQ(Tree(0)->visualRect(index).top(), 60);
  // A click on the count line brings it back after the user scrolled away.
  Tree(0)->verticalScrollBar()->setValue(0);
  QTest::mouseClick(Pane(1331), Qt::LeftButton);
  EXPECT_EQ(Tree(0)->visualRect(index).top(), 60);
}

TEST_F(TreePaneTest, TheTreeBitmapsAreFifteenPixelsSquareAndDiffer) {
  const QPixmap collapsed = LoadBitmap(10007), expanded = LoadBitmap(10008);
  ASSERT_FALSE(collapsed.isNull());
  ASSERT_FALSE(expanded.isNull());
  EXPECT_EQ(collapsed.size(), QSize(15, 15));
  EXPECT_EQ(expanded.size(), QSize(15, 15));
  // Compares the pixels, so one picture loaded under both ids would be noticed.
  EXPECT_NE(collapsed.toImage(), expanded.toImage());
}

TEST_F(TreePaneTest, WhileADirectoryDeleteTakesTheTreeApartClicksAndEnterAreIgnored) {
  Load(0, "C:\\");
  // A click, Return and a menu request are sent during the delete, and their effects are checked
  // after the mark is cleared: none may be carried out late.
  testing_support::MarkBusy(windows_[0], OP_DIRDELETE);
  Click(0, "C:\\PROG");
  Key(0, Qt::Key_Return);
  QContextMenuEvent request(QContextMenuEvent::Mouse, {5, 5}, Tree(0)->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(Tree(0)->viewport(), &request);
  testing_support::MarkBusy(windows_[0], 0);
  EXPECT_STREQ(TreeStateOf(windows_[0]).treeDirectory, "C:\\");
  EXPECT_STREQ(windows_[0].directory, "C:\\");
  EXPECT_FALSE(g_windows->treeMenu->isVisible());
  // Only the active window's container is listened to.
  Activate(1);
  // Window 1 is active now, so a click in window 0's tree must not change its directory.
  Click(0, "C:\\PROG");
  EXPECT_STREQ(TreeStateOf(windows_[0]).treeDirectory, "C:\\");
}

TEST_F(TreePaneTest, ContextMenuRequestsShowTheTreeMenu) {
  Load(0, "C:\\DATA");
  for (auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
    QContextMenuEvent request(reason, {5, 5}, Tree(0)->mapToGlobal(QPoint(5, 5)));
    // The mouse's request arrives at the viewport, the keyboard's at the container.
    QApplication::sendEvent(reason == QContextMenuEvent::Mouse ? Tree(0)->viewport() : Tree(0), &request);
    EXPECT_TRUE(g_windows->treeMenu->isVisible()) << int(reason);
    // Hidden again, so that the second request has to show the menu by itself.
    g_windows->treeMenu->hide();
  }
}

TEST_F(TreePaneTest, InsertAndDeleteGoToTheDirectoryCommandsOrToTheOpenDialogsEntries) {
  Load(0, "C:\\DATA");
  std::vector<USHORT> commands;
  // Records the command ids, so Insert and Delete can be told apart by 3052 and 3054.
  SetCommandObserver([&](USHORT command) { commands.push_back(command); });
  Key(0, Qt::Key_Insert);
  // The delete without a dialog runs for real: on the drive root it refuses, asking nothing.
  // The root is selected in the tree itself, after the load's own updates have arrived.
  QCoreApplication::processEvents();
  Tree(0)->setCurrentIndex(TreeStateOf(windows_[0]).treeModel->IndexOf(TreeStateOf(windows_[0]).treeModel->Root()));
  // The record is set along with the view's current index, because the delete must find the root
  // and not C:\DATA.
  TreeStateOf(windows_[0]).selectedRecord = TreeStateOf(windows_[0]).treeModel->Root();
  QCoreApplication::processEvents();
  ASSERT_EQ(TreeStateOf(windows_[0]).selectedRecord, TreeStateOf(windows_[0]).treeModel->Root());
  g_settings->confirmDirDelete = 0;
  Key(0, Qt::Key_Delete);
  EXPECT_EQ(commands, (std::vector<USHORT>{3052, 3054}));
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_TRUE(std::filesystem::is_directory(drives_.Native('C', "DATA")));
  if (auto real = OpenDialogOfKind(DialogKind::Directory)) {  // the one Insert opened
    // The real dialog is of the same kind as the one registered next, so it is taken out of the
    // registry before it is deleted.
    UnregisterDialog(real->dialog);
    delete real->dialog;
  }

  StandInDialog directory(DialogKind::Directory, 2318, 0);
  // The first focus field of a Directory dialog. Delete goes there, while Insert goes to the
  // target field 2318.
  WinSetWindowId(new QLineEdit(&directory.dialog), 2316);
  directory.dialog.show();
  Key(0, Qt::Key_Insert);
  EXPECT_TRUE(testing_support::WaitUntil([&] { return QApplication::focusWidget() == directory.Control(2318); }, 2000));
  client_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(client_.get()));
  // Asking is switched on again, so a Delete that did reach the command would not run unasked.
  g_settings->confirmDirDelete = 1;
  Key(0, Qt::Key_Delete);
  EXPECT_TRUE(testing_support::WaitUntil([&] { return QApplication::focusWidget() == directory.Control(2316); }, 2000));
  // The observer refers to the local vector and has to be removed before the test returns.
  SetCommandObserver({});
  EXPECT_EQ(commands.size(), 2u) << "an open dialog is only given the focus";
}

// The first texts are the tree's selected directory, the window's own and the other window's. The
// two marks are what each window is busy with.
struct MenuCase {
  const char* name;
  const char *tree, *directory, *otherDirectory;
  USHORT busy, otherBusy;
  TreeMenuState expected;
};

// On the root or on a directory the other window shows, rescan and create remain, and case is
// ignored in both comparisons. A busy other window matters when it is on the same drive, and then
// takes away rescan and move.
TEST_F(TreePaneTest, PopUpMenuRules) {
  const MenuCase cases[] = {
      {"free", "C:\\DATA", "C:\\DATA", "D:\\WORK", 0, 0, {true, true, true, true, true}},
      {"busy", "C:\\DATA", "C:\\DATA", "D:\\WORK", 16, 0, {false, false, false, false, false}},
      {"root", "c:\\", "C:\\DATA", "D:\\WORK", 0, 0, {true, false, false, true, false}},
      {"other shows it", "C:\\DATA", "C:\\PROG", "c:\\data", 0, 0, {true, false, false, true, false}},
      {"other busy on the drive", "C:\\DATA", "C:\\DATA", "C:\\PROG", 0, 112, {false, false, true, true, true}},
      {"other busy elsewhere", "C:\\DATA", "C:\\DATA", "D:\\WORK", 0, 112, {true, true, true, true, true}},
  };
  for (const MenuCase& c : cases) {
    FileWindowData& a = windows_[0];
    FileWindowData& o = windows_[1];
    CopyText(TreeStateOf(a).treeDirectory, c.tree);
    CopyText(a.directory, c.directory);
    CopyText(a.driveRoot, "C:\\");
    CopyText(TreeStateOf(a).selectedDrive, "C:\\");
    CopyText(o.directory, c.otherDirectory);
    testing_support::MarkBusy(a, c.busy);
    testing_support::MarkBusy(o, c.otherBusy);
    const TreeMenuState s = TreeMenuRules(a, o);
    EXPECT_EQ((std::array{s.rescan, s.move, s.rename, s.create, s.remove}),
              (std::array{c.expected.rescan, c.expected.move, c.expected.rename, c.expected.create, c.expected.remove}))
        << c.name;
    // Both marks are cleared, so that a busy case does not carry over into the next one.
    testing_support::MarkBusy(o, 0);
    testing_support::MarkBusy(a, 0);
  }
}

TEST_F(TreePaneTest, PopUpMenuShowsTheRulesTheCheckAndTheDeleteText) {
  HWND menu = g_windows->treeMenu;
  ASSERT_NE(menu, nullptr);
  Load(0, "C:\\DATA");
  // One value drives both settings: the expanded mode sets the check at 3046, and the confirmation
  // decides the dots and the frame of the delete item.
  for (bool confirm : {true, false}) {
    g_settings->confirmDirDelete = confirm;
    TreeStateOf(windows_[0]).expandedMode = confirm;
    UpdateTreeMenu(menu);
    EXPECT_TRUE(QueryMenuItem(menu, 3044).enabled);
    EXPECT_EQ(QueryMenuItem(menu, 3046).checked, confirm);
    EXPECT_EQ(QueryMenuItem(menu, 3054).text, confirm ? "Delete...\tCtrl+Del" : "Delete\tCtrl+Del");
    EXPECT_EQ(QueryMenuItem(menu, 3054).framed, !confirm);
  }
  EXPECT_EQ(QueryMenuItem(menu, 3048).text, "Move...\tCtrl+M");
  const TreeMenuState rules = TreeMenuRules(windows_[0], windows_[1]);
  // Compared with the rules' own answer, since the rules are tested for themselves above.
  EXPECT_EQ(QueryMenuItem(menu, 3048).enabled, rules.move);
  EXPECT_EQ(QueryMenuItem(menu, 3050).enabled, rules.rename);
  EXPECT_EQ(QueryMenuItem(menu, 3054).enabled, rules.remove);
  EXPECT_TRUE(QueryMenuItem(menu, 3052).enabled);
  EXPECT_TRUE(QueryMenuItem(menu, 3056).enabled);
  testing_support::MarkBusy(windows_[0], OP_COPY);
  UpdateTreeMenu(menu);
  EXPECT_FALSE(QueryMenuItem(menu, 3044).enabled);
  for (USHORT id : {3048, 3050, 3052, 3054}) EXPECT_FALSE(QueryMenuItem(menu, id).enabled) << id;
  testing_support::MarkBusy(windows_[0], 0);
}

}  // namespace

// Another process removes the directory a window shows: the window goes to the nearest parent
// still there, with its files and its tree, by itself and with the warning a window shown with
// its directory gone gives; the active window and the one in the background alike.
TEST_F(TreePaneTest, AWindowWhoseDirectoryIsRemovedFromOutsideGoesToItsNearestParent) {
  drives_.MakeDir('D', "AREA/TEMP/DEEP");
  drives_.WriteFile('D', "AREA/w.txt", "w");
  Activate(0);
  Load(0, "D:\\AREA\\TEMP\\DEEP");
  Load(1, "C:\\DATA\\OLD");
  // One outside command removes both directories, so the active window and the background one lose
  // theirs together.
  ASSERT_EQ(std::system(("rm -r '" + drives_.Native('D', "AREA/TEMP") + "' '" + drives_.Native('C', "DATA/OLD") + "'").c_str()), 0);

  const struct {
    int window;
    const char* parent;
    const char* file;
    ULONG directories;
  } cases[] = {{0, "D:\\AREA", "w.txt", 3}, {1, "C:\\DATA", "a.txt", 3}};
  for (const auto& c : cases) {
    FileWindowData& w = windows_[c.window];
    // The records are the GUI thread's; the directory is read once the move's worker is done.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return Lists(w, c.file) && BusyMark(w) == 0; })) << c.window;
    EXPECT_STREQ(w.directory, c.parent);
    ASSERT_NE(TreeStateOf(w).directoryRecord, nullptr) << c.window;
    EXPECT_STREQ(TreeStateOf(w).directoryRecord->fullPath, c.parent);
    EXPECT_EQ(TreeStateOf(w).directoryCount, c.directories) << c.window;
  }
  EXPECT_EQ(TreeModel::RecordAt(Tree(0)->currentIndex()), TreeStateOf(windows_[0]).directoryRecord);
  EXPECT_EQ(WinQueryWindowText(Pane(1331)), "   3 Directories");
  // One warning for each window. The texts are equal, so it does not matter which window moved
  // first.
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Invalid path/path not found.", "Invalid path/path not found."}));
  // Shown again, the window warns no more.
  ASSERT_TRUE(ShowWindowTree(&windows_[0], false));
  EXPECT_EQ(Warnings().size(), 2u);
}

// The expanded branches of a tree follow what another process makes, removes and renames there;
// a file made there is no directory of the tree, and a collapsed branch is not followed.
TEST_F(TreePaneTest, ExpandedBranchesFollowDirectoriesMadeRemovedAndRenamedOutside) {
  drives_.MakeDir('C', "PROG/TOOLS");
  drives_.MakeDir('C', "SHUT");
  Activate(0);
  Load(0, "C:\\DATA");
  // The pointer is kept for the whole test, so the changes must be made in this model and not by
  // building a new one.
  TreeModel* model = TreeStateOf(windows_[0]).treeModel;
  Tree(0)->expand(model->IndexOf(Record(0, "C:\\DATA")));
  Tree(0)->collapse(model->IndexOf(Record(0, "C:\\SHUT")));
  const std::string c = drives_.Native('C', "");
  // One command makes a directory in the root, in expanded DATA and in collapsed SHUT, renames
  // PROG, removes OLD and creates a plain file.
  ASSERT_EQ(std::system(("cd '" + c + "' && mkdir NEW DATA/SUB SHUT/IN && mv PROG PROGRAMS && rm -r DATA/OLD && touch afile").c_str()), 0);

  auto has = [&](const char* path) { return TreeRecordOfPath(model->Root(), path) != nullptr; };
  // The changes may arrive separately and in different order, so the wait is for the five results
  // together. The checks for what must not appear come after it.
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] { return has("C:\\NEW") && has("C:\\DATA\\SUB") && has("C:\\PROGRAMS") && !has("C:\\PROG") && !has("C:\\DATA\\OLD"); }));
  EXPECT_TRUE(has("C:\\PROGRAMS\\TOOLS"));  // the renamed branch keeps what is below it
  EXPECT_FALSE(has("C:\\afile"));
  EXPECT_FALSE(has("C:\\SHUT\\IN"));
  ULONG records = 0;
  for (const TreeRecord* r = model->Root(); r; r = NextInPreOrder(r)) ++records;
  // The window's count is kept up through single changes; walking the tree shows whether it has
  // drifted.
  EXPECT_EQ(TreeStateOf(windows_[0]).directoryCount, records);
  EXPECT_EQ(WinQueryWindowText(Pane(1331)), "   7 Directories");  // C:\, DATA, SUB, NEW, PROGRAMS, TOOLS, SHUT

  // Many at once come and go in name order, the view's current record kept.
  TreeRecord* data = Record(0, "C:\\DATA");
  Tree(0)->setCurrentIndex(model->IndexOf(TreeRecordOfPath(model->Root(), "C:\\DATA\\SUB")));
  // Makes D001 to D300, which together with SUB gives DATA 301 children.
  ASSERT_EQ(std::system(("cd '" + c + "/DATA' && seq -f 'D%03g' 300 | xargs mkdir").c_str()), 0);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return data->children.size() == 301; })) << data->children.size();
  // A strict comparison, so a directory entered twice would fail as well as a wrong order.
  for (std::size_t i = 1; i < data->children.size(); ++i)
    EXPECT_LT(CompareNameTexts(data->children[i - 1]->name, data->children[i]->name), 0) << i;
  // The 300 new names sort before SUB and push its row from 0 to 300. The current record must move
  // with it.
  EXPECT_STREQ(TreeModel::RecordAt(Tree(0)->currentIndex())->fullPath, "C:\\DATA\\SUB");
  // The seven directories from before and the 300 new ones.
  EXPECT_EQ(TreeStateOf(windows_[0]).directoryCount, 307u);
  ASSERT_EQ(std::system(("cd '" + c + "/DATA' && seq -f 'D%03g' 300 | xargs rmdir").c_str()), 0);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return data->children.size() == 1; })) << data->children.size();
  // The rows before SUB are gone again, and the view must still not have moved to a neighbour.
  EXPECT_STREQ(TreeModel::RecordAt(Tree(0)->currentIndex())->fullPath, "C:\\DATA\\SUB");
  EXPECT_EQ(TreeStateOf(windows_[0]).directoryCount, 7u);
  // The model keeps a count of its own, which has to agree with the window's after the additions
  // and removals.
  EXPECT_EQ(model->RecordCount(), 7u);
}
