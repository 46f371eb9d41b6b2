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

namespace platform {

// A local date and time as the user gives it: a four-digit year, month 1..12, day 1..31, hours,
// minutes and seconds.
struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The date exists (no 31 February), the year lies in 1970..2099 and the time of day is a real one.
bool IsValidDateTime(const LocalDateTime& when);

// The directory a run of changes works in, held open while the run goes through the files it
// holds: each is then looked up by its own name, not by its whole path again. A file in another
// directory moves the hold there. The hold follows the directory itself: renamed meanwhile, the
// files selected in it are still the ones changed.
class AttributeDirectory {
 public:
  AttributeDirectory() = default;
  ~AttributeDirectory();
  AttributeDirectory(const AttributeDirectory&) = delete;
  AttributeDirectory& operator=(const AttributeDirectory&) = delete;

  // The handle for the native path's directory and the path's last name in it; -1 (and no
  // name) when it cannot be held: the caller uses the whole path.
  int Hold(const std::string& native, const char*& name);
  const std::string& Path() const { return path_; }
  // The file system of the device refused the attribute: it is not asked again here.
  void RefusedOn(dev_t device) { noXattrs_ = device, noXattrsKnown_ = true; }
  bool Refuses(dev_t device) const { return noXattrsKnown_ && noXattrs_ == device; }

 private:
  int fd_ = -1;
  std::string path_;
  dev_t noXattrs_ = 0;
  bool noXattrsKnown_ = false;
};

// The last-write time of the file the path names exactly (no wild cards). A link gets its own
// time, not its target's; the file is never opened, so a FIFO cannot block. The seconds are kept
// where the file system stores them; the last-access time stays. 87 for an impossible date.
// written: the time set, as the date fields show it.
// in: the directory held for a run over many files (may be null).
APIRET SetLastWriteTime(const char* path, const LocalDateTime& when, FDATE* writtenDate = nullptr,
                        FTIME* writtenTime = nullptr, AttributeDirectory* in = nullptr);

// The attributes (read-only, hidden, system, archived) of the file the path names exactly: the
// bits of set are set, those of clear cleared, the others kept. Read-only is the owner's write
// permission alone; the other mode bits stay. Refused: any change on a symbolic link (50),
// clearing hidden on a dot name (123), a hidden, system or archived mark on a file system
// without extended attributes (282). after: the four attributes the file has now.
// in: the directory held for a run over many files (may be null).
APIRET ChangeFileAttributes(const char* path, ULONG set, ULONG clear, ULONG* after = nullptr,
                            AttributeDirectory* in = nullptr);

}  // namespace platform
