#pragma once
// What a comparison of two directories needs of each entry, read in one pass: its kind (a link
// is a link, never what it leads to), size, last write to the nanosecond and a link's text; the
// time resolution of the file system that holds a path; and a comparison of two files' bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/os2types.h"

namespace platform {

struct StampedEntry {
  std::string name;  // bytes as the file system holds them
  EntryKind kind = EntryKind::Other;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // ns since 1970
  std::string linkText;       // a link: what it holds, never resolved
};

// Every entry of directory (drive form), "." and ".." left out, in no particular order. The
// directory itself must be a directory; a link to one is entered only with followLink
// (ERROR_PATH_NOT_FOUND otherwise).
APIRET ListStamped(const std::string& directory, std::vector<StampedEntry>& out, bool followLink = false);
// The one entry path (drive form) names, itself and not what a link leads to; 2 when nothing
// has the name.
APIRET StampEntry(const std::string& path, StampedEntry& entry);

// How far apart two last-write times of files on the file system holding path (drive form) may
// be and still be one time, in ns: 2 s on FAT, which keeps even seconds; else 0.
std::int64_t TimeResolutionOf(const std::string& path);

// Compares two regular files byte for byte in large blocks; links are never followed
// (ERROR_ACCESS_DENIED). progress(bytes so far) answers false to stop: ERROR_INTERRUPT.
APIRET CompareFileContents(const char* a, const char* b, bool& same,
                           const std::function<bool(std::uint64_t)>& progress = nullptr);

}  // namespace platform
