#pragma once
// The File Find dialog (2100): files whose names match a pattern, on one or more drives, listed
// under the directories that hold them, found by a worker that adds to the list as it goes. A
// double click on a directory line takes the active file window there.
#include <functional>
#include <string>
#include <string_view>

#include "core/file_window_data.h"
#include "platform/country.h"
#include "platform/dos_branch.h"
#include "platform/pm.h"

constexpr USHORT ID_FIND_DIALOG = 2100;

// Opens the dialog unless it is open. GUI thread.
HWND OpenFindDialog(FileWindowData* window);

// The result list's lines: a directory as its full path ("C:" for a root), a file as two blanks,
// the name in 16 columns, the size in 7, the date in 8 and the time in 7.
std::string FindDirectoryLine(const std::string& directory);
std::string FindFileLine(const platform::BranchFound& file, const COUNTRYINFO& country);
// Month first whatever the country's order, the year in two digits; the clock as the country has it.
std::string FindDateText(const FDATE& date, const COUNTRYINFO& country);
std::string FindTimeText(const FTIME& time, const COUNTRYINFO& country);

// Searches drive letter for the criteria: a name pattern, after a directory to start in when it
// holds a backslash ("docs\*.txt"), which never leads out of the drive. Each line goes to add
// (false stops), a directory's line before its first match. Answers as FindInBranch; a drive
// that is not there answers ERROR_NOT_READY or ERROR_INVALID_DRIVE. progress: the totals so far
// (directories searched, files found) after each directory.
APIRET SearchDrive(char letter, std::string_view criteria, const COUNTRYINFO& country,
                   const std::function<bool()>& goOn, const std::function<bool(std::string line, bool file)>& add,
                   const std::function<void(const platform::BranchTotals&)>& progress = {});
