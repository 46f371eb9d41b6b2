#pragma once
// Copying and moving one file. Paths in drive form.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os2types.h"

// Copy option: an existing target is replaced.
constexpr ULONG DCPY_EXISTING = 0x1;
// Copy option (the program's own): the new file and its directory are on the disk before the
// call returns, so that a move done as copy and delete can remove the source safely.
constexpr ULONG DCPY_DURABLE = 0x100;

// Copies the file source to target, which names the new file or an existing directory that
// receives it under the source's name. Without DCPY_EXISTING an existing target answers
// ERROR_ACCESS_DENIED. A symbolic link is copied as a link. The data goes to a temporary name
// in the target's directory and replaces the target only when complete, with times, mode and
// user extended attributes kept; on failure nothing is left under any name and an existing
// target is unharmed. Source and target being one file (through a link, a hard link or two
// drive letters for one directory) answers ERROR_SAME_FILE and touches nothing. A target that
// exists as a directory under the file's name is never replaced (ERROR_ACCESS_DENIED). Disk
// full, also a file-size limit, answers ERROR_DISK_FULL. Only regular files and links copy.
APIRET DosCopy(const char* source, const char* target, ULONG option);

// Renames source to target (a file name, or an existing directory that receives it under the
// source's name). An existing target is never replaced: ERROR_ACCESS_DENIED. Across file
// systems ERROR_NOT_SAME_DEVICE; one file under both names ERROR_SAME_FILE.
APIRET DosMove(const char* source, const char* target);

namespace platform {

// Renames the file source to target, a full new name in the same directory: never into a
// directory of that name, never over an existing name (ERROR_ACCESS_DENIED), never between two
// names of one file (ERROR_SAME_FILE). A change of letter case alone renames, also on a file
// system that ignores case; so does the unchanged name.
APIRET RenameFile(const char* source, const char* target);

// How far a copy has moved one file's data: bytes so far and the size the file had when opened.
// Answering false stops the copy: the call answers ERROR_INTERRUPT and leaves nothing behind.
using CopyProgress = std::function<bool(std::uint64_t done, std::uint64_t size)>;
// While it lives, the copies of this thread report to progress after every chunk of a file's
// data (a clone, done in one step, reports nothing).
class CopyProgressScope {
 public:
  explicit CopyProgressScope(CopyProgress progress);
  ~CopyProgressScope();
  CopyProgressScope(const CopyProgressScope&) = delete;
  CopyProgressScope& operator=(const CopyProgressScope&) = delete;

 private:
  CopyProgress previous_;
};

// Renames the native path from to to, never over an existing name: answers 0, EEXIST when to
// exists, or another errno. Where the file system has no no-replace rename a file is moved by
// link and unlink, a directory by a rename after checking that to is free.
int RenameNoReplace(const std::string& from, const std::string& to);
// The second way alone, taken when the no-replace rename is not supported (tests call it).
int RenameNoReplaceByLink(const std::string& from, const std::string& to);

// What a regular file holds, to see whether it changed: its size, its last change (ns) and a
// digest of its bytes. A link or anything but a regular file is never opened
// (ERROR_ACCESS_DENIED).
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::uint64_t digest = 0;
  bool operator==(const FileStamp&) const = default;
};
APIRET StampRegularFile(const char* path, FileStamp& stamp);

// Whether a name has the form of the temporaries a copy writes into (and a crash leaves behind).
bool IsCopyTemporary(std::string_view name);

}  // namespace platform
