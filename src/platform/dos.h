#pragma once
// Base file-system services. Paths are in drive form ("C:\DIR\FILE", NUL-terminated bytes);
// the layer turns them into native paths only at the system call. File names are bytes:
// a name that is not valid UTF-8 passes through every call unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/os2types.h"

// Current drive (1 = A:) and the bit mask of mapped drives (bit 0 = A:).
APIRET DosQueryCurrentDisk(ULONG* driveNumber, ULONG* logicalMap);
APIRET DosSetDefaultDisk(ULONG driveNumber);
// Current directory of a drive (0 = the current drive), without drive letter and leading
// backslash, as OS/2 reports it ("DIR\SUB", "" at the root). *length is the buffer size in,
// the needed size out (ERROR_BUFFER_OVERFLOW when too small). A drive whose root is gone answers 21.
APIRET DosQueryCurrentDir(ULONG driveNumber, char* buffer, ULONG* length);
// Sets the current directory of the drive the path names (or of the current drive).
APIRET DosSetCurrentDir(const char* path);

// Directory search with wild cards ('*', '?', "*.*" matches every name) and an attribute mask:
// hidden, system and directory entries are listed only when the mask has those bits ("may
// have"); bits shifted left by 8 must all be present ("must have"). Read-only and archived
// never exclude. *count is the number wanted in, the number returned out.
APIRET DosFindFirst(const char* spec, HDIR* handle, ULONG attributes, void* buffer, ULONG length,
                    ULONG* count, ULONG level);
APIRET DosFindNext(HDIR handle, void* buffer, ULONG length, ULONG* count);
APIRET DosFindClose(HDIR handle);
// The one entry name of directory (drive form or native) as a search with the mask would list
// it; the name is only ever itself, never a pattern. ERROR_NO_MORE_FILES when there is no such
// entry or the mask leaves it out.
APIRET DosFindEntry(const char* directory, std::string_view name, ULONG attributes, FILEFINDBUF3* entry);

// FIL_STANDARD fills a FILESTATUS3; FIL_QUERYFULLNAME writes the full drive-form name.
APIRET DosQueryPathInfo(const char* path, ULONG level, void* buffer, ULONG length);
// FIL_STANDARD: sets the dates that are not all zero, and the attributes (read-only, hidden,
// system, archived).
APIRET DosSetPathInfo(const char* path, ULONG level, const void* buffer, ULONG length,
                      ULONG flags);
namespace platform {

// Which file a path names, links followed: two names of one file (hard links, a link, two
// drive letters over one directory, another case on a case-folding file system) have one.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// Of a drive-form or native absolute path; errors as DosQueryPathInfo.
APIRET QueryFileIdentity(const char* path, FileIdentity& identity);
// Both paths reach the same file; false when either cannot be reached.
bool IsSameFile(const char* a, const char* b);
// What a directory entry is in itself (a link is a link, whatever it leads to).
enum class EntryKind { File, Link, Directory, Other };  // Other: FIFO, device, socket
// Of a drive-form path; errors as DosQueryPathInfo (2 when nothing has the name).
APIRET QueryEntryKind(const char* path, EntryKind& kind);
// Where the symbolic link at path (drive form) leads, links on the way resolved: its drive form
// when a drive reaches it (else empty) and its native path. Errors as DosQueryPathInfo; 2 when
// path is not a link.
APIRET QueryLinkTarget(const char* path, std::string& drivePath, std::string& native);

}  // namespace platform

// Searches a list of directories separated by ';' for a file. With SEARCH_ENVIRONMENT the list
// is read from the environment variable that pathOrVariable names. Each directory is in drive
// form or a native absolute path; the result is in the form of the directory it was found in.
APIRET DosSearchPath(ULONG control, const char* pathOrVariable, const char* fileName,
                     char* result, ULONG length);
APIRET DosCreateDir(const char* path, void* eaBuffer);
APIRET DosDeleteDir(const char* path);

// Boot drive and other system values the program asks for.
constexpr ULONG QSV_BOOT_DRIVE = 5;
APIRET DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG length);

// No hard-error pop-ups exist here; the call sites stay.
constexpr ULONG FERR_DISABLEHARDERR = 0;
constexpr ULONG FERR_ENABLEHARDERR = 1;
inline APIRET DosError(ULONG) { return NO_ERROR; }
// Hard-error pop-ups off for the life of one drive access, on again on every path out.
struct HardErrorsOff {
  HardErrorsOff() { DosError(FERR_DISABLEHARDERR); }
  ~HardErrorsOff() { DosError(FERR_ENABLEHARDERR); }
};

// Process-wide time helpers.
APIRET DosSleep(ULONG milliseconds);
