// The file windows: views, selection kept in step with the records' marks, the select workers,
// the keys' focus moves, Enter, the pop-up menus and activation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <string>

#include "filewin/file_container.h"
#include "core/commands.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "filewin/select_workers.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "messages/messages.h"
#include "shell/background_threads.h"
#include "shell/command_table.h"
#include "shell/menus.h"
#include "file_window_fixture.h"
#include "tree/tree_model.h"
#include "tree/tree_state.h"
#include "../shell/window_fixture.h"

namespace {

// Clicks go in through the view and results are read back from both sides: SelectedRows takes the
// marks on the records, ViewRows what the view highlights. The two must agree after each change,
// whichever side made it, and the count, the bytes and the status text must follow.
TEST_F(FileWindowTest, ClicksMarkTheRecordsAndTheCountAndBytesFollow) {
  FileWindowData* window = g_fileWindow2;  // window 2 reports the count through ReportStatus
  Fill(window, 6);
  EXPECT_EQ(ViewRows(window), std::vector<int>{0}) << "the read marks the first file; the view shows it";

  // One pass for a list view and one for the detail view with titles, so both kinds of view run
  // the same clicks. The second pass starts with row 5 still selected, and the plain click on row
  // 1 has to drop it.
  for (ULONG view : {0x100011u, 0x108008u}) {
    SetFileWindowView(window, view);
    Click(window, 1);
    Click(window, 2, Qt::ControlModifier);
    Click(window, 4, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(window), (std::vector<int>{1, 2, 4})) << view;
    EXPECT_EQ(ViewRows(window), (std::vector<int>{1, 2, 4})) << view;
    EXPECT_EQ(SelectedCount(window), 3u);
    // The bytes are the sum of the records' allocated sizes, not of their lengths, so the expected
    // value is built from the same field.
    EXPECT_EQ(SelectedBytes(window), AllocatedOf(window, {1, 2, 4}));
    EXPECT_STREQ(g_globals->statusText, "   3 files selected.");
    // The cursor follows the last click even when that click only adds a file, so row 4 is both
    // the model's cursored record and the window's current one.
    EXPECT_EQ(window->model->Cursored(), window->model->RecordAt(4));
    EXPECT_STREQ(window->currentRecord.load()->name, "f04.txt");

    // A plain click in the extended type leaves only the clicked file.
    Click(window, 5);
    EXPECT_EQ(SelectedRows(window), std::vector<int>{5});
    EXPECT_EQ(SelectedCount(window), 1u);
  }

  // Multiple: each click adds a file.
  SetFileWindowSelectionType(window, 2);
  // Row 5 is still marked from the last pass of the loop. In the multiple type a plain click adds
  // instead of replacing, so clicks on 0 and 3 give {0, 3, 5}.
  SetFileWindowView(window, 0x100012);
  Click(window, 0);
  Click(window, 3);
  EXPECT_EQ(SelectedRows(window), (std::vector<int>{0, 3, 5}));
  EXPECT_EQ(g_settings->selMode2, 2u);

  // Marks the program sets show in the view.
  window->model->SetEmphasis(window->model->RecordAt(3), CRA_SELECTED, false);
  EXPECT_EQ(ViewRows(window), (std::vector<int>{0, 5}));
}

TEST_F(FileWindowTest, WindowOneWritesTheCountStraightOntoTheMessageLine) {
  Fill(g_fileWindow1, 4);
  Click(g_fileWindow1, 0);
  // Shift extends from the clicked row 0 to row 3, so rows 0 to 3 are four files.
  Click(g_fileWindow1, 3, Qt::ShiftModifier);
  EXPECT_EQ(SelectedCount(g_fileWindow1), 4u);
  HWND line = WinWindowFromID(g_windows->statusPanel, 1064);
  EXPECT_TRUE(WaitUntil([&] { return WinQueryWindowText(line) == "   4 files selected."; }))
      << WinQueryWindowText(line);
}

// Selecting and deselecting a whole window runs on worker threads. Each step therefore waits
// twice: first for the state the worker is to reach, then for the worker to end, so that the
// checks do not race with its last writes.
TEST_F(FileWindowTest, SelectAllAndDeselectAllRunOnWorkersAndKeepViewAndRecordsInStep) {
  FileWindowData* window = g_fileWindow1;
  Fill(window, 40);
  // Summed before a worker starts, from the records themselves, so the expected bytes do not
  // depend on the selection's own counting.
  const std::uint64_t all = [&] {
    std::uint64_t sum = 0;
    for (ULONG row = 0; row < 40; ++row) sum += window->model->RecordAt(row)->allocatedSize;
    return sum;
  }();
  for (ULONG view : {0x100011u, 0x108008u}) {
    SetFileWindowView(window, view);
    // The same command selects or deselects depending on how many files are marked. The first pass
    // starts with the one file the read marked, the second with none, as the first pass ended by
    // deselecting; both must select.
    ASSERT_TRUE(RunCommandTable(3120));  // Select All, with one file selected
    ASSERT_TRUE(WaitUntil([&] { return AllSelected(window); }));
    ASSERT_TRUE(WaitForWorkers(5000));
    EXPECT_EQ(SelectedRows(window).size(), 40u);
    EXPECT_EQ(ViewRows(window).size(), 40u);
    EXPECT_EQ(SelectedCount(window), 40u);
    EXPECT_EQ(SelectedBytes(window), all);
    EXPECT_STREQ(g_globals->infoText, "Selected 40 file(s)...");
    // Selecting all leaves the cursor on the first record rather than on the last one marked.
    EXPECT_EQ(window->model->Cursored(), window->model->First());

    ASSERT_TRUE(RunCommandTable(1008));  // the "Selected" button: now it deselects
    // The count and the "all selected" state are kept separately, so the wait asks for both. A
    // count of 0 with the state still set would make the next Select All misbehave.
    ASSERT_TRUE(WaitUntil([&] { return SelectedCount(window) == 0 && !AllSelected(window); }));
    ASSERT_TRUE(WaitForWorkers(5000));
    EXPECT_TRUE(SelectedRows(window).empty());
    EXPECT_TRUE(ViewRows(window).empty());
    // After deselecting, the field for the selected bytes is blank, not a zero.
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, ID_SELECTED_BYTES)), "");
  }

  // The container's keys.
  Container(window)->FocusView();
  QTest::keyClick(Container(window)->CurrentView(), Qt::Key_Slash, Qt::ControlModifier);
  ASSERT_TRUE(WaitUntil([&] { return AllSelected(window); }));
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_EQ(ViewRows(window).size(), 40u);
  QTest::keyClick(Container(window)->CurrentView(), Qt::Key_Backslash, Qt::ControlModifier);
  ASSERT_TRUE(WaitUntil([&] { return SelectedCount(window) == 0 && !AllSelected(window); }));
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_TRUE(ViewRows(window).empty());

  // A user's change to a full selection ends "all selected": Ctrl+/ selects all again.
  ASSERT_TRUE(SelectAllFiles(window));
  ASSERT_TRUE(WaitUntil([&] { return AllSelected(window); }));
  ASSERT_TRUE(WaitForWorkers(5000));
  // Ctrl+click on a marked row takes its mark off: 40 - 1 = 39. The state must fall with it, or
  // the window would still count as fully selected with one file missing.
  Click(window, 7, Qt::ControlModifier);
  EXPECT_EQ(SelectedCount(window), 39u);
  EXPECT_FALSE(AllSelected(window));
}

// The window's selection against its marks, the panel's bytes and the files on the drive through
// a range from the anchor, a delete of what it holds, select all and a filtered re-read.
TEST_F(FileWindowTest, TheSelectionStaysInStepThroughARangeADeleteAndAFilteredRead) {
  FileWindowData* window = g_fileWindow1;
  Fill(window, 8);
  FileSelection& selection = window->model->Selection();
  QSignalSpy changed(&selection, &FileSelection::Changed);
  HWND bytesField = WinWindowFromID(g_windows->statusPanel, ID_SELECTED_BYTES);
  // Compares the selection in each form it is kept in: marks on the records, rows in the view, the
  // ordered record list, the count, the bytes and the text in the panel. Rows are turned into
  // records at the time of the call, so after a delete or a re-read the numbers mean the new rows.
  auto expect = [&](const char* step, std::vector<int> rows) {
    SCOPED_TRACE(step);
    EXPECT_EQ(SelectedRows(window), rows);
    EXPECT_EQ(ViewRows(window), rows);
    std::vector<FileRecord*> list;
    std::uint64_t bytes = 0;
    for (int row : rows) {
      list.push_back(window->model->RecordAt(static_cast<ULONG>(row)));
      bytes += list.back()->allocatedSize;
    }
    EXPECT_EQ(selection.List(), list);
    EXPECT_EQ(SelectedCount(window), rows.size());
    EXPECT_EQ(SelectedBytes(window), bytes);
    char text[32];
    // An empty selection is left out because its text depends on how it became empty: deselecting
    // blanks the field, while a delete counts it down to " 0".
    if (!rows.empty()) EXPECT_EQ(WinQueryWindowText(bytesField), FormatThousands(bytes, text));
  };

  Click(window, 2);
  // The plain click on row 2 sets the anchor and raises Changed as well. Clearing the spy leaves
  // only what the range itself signals.
  changed.clear();
  Click(window, 5, Qt::ShiftModifier);
  expect("range down from the clicked file", {2, 3, 4, 5});
  // A range is one change however many rows it touches. One signal per row would give three here,
  // for rows 3, 4 and 5.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(selection.Anchor(), window->model->RecordAt(2));
  changed.clear();
  // The anchor stays at row 2, so the new range is 0 to 2. It replaces the old one: rows 3, 4 and
  // 5 lose their marks in the same single change.
  Click(window, 0, Qt::ShiftModifier);
  expect("range up from the same anchor", {0, 1, 2});
  EXPECT_EQ(changed.count(), 1);

  // The delete takes the selected files off the drive and out of the selection.
  g_flags->forceDelete = 1;
  ASSERT_TRUE(StartWindowOperation(window, OP_DELETE, nullptr));
  // The delete runs on after StartWindowOperation returns. It is over when the window's mark is
  // idle and no operation is attached to it; the drive and the records may be looked at only then.
  ASSERT_TRUE(WaitUntil([&] { return BusyMark(*window) == OP_IDLE && !OperationOf(window); }, 10000));
  g_flags->forceDelete = 0;
  for (const char* name : {"f00.txt", "f01.txt", "f02.txt"})
    EXPECT_FALSE(std::filesystem::exists(drives_.Root('C') + "/DATA/" + name)) << name;
  // Eight files less the three deleted leave five, and f03.txt moves up to row 0.
  ASSERT_EQ(window->model->Count(), 5u);
  EXPECT_STREQ(window->model->First()->name, "f03.txt");
  expect("after the delete", {});
  EXPECT_EQ(WinQueryWindowText(bytesField), " 0") << "the operation counts the selected bytes down to nothing";

  ASSERT_TRUE(SelectAllFiles(window));
  ASSERT_TRUE(WaitUntil([&] { return AllSelected(window); }));
  ASSERT_TRUE(WaitForWorkers(5000));
  expect("select all", {0, 1, 2, 3, 4});

  // A filtered re-read: the old selection goes, the read's first file is the selection.
  CopyText(g_globals->filterPattern, "*5.txt");
  ReadDirectory(window);
  CopyText(g_globals->filterPattern, "*.*");
  ASSERT_EQ(window->model->Count(), 1u);
  EXPECT_STREQ(window->model->First()->name, "f05.txt");
  // The one file listed is selected, so the selection does cover the whole window. The state is
  // false all the same: it records that a select all took place and is not worked out from the
  // counts.
  EXPECT_FALSE(AllSelected(window));
  expect("filtered re-read", {0});
}

// The second worker starts without waiting for the first. Whatever way the two interleave, a file
// already marked must not be counted again: the result is 30 files and their bytes once, not 60.
TEST_F(FileWindowTest, TwoSelectAllWorkersOnOneWindowEndWithOneCount) {
  FileWindowData* window = g_fileWindow2;
  Fill(window, 30);
  std::uint64_t all = 0;
  for (ULONG row = 0; row < 30; ++row) all += window->model->RecordAt(row)->allocatedSize;
  ASSERT_TRUE(SelectAllFiles(window));
  ASSERT_TRUE(SelectAllFiles(window));  // a second Ctrl+/ before the first is done
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_TRUE(AllSelected(window));
  EXPECT_EQ(SelectedCount(window), 30u);
  EXPECT_EQ(SelectedBytes(window), all);
  EXPECT_EQ(SelectedRows(window).size(), 30u);
}

// Two commands touch the tree at the same time: the rescan's worker builds it while Expand changes
// the mode the worker reads. Neither order may leave a tree that is only partly expanded, or a
// request still pending in expandOnly.
TEST_F(FileWindowTest, ExpandWhileARescanRunsEndsWithEveryBranchExpanded) {
  FileWindowData* window = g_fileWindow1;
  // With these directories DATA holds sub, sub holds deep and TOOLS holds bin, so the tree has
  // branches on more than one level.
  drives_.MakeDir('C', "DATA/sub/deep");
  drives_.MakeDir('C', "TOOLS/bin");
  Fill(window, 3);
  // RunCommandTable is given only a command number and no window, so window 1 is made the active
  // one first.
  g_windows->activeFileWindow = window->dialog;
  ASSERT_TRUE(RunCommandTable(3024));  // Rescan: its worker reads the expanded mode
  ASSERT_TRUE(RunCommandTable(3046));  // Expand flips it meanwhile
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_EQ(TreeStateOf(window).expandedMode, 1u);
  EXPECT_EQ(TreeStateOf(window).expandOnly, 0u);
  auto* view = qobject_cast<QTreeView*>(window->treeContainer);
  ASSERT_TRUE(view && TreeStateOf(window).treeModel);
  int branches = 0;
  // Walks the whole tree in pre-order. A record with children must be expanded and a leaf must not
  // be; the path in the message names the record that differs.
  for (const TreeRecord* r = TreeStateOf(window).treeModel->Root(); r; r = NextInPreOrder(r)) {
    branches += !r->children.empty();
    EXPECT_EQ(view->isExpanded(TreeStateOf(window).treeModel->IndexOf(r)), !r->children.empty()) << r->fullPath;
  }
  // DATA, sub and TOOLS each have children. The lower bound keeps the loop above from passing on a
  // tree that came out empty or flat.
  EXPECT_GE(branches, 3);
}

TEST_F(FileWindowTest, FourViewsWithTheirColumnsAndSplitBar) {
  FileWindowData* window = g_fileWindow1;
  Fill(window, 3);
  FileContainer* container = Container(window);
  // Detail comes last on purpose: the checks of the columns after the loop need the detail view to
  // be the one showing.
  const struct {
    USHORT command;
    ULONG low;
    QListView::ViewMode mode;
    bool icons;
  } cases[] = {{3094, CV_TEXT, QListView::ListMode, false},
               {3096, CV_NAME, QListView::ListMode, true},
               {3100, CV_ICON, QListView::IconMode, true},
               {3098, CV_DETAIL, QListView::ListMode, false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(RunCommandTable(c.command));
    EXPECT_EQ(container->View(), c.low) << c.command;
    // The low four bits of the stored flags hold the kind of view; the higher bits carry options
    // and are masked off.
    EXPECT_EQ(g_settings->window1View & 0xF, c.low) << c.command;
    if (c.low == CV_DETAIL) {
      EXPECT_TRUE(container->Splitter()->isVisible());
      EXPECT_FALSE(container->ListView()->isVisible());
    } else {
      EXPECT_TRUE(container->ListView()->isVisible());
      EXPECT_EQ(container->ListView()->viewMode(), c.mode);
      EXPECT_TRUE(container->ListView()->isWrapping());
      // Text and Name share the list mode and differ only in the icon, so the model is asked
      // whether it supplies a decoration.
      EXPECT_EQ(window->model->data(window->model->index(0), Qt::DecorationRole).isValid(), c.icons) << c.command;
    }
  }
  // The detail columns: the name on the left of the split bar, the rest on its right.
  QTreeView* left = container->DetailLeft();
  QTreeView* right = container->DetailRight();
  QStringList titles;
  // Both panes are meant to offer the same five columns and to hide what belongs to the other
  // side. Titles are therefore read from the left model, including those of columns the left pane
  // hides.
  for (int column = 0; column < 5; ++column) titles << left->model()->headerData(column, Qt::Horizontal).toString();
  EXPECT_EQ(titles, (QStringList{"Filename", "Size", "Date", "Time", "Attr"}));
  EXPECT_FALSE(left->isColumnHidden(0));
  for (int column = 1; column < 5; ++column) {
    EXPECT_TRUE(left->isColumnHidden(column));
    EXPECT_FALSE(right->isColumnHidden(column));
  }
  EXPECT_TRUE(right->isColumnHidden(0));
  EXPECT_FALSE(left->isHeaderHidden());
  EXPECT_EQ(right->model()->index(2, 1).data().toString(), "3");
  EXPECT_EQ(right->model()->index(2, 4).data().toString(), QString::fromLatin1(window->model->RecordAt(2)->attributeText));
  EXPECT_EQ(WinQueryWindowUShortId(window->leftPane), 0x7FF7);
  EXPECT_EQ(WinQueryWindowUShortId(window->rightPane), 0x7FF8);

  // Without the titles bit the detail view has no titles.
  SetFileWindowView(window, 0x100008);
  EXPECT_TRUE(left->isHeaderHidden());
  EXPECT_TRUE(right->isHeaderHidden());

  // The split bar's position goes into the settings at close.
  container->SetSplitBarPosition(150);
  // Lets the new layout settle before the position is stored. The comparison allows two units
  // either way, as the splitter may round the position to fit its panes.
  QApplication::processEvents();
  StoreSplitBars();
  EXPECT_NEAR(static_cast<int>(g_settings->splitBar1), 150, 2);
}

TEST_F(FileWindowTest, FocusMovesOfBothWindows) {
  // The expected targets are compared with the handles in g_windows, so both containers are
  // entered there before the table is built.
  g_windows->fileContainer1 = g_fileWindow1->container;
  g_windows->fileContainer2 = g_fileWindow2->container;
  g_settings->buttonBar = 1;
  const HWND tree1 = g_fileWindow1->treeContainer, tree2 = g_fileWindow2->treeContainer;
  ASSERT_NE(tree1, nullptr);
  const auto alt = Qt::AltModifier;
  // The table gives the target of a key without moving the focus. Tab and Alt+Right go forward
  // from window 1 to window 2 to the drive list; Ctrl+Tab and Alt+Left go back from window 2 to
  // window 1 to its tree. A plain Left has no target, so it remains the view's own cursor key.
  const struct {
    FileWindowData* window;
    int key;
    Qt::KeyboardModifiers modifiers;
    HWND target;
  } cases[] = {
      {g_fileWindow1, Qt::Key_Left, alt, tree1},
      {g_fileWindow2, Qt::Key_Left, alt, g_windows->fileContainer1},
      {g_fileWindow1, Qt::Key_Right, alt, g_windows->fileContainer2},
      {g_fileWindow2, Qt::Key_Right, alt, g_windows->driveList},
      {g_fileWindow1, Qt::Key_Up, alt, g_windows->buttonBar},
      {g_fileWindow2, Qt::Key_Down, alt, g_windows->statusPanel},  // no dialog open
      {g_fileWindow1, Qt::Key_Tab, {}, g_windows->fileContainer2},
      {g_fileWindow2, Qt::Key_Tab, {}, g_windows->driveList},
      {g_fileWindow1, Qt::Key_Tab, Qt::ControlModifier, tree1},
      {g_fileWindow2, Qt::Key_Tab, Qt::ControlModifier, g_windows->fileContainer1},
      {g_fileWindow1, Qt::Key_Left, {}, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileWindowKeyTarget(*c.window, c.key, c.modifiers), c.target)
        << (c.window == g_fileWindow1 ? 1 : 2) << " key " << c.key;
  (void)tree2;

  // Pressed for real in the container's view.
  Container(g_fileWindow1)->FocusView();
  // Focus may arrive only after events have run. The keys below are sent to whatever holds the
  // focus at that moment, so each move is waited for before the next key.
  ASSERT_TRUE(WaitUntil([&] { return Container(g_fileWindow1)->isAncestorOf(QApplication::focusWidget()); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(WaitUntil([&] { return Container(g_fileWindow2)->isAncestorOf(QApplication::focusWidget()); }));
  EXPECT_EQ(g_windows->activeFileWindow, g_windows->fileWindow2) << "focus coming in activates the window";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(WaitUntil([&] { return Container(g_fileWindow1)->isAncestorOf(QApplication::focusWidget()); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(WaitUntil([&] {
    // The panel may pass the focus on to one of its controls, so a child counts as well. The null
    // check is needed because no widget may hold the focus while it moves.
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == g_windows->statusPanel || g_windows->statusPanel->isAncestorOf(focus));
  }));
}

TEST_F(FileWindowTest, EnterHandsTheFileToItsOpener) {
  // RUN.EXE inside X.ZIP is run: the directory's extension does not count, and upper case is
  // matched like lower case. The name "run" has no extension at all and is judged by the file
  // itself, which is why the loop comes while both test files exist.
  const struct {
    const char* path;
    FileOpener opener;
  } cases[] = {{"C:\\DATA\\a.exe.txt", FileOpener::Execute}, {"C:\\X.ZIP\\RUN.EXE", FileOpener::Execute},
               {"C:\\DATA\\pack.zip", FileOpener::ZipViewer}, {"C:\\DATA\\tool.cmd", FileOpener::Execute},
               {"C:\\DATA\\readme.txt", FileOpener::Viewer},  {"C:\\a.bat", FileOpener::Execute},
               {"C:\\DATA\\x.com", FileOpener::Execute},  {"C:\\DATA\\run", FileOpener::Execute},
               {"C:\\DATA\\fat.txt", FileOpener::Viewer}};
  // A program of this system whatever its name; a text file with the execute bit is no program.
  ::chmod(drives_.WriteFile('C', "DATA/run", "#!/bin/sh\n").c_str(), 0755);
  ::chmod(drives_.WriteFile('C', "DATA/fat.txt", "text\n").c_str(), 0755);
  for (const auto& c : cases) EXPECT_EQ(OpenerForPath(c.path), c.opener) << c.path;
  ::unlink(drives_.Native('C', "DATA/run").c_str());
  ::unlink(drives_.Native('C', "DATA/fat.txt").c_str());

  Fill(g_fileWindow1, 2);
  // Static, so that the opener can write to it without capturing anything.
  static std::string opened;
  SetFileOpener(FileOpener::Viewer, [](FileWindowData*, const char* path) {
    opened = path;
    return true;
  });
  Click(g_fileWindow1, 1);
  // visualRect gives viewport coordinates, so the double click is sent to the viewport and not to
  // the view. It must reach the opener with the full path of row 1.
  QTest::mouseDClick(Container(g_fileWindow1)->CurrentView()->viewport(), Qt::LeftButton, {},
                     Container(g_fileWindow1)->CurrentView()->visualRect(g_fileWindow1->model->index(1)).center());
  EXPECT_EQ(opened, "C:\\DATA\\f01.txt");
}

// The window is not filled, so it has no selection. Command 3064 must stop with a warning before
// it is dispatched, while a change of view goes through; the observer shows which commands got as
// far as the dispatcher.
TEST_F(FileWindowTest, CommandsNeedingASelectionStopAtAnEmptyWindow) {
  std::vector<USHORT> seen;
  SetCommandObserver([&](USHORT command) { seen.push_back(command); });
  g_globals->warningText[0] = '\0';
  EXPECT_FALSE(FileWindowCommand(g_fileWindow1, 3064));
  EXPECT_STREQ(g_globals->warningText, "No files selected.");
  EXPECT_TRUE(seen.empty()) << "the dispatcher never saw it";
  EXPECT_TRUE(FileWindowCommand(g_fileWindow1, 3094)) << "views need no selection";
  EXPECT_EQ(seen, std::vector<USHORT>{3094});
  // The observer refers to the local vector, so it has to be removed before the test returns.
  SetCommandObserver(nullptr);
}

TEST_F(FileWindowTest, MenusShowTheWindowsStateAndEnableWhatCanRun) {
  FileWindowData* window = g_fileWindow1;
  HWND fileMenu = window->fileMenu;
  HWND options = window->optionsMenu;
  ASSERT_NE(fileMenu, nullptr);
  EXPECT_EQ(WinQueryWindowUShortId(fileMenu), 3060);
  EXPECT_EQ(WinQueryWindowUShortId(options), 3091);

  Fill(window, 5);
  for (ULONG count : {0u, 1u, 2u, 5u}) {
    // Marks exactly the first count rows, whatever the round before left marked.
    for (ULONG row = 0; row < 5; ++row) window->model->SetEmphasis(window->model->RecordAt(row), CRA_SELECTED, row < count);
    UpdateFileMenu(window);
    // The item turns to Deselect only from two files on. A read always leaves its first file
    // marked, so with a count of 1 the item must still offer to select: 0 and 1 give Select, 2 and
    // 5 give Deselect.
    EXPECT_EQ(QueryMenuItem(fileMenu, 3120).text, count > 1 ? "Deselec~t All\tCtrl+\\" : "Selec~t All\tCtrl+/");
  }
  for (ULONG confirm : {0u, 1u}) {
    g_settings->confirmDelete = confirm;
    UpdateFileMenu(window);
    EXPECT_EQ(QueryMenuItem(fileMenu, 3070).text, confirm ? "Delete...\tAlt+Del" : "Delete\tAlt+Del");
    // Deleting without a question is made visible twice: the item is framed and its text loses the
    // dots that announce a dialog.
    EXPECT_EQ(QueryMenuItem(fileMenu, 3070).framed, confirm == 0);
  }
  for (USHORT id : {3064, 3066, 3070, 3088, 3090, 3078, 3079, 3082, 3076, 1110, 3068, 3083, 3084, 3089, 3074, 3120}) {
    EXPECT_TRUE(QueryMenuItem(fileMenu, id).found) << id;
    // The menu must follow the same rule the dispatcher uses, so the expected state is asked for
    // and not listed here.
    EXPECT_EQ(QueryMenuItem(fileMenu, id).enabled, CommandAvailable(id)) << id;
  }
  // The comparison above would also hold if both sides said no, so one item is checked outright.
  EXPECT_TRUE(QueryMenuItem(fileMenu, 3120).enabled);

  SetFileWindowView(window, 0x108008);
  SetFileWindowSelectionType(window, 2);
  // Set in the record directly; the menu learns of it only through the update that follows.
  window->sortKey = 3114;
  UpdateWindowOptionsMenu(window);
  for (USHORT id : {3094, 3096, 3098, 3100, 3104, 3106, 3110, 3112, 3114, 3116, 3118}) {
    // Three independent groups with one check mark each: the detail view (3098), the selection
    // type (3106) and the sort key (3114). The other items of each group must be unchecked.
    const bool want = id == 3098 || id == 3106 || id == 3114;
    EXPECT_EQ(QueryMenuItem(options, id).checked, want) << id;
  }
  // A right click on the totals line opens it.
  QWidget* totals = WinWindowFromID(window->dialog, 1420);
  ASSERT_NE(totals, nullptr);
  QTest::mouseClick(totals, Qt::RightButton, {}, QPoint(5, 5));
  auto* menu = qobject_cast<QMenu*>(options);
  EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
  // An open pop-up takes the mouse and the keys, so it is closed before the test ends.
  menu->close();
}

TEST_F(FileWindowTest, ShiftF10OpensTheFileMenuAtTheCursoredFileAsTheMenuKeyDoes) {
  Fill(g_fileWindow1, 5);
  FileContainer* container = Container(g_fileWindow1);
  container->FocusView();
  ASSERT_TRUE(WaitUntil([&] { return container->isAncestorOf(QApplication::focusWidget()); }));
  QAbstractItemView* view = container->CurrentView();
  // The right pane of the detail view hides column 0, and a hidden cell has no rectangle to place
  // a menu by. Column 1 is its first visible one; other views use column 0.
  view->setCurrentIndex(view->model()->index(3, view == container->DetailRight() ? 1 : 0));
  auto* menu = qobject_cast<QMenu*>(g_fileWindow1->fileMenu);
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->isVisible());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
  const QRect cursored = view->visualRect(view->currentIndex());
  const QPoint at = view->mapToGlobal(cursored.center());
  // Manhattan distance adds the horizontal and the vertical offset. Two row heights allow for
  // small shifts of the menu but not for one opened at another row far away.
  EXPECT_LE((menu->geometry().topLeft() - at).manhattanLength(), 2 * cursored.height())
      << "beside the cursored file, not at the mouse";
  menu->close();
  // F10 alone and Shift+F10 with a further key are not the pop-up's.
  for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers{}, Qt::ShiftModifier | Qt::ControlModifier}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, modifiers);
    // There is no event to wait for when nothing should happen, so pending events are run once to
    // give a wrong menu its chance to appear.
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible()) << modifiers;
  }
}

TEST_F(FileWindowTest, ActivatingAnEmptyWindowSaysSo) {
  // Cleared first, so the text found afterwards can only come from this activation.
  g_globals->statusText[0] = '\0';
  ActivateFileWindow(g_fileWindow2);
  EXPECT_EQ(g_windows->activeFileWindow, g_windows->fileWindow2);
  EXPECT_STREQ(g_globals->statusText, " No files.");

  Fill(g_fileWindow1, 3);
  ActivateFileWindow(g_fileWindow1);
  EXPECT_EQ(g_windows->activeFileWindow, g_windows->fileWindow1);
  // Activation shows the selection the read left, which is the first file alone; it neither adds
  // to it nor clears it.
  EXPECT_EQ(SelectedCount(g_fileWindow1), 1u);
  EXPECT_EQ(SelectedBytes(g_fileWindow1), g_fileWindow1->model->First()->allocatedSize);
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, 1044)), "f00.txt");
}

}  // namespace
