#pragma once
// Whole directory branches, walked through directory handles (openat, fstatat, unlinkat): never
// the process's current directory, never into a symbolic link (a link is an entry like a file),
// never across to another file system (a mount point inside the branch is left and told).
// Names beginning with '.' are entries like any other. Paths in drive form.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/os2types.h"

namespace platform {

struct BranchTotals {
  std::uint64_t directories = 0;  // below the top
  std::uint64_t files = 0;        // every entry that is not a directory; a hard link once
  std::uint64_t bytes = 0;        // their sizes
  std::uint64_t allocated = 0;    // what they take on the disk (st_blocks x 512)
};

// An entry that stayed, and why (a mount point: ERROR_NOT_SAME_DEVICE).
struct BranchStayed {
  std::string path;
  APIRET code = NO_ERROR;
};

struct BranchWalk {
  // The top must still be this directory (device and inode); zero: not checked.
  FileIdentity identity;
  // Delete: remove only the top's own non-directory entries (its subdirectories stay untold).
  bool filesOnly = false;
  // Delete: empty the top but keep it.
  bool keepTop = false;
  // Asked between entries; false stops the walk (what is left stays, untold).
  std::function<bool()> goOn;
  // With the totals so far: a count after each directory, a delete after each entry it removed.
  std::function<void(const BranchTotals&)> progress;
  // Delete: an entry that stays, told as it happens (it is in stayed as well); false stops the
  // walk there.
  std::function<bool(const BranchStayed&)> stays;
};

struct BranchResult {
  BranchTotals totals;  // counted, or (delete) removed
  std::vector<BranchStayed> stayed;
  bool stopped = false;  // goOn answered false
};

// Removes the branch at path from the bottom. Answers NO_ERROR when nothing stayed (the top kept
// by keepTop or filesOnly aside), the top's own error when it could not be opened (a drive root,
// a link, another identity: ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND), else the first stayed
// entry's code.
APIRET DeleteBranch(const char* path, const BranchWalk& walk, BranchResult& result);
// Counts the branch below path. Directories that cannot be opened are counted but not their
// entries (told in stayed).
APIRET CountBranch(const char* path, const BranchWalk& walk, BranchResult& result);

// A file a find came upon: its name, size and last write.
struct BranchFound {
  std::string name;
  std::uint64_t size = 0;
  FDATE date{};
  FTIME time{};
};
// Told each match with its directory (drive form, a root with its backslash); false stops.
using BranchFoundFile = std::function<bool(const std::string& directory, const BranchFound& file)>;

// Finds the ordinary files whose names match pattern (MatchWildcard: without regard to case) in
// the directory path and below it: a directory's files first, in the order the system lists them,
// then its subdirectories, depth first. Left out: directories and links to them, hidden and
// system files (pipes, sockets and devices among them), and hidden and system directories with
// everything below them. path is taken from its drive's root down, name by name: ".." never
// climbs above the root, "." stays, and a link on the way answers ERROR_PATH_NOT_FOUND. Counts
// the directories searched and the files found in the totals. Answers the top's own error,
// ERROR_INTERRUPT when stopped, else NO_ERROR; directories that could not be searched, and mount
// points, are told in stayed.
APIRET FindInBranch(const char* path, std::string_view pattern, const BranchWalk& walk, const BranchFoundFile& found,
                    BranchResult& result);

// Renames the directory source to target (a full new name), never over an existing name
// (ERROR_ACCESS_DENIED). Another drive letter answers ERROR_NOT_SAME_DEVICE even on one file
// system, a target inside the source's own branch ERROR_CIRCULARITY_REQUESTED, a drive root or a
// source that is not a directory (a link to one included) ERROR_ACCESS_DENIED / ERROR_PATH_NOT_FOUND.
APIRET MoveDirectory(const char* source, const char* target);

// A directory of its own below parent (drive form), named prefix and six random characters, for
// the owner only (mkdtemp): no other run and no earlier content share it. made: its drive form,
// or its native path when no drive holds it.
APIRET MakeUniqueDirectory(const char* parent, const char* prefix, std::string& made);

}  // namespace platform
