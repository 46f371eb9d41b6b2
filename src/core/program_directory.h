#pragma once
// Where the program keeps its profile, tree cache and work directory.
#include <string>
#include <string_view>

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
