#pragma once
// The worker-thread convention's end, the clock and system-information threads, and the
// re-read workers of one or both file windows.
#include <string>

#include "platform/os2types.h"
#include "platform/pm.h"

struct FileWindowData;
struct COUNTRYINFO;
struct AppGlobals;
struct AppWindows;

#include "core/worker.h"

// Writes the date (item 1074) and the time (item 1078) of the status
// panel once a second, forever.
void ClockThread(AppWindows* windows);
// Every 10 s while the message line is idle: the swap size, then the free
// space of the swap drive, alternately.
void SystemInfoThread(AppGlobals* globals);

// The clock's two texts for one moment. Month-day-year dates and 12-hour times as the program
// has always shown them; other date orders in their own order, and a 24-hour clock as 24 hours.
struct ClockTime {
  int year, month, day, hours, minutes, seconds, weekday;  // weekday 0 = Sunday
};
std::string ClockDateText(const ClockTime& time, const COUNTRYINFO& country);
std::string ClockTimeText(const ClockTime& time, const COUNTRYINFO& country);
// One round of the system-information thread; answers the text it showed ("" when none).
// toggle: 0 shows the swap size next, 1 the free space.
std::string SystemInfoRound(const AppGlobals& globals, int& toggle);

// Re-reads the window (dialog 1400 or 1500) on a worker of its own.
void RefreshWindow(HWND fileWindowDialog);
// Re-reads first the other file window and then the active one, on one worker.
void RefreshBothWindows();
// The workers' bodies, callable on any thread.
void RefreshWindowWorker(FileWindowData* window);
void RefreshBothWindowsWorker(FileWindowData* active);
