// The attribute and date/time dialogs and their changes on real files in a real main window: what
// the dialogs show, what Set changes on the disk and in the records, what is refused and told,
// and Cancel.
#include <sys/stat.h>
#include <unistd.h>

#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <ctime>

#include "core/commands.h"
#include "core/dialog_registry.h"
#include "fileops/attribute_dialogs.h"
#include "support/history.h"
#include "workers_fixture.h"

namespace workers_test {
namespace {

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// bits: a plain file with st_mode 0100644 gives 0644. If lstat fails the test is marked failed and
// the zeroed struct gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The modification time in local time, cut to whole seconds. It is local because the dialog's
// fields are typed as local time, so the text can be compared directly with what was typed.
std::string MtimeText(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  struct tm local {};
  localtime_r(&st.st_mtim.tv_sec, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
  return text;
}

// The warning history; the tests below take front() as the latest warning.
std::vector<std::string> Warnings() { return testing_support::History(MessageHistory::Warning); }

// Compares the whole name literally, so "*.txt" finds only the file of that name. The result
// points to the model's own record, or is nullptr for a name the window does not show.
const FileRecord* RecordNamed(const FileWindowData* window, const std::string& name) {
  for (ULONG row = 0; row < window->model->Count(); ++row)
    if (name == window->model->RecordAt(row)->name) return window->model->RecordAt(row);
  return nullptr;
}

class AttributeTest : public WorkersFixture {
 protected:
  // Files in C:\DATA, mode 0644, shown in both windows; the names given are selected in window 1.
  void ShowFiles(const std::vector<std::string>& names, const std::vector<std::string>& selected) {
    // The file's content is its own name. The mode is set explicitly because the one a new file
    // gets depends on the umask, and the tests compare with exactly 0644.
    for (const std::string& name : names) ::chmod(drives_.WriteFile('C', "DATA/" + name, name).c_str(), 0644);
    Show(g_fileWindow1, "DATA");
    Show(g_fileWindow2, "DATA");
    Select(g_fileWindow1, selected);
  }
  std::string Path(const std::string& name) const { return Dir("DATA/" + name); }
  void Click(HWND dialog, USHORT id) {
    auto* button = qobject_cast<QAbstractButton*>(WinWindowFromID(dialog, id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  // An operation is over only when the busy mark is idle and the operation state is gone, so both
  // are awaited. The events still queued are then processed, so that the checks see the windows
  // after their last update.
  void WaitIdle() {
    ASSERT_TRUE(
        WaitUntil([] { return BusyMark(*g_fileWindow1) == OP_IDLE && !OperationOf(g_fileWindow1); }, 30000));
    QApplication::processEvents();
  }
  // Fields run 0 to 5: month, day, year, hours, minutes, seconds, the order of kDateTimeSpins.
  static QSpinBox* Spin(HWND dialog, int field) {
    return qobject_cast<QSpinBox*>(WinWindowFromID(dialog, kDateTimeSpins[field]));
  }
  // Types the value into the spin button as a user does, without confirming it.
  static void Type(HWND dialog, int field, int value) {
    // Selecting the old text makes the digits replace it instead of being inserted into it. No
    // Enter follows, so Set has to pick up a value that is still being edited.
    QSpinBox* spin = Spin(dialog, field);
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
  }
};

// Read as a pattern, "*.txt" would match all three files. The unselected a.txt is the witness: it
// must keep 0644 while the two selected files lose their write bits.
TEST_F(AttributeTest, ReadOnlyOnTwoFilesLeavesTheOthersAndNamesAreNotPatterns) {
  ShowFiles({"*.txt", "a.txt", "b.txt"}, {"*.txt", "b.txt"});
  HWND dialog = OpenAttributesDialog(g_fileWindow1);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WinQueryWindowText(dialog), "Change File Attributes - ( 2 files )");
  EXPECT_EQ(g_windows->attributesDialog, dialog);
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_ATTRIBUTES);
  for (const AttributeButtons& ids : kAttributeButtons)
    EXPECT_TRUE(qobject_cast<QRadioButton*>(WinWindowFromID(dialog, ids.noChange))->isChecked()) << ids.noChange;
  // A second command focuses the open dialog instead of opening another.
  EXPECT_EQ(OpenAttributesDialog(g_fileWindow1), nullptr);
  EXPECT_EQ(g_windows->attributesDialog, dialog);

  // Only the final state of each group counts: group 0 is set and turns 0644 into 0444, and group
  // 3 ends on no change.
  Click(dialog, kAttributeButtons[0].set);
  Click(dialog, kAttributeButtons[3].set);
  Click(dialog, kAttributeButtons[3].noChange);  // chosen and taken back
  Click(dialog, DID_ATTRIBUTES_SET);
  WaitIdle();
  EXPECT_EQ(g_windows->attributesDialog, nullptr);
  EXPECT_EQ(ModeOf(Path("*.txt")), 0444u);
  EXPECT_EQ(ModeOf(Path("b.txt")), 0444u);
  EXPECT_EQ(ModeOf(Path("a.txt")), 0644u) << "a name holding '*' is no pattern";
  EXPECT_EQ(LastInfo(), "Changed attributes    2 of    2 selected file(s)");
  // A file that was changed loses its selection, so nothing stays selected when all succeed.
  EXPECT_TRUE(SelectedNames(g_fileWindow1).empty());
  // The source's records are updated in place; the other window shows the directory again.
  for (const FileWindowData* window : {g_fileWindow1, g_fileWindow2}) {
    EXPECT_STREQ(RecordNamed(window, "*.txt")->attributeText, "r- - - ");
    EXPECT_STREQ(RecordNamed(window, "b.txt")->attributeText, "r- - - ");
    EXPECT_STREQ(RecordNamed(window, "a.txt")->attributeText, " - - - ");
  }
}

// One of three files can be changed. The other two each give a warning, stay selected and are
// missing from the count, which still names all three as selected.
TEST_F(AttributeTest, RefusedChangesAreToldAndNotCounted) {
  ShowFiles({"plain", ".dot"}, {});
  ASSERT_EQ(::symlink("plain", Path("ln").c_str()), 0);
  // The link was made after the first listing, so the directory is read again to give it a record
  // that can be selected.
  Show(g_fileWindow1, "DATA");
  Select(g_fileWindow1, {"plain", ".dot", "ln"});
  HWND dialog = OpenAttributesDialog(g_fileWindow1);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WinQueryWindowText(dialog), "Change File Attributes - ( 3 files )");
  // Group 1 is the one .dot refuses to have cleared, since its name alone hides it. Group 2 shows
  // up as the 's' in the text of "plain".
  Click(dialog, kAttributeButtons[1].clear);
  Click(dialog, kAttributeButtons[2].set);
  Click(dialog, DID_ATTRIBUTES_SET);
  WaitIdle();
  EXPECT_EQ(LastInfo(), "Changed attributes    1 of    3 selected file(s)");
  const std::vector<std::string> warnings = Warnings();
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), ".dot begins with a dot and stays hidden."), warnings.end());
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "ln is a link: attributes unchanged."), warnings.end());
  std::vector<std::string> selected = SelectedNames(g_fileWindow1);
  // Sorted so that the comparison does not depend on the order of the listing.
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<std::string>{".dot", "ln"})) << "what was not changed stays selected";
  EXPECT_STREQ(RecordNamed(g_fileWindow1, "plain")->attributeText, " - -s- ");
  // The attribute set here is not kept in the permission bits, so the mode stays as it was.
  EXPECT_EQ(ModeOf(Path("plain")), 0644u);
}

TEST_F(AttributeTest, DateTimeSetsTheSecondsTypedOnEveryFile) {
  ShowFiles({"a.txt", "b.txt", "c.txt"}, {"a.txt", "b.txt"});
  struct tm start {};
  // tm_year counts from 1900 and tm_mon from 0, so 121, 2, 4 is 4 March 2021, at 05:06:08.
  start.tm_year = 121, start.tm_mon = 2, start.tm_mday = 4, start.tm_hour = 5, start.tm_min = 6, start.tm_sec = 8;
  // A negative tm_isdst lets mktime find out whether daylight saving time applies on that date; a
  // fixed value could shift the hour.
  start.tm_isdst = -1;
  // The first entry is the access time, which UTIME_OMIT leaves alone; only the modification time
  // is set.
  struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&start), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("a.txt").c_str(), times, 0), 0);
  const std::string untouched = MtimeText(Path("c.txt"));
  // Read again so that the record of a.txt carries the new time, then selected again on the new
  // records.
  Show(g_fileWindow1, "DATA");
  Select(g_fileWindow1, {"a.txt", "b.txt"});
  WinSendToGui([] {
    g_fileWindow1->model->SetEmphasis(const_cast<FileRecord*>(RecordNamed(g_fileWindow1, "a.txt")), CRA_CURSORED, true);
  });
  g_fileWindow1->currentRecord = g_fileWindow1->model->Cursored();

  // The dispatcher opens it (the status panel's Date button).
  ASSERT_TRUE(DispatchCommand(g_windows->client, 1014));
  HWND dialog = g_windows->dateTimeDialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WinQueryWindowText(dialog), "Change File Date/Time - ( 2 files )");
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_DATETIME);
  const int preset[6] = {Spin(dialog, 0)->value(), Spin(dialog, 1)->value(), Spin(dialog, 2)->value(),
                         Spin(dialog, 3)->value(), Spin(dialog, 4)->value(), Spin(dialog, 5)->value()};
  EXPECT_EQ(std::vector<int>(preset, preset + 6), (std::vector<int>{3, 4, 2021, 5, 6, 8})) << "the cursored file's";

  // Every target value but the month differs from the preset. The odd second 59 would expose a
  // time stored in steps of two seconds.
  const int wanted[6] = {3, 15, 1994, 10, 20, 59};
  for (int field = 0; field < 6; ++field) Type(dialog, field, wanted[field]);
  Click(dialog, DID_DATETIME_SET);
  WaitIdle();
  EXPECT_EQ(MtimeText(Path("a.txt")), "03/15/1994 10:20:59");
  EXPECT_EQ(MtimeText(Path("b.txt")), "03/15/1994 10:20:59");
  EXPECT_EQ(MtimeText(Path("c.txt")), untouched);
  EXPECT_EQ(LastInfo(), "Changed Date/Time for    2 of    2 selected file(s)");
  // The record's year counts from 1900, so 1994 is held as 94.
  const FileRecord* a = RecordNamed(g_fileWindow1, "a.txt");
  EXPECT_EQ(std::vector<int>({a->date.month, a->date.day, a->date.year, a->time.hours, a->time.minutes}),
            (std::vector<int>{3, 15, 94, 10, 20}));
  EXPECT_TRUE(SelectedNames(g_fileWindow1).empty());
}

// Set changes the files the dialog was opened for and counted in its title, not what is selected
// by the time Set is pressed.
TEST_F(AttributeTest, SetChangesTheFilesTheDialogWasOpenedFor) {
  ShowFiles({"a.txt", "b.txt", "c.txt"}, {"a.txt", "b.txt"});
  const std::string untouched = MtimeText(Path("c.txt"));
  HWND dialog = OpenAttributesDialog(g_fileWindow1);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WinQueryWindowText(dialog), "Change File Attributes - ( 2 files )");
  // Moves the selection to a file the dialog does not know of while it is open.
  Select(g_fileWindow1, {"c.txt"});
  Click(dialog, kAttributeButtons[0].set);
  Click(dialog, DID_ATTRIBUTES_SET);
  WaitIdle();
  EXPECT_EQ(ModeOf(Path("a.txt")), 0444u);
  EXPECT_EQ(ModeOf(Path("b.txt")), 0444u);
  EXPECT_EQ(ModeOf(Path("c.txt")), 0644u);
  EXPECT_EQ(LastInfo(), "Changed attributes    2 of    2 selected file(s)");
  EXPECT_EQ(SelectedNames(g_fileWindow1), std::vector<std::string>{"c.txt"}) << "selected since, and not changed";

  // The second half does the same with the date dialog. The file is read-only by now from the
  // first half, but its owner may still set its times.
  Select(g_fileWindow1, {"a.txt"});
  dialog = OpenDateTimeDialog(g_fileWindow1);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WinQueryWindowText(dialog), "Change File Date/Time - ( 1 file)");
  // Neither of these is the file the dialog was opened for, so both must keep their times.
  Select(g_fileWindow1, {"b.txt", "c.txt"});
  const int wanted[6] = {3, 15, 1994, 10, 20, 58};
  for (int field = 0; field < 6; ++field) Type(dialog, field, wanted[field]);
  Click(dialog, DID_DATETIME_SET);
  WaitIdle();
  EXPECT_EQ(MtimeText(Path("a.txt")), "03/15/1994 10:20:58");
  EXPECT_NE(MtimeText(Path("b.txt")), "03/15/1994 10:20:58");
  EXPECT_EQ(MtimeText(Path("c.txt")), untouched);
  EXPECT_EQ(LastInfo(), "Changed Date/Time for    1 of    1 selected file(s)");
}

TEST_F(AttributeTest, AnImpossibleDateKeepsTheDialogAndCancelChangesNothing) {
  ShowFiles({"a.txt"}, {"a.txt"});
  const std::string before = MtimeText(Path("a.txt"));
  HWND dialog = OpenDateTimeDialog(g_fileWindow1);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WinQueryWindowText(dialog), "Change File Date/Time - ( 1 file)");
  // Each number is possible for its own field and only the combination is wrong: February 2024 has
  // 29 days. Passed through mktime alone, the date would silently become 2 March.
  const int wanted[6] = {2, 31, 2024, 12, 0, 0};
  for (int field = 0; field < 6; ++field) Type(dialog, field, wanted[field]);
  Click(dialog, DID_DATETIME_SET);
  // The refusal comes within the click, before any worker starts, so there is nothing to wait for.
  EXPECT_EQ(Warnings().front(), "There is no such date.");
  EXPECT_EQ(g_windows->dateTimeDialog, dialog) << "the dialog stays for a correction";
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_DATETIME);
  Click(dialog, DID_DATETIME_CANCEL);
  QApplication::processEvents();
  EXPECT_EQ(g_windows->dateTimeDialog, nullptr);
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE);
  EXPECT_EQ(OperationOf(g_fileWindow1), nullptr);
  EXPECT_EQ(MtimeText(Path("a.txt")), before);
  EXPECT_EQ(SelectedNames(g_fileWindow1), std::vector<std::string>{"a.txt"});

  // Nothing selected: no dialog, the warning instead.
  Select(g_fileWindow1, {"none"});
  // No file is called "none", so the call before this one only cleared the selection of a.txt.
  EXPECT_EQ(OpenAttributesDialog(g_fileWindow1), nullptr);
  EXPECT_EQ(Warnings().front(), "No files selected.");
  EXPECT_EQ(g_windows->attributesDialog, nullptr);
  EXPECT_EQ(OperationOf(g_fileWindow1), nullptr);
}

}  // namespace
}  // namespace workers_test
