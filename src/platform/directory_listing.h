#pragma once
// The one loop over a directory's entries (DosFindFirst, DosFindNext, DosFindClose), and the one
// way to empty a directory. A link is an entry like a file unless the mask asks otherwise; names
// are bytes as the file system holds them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/os2types.h"

namespace platform {

// Every attribute a listing of everything asks for (links not followed, see the masks in
// os2types.h).
constexpr ULONG kListEverything = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

// Walks what spec (a directory joined with a pattern) finds with mask, a batch of up to
// `batch` entries at a time in the caller's buffer: batch(entries, count) gets the system's
// entries as they are ("." and ".." among them; step with oNextEntryOffset) and answers false
// to stop. Answers the first find's error (ERROR_NO_MORE_FILES: nothing found is NO_ERROR), a
// later one other than the end, else NO_ERROR.
APIRET ListBatches(const std::string& spec, ULONG mask, void* buffer, ULONG bufferSize, ULONG batch,
                   const std::function<bool(const FILEFINDBUF3* entries, ULONG count)>& each);

// The same, entry by entry, "." and ".." left out; each answers false to stop.
APIRET ListEntries(const std::string& spec, ULONG mask, const std::function<bool(const FILEFINDBUF3& entry)>& each);

struct ListedEntry {
  std::string name;
  ULONG attributes = 0;
  std::uint64_t size = 0;
};
// Every entry of directory (drive form or native) as it is: a link is itself, never what it
// names. sameFileSystem: a mount point below is listed as a directory that stays unentered by
// the branch walks (FIND_SAME_FILE_SYSTEM).
APIRET ListDirectory(const std::string& directory, std::vector<ListedEntry>& out, bool sameFileSystem = false);

struct EmptyRule {
  bool filesOnly = false;           // its subdirectories stay
  bool keepDotDirectories = false;  // subdirectories whose names begin with "." stay
};
// Empties directory and keeps it: its files and links go for good (read-only ones too), and its
// subdirectories with everything below them, on its own file system only, never through a link,
// as far as the rule lets them. Answers the directory's own error, else the first error of an
// entry that stayed (NO_ERROR: nothing stayed but what the rule keeps).
APIRET EmptyDirectory(const std::string& directory, const EmptyRule& rule = {});

}  // namespace platform
