#pragma once
// The process's surroundings: its environment variables and the directory it was started from.
// Paths are in drive form or native absolute, as the other file services take them.
#include <optional>
#include <string>

namespace platform {

// The value of an environment variable; none when it is not set (set but empty gives "").
std::optional<std::string> EnvironmentValue(const char* name);
// Native directory of the running executable; the current directory when the system cannot
// tell, "" when neither is known.
std::string ExecutableDirectory();
// The path names a directory (links followed).
bool IsDirectory(const char* path);
// A directory in which this process may create and remove names.
bool IsWritableDirectory(const char* path);
// Creates the native directory and any missing parents (mode 0777 less the umask); true when it
// exists as a directory afterwards.
bool MakeDirectories(const std::string& native);

}  // namespace platform
