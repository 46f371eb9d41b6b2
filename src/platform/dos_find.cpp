// Directory search: one open directory per search handle, entries packed into the caller's
// buffer straight from readdir and a statx relative to the directory descriptor.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <atomic>

#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/drive_map_state.h"
#include "platform/file_attrs.h"
#include "platform/find_match.h"
#include "platform/parallel.h"

namespace {

constexpr std::size_t kNameOffset = offsetof(FILEFINDBUF3, achName);
constexpr std::size_t kMaxHandles = 1024;
constexpr ULONG kMayHaveBits = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
// Names read ahead of the caller; their stat and attribute reads run on several cores, since
// the kernel's per-name lookups are most of a large directory's listing time. Few at first, so
// that the first files show at once, then more, so that a large directory wakes the helpers
// seldom.
constexpr std::size_t kReadAhead = 128;
constexpr std::size_t kReadAheadMost = 2048;
constexpr std::size_t kParallelFrom = 16;

struct Candidate {
  unsigned char type;
  char name[CCHMAXPATHCOMP];
};

struct Search {
  std::mutex mutex;
  int dirFd = -1;
  DIR* dir = nullptr;
  std::string nativeDir;
  std::string pattern;
  bool wild = false;
  bool matchAll = false;
  ULONG mask = 0;
  std::once_flag deviceOnce;
  std::uint32_t devMajor = 0, devMinor = 0;  // of the searched directory, for FIND_SAME_FILE_SYSTEM
  int dotsPending = 0;  // "." and ".." still to report
  std::atomic<bool> xattrs{true};  // cleared once the file system says it has none
  bool exactDone = false;
  bool hasPending = false;
  FILEFINDBUF3 pending;
  std::vector<Candidate> candidates;
  std::size_t ahead = 0;  // names read ahead the last time
  std::vector<FILEFINDBUF3> ready;  // entries made ahead, in directory order
  std::vector<char> accepted;
  std::size_t readyPos = 0;

  ~Search() {
    if (dir)
      closedir(dir);
    else if (dirFd >= 0)
      close(dirFd);
  }
};

struct HandleTable {
  std::mutex mutex;
  std::vector<std::shared_ptr<Search>> slots = std::vector<std::shared_ptr<Search>>(2);
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

std::shared_ptr<Search> Lookup(HDIR handle) {
  HandleTable& t = Handles();
  std::lock_guard lock(t.mutex);
  if (handle >= t.slots.size()) return nullptr;
  return t.slots[handle];
}

// Entries the type from the directory already rules out, without a stat.
bool Excluded(ULONG mask, unsigned char dtype) {
  const bool mustDirectory = mask & MUST_HAVE_DIRECTORY;
  if (dtype == DT_DIR && !(mask & FILE_DIRECTORY)) return true;
  if (dtype == DT_REG && mustDirectory) return true;
  if (dtype == DT_LNK && mustDirectory && (mask & FIND_NOFOLLOW_LINKS)) return true;
  return false;
}

// A mount point below the searched directory; the kernel tells it with the stat, older ones
// by the device.
bool OnOtherFileSystem(Search& s, const struct statx& stx) {
  if (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  std::call_once(s.deviceOnce, [&s] {
    struct statx own;
    if (statx(s.dirFd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_TYPE, &own) == 0) {
      s.devMajor = own.stx_dev_major;
      s.devMinor = own.stx_dev_minor;
    }
  });
  return stx.stx_dev_major != s.devMajor || stx.stx_dev_minor != s.devMinor;
}

// Whether name is a symbolic link; the directory's type when it tells, else the link's own stat.
bool IsLink(Search& s, const char* name, unsigned char dtype) {
  if (dtype != DT_UNKNOWN) return dtype == DT_LNK;
  struct stat own;
  return fstatat(s.dirFd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
}

// Builds one entry for name; answers false when the entry is excluded or has vanished.
bool MakeEntry(Search& s, const char* name, unsigned char dtype, FILEFINDBUF3& e) {
  const ULONG mask = s.mask;
  const ULONG must = (mask >> 8) & 0x37;
  // Types the directory already tells keep excluded entries from costing a stat.
  if (Excluded(mask, dtype)) return false;
  const bool noFollow = mask & FIND_NOFOLLOW_LINKS;

  struct statx stx;
  bool followed = !noFollow;
  if (noFollow) {
    if (statx(s.dirFd, name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
      return false;
  } else if (statx(s.dirFd, name, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
    // A link whose target is gone is listed as what it is.
    if (errno != ENOENT ||
        statx(s.dirFd, name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
      return false;
    followed = false;
  }
  if ((mask & FIND_SAME_FILE_SYSTEM) && OnOtherFileSystem(s, stx)) return false;
  FILESTATUS3 f;
  platform::FillFromStatx(stx, name, f);
  ULONG attr = f.attrFile;
  const bool directoryLink = (attr & FILE_DIRECTORY) && !(mask & FILE_DIRECTORY) && followed &&
                             (mask & FIND_DIRECTORY_LINKS) && IsLink(s, name, dtype);
  if ((attr & FILE_DIRECTORY) && !(mask & FILE_DIRECTORY) && !directoryLink) return false;
  if ((must & FILE_DIRECTORY) && !(attr & FILE_DIRECTORY)) return false;

  if (s.xattrs && !(mask & FIND_STAT_ATTRIBUTES_ONLY) && name[0] != '\0' && !(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))) {
    ULONG bits = 0;
    switch (platform::ReadDosAttrib(s.dirFd, name, s.nativeDir, followed, bits)) {
      case platform::XattrRead::kFound: attr |= bits & platform::kStoredBits; break;
      case platform::XattrRead::kUnsupported: s.xattrs.store(false, std::memory_order_relaxed); break;
      case platform::XattrRead::kAbsent: break;
    }
  }
  if ((attr & kMayHaveBits) & ~(directoryLink ? mask | FILE_DIRECTORY : mask)) return false;
  if ((attr & must) != must) return false;

  e.oNextEntryOffset = 0;
  f.attrFile = attr;
  platform::CopyStatus(f, e);
  std::size_t len = std::strlen(name);
  if (len > CCHMAXPATHCOMP - 1) return false;
  e.cchName = UCHAR(len);
  std::memcpy(e.achName, name, len + 1);
  return true;
}

// Reads the next names of the directory and makes their entries; false at the end.
bool ReadAhead(Search& s) {
  const std::size_t ahead = s.ahead = s.ahead ? std::min(s.ahead * 2, kReadAheadMost) : kReadAhead;
  s.candidates.resize(ahead);
  std::size_t n = 0;
  while (n < ahead) {
    struct dirent* d = readdir(s.dir);
    if (!d) break;
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    if (!s.matchAll && !platform::MatchWildcard(s.pattern, name)) continue;
    if (Excluded(s.mask, d->d_type)) continue;
    std::size_t len = std::strlen(name);
    if (len > CCHMAXPATHCOMP - 1) continue;
    s.candidates[n].type = d->d_type;
    std::memcpy(s.candidates[n].name, name, len + 1);
    ++n;
  }
  s.readyPos = 0;
  s.ready.resize(n);
  s.accepted.assign(n, 0);
  if (n == 0) return false;
  auto make = [&s](std::size_t i) {
    s.accepted[i] = MakeEntry(s, s.candidates[i].name, s.candidates[i].type, s.ready[i]);
  };
  // Waking the helpers costs more than a few lookups.
  if (n < kParallelFrom) {
    for (std::size_t i = 0; i < n; ++i) make(i);
  } else {
    platform::ParallelFor(n, make);
  }
  return true;
}

// The next entry of the search: one made ahead (valid until the next call) or, for the exact
// name and the dots, one made into scratch; nullptr at the end. No copy of a whole entry.
const FILEFINDBUF3* NextEntry(Search& s, FILEFINDBUF3& scratch) {
  if (!s.wild) {
    if (s.exactDone) return nullptr;
    s.exactDone = true;
    return MakeEntry(s, s.pattern.c_str(), DT_UNKNOWN, scratch) ? &scratch : nullptr;
  }
  while (s.dotsPending > 0) {
    const char* name = s.dotsPending == 2 ? "." : "..";
    --s.dotsPending;
    if (platform::MatchWildcard(s.pattern, name) && MakeEntry(s, name, DT_DIR, scratch)) return &scratch;
  }
  for (;;) {
    while (s.readyPos < s.ready.size()) {
      std::size_t i = s.readyPos++;
      if (s.accepted[i]) return &s.ready[i];
    }
    if (!ReadAhead(s)) return nullptr;
  }
}

APIRET Fill(Search& s, void* buffer, ULONG length, ULONG* count) {
  const ULONG wanted = *count;
  *count = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t used = 0;
  FILEFINDBUF3* previous = nullptr;
  ULONG n = 0;
  FILEFINDBUF3 local;
  while (n < wanted) {
    const FILEFINDBUF3* e;
    if (s.hasPending) {
      e = &s.pending;
    } else if (!(e = NextEntry(s, local))) {
      break;
    }
    std::size_t start = (used + 7) & ~std::size_t(7);
    std::size_t size = kNameOffset + e->cchName + 1;
    if (start + size > length) {
      if (e != &s.pending) {
        s.pending = *e;
        s.hasPending = true;
      }
      break;
    }
    std::memcpy(out + start, e, size);
    s.hasPending = false;
    auto* placed = reinterpret_cast<FILEFINDBUF3*>(out + start);
    placed->oNextEntryOffset = 0;
    if (previous) previous->oNextEntryOffset = ULONG(start - (reinterpret_cast<unsigned char*>(previous) - out));
    previous = placed;
    used = start + size;
    ++n;
  }
  *count = n;
  if (n > 0) return NO_ERROR;
  return s.hasPending ? ERROR_BUFFER_OVERFLOW : ERROR_NO_MORE_FILES;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

APIRET OpenSearch(const char* spec, ULONG attributes, std::shared_ptr<Search>& out) {
  std::string_view sv(spec);
  std::size_t sep = sv.find_last_of("\\/");
  std::string dirPart, pattern;
  if (sep != std::string_view::npos) {
    dirPart.assign(sv.substr(0, sep + 1));
    pattern.assign(sv.substr(sep + 1));
  } else if (sv.size() >= 2 && sv[1] == ':') {
    dirPart.assign(sv.substr(0, 2));
    pattern.assign(sv.substr(2));
  } else {
    dirPart = ".";
    pattern.assign(sv);
  }
  if (pattern.empty()) return ERROR_NO_MORE_FILES;
  if (pattern.size() > CCHMAXPATHCOMP - 1) return ERROR_FILENAME_EXCED_RANGE;

  std::string native;
  if (APIRET rc = platform::ToNativePath(dirPart, native)) return rc;
  bool isRoot;
  if (platform::IsNativeAbsolute(dirPart)) {
    native = platform::NormaliseNative(native);
    isRoot = native == "/";
    for (const auto& root : platform::CurrentDriveMap().roots)
      if (!root.empty() && root == native) isRoot = true;
  } else {
    int drive = 0;
    std::string rest;
    platform::ResolveDrivePath(dirPart, drive, rest);
    isRoot = rest.empty();
  }

  auto s = std::make_shared<Search>();
  s->wild = HasWildcards(pattern);
  s->pattern = std::move(pattern);
  s->matchAll = s->pattern == "*" || s->pattern == "*.*";
  s->mask = attributes;
  s->nativeDir = native;
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (s->wild ? 0 : O_PATH);
  s->dirFd = open(native.c_str(), flags);
  if (s->dirFd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
    return ApiretFromErrno(err);
  }
  if (s->wild) {
    s->dir = fdopendir(s->dirFd);
    if (!s->dir) {
      int err = errno;
      return ApiretFromErrno(err);
    }
    if (!isRoot && (attributes & FILE_DIRECTORY)) s->dotsPending = 2;
  }
  out = std::move(s);
  return NO_ERROR;
}

}  // namespace

APIRET DosFindEntry(const char* directory, std::string_view name, ULONG attributes, FILEFINDBUF3* entry) {
  if (!directory || !entry) return ERROR_INVALID_PARAMETER;
  if (name.empty() || name.size() > CCHMAXPATHCOMP - 1 || name.find('\0') != std::string_view::npos ||
      name.find('/') != std::string_view::npos || name == "." || name == "..")
    return ERROR_NO_MORE_FILES;
  std::string native;
  if (APIRET rc = platform::ToNativePath(directory, native)) return rc;
  Search s;
  s.mask = attributes;
  s.nativeDir = native;
  s.dirFd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_PATH);
  if (s.dirFd < 0) {
    const int err = errno;
    return err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(err);
  }
  const std::string own(name);
  return MakeEntry(s, own.c_str(), DT_UNKNOWN, *entry) ? NO_ERROR : ERROR_NO_MORE_FILES;
}

APIRET DosFindFirst(const char* spec, HDIR* handle, ULONG attributes, void* buffer, ULONG length, ULONG* count,
                    ULONG level) {
  if (!spec || !handle || !buffer || !count || *count == 0) return ERROR_INVALID_PARAMETER;
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  HandleTable& t = Handles();
  const HDIR requested = *handle;
  if (requested != HDIR_CREATE) {
    std::lock_guard lock(t.mutex);
    if (requested != HDIR_SYSTEM && (requested >= t.slots.size() || !t.slots[requested])) return ERROR_INVALID_HANDLE;
    if (requested < t.slots.size()) t.slots[requested].reset();  // reusing a handle ends its search
  }
  std::shared_ptr<Search> s;
  APIRET rc = OpenSearch(spec, attributes, s);
  if (rc == NO_ERROR) {
    std::lock_guard lock(s->mutex);
    rc = Fill(*s, buffer, length, count);
  } else {
    *count = 0;
  }
  if (rc != NO_ERROR) return rc;

  std::lock_guard lock(t.mutex);
  HDIR h = requested;
  if (requested == HDIR_CREATE) {
    h = 0;
    for (HDIR i = 2; i < t.slots.size(); ++i)
      if (!t.slots[i]) {
        h = i;
        break;
      }
    if (h == 0) {
      if (t.slots.size() >= kMaxHandles) return ERROR_NO_MORE_SEARCH_HANDLES;
      h = HDIR(t.slots.size());
      t.slots.emplace_back();
    }
  }
  t.slots[h] = std::move(s);
  *handle = h;
  return NO_ERROR;
}

APIRET DosFindNext(HDIR handle, void* buffer, ULONG length, ULONG* count) {
  if (!buffer || !count || *count == 0) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<Search> s = Lookup(handle);
  if (!s) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(s->mutex);
  return Fill(*s, buffer, length, count);
}

APIRET DosFindClose(HDIR handle) {
  HandleTable& t = Handles();
  std::shared_ptr<Search> s;
  {
    std::lock_guard lock(t.mutex);
    if (handle >= t.slots.size() || !t.slots[handle]) return ERROR_INVALID_HANDLE;
    s = std::move(t.slots[handle]);
  }
  return NO_ERROR;
}
