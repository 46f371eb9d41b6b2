// Path information (query and set) and the search of a directory list for a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/drive_map_state.h"
#include "platform/file_attrs.h"

namespace {

// Answers a pointer into native's own buffer, valid only while that string lives unchanged. In
// "/a/b.txt" the last slash is at 2, so the name starts at 3; a path ending in a slash gives an
// empty name.
const char* LastName(const std::string& native) {
  std::size_t slash = native.find_last_of('/');
  return native.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// statx of a native path; a dangling link is reported from the link itself.
APIRET StatPath(const std::string& native, struct statx& stx, bool& followed) {
  // Tells the caller whether stx describes the target or the link itself, so that the attribute
  // read that follows looks at the same object.
  followed = true;
  if (statx(AT_FDCWD, native.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &stx) == 0)
    return NO_ERROR;
  // Saved because the second statx overwrites errno; when that one fails too, the first error is
  // the one reported.
  int err = errno;
  if (err == ENOENT &&
      statx(AT_FDCWD, native.c_str(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
            &stx) == 0) {
    followed = false;
    return NO_ERROR;
  }
  if (err == ENOENT) return platform::MissingTargetError(native);
  if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return ApiretFromErrno(err);
}

// Characters a full name may not hold: wild cards, quotes, redirections, control codes.
bool HasInvalidNameChars(std::string_view path) {
  // Read as unsigned char, since with a signed char the bytes of a UTF-8 name from 0x80 up would
  // be negative and count as control codes.
  for (unsigned char c : path)
    if (c < 0x20 || c == '"' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|') return true;
  return false;
}

// Gives two views of the stored attribute: attr takes only kStoredBits from it, while storedRaw
// keeps the whole value so that a later write can preserve the other bits. A missing attribute
// leaves storedRaw 0 and still counts as supported.
APIRET QueryAttributes(const std::string& native, ULONG& attr, bool& xattrsSupported, ULONG& storedRaw) {
  struct statx stx;
  bool followed;
  if (APIRET rc = StatPath(native, stx, followed)) return rc;
  FILESTATUS3 f;
  platform::FillFromStatx(stx, LastName(native), f);
  attr = f.attrFile;
  storedRaw = 0;
  xattrsSupported = true;
  ULONG bits = 0;
  switch (platform::ReadDosAttrib(-1, native.c_str(), {}, followed, bits)) {
    case platform::XattrRead::kFound: storedRaw = bits; attr |= bits & platform::kStoredBits; break;
    case platform::XattrRead::kUnsupported: xattrsSupported = false; break;
    case platform::XattrRead::kAbsent: break;
  }
  return NO_ERROR;
}

APIRET WriteDosAttrib(const std::string& native, ULONG bits) {
  // No bits means no attribute at all rather than a stored "0x0". Having nothing to remove, or a
  // file system without attributes, is already the wanted state and so counts as success.
  if (bits == 0) {
    if (removexattr(native.c_str(), platform::kDosAttribName) == 0 || errno == ENODATA || errno == ENOTSUP)
      return NO_ERROR;
    return ApiretFromErrno(errno);
  }
  char text[16];
  // The value is hexadecimal text: bits 0x22 give "0x22", n is 4, and 5 bytes are written with the
  // NUL.
  int n = std::snprintf(text, sizeof text, "0x%x", unsigned(bits));
  // The terminating NUL is part of the value, as the file servers that share it write it.
  if (setxattr(native.c_str(), platform::kDosAttribName, text, std::size_t(n) + 1, 0) == 0) return NO_ERROR;
  return ApiretFromErrno(errno);
}

}  // namespace

// FIL_QUERYFULLNAME answers the expanded name without a statx here, and only that level checks for
// forbidden characters. FIL_STANDARD reads the file's status, following a link unless it dangles.
APIRET DosQueryPathInfo(const char* path, ULONG level, void* buffer, ULONG length) {
  if (!path || !buffer) return ERROR_INVALID_PARAMETER;
  if (level == FIL_QUERYFULLNAME) {
    if (HasInvalidNameChars(path)) return ERROR_INVALID_NAME;
    std::string full;
    if (APIRET rc = platform::ExpandDrivePath(path, full)) return rc;
    // The terminating NUL needs room as well: a name of 10 characters takes a length of at least
    // 11.
    if (full.size() + 1 > length) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return NO_ERROR;
  }
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (length < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  std::string native;
  if (APIRET rc = platform::ToNativePath(path, native)) return rc;
  struct statx stx;
  bool followed;
  if (APIRET rc = StatPath(native, stx, followed)) return rc;
  FILESTATUS3 st{};
  platform::FillFromStatx(stx, LastName(native), st);
  ULONG bits = 0;
  // An absent or unsupported attribute is no error here; the attributes then rest on the statx
  // result and the name alone.
  if (platform::ReadDosAttrib(-1, native.c_str(), {}, followed, bits) == platform::XattrRead::kFound)
    st.attrFile |= bits & platform::kStoredBits;
  // Copied bytewise because the caller's buffer is untyped and need not be aligned for
  // FILESTATUS3.
  std::memcpy(buffer, &st, sizeof st);
  return NO_ERROR;
}

// Applies the dates first, then the attributes. attrFile is the complete wanted set, not a change:
// a settable bit left at 0 is cleared, so a caller that wants to alter one bit must pass the
// others as they are.
APIRET DosSetPathInfo(const char* path, ULONG level, const void* buffer, ULONG length, ULONG) {
  if (!path || !buffer) return ERROR_INVALID_PARAMETER;
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (length < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  FILESTATUS3 want;
  std::memcpy(&want, buffer, sizeof want);
  std::string native;
  if (APIRET rc = platform::ToNativePath(path, native)) return rc;

  ULONG current = 0, storedRaw = 0;
  bool xattrs = true;
  if (APIRET rc = QueryAttributes(native, current, xattrs, storedRaw)) return rc;

  // Dates: the creation date has no settable counterpart; the others are set when given.
  struct timespec times[2];
  // UTIME_OMIT makes utimensat leave that time alone and ignore its tv_sec, which is why the
  // seconds need no value until a date is given.
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (!platform::IsZeroDateTime(want.fdateLastAccess, want.ftimeLastAccess)) {
    times[0].tv_sec = platform::FromFileDateTime(want.fdateLastAccess, want.ftimeLastAccess);
    times[0].tv_nsec = 0;
  }
  if (!platform::IsZeroDateTime(want.fdateLastWrite, want.ftimeLastWrite)) {
    times[1].tv_sec = platform::FromFileDateTime(want.fdateLastWrite, want.ftimeLastWrite);
    times[1].tv_nsec = 0;
  }
  if (times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) {
    if (utimensat(AT_FDCWD, native.c_str(), times, 0) != 0) return ApiretFromErrno(errno);
  }

  // Hidden is implied by a leading dot; only a hidden bit on another name needs storing.
  const char* name = LastName(native);
  bool dotName = name[0] == '.';
  ULONG stored = want.attrFile & (FILE_SYSTEM | FILE_ARCHIVED);
  if ((want.attrFile & FILE_HIDDEN) && !dotName) stored |= FILE_HIDDEN;
  bool wantReadOnly = want.attrFile & FILE_READONLY;
  // Only bits that need storing fail here; clearing them all still works on a file system without
  // extended attributes.
  if (stored != 0 && !xattrs) return ERROR_EAS_NOT_SUPPORTED;
  // Bits the file servers keep beside ours (and read-only, which they also store) stay in step.
  ULONG newRaw = (storedRaw & ~(platform::kStoredBits | FILE_READONLY)) | stored;
  // Read-only is mirrored only into a value that exists for another reason. Read-only with
  // FILE_SYSTEM stores both bits; read-only alone leaves newRaw 0, so the file mode carries it and
  // no attribute is made.
  if (newRaw != 0) newRaw |= wantReadOnly ? FILE_READONLY : 0;
  bool rawChanges = xattrs && newRaw != storedRaw;

  struct stat st;
  // Follows a link, as chmod does, so the mode read belongs to the file whose mode is changed
  // below.
  if (stat(native.c_str(), &st) != 0) return ApiretFromErrno(errno);
  mode_t mode = st.st_mode & 07777;
  // Read-only takes the write bit from everyone, writable gives it back to the owner alone: 0664
  // becomes 0444, and 0444 becomes 0644. A file its owner can already write keeps its mode.
  mode_t newMode = wantReadOnly ? (mode & ~mode_t(0222)) : (mode & S_IWUSR ? mode : mode | S_IWUSR);
  // A user attribute is written while the file is still writable.
  if (!wantReadOnly && newMode != mode && chmod(native.c_str(), newMode) != 0) return ApiretFromErrno(errno);
  if (rawChanges) {
    APIRET rc = WriteDosAttrib(native, newRaw);
    if (rc != NO_ERROR) return rc;
  }
  if (wantReadOnly && newMode != mode && chmod(native.c_str(), newMode) != 0) return ApiretFromErrno(errno);
  return NO_ERROR;
}

// Tries the directories in list order and answers the first hit. The result has the form of its
// entry, native or drive, and the buffer is written only on success.
APIRET DosSearchPath(ULONG control, const char* pathOrVariable, const char* fileName, char* result, ULONG length) {
  if (!pathOrVariable || !fileName || !result || !*fileName) return ERROR_INVALID_PARAMETER;
  std::string list;
  if (control & SEARCH_ENVIRONMENT) {
    const char* value = std::getenv(pathOrVariable);
    if (!value) return ERROR_ENVVAR_NOT_FOUND;
    list = value;
  } else {
    list = pathOrVariable;
  }
  // Put in front, so the current directory is tried before the rest of the list.
  if (control & SEARCH_CUR_DIRECTORY) list = ".;" + list;

  std::string_view rest(list);
  while (!rest.empty()) {
    std::size_t semi = rest.find(';');
    std::string_view entry = rest.substr(0, semi);
    // Moved on before the entry is examined, so each continue below goes to the next entry instead
    // of looping on this one.
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    // Doubled or trailing semicolons are harmless: "C:\A;;D:\B" tries two directories.
    if (entry.empty()) continue;

    std::string candidate;
    if (platform::IsNativeAbsolute(entry)) {
      candidate = platform::NormaliseNative(entry);
      // The root already ends in a slash; another would make "//name".
      if (candidate != "/") candidate += '/';
      candidate += fileName;
      candidate = platform::NormaliseNative(candidate);
    } else {
      std::string dir;
      // A directory the map cannot reach (unmapped, not ready, too long) is passed over.
      if (platform::ExpandDrivePath(entry, dir) != NO_ERROR) continue;
      if (dir.back() != '\\') dir += '\\';
      if (platform::ExpandDrivePath(dir + fileName, candidate) != NO_ERROR) continue;
    }
    std::string native;
    if (platform::ToNativePath(candidate, native) != NO_ERROR) continue;
    struct stat st;
    // With this option whatever bears the name counts, also a directory or a dangling link.
    // Otherwise links are followed and the target must exist and not be a directory.
    if (control & SEARCH_ANY_ENTRY) {
      if (lstat(native.c_str(), &st) != 0) continue;
    } else if (stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
      continue;
    }
    // A buffer too short for the first hit ends the search; later entries that might fit are not
    // tried.
    if (candidate.size() + 1 > length) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(result, candidate.c_str(), candidate.size() + 1);
    return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}

namespace platform {

// Identifies a file by device and inode. A link yields its target's identity, a dangling link its
// own. identity is written only on success.
APIRET QueryFileIdentity(const char* path, FileIdentity& identity) {
  if (!path) return ERROR_INVALID_PARAMETER;
  std::string native;
  if (APIRET rc = ToNativePath(path, native)) return rc;
  struct statx stx;
  bool followed;
  if (APIRET rc = StatPath(native, stx, followed)) return rc;
  identity.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  identity.inode = stx.stx_ino;
  return NO_ERROR;
}

// A failed query answers false as well, so false does not prove that two files differ. The order
// of the tests keeps unfilled identities from being compared.
bool IsSameFile(const char* a, const char* b) {
  FileIdentity left, right;
  return QueryFileIdentity(a, left) == NO_ERROR && QueryFileIdentity(b, right) == NO_ERROR && left == right;
}

// Looks at the entry itself, so a link answers Link whether or not its target exists. Devices,
// sockets and pipes answer Other.
APIRET QueryEntryKind(const char* path, EntryKind& kind) {
  if (!path) return ERROR_INVALID_PARAMETER;
  std::string native;
  if (APIRET rc = ToNativePath(path, native)) return rc;
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT) return platform::MissingTargetError(native);
    return err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(err);
  }
  kind = S_ISREG(st.st_mode) ? EntryKind::File
         : S_ISLNK(st.st_mode) ? EntryKind::Link
         : S_ISDIR(st.st_mode) ? EntryKind::Directory
                               : EntryKind::Other;
  return NO_ERROR;
}

}  // namespace platform

namespace platform {

// Success with an empty drivePath means that the target exists but no drive form was found for it;
// native is then still set.
APIRET QueryLinkTarget(const char* path, std::string& drivePath, std::string& native) {
  // Cleared before path is read, so path must not point into either output string.
  drivePath.clear();
  native.clear();
  if (!path) return ERROR_INVALID_PARAMETER;
  std::string link;
  if (APIRET rc = ToNativePath(path, link)) return rc;
  struct stat own;
  if (lstat(link.c_str(), &own) != 0) return ERROR_FILE_NOT_FOUND;
  if (!S_ISLNK(own.st_mode)) return ERROR_FILE_NOT_FOUND;
  // Resolves the whole chain of links and needs its end to exist, so a dangling link answers
  // ERROR_PATH_NOT_FOUND. The result is allocated by realpath and must be freed.
  char* resolved = realpath(link.c_str(), nullptr);
  if (!resolved) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
  native = resolved;
  std::free(resolved);
  // A drive whose root is itself reached through a link matches the link's own words.
  if (!ToDrivePath(native, drivePath)) {
    char target[4096];
    // readlink adds no NUL, hence the byte kept back for the one set below.
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0) {
      target[n] = '\0';
      // A relative target counts from the directory that holds the link, not from the current
      // directory.
      const std::string joined = target[0] == '/' ? std::string(target) : NativeDirectoryOf(link) + "/" + target;
      if (!ToDrivePath(NormaliseNative(joined), drivePath)) drivePath.clear();
    }
  }
  return NO_ERROR;
}

}  // namespace platform

namespace platform {

namespace {

// month must be 1 to 12, as it indexes the table. February has 29 days in 2000, divisible by 400,
// but 28 in 2100, divisible by 100 only.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Why a call on the native path failed; the drive root is looked at only now.
APIRET FailureOf(const char* path, const std::string& native, int err) {
  std::string probed;
  // The probing conversion runs again just for its error: a drive that cannot be reached explains
  // the failure better than err does, so its code goes first.
  if (APIRET rc = ToNativePath(path, probed)) return rc;
  if (err == ENOENT) return MissingTargetError(native);
  if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return ApiretFromErrno(err);
}

}  // namespace

bool IsValidDateTime(const LocalDateTime& when) {
  // The month is checked before DaysInMonth uses it as an index. 29 February passes for 2024 and
  // fails for 2023; a leap second, 60, is refused.
  return when.year >= 1970 && when.year <= 2099 && when.month >= 1 && when.month <= 12 && when.day >= 1 &&
         when.day <= DaysInMonth(when.year, when.month) && when.hour >= 0 && when.hour <= 23 && when.minute >= 0 &&
         when.minute <= 59 && when.second >= 0 && when.second <= 59;
}

AttributeDirectory::~AttributeDirectory() {
  if (fd_ >= 0) close(fd_);
}

int AttributeDirectory::Hold(const std::string& native, const char*& name) {
  name = nullptr;
  const std::size_t slash = native.rfind('/');
  if (slash == std::string::npos || slash + 1 >= native.size()) return -1;
  const char* last = native.c_str() + slash + 1;
  if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) return -1;
  const std::string_view dir(native.data(), slash == 0 ? 1 : slash);
  if (fd_ < 0 || dir != path_) {
    if (fd_ >= 0) close(fd_);
    path_.assign(dir);
    noXattrsKnown_ = false;
    fd_ = open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      path_.clear();
      return -1;
    }
  }
  name = last;
  return fd_;
}

namespace {

#ifndef SYS_fchmodat2
#define SYS_fchmodat2 452
#endif
#ifndef SYS_setxattrat
#define SYS_setxattrat 463
#endif
#ifndef SYS_removexattrat
#define SYS_removexattrat 466
#endif

std::atomic<bool> g_haveFchmodat2{true};
std::atomic<bool> g_haveSetxattrat{true};

// Where one change looks: the held directory and the file's name in it, else the whole path.
struct Entry {
  int dirFd = AT_FDCWD;
  const char* name = nullptr;
  const std::string* native = nullptr;
  AttributeDirectory* held = nullptr;  // set only when dirFd is its handle

  Entry(const std::string& path, AttributeDirectory* in) : name(path.c_str()), native(&path) {
    const char* last = nullptr;
    const int fd = in ? in->Hold(path, last) : -1;
    if (fd >= 0) dirFd = fd, name = last, held = in;
  }
  // The whole path from now on: the held directory no longer holds the name.
  void Unhold() { dirFd = AT_FDCWD, name = native->c_str(), held = nullptr; }
};

// The mode of the entry itself: a link put in the file's place meanwhile is not followed.
// A sandbox that filters calls it does not know may answer EPERM for them: the older call then
// decides, and the newer one is not asked again once the older one succeeded where it failed.
int ChmodEntry(const Entry& entry, mode_t mode) {
  if (g_haveFchmodat2.load(std::memory_order_relaxed)) {
    if (syscall(SYS_fchmodat2, entry.dirFd, entry.name, mode, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    if (errno != ENOSYS && errno != EPERM) return errno;
    if (errno == ENOSYS) g_haveFchmodat2.store(false, std::memory_order_relaxed);
    if (fchmodat(entry.dirFd, entry.name, mode, 0) != 0) return errno;
    g_haveFchmodat2.store(false, std::memory_order_relaxed);
    return 0;
  }
  return fchmodat(entry.dirFd, entry.name, mode, 0) == 0 ? 0 : errno;
}

struct XattrSetArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

// Stores the attribute bits on the entry itself (no value left for none).
APIRET WriteEntryAttrib(const Entry& entry, ULONG bits) {
  char text[16];
  // The terminating NUL is part of the value, as the file servers that share it write it.
  const int n = bits ? std::snprintf(text, sizeof text, "0x%x", unsigned(bits)) + 1 : 0;
  int rc = -1;
  bool done = false;
  if (entry.held && g_haveSetxattrat.load(std::memory_order_relaxed)) {
    const XattrSetArgs args{reinterpret_cast<std::uintptr_t>(text), std::uint32_t(n), 0};
    rc = bits ? int(syscall(SYS_setxattrat, entry.dirFd, entry.name, AT_SYMLINK_NOFOLLOW, kDosAttribName, &args,
                            sizeof args))
              : int(syscall(SYS_removexattrat, entry.dirFd, entry.name, AT_SYMLINK_NOFOLLOW, kDosAttribName));
    if (rc != 0 && errno == ENOSYS) g_haveSetxattrat.store(false, std::memory_order_relaxed);
    done = rc == 0 || (errno != ENOSYS && errno != EPERM);
  }
  if (!done) {
    const char* path = entry.native->c_str();
    rc = bits ? lsetxattr(path, kDosAttribName, text, std::size_t(n), 0) : lremovexattr(path, kDosAttribName);
    // Refused as a call, not for the file: the path form from now on.
    if (rc == 0 && entry.held) g_haveSetxattrat.store(false, std::memory_order_relaxed);
  }
  if (rc == 0) return NO_ERROR;
  if (!bits && (errno == ENODATA || errno == ENOTSUP)) return NO_ERROR;
  return ApiretFromErrno(errno);
}

}  // namespace

APIRET SetLastWriteTime(const char* path, const LocalDateTime& when, FDATE* writtenDate, FTIME* writtenTime,
                        AttributeDirectory* in) {
  if (!path || !IsValidDateTime(when)) return ERROR_INVALID_PARAMETER;
  std::string native;
  if (APIRET rc = ToNativePathUnprobed(path, native)) return rc;
  struct tm local {};
  local.tm_year = when.year - 1900;
  local.tm_mon = when.month - 1;
  local.tm_mday = when.day;
  local.tm_hour = when.hour;
  local.tm_min = when.minute;
  local.tm_sec = when.second;
  local.tm_isdst = -1;
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = mktime(&local);
  Entry entry(native, in);
  int rc = utimensat(entry.dirFd, entry.name, times, AT_SYMLINK_NOFOLLOW);
  // A held directory gone or replaced since: the path decides.
  if (rc != 0 && entry.held && (errno == ENOENT || errno == ENOTDIR)) {
    entry.Unhold();
    rc = utimensat(AT_FDCWD, native.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  if (rc != 0) return FailureOf(path, native, errno);
  FDATE date{};
  FTIME time{};
  ToFileDateTime(times[1].tv_sec, date, time);
  if (writtenDate) *writtenDate = date;
  if (writtenTime) *writtenTime = time;
  return NO_ERROR;
}

APIRET ChangeFileAttributes(const char* path, ULONG set, ULONG clear, ULONG* after, AttributeDirectory* in) {
  if (!path) return ERROR_INVALID_PARAMETER;
  constexpr ULONG kChangeable = FILE_READONLY | kStoredBits;
  set &= kChangeable;
  clear &= kChangeable & ~set;
  std::string native;
  if (APIRET rc = ToNativePathUnprobed(path, native)) return rc;
  Entry entry(native, in);
  // The entry itself: attributes and permissions of a link would land on its target.
  struct statx stx;
  constexpr int kStatFlags = AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW;
  int rc = statx(entry.dirFd, entry.name, kStatFlags, STATX_TYPE | STATX_MODE, &stx);
  // A held directory gone or replaced since: the path decides.
  if (rc != 0 && entry.held && (errno == ENOENT || errno == ENOTDIR)) {
    entry.Unhold();
    rc = statx(AT_FDCWD, native.c_str(), kStatFlags, STATX_TYPE | STATX_MODE, &stx);
  }
  if (rc != 0) return FailureOf(path, native, errno);
  if (S_ISLNK(stx.stx_mode)) return ERROR_NOT_SUPPORTED;
  const char* name = LastName(native);
  const bool dotName = name[0] == '.';
  if (dotName && (clear & FILE_HIDDEN)) return ERROR_INVALID_NAME;

  ULONG current = (stx.stx_mode & S_IWUSR ? 0 : FILE_READONLY) | (dotName ? FILE_HIDDEN : 0), storedRaw = 0;
  bool xattrs = true;
  const dev_t device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  // A file system that refused the attribute in this directory is not asked again.
  const XattrRead read = entry.held && entry.held->Refuses(device)
                             ? XattrRead::kUnsupported
                             : entry.held ? ReadDosAttrib(entry.dirFd, entry.name, entry.held->Path(), false, storedRaw)
                                          : ReadDosAttrib(-1, native.c_str(), {}, false, storedRaw);
  switch (read) {
    case XattrRead::kFound: current |= storedRaw & kStoredBits; break;
    case XattrRead::kUnsupported:
      xattrs = false;
      if (entry.held) entry.held->RefusedOn(device);
      break;
    case XattrRead::kAbsent: storedRaw = 0; break;
  }
  const ULONG want = ((current & ~clear) | set) & kChangeable;
  ULONG stored = want & (FILE_SYSTEM | FILE_ARCHIVED);
  if ((want & FILE_HIDDEN) && !dotName) stored |= FILE_HIDDEN;
  if (stored != 0 && !xattrs) return ERROR_EAS_NOT_SUPPORTED;
  const bool wantReadOnly = want & FILE_READONLY;
  ULONG newRaw = (storedRaw & ~(kStoredBits | FILE_READONLY)) | stored;
  if (newRaw != 0 && wantReadOnly) newRaw |= FILE_READONLY;
  const bool rawChanges = xattrs && newRaw != storedRaw;

  const mode_t mode = stx.stx_mode & 07777;
  const mode_t wanted = wantReadOnly ? mode & ~mode_t(S_IWUSR) : mode | S_IWUSR;
  mode_t now = mode;
  // The extended attribute is written while the owner may write the file.
  if ((rawChanges || !wantReadOnly) && !(now & S_IWUSR)) {
    if (int err = ChmodEntry(entry, now | S_IWUSR)) return ApiretFromErrno(err);
    now |= S_IWUSR;
  }
  if (rawChanges) {
    if (APIRET rc = WriteEntryAttrib(entry, newRaw)) {
      if (now != mode) ChmodEntry(entry, mode);
      return rc;
    }
  }
  if (now != wanted)
    if (int err = ChmodEntry(entry, wanted)) return ApiretFromErrno(err);
  if (after) *after = want | (dotName ? FILE_HIDDEN : 0);
  return NO_ERROR;
}

}  // namespace platform
