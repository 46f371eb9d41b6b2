// File Find: the result lines, the search of a drive, and the dialog over a real main window on
// temporary drives (one of them not ready).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/pause_strip.h"
#include "core/dialog_registry.h"
#include "core/worker.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/drive_map.h"
#include "platform/file_attrs.h"
#include "tree/find_dialog.h"
#include "tree/tree_state.h"
#include "../shell/window_fixture.h"

namespace {

using testing_support::WaitUntil;

// Starting from an all-zero record, it sets just the clock flag and the two separators. fsTimeFmt
// 1 asks for the 24-hour clock and 0 for am and pm.
COUNTRYINFO Country(bool twentyFour, const char* dateSeparator = "-", const char* timeSeparator = ":") {
  COUNTRYINFO c{};
  c.fsTimeFmt = twentyFour ? 1 : 0;
  CopyText(c.szDateSeparator, dateSeparator);
  CopyText(c.szTimeSeparator, timeSeparator);
  return c;
}

// The year field counts from 1980, so 1995 is stored as 15 and 2026 as 46. A year before 1980
// would wrap in the unsigned cast.
FDATE Date(int year, int month, int day) {
  FDATE d{};
  d.year = USHORT(year - 1980);
  d.month = USHORT(month);
  d.day = USHORT(day);
  return d;
}

// Seconds stay zero; the result lines show hours and minutes alone.
FTIME Time(int hours, int minutes) {
  FTIME t{};
  t.hours = USHORT(hours);
  t.minutes = USHORT(minutes);
  return t;
}

// The cases sit on the edges of the 12-hour clock: hour 0 reads 12:00am, hour 12 reads 12:00pm,
// and 14:07 becomes " 2:07pm". A one-digit month is padded with a blank but a day with a zero,
// which keeps the columns aligned.
TEST(FindTexts, DatesMonthFirstWithTwoDigitYearsAndTheCountrysClock) {
  const struct {
    FDATE date;
    FTIME time;
    bool twentyFour;
    const char *dateText, *timeText;
  } cases[] = {
      {Date(1995, 3, 1), Time(14, 7), false, " 3-01-95", " 2:07pm"},
      {Date(1995, 3, 1), Time(14, 7), true, " 3-01-95", "14:07"},
      {Date(2026, 12, 24), Time(0, 0), false, "12-24-26", "12:00am"},
      {Date(2000, 1, 9), Time(12, 0), false, " 1-09-00", "12:00pm"},
      {Date(2026, 7, 4), Time(9, 5), true, " 7-04-26", "09:05"},
  };
  for (const auto& c : cases) {
    const COUNTRYINFO country = Country(c.twentyFour);
    EXPECT_EQ(FindDateText(c.date, country), c.dateText);
    EXPECT_EQ(FindTimeText(c.time, country), c.timeText);
  }
  // The date separator comes from the country record, while the order month, day, year stays the
  // same.
  EXPECT_EQ(FindDateText(Date(1995, 3, 1), Country(true, ".")), " 3.01.95");
  platform::BranchFound file{"SETUP.INI", 1234, Date(1995, 3, 1), Time(14, 7)};
  // The two leading blanks mark a file line. The dialog tests below tell files from directories by
  // them.
  EXPECT_EQ(FindFileLine(file, Country(false)), "  SETUP.INI           1234  3-01-95  2:07pm");
  // A drive root loses its backslash, "C:\" becoming "C:"; a longer path is shown unchanged.
  EXPECT_EQ(FindDirectoryLine("C:\\"), "C:");
  EXPECT_EQ(FindDirectoryLine("C:\\OS2\\APPS"), "C:\\OS2\\APPS");
}

// Three kinds of drive are searched: C: with files, E: mapped but not ready, and Q: which is not
// mapped.
TEST(FindSearch, ADrivesMatchesUnderTheirDirectoriesAndItsStartDirectory) {
  testing_support::TempDrives drives("C");
  drives.WriteFile('C', "config.ini", "x");
  drives.WriteFile('C', "OS2/system.INI", "xy");
  drives.WriteFile('C', "OS2/readme.txt");
  drives.WriteFile('C', "OS2/APPS/app.ini");
  drives.MapMissing('E');
  const COUNTRYINFO country = Country(true);
  // Runs one search to its end, since the first callback always answers true, and gathers the
  // lines in the order they are reported. The return code goes out through rc.
  auto search = [&](char letter, const char* criteria, APIRET* rc) {
    std::vector<std::string> lines;
    *rc = SearchDrive(letter, criteria, country, [] { return true; }, [&](std::string line, bool file) {
      // A file line is cut at the first blank after its two leading ones, so "  config.ini   1
      // ..." becomes "F  config.ini". Size, date and time stay out of the comparison, because the
      // files were written just now.
      lines.push_back((file ? "F" : "D") + line.substr(0, file ? line.find(' ', 2) : std::string::npos));
      return true;
    });
    return lines;
  };
  // Starts as something other than NO_ERROR, so the check after the first search shows that the
  // search returned it.
  APIRET rc = 1;
  // Matching ignores case in both directions. A directory's line comes before its files, and a
  // parent's matches before those of its subdirectories.
  EXPECT_EQ(search('C', "*.INI", &rc), (std::vector<std::string>{"DC:", "F  config.ini", "DC:\\OS2", "F  system.INI",
                                                                  "DC:\\OS2\\APPS", "F  app.ini"}));
  EXPECT_EQ(rc, NO_ERROR);
  // A path in the criteria moves the start directory, so OS2 itself is not searched. The
  // lower-case drive letter still gives headings with "C:".
  EXPECT_EQ(search('c', "OS2\\APPS\\*.*", &rc), (std::vector<std::string>{"DC:\\OS2\\APPS", "F  app.ini"}));
  // Going up beyond the root stays at the root, so this finds the same file as config.* would.
  EXPECT_EQ(search('C', "..\\..\\config.*", &rc), (std::vector<std::string>{"DC:", "F  config.ini"}));
  // A drive that cannot be searched reports no lines, not even its heading; the return code alone
  // tells the reason.
  EXPECT_TRUE(search('E', "*.INI", &rc).empty());
  EXPECT_EQ(rc, ERROR_NOT_READY);
  EXPECT_TRUE(search('Q', "*.INI", &rc).empty());
  EXPECT_EQ(rc, ERROR_INVALID_DRIVE);
}

// Drives the dialog through its control ids: 2102 criteria, 2104 drives, 2106 results, 2108 Find
// or Stop, 2112 Erase, 2114 the count, 2118 the state and 2122 All Fixed Disks.
class FindDialogTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUpActive();
    // The profile beside the program is an .INI file too: these are .CONF files.
    drives_.WriteFile('C', "top.conf", "t");
    drives_.WriteFile('C', "CFG/one.CONF", "1");
    drives_.WriteFile('C', "CFG/two.txt", "2");
    drives_.MapMissing('E');
    // Read after E: was mapped, so that the mask is taken with both drives present.
    g_fileWindow1->driveMap = platform::DriveBitMask();
    CopyText(TreeStateOf(g_fileWindow1).selectedDrive, "C:\\");
    CopyText(g_fileWindow1->driveRoot, "C:\\");
    CopyText(g_fileWindow1->directory, "C:\\");
  }
  // Closing the dialog does not wait for its worker, so the workers are waited for before the main
  // window goes. Deferred deletes are then carried out by hand, as no event loop is running to do
  // it.
  void TearDown() override {
    if (auto open = OpenDialogOfKind(DialogKind::Find)) open->dialog->close();
    EXPECT_TRUE(WaitForWorkers(10000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowFixture::TearDown();
  }
  // Looks the control up through the currently open dialog at each call, so it also works after
  // the dialog was closed and opened again. The result is null when the id belongs to another
  // widget class.
  template <class T>
  static T* Control(USHORT id) {
    return qobject_cast<T*>(WinWindowFromID(g_windows->findDialog, id));
  }
  static QStringList Lines() {
    QStringList lines;
    auto* list = Control<QListWidget>(2106);
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  // Sets the state of every row, so the letters given replace the earlier selection instead of
  // adding to it.
  static void SelectDrives(const QString& letters) {
    auto* list = Control<QListWidget>(2104);
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(letters.contains(list->item(i)->text().at(0)));
  }
  // Both texts are needed: the button turns to Stop as soon as a search starts, so the state left
  // by an earlier search does not pass for the end of the new one.
  static bool Finished() {
    return WaitUntil([] { return Control<QLabel>(2118)->text() == "Finished" && Control<QPushButton>(2108)->text() == "&Find"; },
                     10000);
  }
  // The text goes in first because the Find button is disabled while the criteria are empty, and a
  // click on a disabled button does nothing.
  static void Find(const char* criteria) {
    Control<QLineEdit>(2102)->setText(criteria);
    Control<QPushButton>(2108)->click();
  }
};

TEST_F(FindDialogTest, FindsOverTwoDrivesOneNotReadyAndGoesToADirectoryOnDoubleClick) {
  ASSERT_TRUE(DispatchCommand(g_windows->client, 3032));
  HWND dialog = g_windows->findDialog;
  ASSERT_NE(dialog, nullptr);
  // A second command id is handled too, but leaves the open dialog in place.
  EXPECT_TRUE(DispatchCommand(g_windows->client, 1124));
  EXPECT_EQ(g_windows->findDialog, dialog) << "one File Find at a time";
  EXPECT_EQ(WinQueryWindowText(dialog), "File Find");
  auto* drives = Control<QListWidget>(2104);
  ASSERT_EQ(drives->count(), 2);
  EXPECT_EQ(drives->item(0)->text(), "C:");
  EXPECT_TRUE(drives->item(0)->isSelected());
  EXPECT_FALSE(drives->item(1)->isSelected());
  EXPECT_FALSE(Control<QPushButton>(2108)->isEnabled()) << "Find needs criteria";
  // All Fixed Disks leaves out a drive that cannot be opened; cleared, the window's drive is left.
  Control<QCheckBox>(2122)->click();
  EXPECT_FALSE(drives->item(1)->isSelected());
  Control<QCheckBox>(2122)->click();
  EXPECT_TRUE(drives->item(0)->isSelected());
  EXPECT_FALSE(drives->item(1)->isSelected());
  EXPECT_FALSE(Control<QPushButton>(2112)->isVisible());

  // The name under a file window's cursor becomes the criteria while the dialog is open.
  CopyText(g_fileWindow2->directory, "C:\\CFG");
  ReadDirectory(g_fileWindow2);
  ASSERT_EQ(g_fileWindow2->model->Count(), 2u);
  // The cursor is set in the model by hand and TrackSelection then passes it on. The expected text
  // is read from the same record, so the sort order of the two files does not matter.
  g_fileWindow2->model->SetEmphasis(g_fileWindow2->model->RecordAt(1), CRA_CURSORED, true);
  TrackSelection(g_fileWindow2);
  EXPECT_EQ(Control<QLineEdit>(2102)->text().toStdString(), g_fileWindow2->model->RecordAt(1)->name);

  SelectDrives("CE");
  Find("*.CONF");
  ASSERT_TRUE(Finished());
  EXPECT_EQ(Lines().size(), 4);
  // Stops the test before the indexes 0 to 3 below could run past a shorter list.
  ASSERT_GE(Lines().size(), 4);
  EXPECT_EQ(Lines()[0], "C:");
  EXPECT_TRUE(Lines()[1].startsWith("  top.conf "));
  EXPECT_EQ(Lines()[2], "C:\\CFG");
  EXPECT_TRUE(Lines()[3].startsWith("  one.CONF "));
  // Four lines but two files: the directory headings are not counted.
  EXPECT_EQ(Control<QLabel>(2114)->text().toStdString(), "2   matching files.");
  char warnings[10][128];
  CopyMessageHistory(MessageHistory::Warning, warnings);
  EXPECT_STREQ(warnings[0], "Drive is not ready!");
  EXPECT_TRUE(Control<QPushButton>(2112)->isVisible());

  // A second search adds to the first; Erase empties the list and the count. Enter in the
  // criteria is the Find button, once.
  Control<QLineEdit>(2102)->setText("two.*");
  QTest::keyClick(Control<QLineEdit>(2102), Qt::Key_Return);
  ASSERT_TRUE(Finished());
  // The four lines stay and the heading C:\CFG and two.txt follow, making six; the file count goes
  // from 2 to 3.
  EXPECT_EQ(Lines().size(), 6);
  EXPECT_EQ(Control<QLabel>(2114)->text().toStdString(), "3   matching files.");
  Control<QPushButton>(2112)->click();
  EXPECT_TRUE(Lines().isEmpty());
  Find("nothing.here");
  ASSERT_TRUE(Finished());
  EXPECT_EQ(Control<QLabel>(2114)->text().toStdString(), "No matching files found.");

  Find("*.conf");
  ASSERT_TRUE(Finished());
  // A file line does nothing; a directory line takes the active window there and closes the dialog.
  auto* results = Control<QListWidget>(2106);
  // The row's rectangle is in viewport coordinates, so the mouse events go to the viewport and not
  // to the list itself.
  auto doubleClick = [results](int row) {
    const QRect at = results->visualItemRect(results->item(row));
    QTest::mousePress(results->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseRelease(results->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, at.center());
  };
  // The rows are C:, top.conf, C:\CFG, one.CONF, so row 3 is a file and row 2 a directory.
  doubleClick(3);
  EXPECT_NE(g_windows->findDialog, nullptr);
  doubleClick(2);
  EXPECT_EQ(g_windows->findDialog, nullptr);
  // The directory is read on a worker after the dialog has gone. Two records are one.CONF and
  // two.txt.
  ASSERT_TRUE(WaitUntil([] {
    return WaitForWorkers(50) && g_fileWindow1->model->Count() == 2 && BusyMark(*g_fileWindow1) == 0;
  }));
  EXPECT_STREQ(g_fileWindow1->directory, "C:\\CFG");

  // Enter on a result does what its double click does: nothing on a file line, and never a
  // second search.
  CopyText(g_fileWindow1->directory, "C:\\");
  ASSERT_TRUE(DispatchCommand(g_windows->client, 3032));
  Find("*.conf");
  ASSERT_TRUE(Finished());
  // The earlier pointer belonged to the dialog that was closed, so the list is fetched again.
  results = Control<QListWidget>(2106);
  // Copies the pointer, so it has to be made after results names the new dialog's list.
  auto enter = [results](int row) {
    results->setFocus();
    results->setCurrentRow(row);
    QTest::keyClick(results, Qt::Key_Return);
  };
  enter(3);
  EXPECT_TRUE(Finished()) << "no search started";
  // Results add up, so a second search would have left more than four lines.
  EXPECT_EQ(Lines().size(), 4);
  ASSERT_NE(g_windows->findDialog, nullptr);
  enter(2);
  EXPECT_EQ(g_windows->findDialog, nullptr);
  ASSERT_TRUE(WaitUntil([] {
    return WaitForWorkers(50) && g_fileWindow1->model->Count() == 2 && BusyMark(*g_fileWindow1) == 0;
  }));
  EXPECT_STREQ(g_fileWindow1->directory, "C:\\CFG");
}

TEST_F(FindDialogTest, StopOrCloseDuringASearchEndsTheWorkerWithoutWaitingForIt) {
  // 40 directories of 50 files, 2000 matches, give the search work to do while Stop is clicked.
  for (int d = 0; d < 40; ++d)
    for (int f = 0; f < 50; ++f)
      drives_.WriteFile('C', "BIG/D" + std::to_string(d) + "/f" + std::to_string(f) + ".ini");
  ASSERT_NE(OpenFindDialog(g_fileWindow1), nullptr);
  Find("*.ini");
  EXPECT_EQ(Control<QPushButton>(2108)->text(), "Stop");
  EXPECT_FALSE(Control<QPushButton>(2110)->isEnabled());
  Control<QPushButton>(2108)->click();
  ASSERT_TRUE(Finished());
  // What was found stays, counted as shown.
  int files = 0;
  // Adds 1 for a line that starts with two blanks, so headings do not count.
  for (const QString& line : Lines()) files += line.startsWith("  ");
  const QString summary = Control<QLabel>(2114)->text();
  // Stop may come before the first result, so both texts are accepted, depending on what was
  // found.
  EXPECT_TRUE(files ? summary == QString::number(files) + "   matching files." : summary == "No matching files found.")
      << summary.toStdString();
  EXPECT_TRUE(Control<QPushButton>(2110)->isEnabled());

  // Closed while it searches: the dialog goes at once, the worker ends by itself.
  Find("*.ini");
  g_windows->findDialog->close();
  EXPECT_EQ(g_windows->findDialog, nullptr);
  EXPECT_TRUE(WaitForWorkers(10000));
  QCoreApplication::processEvents();
}

// The search's pause strip: its count of directories moves, Pause holds the search where it is,
// Continue lets it finish, and Abort ends it as Stop does.
TEST_F(FindDialogTest, TheStripPausesContinuesAndStopsTheSearchWithItsCount) {
  // 400 directories of 3 files give the 1200 matches expected once the search has run to its end.
  for (int d = 0; d < 400; ++d)
    for (int f = 0; f < 3; ++f) drives_.WriteFile('C', "BIG/D" + std::to_string(d) + "/f" + std::to_string(f) + ".ini");
  ASSERT_NE(OpenFindDialog(g_fileWindow1), nullptr);
  // Looked up at each use, because the strip exists just while a search runs.
  auto strip = [] { return g_windows->findDialog->findChild<PauseStrip*>(); };
  EXPECT_EQ(strip(), nullptr) << "no strip before a search";
  // Starts a search, pauses it and returns the number of lines found so far. A missing strip is
  // reported and gives -1, since an ASSERT cannot be used in a lambda that returns a value.
  auto pausedLines = [&] {
    Find("BIG\\*.ini");
    EXPECT_NE(strip(), nullptr);
    if (!strip()) return -1;
    // Asked at once: the search has just started on its worker.
    strip()->PauseButton()->click();
    EXPECT_TRUE(strip()->ContinueButton()->isVisible());
    // The first wait lets lines that were already on their way arrive. The second then shows that
    // the number stands still.
    QTest::qWait(300);
    const int lines = int(Lines().size());
    QTest::qWait(200);
    EXPECT_EQ(int(Lines().size()), lines) << "nothing is found while it waits";
    EXPECT_EQ(Control<QLabel>(2118)->text(), "Searching");
    EXPECT_EQ(Control<QPushButton>(2108)->text(), "Stop");
    EXPECT_TRUE(strip()->ProgressBar()->text().startsWith("Directories searched: ")) << strip()->ProgressBar()->text().toStdString();
    return lines;
  };
  const int first = pausedLines();
  strip()->ContinueButton()->click();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(strip(), nullptr) << "the strip goes with the search";
  EXPECT_GT(Lines().size(), first);
  EXPECT_EQ(Control<QLabel>(2114)->text().toStdString(), "1200   matching files.");

  Control<QPushButton>(2112)->click();  // Erase
  const int second = pausedLines();
  strip()->AbortButton()->click();
  ASSERT_TRUE(Finished());
  // Aborting from the pause adds nothing, not even a match found on the way out.
  EXPECT_EQ(int(Lines().size()), second) << "stopped where it waited";
  EXPECT_EQ(strip(), nullptr);
  EXPECT_TRUE(Control<QPushButton>(2108)->isEnabled());

  // Closed while paused: the search ends, nobody waits for it.
  Control<QPushButton>(2112)->click();
  // Called for its effect alone: it leaves the dialog with a paused search.
  pausedLines();
  g_windows->findDialog->close();
  // The paused worker must be woken by the close, or this wait would run out.
  EXPECT_TRUE(WaitForWorkers(10000));
}

}  // namespace
