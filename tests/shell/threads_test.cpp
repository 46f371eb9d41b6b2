// CONFIG.SYS and its system equivalents, the clock texts, the system-information rounds and
// the workers of this shell, on temporary drives.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/worker.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/status_panel.h"
#include "platform/app_heap.h"
#include "platform/country.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"
#include "shell/background_threads.h"
#include "shell/config_sys.h"
#include "support/odd_entries.h"
#include "support/temp_drives.h"
#include "support/wait.h"

namespace {

using testing_support::TempDrives;
using testing_support::WaitUntil;

// Global records with default settings on a heap of their own. The heap is made the program heap
// first, and the defaults come last because they are written into the settings record that
// CreateGlobalRecords has just made.
struct Records {
  platform::AppHeap heap;
  Records() {
    platform::SetProgramHeap(&heap);
    EXPECT_TRUE(CreateGlobalRecords(heap));
    ApplyDefaultSettings(*g_settings);
  }
  ~Records() { FreeGlobalRecords(heap); }
};

TEST(ConfigSys, TakesTheFirstOccurrenceOfEachKeyAsItStands) {
  // Each case gives a text and the four values expected from it; an empty text or drive 0 means
  // that nothing was taken. A value ends at the first blank, so the sizes after SWAPPATH and the
  // parameters after SHELL are left out. SWAPPER.DAT is added with a single backslash, also after
  // a root such as D:\, and drives count from A as 1, so D gives 4.
  struct Case {
    const char* text;
    const char* swap;
    ULONG drive;
    const char* comspec;
    const char* shell;
  } cases[] = {
      {"REM x\r\nSWAPPATH=C:\\OS2\\SYSTEM 2048 4096\r\nSET COMSPEC=C:\\OS2\\CMD.EXE\r\n"
       "SHELL=C:\\OS2\\MDOS\\COMMAND.COM C:\\OS2\\MDOS /P\r\n",
       "C:\\OS2\\SYSTEM\\SWAPPER.DAT", 3, "C:\\OS2\\CMD.EXE", "C:\\OS2\\MDOS\\COMMAND.COM"},
      {"SWAPPATH=D:\\ 512 1024\n", "D:\\SWAPPER.DAT", 4, "", ""},
      {"x\nswappath=c:\\os2\\system 2048 4096\n", "C:\\OS2\\SYSTEM\\SWAPPER.DAT", 3, "", ""},
      // a commented line that comes first wins
      {"REM SWAPPATH=E:\\OLD 1 2\nSWAPPATH=C:\\ 2048 4096\n", "E:\\OLD\\SWAPPER.DAT", 5, "", ""},
      // SET COMSPEC only at the start of a line that is not the first
      {"SET COMSPEC=C:\\FIRST.EXE\r\n  SET COMSPEC=C:\\INDENT.EXE\r\n", "", 0, "", ""},
      {"REM\nSET COMSPEC=C:\\OS2\\CMD.EXE", "", 0, "C:\\OS2\\CMD.EXE", ""},  // last line, no line feed
      // no colon, no ending blank, or a value that runs into the next line: nothing stored
      {"SWAPPATH=NOWHERE 1 2\n", "", 0, "", ""},
      // a "drive" that is no letter names no drive (found by the fuzzer: drive 0 with a path)
      {"\nSWAPPATH=@:\\ /.", "", 0, "", ""},
      {"SWAPPATH=[:\\X 1 2\n", "", 0, "", ""},
      {"REM\nSHELL=C:\\COMMAND.COM\r\nX Y\n", "", 0, "", ""},
      {"REM\nSHELL=\r\nC:\\X Y\n", "", 0, "", ""},
  };
  for (const Case& c : cases) {
    ConfigSysValues v = ParseConfigSys(c.text);
    EXPECT_EQ(v.swapFile, c.swap) << c.text;
    EXPECT_EQ(v.swapDrive, c.drive) << c.text;
    EXPECT_EQ(v.commandProcessor, c.comspec) << c.text;
    EXPECT_EQ(v.shell, c.shell) << c.text;
  }
  // Values longer than their fields are not taken.
  std::string longShell = "REM\nSHELL=C:\\" + std::string(70, 'A') + " /P\n";
  // The path is 73 characters long and is refused whole; a shortened path would name another
  // program.
  EXPECT_EQ(ParseConfigSys(longShell).shell, "");
  std::string longSwap = "SWAPPATH=C:\\" + std::string(250, 'B') + " 1\n";
  // The directory alone has 253 characters and reaches 265 with \SWAPPER.DAT added, which is too
  // long for the field.
  EXPECT_EQ(ParseConfigSys(longSwap).swapFile, "");
}

TEST(ConfigSys, ReadFromTheBootDriveOrTakenFromTheSystem) {
  Records records;
  TempDrives drives("C");
  // Drive 3 is C, the only drive this test sets up.
  g_globals->bootDrive = 3;
  drives.WriteFile('C', "config.sys", "REM\r\nSWAPPATH=C:\\ 2048 4096\r\nSET COMSPEC=C:\\OS2\\CMD.EXE\r\n");
  // Measured before the call, so the check below shows that the call returns every byte it takes,
  // not merely that the heap looks small.
  const std::size_t inUse = records.heap.BytesInUse();
  EXPECT_TRUE(ReadConfigSys(*g_globals));
  EXPECT_STREQ(g_globals->systemDirectory, "C:\\os2");
  EXPECT_STREQ(g_globals->swapFile, "C:\\SWAPPER.DAT");
  EXPECT_EQ(g_globals->swapDrive, 3u);
  EXPECT_STREQ(g_globals->commandProcessor, "C:\\OS2\\CMD.EXE");
  EXPECT_EQ(CurrentSwapSource(), SwapSource::ConfigSys);
  EXPECT_EQ(records.heap.BytesInUse(), inUse) << "the text buffer goes back to the heap";

  // Without one: the system's swap areas and the user's shell; no error.
  std::filesystem::remove(drives.Native('C', "config.sys"));
  const std::string swaps = drives.WriteFile('C', "swaps",
      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n/swapfile  file  1024  256  -2\n/dev/sdb2 partition 2048 0 -3\n");
  // Points the reader at a table written here, so the result does not depend on the swap areas of
  // the machine running the test.
  SetProcSwapsPath(swaps);
  const char* oldShell = std::getenv("SHELL");
  setenv("SHELL", "/bin/zsh", 1);
  g_globals->errorText[0] = '\0';
  EXPECT_TRUE(ReadConfigSys(*g_globals));
  EXPECT_STREQ(g_globals->commandProcessor, "/bin/zsh");
  // The first area in the table gives the name, although the table lists two.
  EXPECT_STREQ(g_globals->swapFile, "/swapfile");
  EXPECT_EQ(CurrentSwapSource(), SwapSource::System);
  EXPECT_STREQ(g_globals->errorText, "");
  oldShell ? setenv("SHELL", oldShell, 1) : unsetenv("SHELL");

  // One that cannot be read is reported once, and the values stay.
  drives.MakeDir('C', "config.sys");
  // A directory now has the name config.sys. That is different from no file at all: the missing
  // file above was replaced by the system's values without an error, while this one is an error.
  EXPECT_FALSE(ReadConfigSys(*g_globals));
  EXPECT_STREQ(g_globals->errorText, "Error finding/reading config.sys file!");
  // Still the shell from the call before, so a failed read has not cleared or half filled the
  // values.
  EXPECT_STREQ(g_globals->commandProcessor, "/bin/zsh");
  // The path is shared by the whole test program and must be set back for the tests that follow.
  SetProcSwapsPath("/proc/swaps");
}

// A CONFIG.SYS (or swap table) that is no file is an unreadable one: reported, no thread waits
// for a writer, the values stay.
TEST(ConfigSys, OneThatIsNoFileIsReportedWithoutWaiting) {
  Records records;
  TempDrives drives("C");
  g_globals->bootDrive = 3;
  for (testing_support::OddEntry kind : {testing_support::OddEntry::Fifo}) {
    SCOPED_TRACE(testing_support::OddEntryName(kind));
    const std::string config = drives.Native('C', "config.sys");
    ASSERT_TRUE(testing_support::MakeOddEntry(kind, config));
    // A marker value: if the failing read wrote anything into the field, this text would be gone.
    CopyText(g_globals->commandProcessor, "kept");
    g_globals->errorText[0] = '\0';
    bool read;
    {
      // Opening a FIFO for reading normally blocks until someone opens it for writing. The release
      // object covers just the call under test, and released() must stay false, which shows that
      // the read came back by itself.
      testing_support::FifoRelease release({config});
      read = ReadConfigSys(*g_globals);
      EXPECT_FALSE(release.released()) << "the thread waited for a writer";
    }
    EXPECT_FALSE(read);
    EXPECT_STREQ(g_globals->errorText, "Error finding/reading config.sys file!");
    EXPECT_STREQ(g_globals->commandProcessor, "kept");
  }
  // The swap table likewise.
  const std::string swaps = drives.Native('C', "swaps");
  ASSERT_TRUE(testing_support::MakeOddEntry(testing_support::OddEntry::Fifo, swaps));
  SetProcSwapsPath(swaps);
  SwapArea total;
  std::string first;
  {
    testing_support::FifoRelease release({swaps});
    // The swap table must be refused in the same way, with a false result and without waiting.
    EXPECT_FALSE(ReadSwapAreas(total, first));
    EXPECT_FALSE(release.released());
  }
  SetProcSwapsPath("/proc/swaps");
}

TEST(ProcSwaps, SumsEveryArea) {
  SwapArea total;
  std::string first;
  EXPECT_TRUE(ParseProcSwaps("Filename Type Size Used Priority\n/a file 1024 256 -2\n/dev/b partition 2048 0 -3\n",
                             total, first));
  EXPECT_EQ(first, "/a");
  // The table counts in units of 1024 bytes: 1024 + 2048 gives 3072 units in all, and 256 + 0
  // gives 256 in use. Only the name is taken from the first area alone.
  EXPECT_EQ(total.sizeBytes, 3072u * 1024);
  EXPECT_EQ(total.usedBytes, 256u * 1024);
  // A table with nothing but its heading has no swap area, and that counts as failure and not as a
  // sum of zero.
  EXPECT_FALSE(ParseProcSwaps("Filename Type Size Used Priority\n", total, first));
}

TEST(Clock, TwelveHourTimesAndMonthDayYearDates) {
  // Format 0 for date and time gives month-day-year and the 12-hour clock. The variants further
  // down start as copies and change only what differs.
  COUNTRYINFO us{};
  us.fsDateFmt = 0;
  us.szDateSeparator[0] = '-';
  us.szTimeSeparator[0] = ':';
  us.fsTimeFmt = 0;
  // Year, month, day, hour, minute, second and weekday, in which 1 is Monday.
  const ClockTime monday{1994, 12, 5, 13, 5, 9, 1};
  EXPECT_EQ(ClockDateText(monday, us), " Mon 12-05-94");
  struct Case {
    int h, m, s;
    const char* text;
  } cases[] = {{13, 5, 9, "1:05:09 pm"}, {0, 30, 0, "12:30:00 am"}, {12, 0, 5, "12:00:05 pm"},
               {0, 0, 5, "12:00:05 am"}, {11, 59, 59, "11:59:59 am"}, {23, 1, 2, "11:01:02 pm"}};
  for (const Case& c : cases)
    EXPECT_EQ(ClockTimeText({2001, 1, 1, c.h, c.m, c.s, 0}, us), c.text) << c.h;
  // Other countries: their own date order and the 24-hour clock.
  COUNTRYINFO de = us;
  de.fsDateFmt = 1;
  de.szDateSeparator[0] = '.';
  de.fsTimeFmt = 1;
  // Day first, and the day is written without a leading zero: 5.12.94.
  EXPECT_EQ(ClockDateText(monday, de), " Mon 5.12.94");
  EXPECT_EQ(ClockTimeText(monday, de), "13:05:09");
  COUNTRYINFO iso = de;
  iso.fsDateFmt = 2;
  iso.szDateSeparator[0] = '-';
  // Year first, shortened to its last two digits, with month and day filled up to two: 2005, 3 and
  // 7 give 05-03-07.
  EXPECT_EQ(ClockDateText({2005, 3, 7, 0, 0, 0, 1}, iso), " Mon 05-03-07");
}

TEST(SystemInfo, SwapAndFreeAlternateWhileTheLineIsIdle) {
  Records records;
  TempDrives drives("C");
  g_globals->bootDrive = 3;
  drives.WriteFile('C', "config.sys", "SWAPPATH=C:\\OS2\\SYSTEM 2048 4096\r\n");
  ASSERT_TRUE(ReadConfigSys(*g_globals));
  int toggle = 0;
  // A toggle of 0 means that swap is next. CONFIG.SYS names a swap file that does not exist yet,
  // so the round gives no text and leaves the toggle at 0.
  EXPECT_EQ(SystemInfoRound(*g_globals, toggle), "") << "no swap file: nothing";
  EXPECT_EQ(SystemInfoRound(*g_globals, toggle), "") << "and no free space either";
  EXPECT_EQ(toggle, 0);

  std::filesystem::create_directories(drives.Native('C', "OS2/SYSTEM"));
  // Sets the length without writing the data: 41943040 bytes are 40 times 1024 times 1024, shown
  // below with a comma after every three digits.
  std::filesystem::resize_file(drives.WriteFile('C', "OS2/SYSTEM/SWAPPER.DAT"), 41943040);
  EXPECT_EQ(SystemInfoRound(*g_globals, toggle), "  Swap: 41,943,040");
  EXPECT_EQ(toggle, 1);
  g_flags->errorShowing = 1;
  // The round is skipped while an error is showing, and the turn is not used up: the next round
  // still gives the free space.
  EXPECT_EQ(SystemInfoRound(*g_globals, toggle), "") << "a report owns the line";
  g_flags->errorShowing = 0;
  const std::string free = SystemInfoRound(*g_globals, toggle);
  // Only the beginning is compared, since the amount of free space depends on the machine.
  EXPECT_EQ(free.rfind("  Free:  ", 0), 0u) << free;
  EXPECT_EQ(toggle, 0);
}

TEST(Workers, RefreshReadsTheWindowAgainAndTheClockStopsWhenClosing) {
  Records records;
  TempDrives drives("C");
  drives.WriteFile('C', "DATA/one.txt");
  QWidget client;
  FileWindowData* window = nullptr;
  HWND dialog = LoadFileWindow(&client, 1, &window);
  ASSERT_NE(dialog, nullptr);
  // The window data is put into the global by hand, because this test loads a single file window
  // without the start-up that otherwise does it.
  g_fileWindow1 = window;
  CopyText(window->directory, "C:\\DATA");
  RefreshWindow(dialog);
  // The directory is read on a worker thread, so the count is polled while events go on being
  // handled.
  EXPECT_TRUE(WaitUntil([&] { return window->model->Count() == 1; }));
  drives.WriteFile('C', "DATA/two.txt");
  g_windows->activeFileWindow = dialog;
  RefreshBothWindows();
  // The second file was written after the first reading, so a count of 2 shows that the directory
  // was really read again.
  EXPECT_TRUE(WaitUntil([&] { return window->model->Count() == 2; }));
  EXPECT_TRUE(WaitForWorkers(5000));

  HWND panel = LoadStatusPanel(&client);
  g_windows->statusPanel = panel;
  // The lambda takes its own copy of the pointer, so the thread does not read the global variable
  // while it runs.
  StartWorker([windows = g_windows] { ClockThread(windows); }, 0x2000);
  // The clock has no fixed moment for its first text, so the first field is waited for; by then
  // the other one must be filled as well.
  EXPECT_TRUE(WaitUntil([&] { return !WinQueryWindowText(WinWindowFromID(panel, 1078)).empty(); }));
  EXPECT_FALSE(WinQueryWindowText(WinWindowFromID(panel, 1074)).empty());
  // The flag is set before the wake-up call. A worker woken earlier would find the program still
  // open and go back to sleep.
  g_flags->closing = 1;
  WakeSleepingWorkers();
  EXPECT_TRUE(WaitForWorkers(3000)) << "the clock ends once the program closes";
  // The window record is freed only after the workers have ended, since they may still use it, and
  // while the heap of the records still exists. The global pointer is then cleared so that it does
  // not point at freed memory.
  platform::DeleteRecord(records.heap, window);
  g_fileWindow1 = nullptr;
}

}  // namespace
