/*
 * Turns what Linux reports about a file into the date, size and attribute fields of the directory
 * services, and date fields back into a time. FillFromStatx works from the inode data and the name
 * alone and passes its times through ToFileDateTime, which leans on a per-thread cache of UTC
 * offsets; CopyStatus carries the result on into a search entry. The bits kept in the extended
 * attribute are a separate read through ReadDosAttrib, so a caller that wants both has to combine
 * them. One process-wide flag remembers whether the directory-relative read can be used.
 */
#include "platform/file_attrs.h"
#include "platform/dos_errors.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Days since 1970-01-01 to a civil date.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  // Counts from 1 March of year 0, so that a leap day is the last day of its counted year. Day 0
  // becomes 719468: era 4, day 135080 within it, March-based year 1969, day 306 of that year,
  // which gives month 1, day 1 and, with the correction for January and February, 1970.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = (long long)yoe + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int(yy + (m <= 2));
}

// The local offset changes only at hour boundaries in practice: one conversion per hour of
// file times instead of one per file.
long UtcOffsetAt(std::time_t t) {
  struct Slot {
    long long hour = -1;
    long offset = 0;
  };
  thread_local Slot cache[64];
  // Rounds down before 1970 too: -3601 gives hour -2, where plain division would give -1.
  long long hour = t >= 0 ? t / 3600 : (t - 3599) / 3600;
  // The low six bits pick the slot, so hours 64 apart replace each other. Being thread_local, the
  // cache needs no lock.
  Slot& slot = cache[std::size_t(hour) & 63];
  if (slot.hour != hour) {
    struct tm tmv;
    std::time_t probe = t;
    if (!localtime_r(&probe, &tmv)) return 0;
    slot.hour = hour;
    slot.offset = tmv.tm_gmtoff;
  }
  return slot.offset;
}

// getxattr relative to a directory descriptor (Linux 6.13); the path form is the fallback.
std::atomic<bool> g_haveGetxattrat{true};
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
// The kernel reads this layout directly, so the order and widths of the fields must stay.
struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

}  // namespace

void ToFileDateTime(std::time_t t, FDATE& date, FTIME& time) {
  long long local = (long long)t + UtcOffsetAt(t);
  // Floor division keeps secs within 0..86399 for negative times: local -1 is day -1, second
  // 86399.
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  long long secs = local - days * 86400;
  int y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  if (y < 1980) {
    y = 1980, m = 1, d = 1, secs = 0;
  } else if (y > 2107) {
    y = 2107, m = 12, d = 31, secs = 86399;
  }
  date.year = USHORT(y - 1980);
  date.month = USHORT(m);
  date.day = USHORT(d);
  time.hours = USHORT(secs / 3600);
  time.minutes = USHORT(secs / 60 % 60);
  // Stored in units of two seconds: 59 becomes 29 and reads back as 58.
  time.twosecs = USHORT(secs % 60 / 2);
}

std::time_t FromFileDateTime(FDATE date, FTIME time) {
  struct tm tmv {};
  // tm_year counts from 1900, the field from 1980. A zero month or day is read as 1, and tm_isdst
  // -1 leaves the question of summer time to mktime, which answers -1 on failure.
  tmv.tm_year = date.year + 80;
  tmv.tm_mon = date.month > 0 ? date.month - 1 : 0;
  tmv.tm_mday = date.day > 0 ? date.day : 1;
  tmv.tm_hour = time.hours;
  tmv.tm_min = time.minutes;
  tmv.tm_sec = time.twosecs * 2;
  tmv.tm_isdst = -1;
  return mktime(&tmv);
}

bool IsZeroDateTime(FDATE date, FTIME time) {
  return date.day == 0 && date.month == 0 && date.year == 0 && time.hours == 0 && time.minutes == 0 &&
         time.twosecs == 0;
}

bool ParseDosAttrib(const char* value, std::size_t length, ULONG& bits) {
  if (length < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return false;
  ULONG v = 0;
  std::size_t i = 2, digits = 0;
  // Stops after eight digits or at the first other byte, so trailing binary data does no harm:
  // "0x12" gives 18. bits stays untouched when the answer is false.
  for (; i < length && digits < 8; ++i, ++digits) {
    char c = value[i];
    int n;
    if (c >= '0' && c <= '9') n = c - '0';
    else if (c >= 'a' && c <= 'f') n = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') n = c - 'A' + 10;
    else break;
    v = v << 4 | ULONG(n);
  }
  if (digits == 0) return false;
  bits = v;
  return true;
}

XattrRead ReadDosAttrib(int dirFd, const char* name, std::string_view dirPath, bool followLinks, ULONG& bits) {
  char pathBuf[4096 + 256];
  const char* fullPath = name;
  bool relative = dirFd >= 0 && g_haveGetxattrat.load(std::memory_order_relaxed);
  auto read = [&](char* value, std::size_t size) -> ssize_t {
    if (relative) {
      XattrArgs args{reinterpret_cast<std::uintptr_t>(value), std::uint32_t(size), 0};
      const ssize_t n = syscall(SYS_getxattrat, dirFd, name, followLinks ? 0 : AT_SYMLINK_NOFOLLOW, kDosAttribName,
                                &args, sizeof args);
      // ENOSYS means the kernel lacks the call; EPERM is what some sandbox filters answer instead.
      // Either one turns the call off for the whole process, and this read goes on with a path.
      if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return n;
      g_haveGetxattrat.store(false, std::memory_order_relaxed);
      relative = false;
    }
    // The path is built once and kept for a second read with the larger buffer. The length check
    // leaves room for the slash and the NUL.
    if (dirFd >= 0 && fullPath == name) {
      const std::size_t nameLen = std::strlen(name);
      if (dirPath.size() + 1 + nameLen >= sizeof pathBuf) {
        errno = ENAMETOOLONG;
        return -1;
      }
      std::memcpy(pathBuf, dirPath.data(), dirPath.size());
      pathBuf[dirPath.size()] = '/';
      std::memcpy(pathBuf + dirPath.size() + 1, name, nameLen + 1);
      fullPath = pathBuf;
    }
    return followLinks ? getxattr(fullPath, kDosAttribName, value, size)
                       : lgetxattr(fullPath, kDosAttribName, value, size);
  };
  char value[64];
  ssize_t n = read(value, sizeof value);
  if (n < 0) {
    if (errno == ENOTSUP) return XattrRead::kUnsupported;
    if (errno == ERANGE) {
      // A long binary value: its text part is what counts.
      char big[512];
      n = read(big, sizeof big);
      if (n > 0 && ParseDosAttrib(big, std::size_t(n), bits)) return XattrRead::kFound;
    }
    // Other failures count as absent, including a value too long even for the second buffer.
    return XattrRead::kAbsent;
  }
  if (ParseDosAttrib(value, std::size_t(n), bits)) return XattrRead::kFound;
  return XattrRead::kAbsent;
}

void FillFromStatx(const struct statx& stx, const char* name, FILESTATUS3& out) {
  ToFileDateTime(stx.stx_mtime.tv_sec, out.fdateLastWrite, out.ftimeLastWrite);
  ToFileDateTime(stx.stx_atime.tv_sec, out.fdateLastAccess, out.ftimeLastAccess);
  // Without a birth time from the file system, the last write stands in for the creation date.
  if (stx.stx_mask & STATX_BTIME)
    ToFileDateTime(stx.stx_btime.tv_sec, out.fdateCreation, out.ftimeCreation);
  else
    out.fdateCreation = out.fdateLastWrite, out.ftimeCreation = out.ftimeLastWrite;
  bool dir = S_ISDIR(stx.stx_mode);
  out.cbFile = dir ? 0 : stx.stx_size;
  out.cbFileAlloc = dir ? 0 : stx.stx_blocks * 512ull;
  ULONG attr = 0;
  if (dir) attr |= FILE_DIRECTORY;
  if (!(stx.stx_mode & S_IWUSR)) attr |= FILE_READONLY;
  // Pipes, sockets and devices are no files to copy or open: the system kind, hidden from lists
  // that leave system files out.
  if (S_ISFIFO(stx.stx_mode) || S_ISSOCK(stx.stx_mode) || S_ISCHR(stx.stx_mode) || S_ISBLK(stx.stx_mode))
    attr |= FILE_SYSTEM;
  // name may be null, which leaves the hidden bit out; "." and ".." are never marked hidden.
  if (name && name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) attr |= FILE_HIDDEN;
  out.attrFile = attr;
}

void CopyStatus(const FILESTATUS3& status, FILEFINDBUF3& entry) {
  entry.fdateCreation = status.fdateCreation;
  entry.ftimeCreation = status.ftimeCreation;
  entry.fdateLastAccess = status.fdateLastAccess;
  entry.ftimeLastAccess = status.ftimeLastAccess;
  entry.fdateLastWrite = status.fdateLastWrite;
  entry.ftimeLastWrite = status.ftimeLastWrite;
  entry.cbFile = status.cbFile;
  entry.cbFileAlloc = status.cbFileAlloc;
  entry.attrFile = status.attrFile;
}

APIRET MissingTargetError(const std::string& native) {
  std::size_t slash = native.find_last_of('/');
  // "/a/b" is judged by "/a"; "/a", or a name without a slash, by the root.
  std::string parent = slash == 0 || slash == std::string::npos ? std::string("/") : native.substr(0, slash);
  struct stat st;
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace platform
