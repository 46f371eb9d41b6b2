// The file windows' views as the user reads them: the detail view's two halves in step, cells
// as wide as the names and sizes they show, the selection anchor, paging.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeView>
#include <QWheelEvent>
#include <filesystem>
#include <string>

#include "fileops/operation_state.h"
#include "messages/messages.h"
#include "file_window_fixture.h"

namespace {

using FileViewsTest = FileWindowTest;

// View values for SetFileWindowView. kDetail shows the two tree panes side by side, the other
// three use the container's list view.
constexpr ULONG kText = 0x100011, kName = 0x100012, kIcon = 0x100004, kDetail = 0x108008;

// Two pixels in lies inside the first visible row. Where there is no row the index is invalid and
// this gives -1.
int TopRow(QTreeView* view) { return view->indexAt(QPoint(2, 2)).row(); }

// Text of one field of the shared status panel, found by its control id. The main windows must
// exist.
std::string Field(USHORT id) { return WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, id)); }

// Whether the view's delegate cuts the cell's text, as the style paints it in its place.
bool IsCut(QAbstractItemView* view, const QModelIndex& at) {
  // A missing delegate is reported as a failure and the function then returns false, so callers
  // never go through a null pointer.
  auto* delegate = qobject_cast<NameDelegate*>(view->itemDelegateForIndex(at));
  EXPECT_NE(delegate, nullptr);
  // The casts are unchecked: a tree view passed in must be a DetailPane and any other view a
  // FileListView.
  QStyleOptionViewItem option = qobject_cast<QTreeView*>(view) ? static_cast<DetailPane*>(view)->ItemOption()
                                                               : static_cast<FileListView*>(view)->ItemOption();
  // Whether a text is cut depends on the room it has, so the option needs the rectangle the cell
  // has in the view now.
  option.rect = view->visualRect(at);
  return delegate && delegate->IsCut(option, at);
}

void Press(QWidget* view, int key, Qt::KeyboardModifiers modifiers = {}) {
  QTest::keyClick(view, static_cast<Qt::Key>(key), modifiers);
  // Runs work that the key press has queued, such as scrolling or layout, so that callers see the
  // settled state.
  QApplication::processEvents();
}

// Both halves stand at one row and show it side by side; the one cursored file is what the
// window, the status panel and an operation take.
void ExpectHalvesInStep(FileWindowData* window, const std::string& step) {
  SCOPED_TRACE(step);
  FileContainer* container = ContainerOf(window);
  QTreeView* left = container->DetailLeft();
  QTreeView* right = container->DetailRight();
  const FileRecord* cursored = window->model->Cursored();
  // A failed ASSERT leaves this helper only; the calling test goes on with its next step.
  ASSERT_NE(cursored, nullptr);
  const int row = static_cast<int>(cursored->row);
  // Equal heights come first: with different heights the same scroll value could leave the halves
  // showing different rows.
  EXPECT_EQ(left->viewport()->height(), right->viewport()->height());
  EXPECT_EQ(left->verticalScrollBar()->value(), right->verticalScrollBar()->value());
  EXPECT_EQ(TopRow(left), TopRow(right));
  const QRect name = left->visualRect(left->model()->index(row, 0));
  // The name is column 0 in the left half and the size is column 1 in the right. Both belong to
  // one row and must have the same top edge.
  const QRect size = right->visualRect(right->model()->index(row, 1));
  EXPECT_EQ(name.top(), size.top());
  EXPECT_TRUE(left->viewport()->rect().contains(name.center())) << "the cursored row shows";
  EXPECT_EQ(left->currentIndex().row(), row);
  EXPECT_EQ(right->currentIndex().row(), row);
  EXPECT_EQ(window->currentRecord, cursored);
  EXPECT_EQ(Field(1044), cursored->name);
  // The selection must be exactly the cursored file, so this helper suits plain keys and clicks,
  // not Shift ranges. The cast only matches the element type of the list.
  EXPECT_EQ(window->model->Selection().List(), std::vector<FileRecord*>{const_cast<FileRecord*>(cursored)}) << "an operation's files";
}

TEST_F(FileViewsTest, DetailHalvesShareOneSelectionAndOnePositionUnderEveryKey) {
  FileWindowData* window = g_fileWindow1;
  Fill(window, 100, "note_%03d.txt");
  SetFileWindowView(window, kDetail);
  FileContainer* container = Container(window);
  QTreeView* left = container->DetailLeft();
  QTreeView* right = container->DetailRight();
  // Without room to scroll, both halves would stand at 0 and the comparisons below would prove
  // nothing.
  ASSERT_GT(right->verticalScrollBar()->maximum(), 10) << "the window shows less than a hundred rows";

  // The cursor is not reset between sequences. "PgUp PgUp PgDn" therefore starts from the last
  // file, where "Home End" left it.
  const struct {
    const char* name;
    std::vector<int> keys;
  } sequences[] = {
      {"Home PgDn", {Qt::Key_Home, Qt::Key_PageDown}},
      {"Home End", {Qt::Key_Home, Qt::Key_End}},
      {"PgUp PgUp PgDn", {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageDown}},
      {"Home Down Down Up", {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}},
      {"End Up PgUp", {Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp}},
  };
  // Keys go to one half at a time, and both halves are checked after each press, so either one has
  // to lead the other.
  for (QTreeView* pane : {right, left}) {
    pane->setFocus();
    for (const auto& sequence : sequences) {
      std::string done = pane == left ? "left: " : "right: ";
      for (int key : sequence.keys) {
        Press(pane, key);
        // Collects the keys pressed so far, so a failure names the whole path that led to it.
        done += QKeySequence(key).toString().toStdString() + " ";
        ExpectHalvesInStep(window, done);
      }
    }
  }
  Press(right, Qt::Key_End);
  EXPECT_EQ(window->model->Cursored()->row, 99u);

  // Shift ranges select from the anchor in both halves alike.
  Press(right, Qt::Key_Home);
  Press(right, Qt::Key_PageDown, Qt::ShiftModifier);
  // The page size depends on the window's height, so it is read from where the cursor landed and
  // not assumed.
  const int page = static_cast<int>(window->model->Cursored()->row);
  ASSERT_GT(page, 1);
  // Both ends count: from row 0 to row n there are n + 1 files.
  EXPECT_EQ(SelectedRows(window).size(), static_cast<std::size_t>(page + 1));
  EXPECT_EQ(ViewRows(window), SelectedRows(window));
  EXPECT_EQ(TopRow(left), TopRow(right));

  // The wheel over the names moves the sizes with them; a click there selects in both.
  QWheelEvent wheel(QPointF(10, 10), left->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // The wheel event turns by -240, two notches of 120 downwards, and goes to the left half alone.
  // The right one can move only by being kept in step.
  QApplication::sendEvent(left->viewport(), &wheel);
  QApplication::processEvents();
  EXPECT_GT(right->verticalScrollBar()->value(), 0);
  EXPECT_EQ(left->verticalScrollBar()->value(), right->verticalScrollBar()->value());
  EXPECT_EQ(TopRow(left), TopRow(right));
  const int top = TopRow(left);
  // Rows are counted from the top one, since the wheel has scrolled row 0 out of view and a click
  // must hit a visible cell.
  QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, left->visualRect(left->model()->index(top + 2, 0)).center());
  EXPECT_EQ(SelectedRows(window), std::vector<int>{top + 2});
  ExpectHalvesInStep(window, "click on the names");
  QTest::mouseClick(right->viewport(), Qt::LeftButton, {},
                    right->visualRect(right->model()->index(top + 4, 2)).center());
  ExpectHalvesInStep(window, "click on the dates");
}

// The sizes of files written as given; the contents stay sparse.
void WriteSized(testing_support::TempDrives& drives, const char* name, std::uintmax_t size) {
  // WriteFile creates the file and returns its path; resize_file then sets the length without
  // writing that many bytes.
  std::filesystem::resize_file(drives.WriteFile('C', std::string("DATA/") + name), size);
}

TEST_F(FileViewsTest, NameCellsAreAsWideAsTheWidestNameUpToALimit) {
  FileWindowData* window = g_fileWindow1;
  const std::string longest = "a_rather_long_program_name_v2.txt";
  for (const char* name : {"a.txt", "b", "c.sh", "z"}) WriteSized(drives_, name, 10);
  WriteSized(drives_, longest.c_str(), 10);
  CopyText(window->directory, "C:\\DATA");
  ReadDirectory(window);
  ASSERT_EQ(window->model->Count(), 5u);
  // A width taken from the last name alone would be too small for the others, so the short name
  // has to be last for this test to mean anything.
  ASSERT_STREQ(window->model->RecordAt(4)->name, "z") << "the last name is the shortest";
  FileContainer* container = Container(window);
  QListView* list = container->ListView();
  const QFontMetrics metrics(list->font());

  for (ULONG view : {kText, kName}) {
    SCOPED_TRACE(view);
    SetFileWindowView(window, view);
    QApplication::processEvents();
    for (int row = 0; row < 5; ++row) {
      const QModelIndex at = window->model->index(row);
      EXPECT_FALSE(IsCut(list, at)) << window->model->RecordAt(row)->name;
      // Each cell, even that of a one-letter name, must be as wide as the longest name, so the
      // cells share one width.
      EXPECT_GE(list->visualRect(at).width(), metrics.horizontalAdvance(QString::fromStdString(longest)));
    }
  }
  SetFileWindowView(window, kIcon);
  QApplication::processEvents();
  EXPECT_FALSE(IsCut(list, window->model->index(2))) << "c.sh";
  // A lower limit, so that short names do not shrink an icon cell to next to nothing.
  EXPECT_GE(list->visualRect(window->model->index(4)).width(), 3 * metrics.averageCharWidth());

  // A name of 200 characters is cut at a limit a user still reads whole names below, and
  // shows whole as tooltip; a short name gets no tooltip.
  const std::string overlong = "x" + std::string(198, 'y') + "z";
  WriteSized(drives_, overlong.c_str(), 10);
  ReadDirectory(window);
  for (ULONG view : {kText, kName, kIcon}) {
    SCOPED_TRACE(view);
    SetFileWindowView(window, view);
    QApplication::processEvents();
    const QModelIndex at = window->model->IndexOf(window->model->RecordAt(4));
    // 1 + 198 + 1 characters. The check makes sure that row 4 really is the overlong name, which
    // sorts between "c.sh" and "z".
    ASSERT_EQ(at.data().toString().size(), 200);
    EXPECT_TRUE(IsCut(list, at));
    const QRect cell = list->visualRect(at);
    EXPECT_LT(cell.width(), metrics.horizontalAdvance(at.data().toString()) / 2);
    // The limit has a floor too: about 30 average characters in the text and name views, 10 under
    // an icon.
    EXPECT_GE(cell.width(), (view == kIcon ? 10 : 30) * metrics.averageCharWidth());
    if (view != kIcon) {
      EXPECT_FALSE(IsCut(list, window->model->index(3))) << longest;
    }

    // The tooltip event is aimed at the middle of the cell, which must be inside the viewport to
    // be found there.
    list->scrollTo(at);
    QHelpEvent tip(QEvent::ToolTip, list->visualRect(at).center(), list->viewport()->mapToGlobal(list->visualRect(at).center()));
    QApplication::sendEvent(list->viewport(), &tip);
    EXPECT_EQ(QToolTip::text().toStdString(), overlong);
    const QModelIndex shortName = window->model->index(0);
    QHelpEvent none(QEvent::ToolTip, list->visualRect(shortName).center(),
                    list->viewport()->mapToGlobal(list->visualRect(shortName).center()));
    QApplication::sendEvent(list->viewport(), &none);
    // Does not ask for an empty text, only that the short name is not offered as a tooltip.
    EXPECT_NE(QToolTip::text(), shortName.data().toString()) << "a whole name needs no tooltip";
  }
}

TEST_F(FileViewsTest, DetailSizesAndOtherColumnsAreNeverCut) {
  FileWindowData* window = g_fileWindow2;
  WriteSized(drives_, "big.bin", 23604240);
  WriteSized(drives_, "tiny.txt", 3);
  WriteSized(drives_, "empty", 0);
  // Sixty more files of 1000 to 1059 bytes, so the pane has many rows and f59 checks the separator
  // in a four-digit size.
  for (int i = 0; i < 60; ++i) WriteSized(drives_, ("f" + std::to_string(i)).c_str(), 1000 + i);
  CopyText(window->directory, "C:\\DATA");
  ReadDirectory(window);
  SetFileWindowView(window, kDetail);
  QApplication::processEvents();
  QTreeView* right = Container(window)->DetailRight();
  const struct {
    const char* name;
    const char* size;
  } cases[] = {{"big.bin", "23,604,240"}, {"tiny.txt", "3"}, {"empty", "0"}, {"f59", "1,059"}};
  for (const auto& c : cases) {
    // Looked up by name, because the row depends on the sort order. It stays null, and the ASSERT
    // stops the test, if the file was not read.
    FileRecord* record = nullptr;
    for (ULONG row = 0; row < window->model->Count(); ++row)
      if (std::string(window->model->RecordAt(row)->name) == c.name) record = window->model->RecordAt(row);
    ASSERT_NE(record, nullptr) << c.name;
    const int row = static_cast<int>(record->row);
    EXPECT_EQ(right->model()->index(row, 1).data().toString().toStdString(), c.size);
    // The size stands at the pane's left edge, inside what the pane shows.
    const QRect cell = right->visualRect(right->model()->index(row, 1));
    // Column 0 belongs to the left half, so the size is the first thing the right half shows and
    // has to start at 0.
    EXPECT_EQ(cell.left(), 0) << c.name;
    EXPECT_LE(cell.right(), right->viewport()->width()) << c.name;
    // Columns 1 to 4 are those of the right half.
    for (int column = 1; column < 5; ++column)
      EXPECT_FALSE(IsCut(right, right->model()->index(row, column))) << c.name << " column " << column;
  }
}

// The anchor of a Shift range follows the cursor wherever it went, by keys, clicks or the
// select-all command (Alt+T selects all and puts the cursor on the first file, again deselects).
TEST_F(FileViewsTest, ShiftRangesReachFromTheCursor) {
  FileWindowData* window = g_fileWindow1;
  Fill(window, 100, "note_%03d.txt");
  for (ULONG view : {kText, kDetail}) {
    SCOPED_TRACE(view);
    SetFileWindowView(window, view);
    FileContainer* container = Container(window);
    container->FocusView();
    QWidget* keys = container->CurrentView();
    // Moves far from the top, so that an anchor left behind at row 89 would show in the ranges
    // below. This counts on starting at row 0.
    for (int i = 0; i < 89; ++i) QTest::keyClick(keys, Qt::Key_Down);
    ASSERT_EQ(window->model->Cursored()->row, 89u);
    for (int press = 0; press < 2; ++press) {
      Press(keys, Qt::Key_T, Qt::AltModifier);
      // The first press selects everything and the second deselects it. The command finishes later
      // than the key press, so its result has to be waited for.
      ASSERT_TRUE(WaitUntil([&] { return AllSelected(window) == (press == 0); }));
      // Lets the background work end before the next press, so the two commands do not overlap.
      ASSERT_TRUE(WaitForWorkers(5000));
    }
    ASSERT_EQ(window->model->Cursored(), window->model->First());
    Press(keys, Qt::Key_Down, Qt::ShiftModifier);
    // An anchor still at row 89 would give rows 1 to 89 here instead of 0 and 1.
    EXPECT_EQ(SelectedRows(window), (std::vector<int>{0, 1}));
    EXPECT_EQ(SelectedCount(window), 2u);
    Press(keys, Qt::Key_Down, Qt::ShiftModifier);
    // Down and up again: the range grows to rows 0 to 2 and shrinks back, as its far end follows
    // the cursor while the anchor stays.
    Press(keys, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(window), (std::vector<int>{0, 1}));
    EXPECT_EQ(ViewRows(window), SelectedRows(window));

    // A plain key moves the anchor; so does a click; Shift+click reaches from it.
    Press(keys, Qt::Key_Down);
    Press(keys, Qt::Key_Down);
    Press(keys, Qt::Key_Up, Qt::ShiftModifier);
    // The cursor stood at row 1, so two plain Downs put it and the anchor at row 3, and Shift+Up
    // reaches back to row 2.
    EXPECT_EQ(SelectedRows(window), (std::vector<int>{2, 3}));
    Click(window, 5);
    Click(window, 8, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(window), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(window->model->Cursored()->row, 8u);
    Click(window, 6, Qt::ShiftModifier);
    // Reaches from row 5, the last plain click, and not from row 8, where the last Shift+click put
    // the cursor.
    EXPECT_EQ(SelectedRows(window), (std::vector<int>{5, 6}));
    // Back to row 0, where the next view's count of 89 presses has to start.
    Press(keys, Qt::Key_Home);
  }
}

TEST_F(FileViewsTest, PageKeysMoveOnePagePerPressInTheTextView) {
  FileWindowData* window = g_fileWindow1;
  Fill(window, 3000, "file_%04d.dat");
  SetFileWindowView(window, kText);
  FileContainer* container = Container(window);
  container->FocusView();
  QListView* list = container->ListView();
  QApplication::processEvents();
  const QRect first = list->visualRect(window->model->index(0));
  ASSERT_GT(first.width(), 0);
  // The text view fills columns from top to bottom, so files in the first column share its left
  // edge. Counting them gives the rows in a column; row 0 matches itself, so the result is at
  // least 1.
  int perColumn = 0;
  while (list->visualRect(window->model->index(perColumn)).left() == first.left()) ++perColumn;
  // A page is the columns that fit whole times the rows in each: 20 rows and 3 columns would make
  // 60. At least one column counts, even in a narrow window.
  const int page = perColumn * std::max(1, list->viewport()->width() / first.width());
  ASSERT_LT(page, 3000);

  int expected = 0;
  while (expected < 2999) {
    Press(list, Qt::Key_PageDown);
    // The last step is shortened: with pages of 60 the cursor goes from 2940 to 2999, not to 3000.
    // As a page is at least 1, the loop ends.
    expected = std::min(expected + page, 2999);
    ASSERT_EQ(static_cast<int>(window->model->Cursored()->row), expected);
    EXPECT_EQ(SelectedRows(window), std::vector<int>{expected});
    // Rows past the first layout batch are placed a moment later; the view follows them then.
    EXPECT_TRUE(WaitUntil(
        [&] { return list->viewport()->rect().intersects(list->visualRect(window->model->index(expected))); }, 2000))
        << expected;
  }
  Press(list, Qt::Key_PageUp);
  // A full page back from the last file, even though the last step down may have been shorter.
  EXPECT_EQ(static_cast<int>(window->model->Cursored()->row), 2999 - page);
  Press(list, Qt::Key_Home);
  EXPECT_EQ(window->model->Cursored()->row, 0u);
  EXPECT_EQ(list->horizontalScrollBar()->value(), 0);

  // Another view keeps the cursored file in sight.
  for (int i = 0; i < 5; ++i) Press(list, Qt::Key_PageDown);
  const int row = static_cast<int>(window->model->Cursored()->row);
  // The text view comes last, so the cursor and the scrolling are also checked on the way back to
  // it.
  for (ULONG view : {kIcon, kDetail, kName, kText}) {
    SetFileWindowView(window, view);
    EXPECT_EQ(static_cast<int>(window->model->Cursored()->row), row) << view;
    // The cast gives both branches one common type, which the conditional operator needs.
    QAbstractItemView* shown = view == kDetail ? static_cast<QAbstractItemView*>(container->DetailRight()) : list;
    // The right half does not show column 0, so its visible cell for the row is taken from column
    // 1.
    const QModelIndex at = shown->model()->index(row, view == kDetail ? 1 : 0);
    EXPECT_TRUE(WaitUntil([&] { return shown->viewport()->rect().intersects(shown->visualRect(at)); })) << view;
  }
}

// " No files." said of a window while it was empty (or still being read) goes once files show.
TEST_F(FileViewsTest, NoFilesGoesOnceFilesShow) {
  FileWindowData* window = g_fileWindow1;
  HWND line = WinWindowFromID(g_windows->statusPanel, 1064);
  // The message line is shared by the file windows, so this window has to be the active one for
  // the text to speak of it.
  ActivateFileWindow(window);
  ASSERT_EQ(WinQueryWindowText(line), " No files.");
  Fill(window, 92);
  EXPECT_TRUE(WaitUntil([&] { return WinQueryWindowText(line) != " No files."; })) << WinQueryWindowText(line);
  // Another message stays.
  ReportStatusText("Something else.");
  // Files show again after this read, but the line may be cleared only while it still says " No
  // files."
  ReadDirectory(window);
  EXPECT_EQ(WinQueryWindowText(line), "Something else.");
}

}  // namespace
