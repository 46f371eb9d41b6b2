#pragma once
// Where the program keeps its profile, tree cache and work directory.
#include <string>
#include <string_view>

#include "platform/os2types.h"

struct AppGlobals;

// "C:\TOOLS\CORVALIN.INI" -> "C:\TOOLS"; also cuts native paths at their last '/'.
std::string CutAtLastSeparator(std::string_view path);
// dir + separator + name, with '\' in drive form and '/' in a native path, never doubled; "" when
// the result would be too long for a path or the name is not one.
std::string AppendPathName(std::string_view directory, std::string_view name);
// The directory the running executable lies in, in drive form when a drive holds it.
std::string OwnProgramDirectory();
// The per-user directory that stands in when the program's own directory is not writable.
std::string PerUserProgramDirectory();

// Fills programDirectory, installDirectory and workDirectory of the globals: CORVALIN.INI found
// along the directories of the CORVALIN variable wins; else the program's own directory, or
// the per-user one when that is not writable.
void FindProgramDirectory(AppGlobals& globals);

// This run's own directory below the work directory ("run-" and six characters), held while the
// program runs: what the run unpacks goes there, and no other run's cleaning takes it. Made on
// first use, and again when the work directory changed or the directory was removed meanwhile.
// path: drive form, native where no drive holds it. Any thread.
APIRET RunWorkDirectory(const char* workDirectory, std::string& path);
// Removes this run's directory with all it holds (shut-down).
void RemoveRunWorkDirectory();
// Removes the run directories below the work directory that no live run holds: what runs that
// died left. Answers how many went.
unsigned RemoveDeadRunDirectories(const char* workDirectory);
