#pragma once
// File attributes and dates as the directory services report them, shared by the search
// and the path information calls.
#include <sys/stat.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/os2types.h"

namespace platform {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
// The bits that live in the extended attribute (read-only and directory come from the inode).
constexpr ULONG kStoredBits = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// Local time, clamped to what the date fields can hold (1980 to 2107), seconds in pairs.
void ToFileDateTime(std::time_t t, FDATE& date, FTIME& time);
std::time_t FromFileDateTime(FDATE date, FTIME time);
bool IsZeroDateTime(FDATE date, FTIME time);

// Reads the text form "0xNN" (also as the start of a longer binary value). Answers false when
// the value carries no readable bits.
bool ParseDosAttrib(const char* value, std::size_t length, ULONG& bits);

// Result of reading the attribute: present, absent, or not supported by the file system.
enum class XattrRead { kFound, kAbsent, kUnsupported };
// dirFd + name (a name in the directory dirPath) when dirFd >= 0, else the path in name.
XattrRead ReadDosAttrib(int dirFd, const char* name, std::string_view dirPath, bool followLinks, ULONG& bits);

// Dates, sizes and attributes from a statx result (directories report size 0; the attributes are
// read-only, directory, hidden for a dot name, and system for pipes, sockets and devices).
void FillFromStatx(const struct statx& stx, const char* name, FILESTATUS3& out);
// A search entry's information fields from the same.
void CopyStatus(const FILESTATUS3& status, FILEFINDBUF3& entry);
// A missing target answers 3 when its parent is missing too, else 2.
APIRET MissingTargetError(const std::string& native);

}  // namespace platform
