#pragma once
// Drive letters, their native roots and the translation between drive form and native paths.
#include <array>
#include <string>
#include <string_view>

#include "platform/os2types.h"

namespace platform {

struct DriveMap {
  // roots[0] is A:. Empty = not mapped. A mapped root that does not exist is "not ready".
  std::array<std::string, 26> roots;
  int bootDrive = 3;  // 1 = A:
};

// Parses "C=/;D=/srv/data;H=/home/ann". Bad entries are skipped; answers false when nothing
// usable was found.
bool ParseDriveSpec(std::string_view spec, DriveMap& map);
// Builds the default map from the mounted file systems (mountinfo text as in /proc/self/mountinfo).
DriveMap DefaultDriveMap(std::string_view mountinfo);

// The process's map: from CORVALIN_DRIVES when set, else from the mounts. ReloadDriveMap reads
// the environment again (tests call it after changing CORVALIN_DRIVES).
const DriveMap& CurrentDriveMap();
void ReloadDriveMap();
ULONG DriveBitMask();

// The longest path the file services take, in drive form or native, as Linux allows it. Paths
// kept in the records' fixed fields are shorter (259 characters, CCHMAXPATH).
constexpr std::size_t kMaxLongPath = 4095;

// Drive-form path (absolute or relative to the current drive and directory) to a native path.
// Answers 15 for an unmapped drive, 21 when the drive's root is missing, 206 for a result
// longer than kMaxLongPath, 123 for a malformed path.
APIRET ToNativePath(std::string_view drivePath, std::string& native);
// The same without looking at the drive's root: for services that use the path at once and ask
// ToNativePath for "not ready" only when that use fails.
APIRET ToNativePathUnprobed(std::string_view drivePath, std::string& native);
// Full drive-form path with "." and ".." resolved, as DosQueryPathInfo(FIL_QUERYFULLNAME).
APIRET ExpandDrivePath(std::string_view drivePath, std::string& full);
// Native absolute path to drive form through the longest matching drive root.
bool ToDrivePath(std::string_view native, std::string& drivePath);
// A native absolute path ("/usr/bin") or a drive-form path, as users type either.
bool IsNativeAbsolute(std::string_view path);
// The directory of a native path ("/" for a name in the root, "." for a bare name) and its last
// name.
std::string NativeDirectoryOf(std::string_view path);
std::string NativeBaseName(std::string_view path);

// A start argument as a desktop hands it over: a file: URI ("file:///home/ann/My%20Files",
// "file://localhost/...") to its native path, percent-decoded byte for byte. Answers false for
// anything else, for another host, a path that is not absolute, a malformed escape or an
// encoded NUL.
bool FileUriToNative(std::string_view uri, std::string& native);
// A start directory named by a native path: the path itself, or for an existing entry that is
// not a directory (a file handed over by "Open with") the directory that holds it.
std::string NativeStartDirectory(std::string_view path);

// A name taken from a directory listing can be joined into a drive-form path only when it holds
// no backslash (it would name another file) and no newline. Joins dir and name with one
// backslash; answers ERROR_INVALID_NAME (123) for such a name, 206 when longer than maxLength
// (the 259 characters of a record's field unless told otherwise; kMaxLongPath for a path that is
// only handed to the file services).
bool IsNameUsable(std::string_view name);
APIRET JoinPath(std::string_view directory, std::string_view name, std::string& out,
                std::size_t maxLength = CCHMAXPATH - 1);

// Two drive-form directory paths name one directory as the program compares them: ASCII letter
// case ignored, any trailing backslashes ignored but for the one of a root ("C:\", "\").
// Answers false when either is null or empty. The paths are compared as written: "." and
// ".." are not resolved, and two drives over one directory stay two directories.
bool SameDirectoryPath(const char* a, const char* b);

}  // namespace platform
