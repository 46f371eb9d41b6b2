/*
 * Keeps the status panel's clock and the message line's swap figures current, and re-reads file
 * windows on worker threads. The two loops run until SleepUnlessClosing answers false.
 * RefreshWindow and RefreshBothWindows only choose the window and start a worker; the worker
 * bodies share one lock, pass over a window with a busy mark, and enter its directory before
 * ReadDirectory.
 */
#include "shell/background_threads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/file_window_data.h"
#include "core/window_ids.h"
#include "core/worker.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/country.h"
#include "platform/dos.h"
#include "platform/drive_info.h"
#include "platform/fixed_text.h"
#include "platform/threads.h"
#include "shell/config_sys.h"
#include "tree/drives.h"

namespace {


constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

ClockTime Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The C library counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

// Queried once in the process; a failed query leaves the formats 0 and the separators empty.
const COUNTRYINFO& Country() {
  static COUNTRYINFO info = [] {
    COUNTRYINFO ci{};
    COUNTRYCODE code{0, 850};
    ULONG returned = 0;
    if (DosQueryCtryInfo(sizeof ci, &code, &ci, &returned) != NO_ERROR) ci = COUNTRYINFO{};
    return ci;
  }();
  return info;
}

// Changes the current drive and directory to the window's, as the read expects.
bool EnterDirectory(const char* path) {
  // Takes only a path with a drive letter. For "d:\work" the letter becomes D, 68 - 64 gives drive
  // 4, and "\work" is set as the directory on it.
  if (!path[0] || !path[1] || path[1] != ':') return false;
  const int letter = std::toupper(static_cast<unsigned char>(path[0]));
  if (DosSetDefaultDisk(static_cast<ULONG>(letter - 64)) != NO_ERROR) return false;
  return DosSetCurrentDir(path + 2) == NO_ERROR;
}

}  // namespace

std::string ClockDateText(const ClockTime& t, const COUNTRYINFO& country) {
  // The double remainder keeps the index within 0 to 6 even for a negative weekday: -1 gives 6,
  // Sat.
  const char* day = kDayNames[(t.weekday % 7 + 7) % 7];
  const char* sep = country.szDateSeparator;
  const int yy = t.year % 100;
  char text[40];
  // With "-" as separator, Tuesday 5 March 2024 reads " Tue 3-05-24" for format 0, " Tue 5-03-24"
  // for 1 and " Tue 24-03-05" for the rest.
  switch (country.fsDateFmt) {
    case 0: std::snprintf(text, sizeof text, " %s %d%s%02d%s%02d", day, t.month, sep, t.day, sep, yy); break;
    case 1: std::snprintf(text, sizeof text, " %s %d%s%02d%s%02d", day, t.day, sep, t.month, sep, yy); break;
    default: std::snprintf(text, sizeof text, " %s %02d%s%02d%s%02d", day, yy, sep, t.month, sep, t.day); break;
  }
  return text;
}

std::string ClockTimeText(const ClockTime& t, const COUNTRYINFO& country) {
  const char* sep = country.szTimeSeparator;
  char text[40];
  // Bit 0 selects the 24-hour clock. Otherwise (hours + 11) % 12 + 1 maps 0 to 12, 12 to 12 and 13
  // to 1, with am and pm split at 12.
  if (country.fsTimeFmt & 1)
    std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", t.hours, sep, t.minutes, sep, t.seconds);
  else
    std::snprintf(text, sizeof text, "%d%s%02d%s%02d %c%s", (t.hours + 11) % 12 + 1, sep, t.minutes, sep, t.seconds,
                  t.hours < 12 ? 'a' : 'p', "m");
  return text;
}

void ClockThread(AppWindows* windows) {
  HWND panel = windows ? windows->statusPanel : nullptr;
  const COUNTRYINFO& country = Country();
  // The texts are written before the first wait, so the clock does not stay blank for its first
  // second.
  do {
    const ClockTime now = Now();
    WinSetDlgItemText(panel, ID_CLOCK_DATE, ClockDateText(now, country).c_str());
    WinSetDlgItemText(panel, ID_CLOCK_TIME, ClockTimeText(now, country).c_str());
  } while (SleepUnlessClosing(1000));
}

// The toggle turns only after a text has been shown. A round that gives way to a message or fails
// a query returns early, and the next round tries the same figure again.
std::string SystemInfoRound(const AppGlobals& globals, int& toggle) {
  if (g_flags && (g_flags->errorShowing || g_flags->warningShowing || g_flags->infoShowing || g_flags->statusShowing))
    return {};
  char number[32];
  std::string text;
  if (CurrentSwapSource() == SwapSource::System) {
    SwapArea total;
    std::string first;
    if (!ReadSwapAreas(total, first)) return {};
    text = toggle == 0 ? std::string("  Swap:") + FormatThousands(total.sizeBytes, number)
                       : std::string("  Free: ") + FormatThousands(total.sizeBytes - total.usedBytes, number);
  } else if (toggle == 0) {
    FILESTATUS3 status{};
    if (!globals.swapFile[0] || DosQueryPathInfo(globals.swapFile, FIL_STANDARD, &status, sizeof status) != NO_ERROR)
      return {};
    text = std::string("  Swap:") + FormatThousands(status.cbFile, number);
  } else {
    FSALLOCATE allocation{};
    if (DosQueryFSInfo(globals.swapDrive, FSIL_ALLOC, &allocation, sizeof allocation) != NO_ERROR) return {};
    // Free units times sectors per unit times bytes per sector: 1000 units of 8 sectors of 512
    // bytes are 4,096,000 bytes.
    const std::uint64_t free = allocation.cUnitAvail * allocation.cSectorUnit * allocation.cbSector;
    text = std::string("  Free: ") + FormatThousands(free, number);
  }
  toggle = toggle == 0 ? 1 : 0;
  SetMessageLineText(text.c_str());
  return text;
}

void SystemInfoThread(AppGlobals* globals) {
  int toggle = 0;
  while (SleepUnlessClosing(10000)) SystemInfoRound(*globals, toggle);
}

namespace {
// Two re-reads of one window at once would free the records the other is still showing: a
// second request (two settings changed in a row) waits for the first.
std::mutex g_refreshLock;
}  // namespace

void RefreshWindowWorker(FileWindowData* window) {
  std::lock_guard lock(g_refreshLock);
  // The busy mark is tested once the lock is held, because an operation may have begun during the
  // wait. The lock spans both entering the directory and reading it, so another refresh cannot
  // change the current directory in between.
  if (window && !BusyMark(*window) && EnterDirectory(window->directory)) ReadDirectory(window);
}

void RefreshBothWindowsWorker(FileWindowData* active) {
  std::lock_guard lock(g_refreshLock);
  // The active window is read last, so its directory is the one left current when both reads run.
  FileWindowData* other = active == g_fileWindow1 ? g_fileWindow2 : g_fileWindow1;
  for (FileWindowData* window : {other, active}) {
    // A running operation walks the window's records; a re-read would free them under it.
    if (!window || BusyMark(*window)) continue;
    // The letter is raised in the window's own record, so "c:\x" stays "C:\x" afterwards. An empty
    // directory is unchanged and EnterDirectory refuses it.
    window->directory[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(window->directory[0])));
    if (EnterDirectory(window->directory)) ReadDirectory(window);
  }
}

void RefreshWindow(HWND fileWindowDialog) {
  FileWindowData* window = fileWindowDialog ? FileWindowDataOf(fileWindowDialog) : nullptr;
  // The worker receives the bare pointer, so the window's data must outlive it.
  if (window) StartWorker([window] { RefreshWindowWorker(window); }, kReadStack);
}

void RefreshBothWindows() {
  // The active window is fixed when the request is made; a later change of focus does not alter
  // which one is read last.
  if (FileWindowData* active = ActiveFileWindowData()) StartWorker([active] { RefreshBothWindowsWorker(active); }, kReadStack);
}
