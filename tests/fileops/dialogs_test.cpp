// The Copy, Move and Delete dialogs over real file windows on temporary drives.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>

#include "resources/message_table.h"
#include "core/commands.h"
#include "support/busy.h"
#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "fileops/operation_dialogs.h"
#include "fileops/operation_state.h"
#include "messages/messages.h"
#include "shell/background_threads.h"
#include "shell/command_table.h"
#include "../shell/window_fixture.h"

namespace {

using testing_support::WaitUntil;

// Window 1 lists five files in C:\DATA and is the source of the operations; window 2 shows the
// empty C:\OUT, which the dialogs propose as target. The dialogs are found through g_windows and
// their state through OperationOf. A test may leave a dialog open, since TearDown cancels it.
class OperationDialogsTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUp();
    frame_->activateWindow();
    // The focus checks mean something only when the frame is the active window, so a test stops
    // here if it does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    // Files f00.txt ... of 1, 2, 3 ... bytes in C:\DATA; C:\OUT is the other window's directory.
    for (int i = 0; i < 5; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "DATA/f%02d.txt", i);
      // f00.txt has 1 byte and f04.txt has 5. The tests rely on the listing being in name order,
      // so that row 0 is f00.txt and row 4 is f04.txt.
      drives_.WriteFile('C', name, std::string(static_cast<std::size_t>(i + 1), 'x'));
    }
    drives_.MakeDir('C', "OUT");
    Show(g_fileWindow1, "C:\\DATA");
    Show(g_fileWindow2, "C:\\OUT");
    ASSERT_EQ(g_fileWindow1->model->Count(), 5u);
    // Taken after both windows are filled, so their records belong to the baseline. Whatever is in
    // use above it later is owned by an operation.
    heapBefore_ = heap_.BytesInUse();
  }
  void TearDown() override {
    // Workers come first, because one that still runs may be using the operation state that
    // cancelling would end.
    EXPECT_TRUE(WaitForWorkers(5000));
    for (HWND* slot : {&g_windows->copyDialog, &g_windows->moveDialog, &g_windows->deleteDialog})
      if (*slot) CancelOperationDialog(*slot, static_cast<OperationState*>(OperationOf(g_fileWindow1)));
    // A closed dialog is deleted through a deferred event, which an ordinary round of event
    // processing does not necessarily deliver. Sending it here destroys the dialogs before the
    // main window goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The tests set this flag by hand, and it is shared with the program through g_flags.
    g_flags->ctrlHeld = 0;
    MainWindowFixture::TearDown();
  }
  static void Show(FileWindowData* window, const char* directory) {
    CopyText(window->directory, directory);
    CopyText(window->driveRoot, "C:\\");
    ReadDirectory(window);
  }
  // Selects exactly the rows of window 1 and lets the window count them.
  static void Select(std::initializer_list<int> rows) {
    FileListModel* model = g_fileWindow1->model;
    // All rows are cleared first, so an empty list leaves nothing selected and no row remains from
    // an earlier call.
    for (ULONG row = 0; row < model->Count(); ++row) model->SetEmphasis(model->RecordAt(row), CRA_SELECTED, false);
    for (int row : rows) model->SetEmphasis(model->RecordAt(static_cast<ULONG>(row)), CRA_SELECTED, true);
    TrackSelection(g_fileWindow1);
  }
  static std::string Text(HWND dialog, USHORT id) { return WinQueryWindowText(WinWindowFromID(dialog, id)); }
  // What a screen reader reads as the control's name.
  static std::string Heard(HWND dialog, USHORT id) {
    return QAccessible::queryAccessibleInterface(WinWindowFromID(dialog, id))->text(QAccessible::Name).toStdString();
  }
  static QPushButton* Button(HWND dialog, USHORT id) { return qobject_cast<QPushButton*>(WinWindowFromID(dialog, id)); }
  // Skips the first character that FormatThousands returns. The result is copied into the string
  // before the local buffer goes out of scope.
  static std::string Grouped(std::uint64_t bytes) {
    char text[32];
    return FormatThousands(bytes, text) + 1;
  }
  // Entry 0 is the latest warning.
  static std::string LastWarning() {
    char entries[10][128];
    CopyMessageHistory(MessageHistory::Warning, entries);
    return entries[0];
  }
  std::size_t heapBefore_ = 0;
};

TEST_F(OperationDialogsTest, ControlsCarryTheirIdsLimitsTextsAndNames) {
  struct Field {
    USHORT id;
    int limit;
    bool readOnly;
  };
  // One row for each dialog. The read-only fields are the first file and the summary of the
  // others; the third is the target, which the delete dialog does not have. Note that the target
  // limits differ: 256 for copy and 254 for move.
  struct Case {
    HWND (*open)(FileWindowData*);
    USHORT dialogId;
    std::vector<Field> fields;
    USHORT start, cancel, help;
    QString startText;
  } cases[] = {
      {OpenCopyDialog, 1900, {{1902, 4095, true}, {1904, 64, true}, {1906, 256, false}}, 1912, 1914, 1916, "C&opy"},
      {OpenMoveDialog, 1920, {{1922, 4095, true}, {1924, 64, true}, {1926, 254, false}}, 1932, 1936, 1934, "&Move"},
      {OpenDeleteDialog, 1940, {{1942, 4095, true}, {1944, 64, true}}, 1955, 1956, 1957, "&Delete"},
  };
  Select({0});
  for (const Case& c : cases) {
    HWND dialog = c.open(g_fileWindow1);
    ASSERT_NE(dialog, nullptr) << c.dialogId;
    EXPECT_EQ(WinQueryWindowUShortId(dialog), c.dialogId);
    for (const Field& f : c.fields) {
      // The cast gives nullptr both for an unknown id and for a control of another type, so the
      // check after it covers the two.
      auto* edit = qobject_cast<QLineEdit*>(WinWindowFromID(dialog, f.id));
      ASSERT_NE(edit, nullptr) << f.id;
      EXPECT_EQ(edit->maxLength(), f.limit) << f.id;
      EXPECT_EQ(edit->isReadOnly(), f.readOnly) << f.id;
    }
    EXPECT_TRUE(Button(dialog, c.start)->isDefault()) << c.dialogId;
    EXPECT_EQ(Button(dialog, c.start)->text(), c.startText);
    EXPECT_EQ(Button(dialog, c.cancel)->text(), "&Cancel");
    EXPECT_EQ(Button(dialog, c.help)->text(), "&Help");
    bool hint = false;
    // The hint is looked up by its text among all labels instead of by an id.
    for (QLabel* label : dialog->findChildren<QLabel*>())
      hint |= label->text() == "Press Ctrl key, use mouse click to modify selected list";
    EXPECT_TRUE(hint) << c.dialogId;
    // Goes through all the children, so a line edit or button added to a dialog without an
    // accessible name fails here too.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
      if (qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractButton*>(control)) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << c.dialogId << " " << WinQueryWindowUShortId(control);
      }
    }
    // The window can carry only one operation, so each dialog has to end before the next one
    // opens.
    CancelOperationDialog(dialog, OperationOf(g_fileWindow1));
  }
  // The check box exists only in the delete dialog and is looked at separately. That dialog stays
  // open until TearDown.
  auto* box = qobject_cast<QCheckBox*>(WinWindowFromID(OpenDeleteDialog(g_fileWindow1), 1958));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Files Not Recoverable");
}

TEST_F(OperationDialogsTest, FirstLineSummaryAndTitleFollowTheSelection) {
  // The files hold only a few bytes and are expected to take up the same allocated space, so the
  // size of the first stands for each.
  const std::uint64_t size = g_fileWindow1->model->RecordAt(0)->allocatedSize;
  // The count leaves out the file named in the first line, but the bytes include it. For rows 1
  // and 3 that is "1 other selected file" with twice the size, and for a single file both texts
  // are empty.
  struct Case {
    std::initializer_list<int> rows;
    std::string summary, andText;
  } cases[] = {
      {{2}, "", ""},
      {{1, 3}, "1 other selected file (" + Grouped(2 * size) + " bytes)", "and"},
      {{0, 1, 4}, "2 other selected files (" + Grouped(3 * size) + " bytes)", "and"},
  };
  for (const Case& c : cases) {
    Select(c.rows);
    HWND copy = OpenCopyDialog(g_fileWindow1);
    ASSERT_NE(copy, nullptr);
    // The first line shows the selected file that comes first in the list, with its full path.
    const std::string first = std::string("C:\\DATA\\") + g_fileWindow1->model->RecordAt(*c.rows.begin())->name;
    EXPECT_EQ(Text(copy, 1902), first);
    EXPECT_EQ(Text(copy, 1904), c.summary);
    EXPECT_EQ(Text(copy, 1951), c.andText);
    EXPECT_EQ(Text(copy, 1906), "C:\\OUT");
    EXPECT_EQ(WinQueryWindowText(copy), "Copy - Select Target Path");
    EXPECT_EQ(BusyMark(*g_fileWindow1), OP_COPY);
    EXPECT_EQ(OperationOf(g_fileWindow1)->selectedCount, c.rows.size());
    CancelOperationDialog(copy, OperationOf(g_fileWindow1));

    HWND del = OpenDeleteDialog(g_fileWindow1);
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(Text(del, 1942), first);
    EXPECT_EQ(Text(del, 1944), c.summary);
    EXPECT_EQ(Text(del, 1946), c.rows.size() > 1 ? "Deletes all selected files!" : "");
    // With one file the warning has no text, so the control falls back to a fixed name and a
    // screen reader still has something to say.
    EXPECT_EQ(Heard(del, 1946), c.rows.size() > 1 ? "Deletes all selected files!" : "Delete warning");
    EXPECT_EQ(WinQueryWindowText(del), "Delete File(s)");
    EXPECT_EQ(BusyMark(*g_fileWindow1), OP_DELETE);
    CancelOperationDialog(del, OperationOf(g_fileWindow1));
  }
  Select({0});
  HWND move = OpenMoveDialog(g_fileWindow1);
  EXPECT_EQ(WinQueryWindowText(move), "Move - Select Target Path");
  EXPECT_EQ(Text(move, 1926), "C:\\OUT");
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_MOVE);
  EXPECT_EQ(Text(move, 1922), std::string("C:\\DATA\\") + g_fileWindow1->model->RecordAt(0)->name);
}

TEST_F(OperationDialogsTest, TargetValidationEnablesTheStartButtonOrSaysWhyNot) {
  // Each case opens a dialog on its selection, writes the target and expects either an enabled
  // button or one reason. A name that does not exist is accepted for copying one file, but gives
  // 7191 with three files. Copy treats "c:\data" as the source directory (7193), while Move
  // answers "C:\Data" as it does a missing directory (7194).
  struct Case {
    HWND (*open)(FileWindowData*);
    USHORT field, button;
    std::initializer_list<int> rows;
    const char* target;
    USHORT reason;  // the message beside the greyed button; 0: enabled
  } cases[] = {
      {OpenCopyDialog, 1906, 1912, {0, 1, 2}, "C:\\OUT", 0},
      {OpenCopyDialog, 1906, 1912, {0}, "C:\\OUT\\new.txt", 0},  // a new file name
      {OpenCopyDialog, 1906, 1912, {0, 1, 2}, "C:\\MISSING", 7191},
      {OpenCopyDialog, 1906, 1912, {0}, "c:\\data", 7193},
      {OpenCopyDialog, 1906, 1912, {0}, "C:\\DATA\\", 7193},
      {OpenCopyDialog, 1906, 1912, {0}, "C:\\OUT\\..\\Data", 7193},
      {OpenCopyDialog, 1906, 1912, {0}, "C:\\OUT\\a|b", 7192},  // no full name for it
      {OpenCopyDialog, 1906, 1912, {0}, "", 7190},
      {OpenMoveDialog, 1926, 1932, {0, 1, 2}, "C:\\OUT", 0},
      {OpenMoveDialog, 1926, 1932, {0}, "C:\\MISSING", 7194},
      {OpenMoveDialog, 1926, 1932, {0}, "C:\\Data", 7194},  // names are case-sensitive here
      {OpenMoveDialog, 1926, 1932, {0}, "C:\\DATA\\", 7193},
      {OpenMoveDialog, 1926, 1932, {0}, "", 7190},
  };
  // Id 0 is not looked up and gives an empty string, so the same comparisons also check that no
  // reason is shown beside an enabled button.
  auto text = [](USHORT id) {
    std::string_view message;
    return id && LookupMessage(id, &message) ? std::string(message) : std::string();
  };
  for (const Case& c : cases) {
    Select(c.rows);
    HWND dialog = c.open(g_fileWindow1);
    ASSERT_NE(dialog, nullptr);
    QPushButton* start = Button(dialog, c.button);
    EXPECT_TRUE(start->isEnabled()) << "the proposed target is the other window's directory";
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog, 1959)), "");
    // The tree writes the field the same way.
    WinSetDlgItemText(dialog, c.field, c.target);
    EXPECT_EQ(start->isEnabled(), c.reason == 0) << c.field << " " << c.target;
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog, 1959)), text(c.reason)) << c.target;
    EXPECT_EQ(start->accessibleDescription().toStdString(), text(c.reason)) << "a screen reader hears why";
    if (c.reason) EXPECT_EQ(Heard(dialog, 1959), text(c.reason)) << "and reads it where it stands";
    // The operation keeps the target exactly as typed, even a refused one, and does not store a
    // normalised path.
    EXPECT_STREQ(OperationOf(g_fileWindow1)->target, c.target);
    // Back to a usable target: the button and the message must follow the field both ways, without
    // a reason left over from the refused one.
    WinSetDlgItemText(dialog, c.field, "C:\\OUT");
    EXPECT_TRUE(start->isEnabled()) << c.target;
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog, 1959)), "");
    CancelOperationDialog(dialog, OperationOf(g_fileWindow1));
  }
}

// The proposed target comes from the other window, which here shows the source directory itself,
// so the dialog opens with its button greyed.
TEST_F(OperationDialogsTest, BothWindowsOnTheSourceDirectoryCannotStart) {
  Show(g_fileWindow2, "C:\\DATA");
  Select({0});
  HWND copy = OpenCopyDialog(g_fileWindow1);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(Button(copy, 1912)->isEnabled());
}

// The dialogs open, and come back from a Ctrl-click refresh, with their start button focused: a
// dialog focused itself gives the keys and a screen reader nothing. A target that cannot be used
// takes the focus instead.
TEST_F(OperationDialogsTest, TheStartButtonHasTheFocusOnOpeningAndAfterARefresh) {
  const struct {
    HWND (*open)(FileWindowData*);
    USHORT start, firstLine;
  } cases[] = {{OpenCopyDialog, 1912, 1902}, {OpenMoveDialog, 1932, 1922}, {OpenDeleteDialog, 1955, 1942}};
  auto focused = [] { return QApplication::focusWidget(); };
  for (const auto& c : cases) {
    Select({0, 1});
    HWND dialog = c.open(g_fileWindow1);
    ASSERT_NE(dialog, nullptr);
    HWND start = WinWindowFromID(dialog, c.start);
    // Focus changes arrive through the event loop, so they are awaited instead of read at once.
    EXPECT_TRUE(WaitUntil([&] { return focused() == start; }, 1000)) << c.start << " focus on " << focused();
    // Moves the focus away from the button; otherwise the check after the refresh would pass even
    // if the refresh did not touch the focus.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, c.firstLine));
    g_flags->ctrlHeld = 1;
    Select({0, 1, 2});
    ASSERT_TRUE(RefreshOperationDialog(g_fileWindow1));
    g_flags->ctrlHeld = 0;
    EXPECT_TRUE(WaitUntil([&] { return focused() == start; }, 1000)) << c.start << " after the refresh";
    CancelOperationDialog(dialog, OperationOf(g_fileWindow1));
    // Destroys the cancelled dialog now, so that it cannot take part in the focus changes of the
    // next round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window the focus went back to shows its tree, which would write into the next target.
    ASSERT_TRUE(WaitUntil([&] { return focused() == FocusChild(g_fileWindow1->container); }, 1000));
    // Showing the tree can leave a worker running, and it has to finish before the next dialog
    // opens.
    ASSERT_TRUE(WaitForWorkers(5000));
  }
  // The proposed target is now the source directory, which cannot be used, so the target field
  // gets the focus instead of the button.
  Show(g_fileWindow2, "C:\\DATA");
  HWND copy = OpenCopyDialog(g_fileWindow1);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return focused() == WinWindowFromID(copy, 1906); }, 1000)) << focused();
}

TEST_F(OperationDialogsTest, CtrlClickRefreshKeepsTheEditedTarget) {
  drives_.MakeDir('C', "ELSE");
  Select({0, 1, 2});
  HWND copy = OpenCopyDialog(g_fileWindow1);
  ASSERT_NE(copy, nullptr);
  WinSetDlgItemText(copy, 1906, "C:\\ELSE");
  // The flag marks the refresh as coming from a Ctrl-click, where a target typed by the user must
  // survive.
  g_flags->ctrlHeld = 1;
  Select({0, 1, 2, 3});
  ASSERT_TRUE(RefreshOperationDialog(g_fileWindow1));
  const std::uint64_t size = g_fileWindow1->model->RecordAt(0)->allocatedSize;
  // Four files are selected now: one in the first line and three others, with the bytes of all
  // four.
  EXPECT_EQ(Text(copy, 1904), "3 other selected files (" + Grouped(4 * size) + " bytes)");
  EXPECT_EQ(Text(copy, 1906), "C:\\ELSE");
  EXPECT_STREQ(OperationOf(g_fileWindow1)->target, "C:\\ELSE");
  EXPECT_EQ(OperationOf(g_fileWindow1)->selectedCount, 4u);
  EXPECT_TRUE(Button(copy, 1912)->isEnabled());
}

// The real click: from the dialog's target field into the source window, which activates the
// window (and shows its tree) before any filter of the window sees the click.
TEST_F(OperationDialogsTest, CtrlClickInTheWindowRefreshesTheDialogAndKeepsItsTarget) {
  drives_.MakeDir('C', "ELSE");
  Select({0, 1, 2});
  HWND copy = OpenCopyDialog(g_fileWindow1);
  ASSERT_NE(copy, nullptr);
  WinSetDlgItemText(copy, 1906, "C:\\ELSE");
  // The dialog must be active with its target field focused, so that the click really takes the
  // activation from it to the main window.
  copy->activateWindow();
  WinWindowFromID(copy, 1906)->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(copy));
  // The flag starts at 0, so nothing prepared by the test says that Ctrl is down; the click itself
  // has to bring that about.
  g_flags->ctrlHeld = 0;
  QAbstractItemView* view = ContainerOf(g_fileWindow1)->CurrentView();
  const QModelIndex fourth = view->model()->index(3, 0);
  // Row 3 is not selected yet, so the Ctrl-click adds it to the other three. visualRect is in
  // viewport coordinates, which is why the viewport gets the click.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(fourth).center());
  const std::uint64_t size = g_fileWindow1->model->RecordAt(0)->allocatedSize;
  const std::string summary = "3 other selected files (" + Grouped(4 * size) + " bytes)";
  EXPECT_TRUE(WaitUntil([&] { return Text(copy, 1904) == summary; })) << Text(copy, 1904);
  EXPECT_EQ(Text(copy, 1906), "C:\\ELSE");
  EXPECT_TRUE(Button(copy, 1912)->isEnabled());
}

// With Ctrl held a refresh keeps the target, but a dialog that is just opening has none to keep.
// It must still take the other window's directory instead of staying empty.
TEST_F(OperationDialogsTest, FirstFillProposesTheOtherWindowEvenWithCtrlHeld) {
  g_flags->ctrlHeld = 1;
  Select({0, 1});
  HWND move = OpenMoveDialog(g_fileWindow1);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(Text(move, 1926), "C:\\OUT");
  EXPECT_EQ(OperationOf(g_fileWindow1)->otherWindow, g_fileWindow2);
  EXPECT_TRUE(Button(move, 1932)->isEnabled());
}

// "new.txt" does not exist, so it can only be the new name of a single file. Once a second file
// joins the selection the kept target no longer fits, and the refresh has to check it again.
TEST_F(OperationDialogsTest, RefreshToManyFilesRefusesANewFileName) {
  Select({0});
  HWND copy = OpenCopyDialog(g_fileWindow1);
  WinSetDlgItemText(copy, 1906, "C:\\OUT\\new.txt");
  ASSERT_TRUE(Button(copy, 1912)->isEnabled());
  g_flags->ctrlHeld = 1;
  Select({0, 1});
  ASSERT_TRUE(RefreshOperationDialog(g_fileWindow1));
  EXPECT_FALSE(Button(copy, 1912)->isEnabled());
}

// The three ways out must all leave the same state: window idle, dialog slot and operation empty,
// and the heap back at its baseline.
TEST_F(OperationDialogsTest, CancelEscAndCloseEndTheOperation) {
  enum class Way { Button, Esc, Close };
  for (Way way : {Way::Button, Way::Esc, Way::Close}) {
    Select({0, 1});
    QDialog* dialog = qobject_cast<QDialog*>(OpenMoveDialog(g_fileWindow1));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_windows->moveDialog, dialog);
    EXPECT_NE(OperationOf(g_fileWindow1), nullptr);
    EXPECT_GT(heap_.BytesInUse(), heapBefore_);
    switch (way) {
      case Way::Button: Button(dialog, 1936)->click(); break;
      case Way::Esc: QTest::keyClick(dialog, Qt::Key_Escape); break;
      case Way::Close: dialog->close(); break;
    }
    // Checked without processing events in between: the operation ends within the click, key or
    // close call, although the dialog object itself lives a little longer.
    EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE) << int(way);
    EXPECT_EQ(g_windows->moveDialog, nullptr) << int(way);
    EXPECT_EQ(OperationOf(g_fileWindow1), nullptr) << int(way);
    EXPECT_EQ(heap_.BytesInUse(), heapBefore_) << int(way);
    // The dialog still exists here, waiting for its deferred deletion. QPointer becomes null when
    // the object is destroyed, so it can be tested afterwards where the raw pointer could not.
    QPointer<QDialog> gone(dialog);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << int(way);
  }
}

TEST_F(OperationDialogsTest, OneDialogOfEachKind) {
  Select({0});
  HWND copy = OpenCopyDialog(g_fileWindow1);
  ASSERT_NE(copy, nullptr);
  const std::size_t inUse = heap_.BytesInUse();
  // Asking for the same kind again returns the dialog that is already open. The unchanged heap
  // shows that no further operation state was made for it.
  EXPECT_EQ(OpenCopyDialog(g_fileWindow1), copy);
  EXPECT_EQ(heap_.BytesInUse(), inUse) << "no second state";
  // The window carries one operation: a second dialog on it would take the first one's slot.
  EXPECT_EQ(OpenMoveDialog(g_fileWindow1), nullptr);
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_COPY);
}

TEST_F(OperationDialogsTest, DeleteCheckBoxFollowsForceDeleteAndSetsTheFlag) {
  Select({0});
  for (ULONG setting : {0u, 1u}) {
    g_settings->forceDelete = setting;
    // The flag starts as the opposite of the setting, so opening the dialog has to overwrite it.
    // With setting 0 it goes from 1 to 0 on opening, then to 1 and back to 0 with the two clicks.
    g_flags->forceDelete = 1 - setting;
    HWND del = OpenDeleteDialog(g_fileWindow1);
    ASSERT_NE(del, nullptr);
    auto* box = qobject_cast<QCheckBox*>(WinWindowFromID(del, 1958));
    EXPECT_EQ(box->isChecked(), setting == 1);
    EXPECT_EQ(g_flags->forceDelete.load(), setting);
    box->click();
    EXPECT_EQ(g_flags->forceDelete.load(), 1 - setting);
    box->click();
    EXPECT_EQ(g_flags->forceDelete.load(), setting);
    CancelOperationDialog(del, OperationOf(g_fileWindow1));
  }
}

// A window carries one operation: a second one on it is refused with a warning and takes
// nothing from the running one.
TEST_F(OperationDialogsTest, BusyWindowRefusesASecondOperation) {
  Select({0, 1});
  // Only the mark is set, with no operation state behind it. That is why OperationOf stays nullptr
  // below and a state created by a refused start would be noticed.
  testing_support::MarkBusy(*g_fileWindow1, OP_DELETE);
  // StartDeleteNow opens no dialog and its lambda returns a null handle, so all three starts can
  // share the same check.
  for (const auto& start : std::initializer_list<std::function<HWND()>>{
           [] { return OpenCopyDialog(g_fileWindow1); },
           [] { return OpenMoveDialog(g_fileWindow1); },
           [] { StartDeleteNow(g_fileWindow1); return HWND(nullptr); }}) {
    CopyText(g_globals->warningText, "");
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(LastWarning(), "An operation is still running in this window.");
    EXPECT_EQ(BusyMark(*g_fileWindow1), OP_DELETE);
    EXPECT_EQ(OperationOf(g_fileWindow1), nullptr);
    EXPECT_EQ(g_windows->copyDialog, nullptr);
    EXPECT_EQ(g_windows->moveDialog, nullptr);
    EXPECT_EQ(heap_.BytesInUse(), heapBefore_);
  }
  // No worker stands behind this mark to clear it, so the test takes it back itself.
  testing_support::MarkBusy(*g_fileWindow1, OP_IDLE);
}

// The start without a dialog is included, because it has to check for an empty selection on its
// own. Each must fail before leaving a mark, a state or heap memory behind.
TEST_F(OperationDialogsTest, NothingSelectedWarnsAndLeavesNoOperation) {
  Select({});
  struct Case {
    const char* what;
    std::function<HWND()> start;
  } cases[] = {
      {"copy", [] { return OpenCopyDialog(g_fileWindow1); }},
      {"delete", [] { return OpenDeleteDialog(g_fileWindow1); }},
      {"delete now", [] { StartDeleteNow(g_fileWindow1); return HWND(nullptr); }},
  };
  for (const Case& c : cases) {
    ClearMessageLine();
    CopyText(g_globals->warningText, "");
    EXPECT_EQ(c.start(), nullptr) << c.what;
    EXPECT_EQ(LastWarning(), "No files selected.") << c.what;
    EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE) << c.what;
    EXPECT_EQ(OperationOf(g_fileWindow1), nullptr) << c.what;
    EXPECT_EQ(g_windows->copyDialog, nullptr) << c.what;
    EXPECT_EQ(g_windows->deleteDialog, nullptr) << c.what;
    EXPECT_EQ(heap_.BytesInUse(), heapBefore_) << c.what;
  }
}

TEST_F(OperationDialogsTest, FrameKeepsItsHeightAndStretchesWithTheWidth) {
  Select({0});
  HWND copy = OpenCopyDialog(g_fileWindow1);
  ASSERT_NE(copy, nullptr);
  // The frame geometry includes the window's decoration and is reliable only once the window is on
  // the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(copy));
  // Placed over the file windows, as wide as both.
  const QRect left(g_windows->fileWindow1->mapToGlobal(QPoint(0, 0)), g_windows->fileWindow1->size());
  const QRect right(g_windows->fileWindow2->mapToGlobal(QPoint(0, 0)), g_windows->fileWindow2->size());
  // The smallest rectangle around both file windows, in global coordinates like the dialog's
  // frame.
  const QRect area = left.united(right);
  EXPECT_EQ(copy->frameGeometry().width(), area.width());
  EXPECT_TRUE(area.contains(copy->frameGeometry())) << "dialog " << copy->geometry().x() << "," << copy->geometry().y() << " " << copy->width() << "x"
      << copy->height() << " area " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();

  QWidget* field = WinWindowFromID(copy, 1906);
  QWidget* button = WinWindowFromID(copy, 1912);
  const int height = copy->height();
  const int fieldWidth = field->width();
  const int buttonX = button->x();
  // Asks for 120 more in width and 200 more in height. The height must not change; the extra width
  // goes to the target field, and the button moves right by the same 120 at its old size.
  copy->resize(copy->width() + 120, height + 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(copy->height(), height);
  EXPECT_EQ(field->width(), fieldWidth + 120);
  EXPECT_EQ(button->x(), buttonX + 120);
}

TEST_F(OperationDialogsTest, KeysMoveTheFocusOrAreConsumed) {
  Select({0});
  HWND copy = OpenCopyDialog(g_fileWindow1);
  ASSERT_NE(copy, nullptr);
  // The result says whether the key is used up here or left to the dialog's normal handling. A
  // plain "a" is consumed but Shift+A is not, and Esc is left alone so that it can still close the
  // dialog. In F4's row only the consuming is checked; where it leads is tested after the loop.
  struct Case {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool consumed;
    HWND focus;  // the pane that gets the focus, or nullptr
  } cases[] = {
      {QEvent::KeyRelease, Qt::Key_A, {}, "a", true, nullptr},
      {QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier, "", true, g_windows->treeContainer1},
      {QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier, "", true, g_windows->buttonBar},
      {QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, "x", false, nullptr},
      {QEvent::KeyPress, Qt::Key_F2, {}, "", true, g_windows->buttonBar},
      {QEvent::KeyPress, Qt::Key_F3, {}, "", false, nullptr},
      {QEvent::KeyPress, Qt::Key_F5, {}, "", true, g_windows->driveList},
      {QEvent::KeyPress, Qt::Key_F6, {}, "", true, g_windows->treeContainer1},
      {QEvent::KeyPress, Qt::Key_F7, {}, "", true, g_fileWindow1->container},
      {QEvent::KeyPress, Qt::Key_F8, {}, "", true, g_fileWindow2->container},
      {QEvent::KeyPress, Qt::Key_F4, {}, "", true, nullptr},
      {QEvent::KeyPress, Qt::Key_A, {}, "a", true, nullptr},
      {QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A", false, nullptr},
      {QEvent::KeyPress, Qt::Key_Escape, {}, "\x1b", false, nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts from the target field, since the one before may have moved the focus to a
    // pane of the main window.
    copy->activateWindow();
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(copy, 1906));
    // The event goes straight to the handler and not through Qt's delivery, so its return value
    // can be checked.
    QKeyEvent event(c.type, c.key, c.modifiers, c.text);
    EXPECT_EQ(OperationDialogKeys(copy, &event), c.consumed) << c.key;
    if (c.focus) {
      // A pane may give the focus to a widget inside it, so the comparison is with that child.
      HWND expected = FocusChild(c.focus);
      EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == expected; }, 1000)) << c.key;
    }
  }
  // F4 activates the main window as a whole, so the active window is checked and not one focused
  // pane.
  QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, {});
  OperationDialogKeys(copy, &f4);
  EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == g_windows->frame; }, 1000));

  // The Execute dialog sends Alt+Up to the active file window instead of the tree.
  g_windows->executeDialog = copy;
  copy->activateWindow();
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(copy, 1906));
  // Makes sure that the focus really starts in the dialog; otherwise the check below could pass on
  // a focus that had not moved yet.
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == WinWindowFromID(copy, 1906); }, 1000));
  QKeyEvent altUp(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier);
  EXPECT_TRUE(OperationDialogKeys(copy, &altUp));
  // Cleared at once, as the copy dialog was only lent to this slot and must not remain in it after
  // it is closed.
  g_windows->executeDialog = nullptr;
  HWND active = FocusChild(FileWindowDataOf(g_windows->activeFileWindow)->container);
  EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == active; }, 1000));

  QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  OperationDialogKeys(copy, &ctrl);
  EXPECT_EQ(g_flags->ctrlHeld.load(), 1u);
  // The release carries no modifier, so the handler has to go by the key itself to clear the flag.
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, {});
  OperationDialogKeys(copy, &up);
  EXPECT_EQ(g_flags->ctrlHeld.load(), 0u);
}

// Here the keys are sent to the field and not to the handler, so the test also covers the way from
// the focused control to the flag.
TEST_F(OperationDialogsTest, CtrlInTheTargetFieldSetsTheFlag) {
  Select({0});
  HWND copy = OpenCopyDialog(g_fileWindow1);
  QWidget* field = WinWindowFromID(copy, 1906);
  QTest::keyPress(field, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(g_flags->ctrlHeld.load(), 1u);
  QTest::keyRelease(field, Qt::Key_Control, {});
  EXPECT_EQ(g_flags->ctrlHeld.load(), 0u);
}

TEST_F(OperationDialogsTest, StartRunsTheWorkerOnTheSelection) {
  namespace fs = std::filesystem;
  // Paths on the host's own file system, so the results are checked on the disk and not through
  // the file windows.
  auto data = [&](const std::string& name) { return fs::path(drives_.Native('C', "DATA/" + name)); };
  auto out = [&](const std::string& name) { return fs::path(drives_.Native('C', "OUT/" + name)); };
  // The cases run one after the other on the same directory, and the rows refer to the list as it
  // stands when each begins. The copy leaves its sources in place, the move then takes away row 2,
  // and the delete removes row 0.
  struct Case {
    const char* what;
    std::initializer_list<int> rows;
    std::function<void()> start;
    std::function<void(const std::string&)> check;  // per selected file
  } cases[] = {
      {"copy", {0, 1},
       [] {
         // Enter in the target field presses the default button.
         QTest::keyClick(WinWindowFromID(OpenCopyDialog(g_fileWindow1), 1906), Qt::Key_Return);
       },
       [&](const std::string& name) {
         EXPECT_TRUE(fs::exists(data(name)));
         EXPECT_EQ(fs::file_size(out(name)), fs::file_size(data(name)));
       }},
      {"move", {2},
       [] { Button(OpenMoveDialog(g_fileWindow1), 1932)->click(); },
       [&](const std::string& name) {
         EXPECT_FALSE(fs::exists(data(name)));
         EXPECT_TRUE(fs::exists(out(name)));
       }},
      {"delete", {0},
       [] {
         HWND del = OpenDeleteDialog(g_fileWindow1);
         // The box opens unchecked because the setting is 0, so this click turns the flag on; the
         // last check of the test reads it.
         qobject_cast<QCheckBox*>(WinWindowFromID(del, 1958))->click();
         Button(del, 1955)->click();
       },
       [&](const std::string& name) { EXPECT_FALSE(fs::exists(data(name))); }},
  };
  g_settings->forceDelete = 0;
  for (const Case& c : cases) {
    Select(c.rows);
    std::vector<std::string> names;
    // The names are noted before the start, because afterwards a move or delete may have removed
    // the records.
    for (int row : c.rows) names.push_back(g_fileWindow1->model->RecordAt(static_cast<ULONG>(row))->name);
    c.start();
    // The dialogs must be gone as soon as the start returns, while the worker may still be
    // running.
    EXPECT_EQ(g_windows->copyDialog, nullptr) << c.what;
    EXPECT_EQ(g_windows->moveDialog, nullptr) << c.what;
    EXPECT_EQ(g_windows->deleteDialog, nullptr) << c.what;
    // The worker can take the strip down only through the GUI thread, which is still here.
    EXPECT_EQ(g_fileWindow1->pauseWindow != nullptr, c.rows.size() > 1) << c.what;
    ASSERT_TRUE(WaitUntil([] { return BusyMark(*g_fileWindow1) == OP_IDLE && !OperationOf(g_fileWindow1); }))
        << c.what;
    // The operation can be idle a moment before its thread has ended, so the threads are awaited
    // before files and heap are compared.
    ASSERT_TRUE(WaitForWorkers(5000));
    for (const std::string& name : names) c.check(name);
    EXPECT_EQ(g_fileWindow1->pauseWindow, nullptr) << c.what;
    // Back at the baseline: the state that the dialog handed to the worker has been released.
    EXPECT_EQ(heap_.BytesInUse(), heapBefore_) << c.what;
  }
  EXPECT_EQ(g_flags->forceDelete.load(), 1u);
}

TEST_F(OperationDialogsTest, DeleteNowDeletesTheSelectionWithThePauseStrip) {
  // There is no dialog with a check box on this path, so the test sets the flag directly.
  g_flags->forceDelete = 1;
  // The first and the last row, so the unselected f01.txt between them shows that only selected
  // files are deleted and not a range.
  Select({0, 4});
  StartDeleteNow(g_fileWindow1);
  EXPECT_NE(g_fileWindow1->pauseWindow, nullptr) << "more than one file: the strip is loaded before the worker runs";
  // The strip may be checked for absence only after this wait, since it belongs to the running
  // operation.
  ASSERT_TRUE(WaitUntil([] { return BusyMark(*g_fileWindow1) == OP_IDLE && !OperationOf(g_fileWindow1); }));
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_FALSE(std::filesystem::exists(drives_.Native('C', "DATA/f00.txt")));
  EXPECT_FALSE(std::filesystem::exists(drives_.Native('C', "DATA/f04.txt")));
  EXPECT_TRUE(std::filesystem::exists(drives_.Native('C', "DATA/f01.txt")));
  EXPECT_EQ(g_fileWindow1->pauseWindow, nullptr);
}

}  // namespace
