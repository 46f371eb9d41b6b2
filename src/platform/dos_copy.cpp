#include "platform/dos_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/drive_map.h"

namespace {

// A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With a handler
// the write fails with EFBIG instead and the copy answers "disk full". A handler and not
// SIG_IGN: an ignored signal would stay ignored in every child the program starts.
void OnFileSizeSignal(int) {}

void CatchFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnFileSizeSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &sa, nullptr);
  });
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name in the target's directory that nobody else uses; the leading dot keeps it out of
// listings while the copy runs.
std::string TemporaryName(const std::string& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = platform::NativeBaseName(target);
  // Room for the dot and the suffix within one name component.
  if (name.size() > 200) name.resize(200);
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kChars[rng() % (sizeof kChars - 1)];
  std::string dir = platform::NativeDirectoryOf(target);
  return (dir == "/" ? "" : dir) + "/." + name + ".corvalin-" + suffix;
}

constexpr std::string_view kTemporaryMark = ".corvalin-";
constexpr std::size_t kSuffixLength = 6;

// Exactly the form TemporaryName makes: ".", a name, ".corvalin-" and six letters or digits.
bool IsTemporaryName(std::string_view name) {
  if (name.size() < 1 + 1 + kTemporaryMark.size() + kSuffixLength || name[0] != '.') return false;
  const std::size_t mark = name.size() - kSuffixLength - kTemporaryMark.size();
  if (name.substr(mark, kTemporaryMark.size()) != kTemporaryMark) return false;
  for (char c : name.substr(name.size() - kSuffixLength))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A named temporary is locked while its copy runs, so that the clean-up below never takes one
// that another copy (of this or another instance) is still writing.
void MarkInUse(int fd) { flock(fd, LOCK_EX | LOCK_NB); }

// Removes the temporaries a killed copy left in the directory: regular files of ours, by their
// exact name form, that no running copy holds. Once per directory and process.
void RemoveLeftoverTemporaries(const std::string& dir) {
  static std::mutex mutex;
  static std::set<std::string> done;
  {
    std::lock_guard lock(mutex);
    if (!done.insert(dir).second) return;
  }
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* listing = fdopendir(dup(dirFd));
  if (!listing) {
    close(dirFd);
    return;
  }
  std::vector<std::string> found;
  while (dirent* entry = readdir(listing))
    if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && IsTemporaryName(entry->d_name))
      found.emplace_back(entry->d_name);
  closedir(listing);
  const uid_t euid = geteuid();
  for (const std::string& name : found) {
    const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st, now;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == euid && st.st_nlink == 1 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameInode(st, now))
      unlinkat(dirFd, name.c_str(), 0);
    close(fd);
  }
  close(dirFd);
}

// Where a copy or move goes: the target itself, or the source's name inside a target
// directory. Answers the final native target and its lstat (exists false when absent).
struct Target {
  std::string path;
  bool exists = false;
  struct stat st {};
  struct stat followed {};
  bool followedOk = false;
  dev_t directoryDevice = 0;  // of the target's directory, when the target named it
  bool directoryKnown = false;
  bool directoryTrusted = false;  // taken from the last copy, not looked at
  bool probed = true;             // false: exists is not known, the name was not looked up
};

// The directory this thread's last copy went into: a copy of many files into one directory
// looks at it once. Stale knowledge does no harm: a vanished or replaced directory fails the
// steps that follow (nothing is ever replaced unasked), and the copy then looks again.
struct KnownDirectory {
  std::string path;
  dev_t device = 0;
  // New names are not looked up before the copy: the link that names the new file fails on an
  // existing one. Off once a name there was found taken (a copy over an older copy), so that
  // the copy of such a directory is not made twice over.
  bool linkFirst = true;
};
thread_local KnownDirectory t_knownDirectory;

// With unprobed, a target inside a known directory is not looked up: out.exists stays false and
// out.probed tells so.
APIRET ResolveTarget(const std::string& source, std::string target, Target& out, bool trustKnown = false,
                     bool unprobed = false) {
  struct stat st;
  const bool known = trustKnown && !target.empty() && t_knownDirectory.path == target;
  if (known || (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    if (!known && trustKnown) t_knownDirectory = {target, st.st_dev};
    out.directoryDevice = known ? t_knownDirectory.device : st.st_dev;
    out.directoryKnown = true;
    out.directoryTrusted = known;
    if (target.empty() || target.back() != '/') target += '/';
    target += platform::NativeBaseName(source);
  }
  out.path = target;
  if (unprobed && out.directoryKnown) {
    out.probed = false;
    return NO_ERROR;
  }
  if (lstat(target.c_str(), &out.st) == 0) {
    out.exists = true;
    out.followedOk = stat(target.c_str(), &out.followed) == 0;
    return NO_ERROR;
  }
  // A missing directory shows when the new file is made there.
  return errno == ENOENT ? NO_ERROR : ApiretFromErrno(errno);
}

// One file under both names: the entries themselves, or what they lead to.
bool SameFile(const std::string& source, const struct stat& sourceSt, const Target& target) {
  if (!target.exists) return false;
  if (SameInode(sourceSt, target.st)) return true;
  struct stat followed;
  if (target.followedOk && stat(source.c_str(), &followed) == 0 && SameInode(followed, target.followed))
    return true;
  return false;
}

bool FallBackFromFastCopy(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

// Copies the data of in (size bytes when it was opened) to out from offset 0. Answers 0 or an
// errno.
// The pair of file systems that refused the last clone: a copy of many files between them asks
// only once.
struct NoClone {
  dev_t from = 0, to = 0;
  bool known = false;
};
thread_local NoClone t_noClone;

thread_local platform::CopyProgress t_progress;
// Data moves in chunks of this size while someone follows the progress.
constexpr off_t kProgressChunk = 16 << 20;

// The progress after a chunk; false when the copy is to stop.
bool Progressed(off_t done, off_t size) {
  return !t_progress || t_progress(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(size > done ? size : done));
}

// Copies length bytes at offset from in to out at the same offset. Answers 0 or an errno;
// done grows by what was copied.
int CopyRange(int in, int out, off_t offset, off_t length, off_t& done, off_t size, bool& fast,
              std::unique_ptr<char[]>& buffer) {
  const off_t end = offset + length;
  const size_t chunk = t_progress ? kProgressChunk : 1 << 30;
  while (offset < end && fast) {
    loff_t inOff = offset, outOff = offset;
    const ssize_t n = copy_file_range(in, &inOff, out, &outOff, std::min<off_t>(end - offset, chunk), 0);
    if (n > 0) {
      offset += n;
      done += n;
      if (!Progressed(done, size)) return ECANCELED;
      continue;
    }
    if (n == 0) return 0;  // the file got shorter meanwhile
    if (errno == EINTR) continue;
    if (!FallBackFromFastCopy(errno)) return errno;
    fast = false;
  }
  constexpr size_t kBuffer = 1 << 20;
  while (offset < end) {
    if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
    const ssize_t n = pread(in, buffer.get(), std::min<off_t>(end - offset, kBuffer), offset);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t put = 0; put < n;) {
      const ssize_t w = pwrite(out, buffer.get() + put, static_cast<size_t>(n - put), offset + put);
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      put += w;
    }
    offset += n;
    done += n;
    if (!Progressed(done, size)) return ECANCELED;
  }
  return 0;
}

// A file with holes: only its data extents are copied, the holes stay holes, and the size is
// set last so that a trailing hole is kept. Answers -1 when the file system cannot tell where
// the data lies (the caller copies every byte), else 0 or an errno.
int CopySparse(int in, int out, off_t size) {
  off_t done = 0;
  bool fast = true;
  std::unique_ptr<char[]> buffer;
  for (off_t at = 0; at < size;) {
    const off_t data = lseek(in, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // nothing but hole up to the end
      return at == 0 && (errno == EINVAL || errno == EOPNOTSUPP) ? -1 : errno;
    }
    if (data >= size) break;
    off_t hole = lseek(in, data, SEEK_HOLE);
    if (hole < 0) return errno;
    if (hole > size) hole = size;  // the file as it was when opened
    if (int err = CopyRange(in, out, data, hole - data, done, size, fast, buffer)) return err;
    at = hole;
  }
  if (ftruncate(out, size) != 0) return errno;
  return Progressed(size, size) ? 0 : ECANCELED;
}

int CopyData(int in, int out, off_t size, blkcnt_t blocks, dev_t from, const Target& target) {
  const bool refused = target.directoryKnown && t_noClone.known && t_noClone.from == from &&
                       t_noClone.to == target.directoryDevice;
  if (size > 0 && !refused) {
    if (ioctl(out, FICLONE, in) == 0) return 0;
    if (target.directoryKnown && (FallBackFromFastCopy(errno) || errno == ENOTTY)) t_noClone = {from, target.directoryDevice, true};
  }
  // Fewer blocks than the size needs: there are holes (a file fully written never has fewer).
  if (size > 0 && blocks * 512 < size) {
    const int err = CopySparse(in, out, size);
    if (err >= 0) return err;
  }
  off_t total = 0;
  bool fast = true;
  const size_t chunk = t_progress ? kProgressChunk : 1 << 30;
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, chunk, 0);
    if (n > 0) {
      total += n;
      if (!Progressed(total, size)) return ECANCELED;
      if (total >= size) break;  // the file as it was when opened
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (total == 0 && FallBackFromFastCopy(errno)) {
      fast = false;
      break;
    }
    return errno;
  }
  // Pseudo files report no size and copy nothing through the fast path: read them to the end.
  // An empty file ends at the first read, into a small buffer: the large one, made for every
  // empty file, cost more than the rest of its copy.
  if (fast && total > 0) return 0;
  char small[4096];
  std::unique_ptr<char[]> large;
  char* buffer = small;
  size_t capacity = sizeof small;
  off_t copied = 0;
  for (;;) {
    if (copied > 0 && !large) {
      large = std::make_unique_for_overwrite<char[]>(1 << 20);
      buffer = large.get();
      capacity = 1 << 20;
    }
    ssize_t n = read(in, buffer, capacity);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += w;
    }
    copied += n;
    if (!Progressed(copied, size)) return ECANCELED;
  }
}

bool Unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// The user.* extended attributes. A file system without them is no error for the copy.
int CopyUserXattrs(int in, int out) {
  ssize_t size = flistxattr(in, nullptr, 0);
  if (size < 0) return Unsupported(errno) ? 0 : errno;
  if (size == 0) return 0;
  std::vector<char> names(static_cast<size_t>(size));
  size = flistxattr(in, names.data(), names.size());
  if (size < 0) return Unsupported(errno) ? 0 : errno;
  std::vector<char> value;
  for (ssize_t pos = 0; pos < size; pos += static_cast<ssize_t>(std::strlen(names.data() + pos)) + 1) {
    const char* name = names.data() + pos;
    if (std::strncmp(name, "user.", 5) != 0) continue;
    ssize_t len = fgetxattr(in, name, nullptr, 0);
    if (len < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return errno;
    }
    value.resize(static_cast<size_t>(len) + 1);
    len = fgetxattr(in, name, value.data(), value.size());
    if (len < 0) return errno == ENODATA ? 0 : errno;
    if (fsetxattr(out, name, value.data(), static_cast<size_t>(len), 0) != 0) {
      if (Unsupported(errno)) return 0;
      return errno;
    }
  }
  return 0;
}

int SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return err == EINVAL ? 0 : err;  // some file systems cannot sync a directory
}

// Puts a complete temporary under the target's name. Without replace an existing target is
// never overwritten (EEXIST).
int Install(const std::string& temporary, const std::string& target, bool replace) {
  if (replace) return rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
  return platform::RenameNoReplace(temporary, target);
}

APIRET CopySymlink(const std::string& source, const struct stat& sourceSt, const Target& target,
                   bool durable) {
  std::vector<char> buffer(static_cast<size_t>(sourceSt.st_size > 0 ? sourceSt.st_size : 255) + 1);
  ssize_t len;
  for (;;) {
    len = readlink(source.c_str(), buffer.data(), buffer.size());
    if (len < 0) return ApiretFromErrno(errno);
    if (static_cast<size_t>(len) < buffer.size()) break;
    buffer.resize(buffer.size() * 2);
  }
  std::string linkText(buffer.data(), static_cast<size_t>(len));
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = TemporaryName(target.path);
    if (symlink(linkText.c_str(), temporary.c_str()) == 0) break;
    if (errno == ENOENT) return ERROR_PATH_NOT_FOUND;
    if (errno != EEXIST || attempt > 100) return ApiretFromErrno(errno);
  }
  if (geteuid() == 0) lchown(temporary.c_str(), sourceSt.st_uid, sourceSt.st_gid);
  struct timespec times[2] = {sourceSt.st_atim, sourceSt.st_mtim};
  utimensat(AT_FDCWD, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
  if (int err = Install(temporary, target.path, target.exists)) {
    unlink(temporary.c_str());
    return err == EEXIST ? ERROR_ACCESS_DENIED : ApiretFromErrno(err);
  }
  if (durable) SyncDirectory(platform::NativeDirectoryOf(target.path));
  return NO_ERROR;
}

// An unnamed file in dir when the file system has them (fd only, name empty), else a named
// temporary created exclusively. An unnamed file may have its final mode at once (nobody sees
// it before it is complete); a named one is the owner's alone until then.
int CreateTemporary(const Target& target, mode_t mode, std::string& name) {
  std::string dir = platform::NativeDirectoryOf(target.path);
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) {
    if (target.exists) MarkInUse(fd);  // it gets a temporary name before it replaces the target
    name.clear();
    return fd;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(target.path);
    fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) MarkInUse(fd);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the unnamed file a name: the target's when it must not replace anything, else a
// temporary one that is renamed over the target.
int NameUnnamed(int fd, const Target& target, std::string& name) {
  std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target.exists ? TemporaryName(target.path) : target.path;
    // The descriptor itself where allowed, else its /proc name (no lookup through procfs).
    int rc = linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (rc != 0 && (errno == ENOENT || errno == EPERM))
      rc = linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (rc == 0) return 0;
    const int err = errno;
    if (err != EEXIST || !target.exists) {
      // The name tried was the target's own: not this copy's to remove when it fails, also
      // not when another file took it meanwhile.
      if (!target.exists) name.clear();
      return err;
    }
  }
  return EEXIST;
}

// The process's umask, read without changing it (umask() itself would, for every thread).
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    mode_t m = 022;
    if (FILE* f = fopen("/proc/self/status", "re")) {
      char line[128];
      unsigned value;
      while (fgets(line, sizeof line, f))
        if (sscanf(line, "Umask: %o", &value) == 1) {
          m = static_cast<mode_t>(value);
          break;
        }
      fclose(f);
    }
    return m;
  }();
  return mask;
}

APIRET CopyRegular(const std::string& source, const Target& target, bool durable) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return ApiretFromErrno(errno);
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return ERROR_ACCESS_DENIED;
  }
  std::string name;
  // Special bits and bits the umask takes are set by fchmod after the data.
  const mode_t mode = st.st_mode & 07777;
  const bool modeAtCreation = (mode & 07000) == 0 && (mode & ProcessUmask()) == 0 && (mode & 0600) == 0600;
  int out = CreateTemporary(target, modeAtCreation ? mode : 0600, name);
  if (out < 0) {
    int err = errno;
    close(in);
    return err == ENOENT ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(err);
  }
  bool unnamed = name.empty();
  int err = CopyData(in, out, st.st_size, st.st_blocks, st.st_dev, target);
  if (!err) err = CopyUserXattrs(in, out);
  static const uid_t euid = geteuid();
  static const gid_t egid = getegid();
  if (!err && euid == 0 && (st.st_uid != euid || st.st_gid != egid) && fchown(out, st.st_uid, st.st_gid) != 0)
    err = errno;
  if (!err && !(modeAtCreation && unnamed) && fchmod(out, mode) != 0) err = errno;
  if (!err) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0) err = errno;
  }
  // One good copy is at stake when the new file replaces the old one.
  if (!err && (durable || target.exists) && fdatasync(out) != 0) err = errno;
  if (!err && unnamed) {
    err = NameUnnamed(out, target, name);
    if (!err && !target.exists) name.clear();  // already under the target's name
  }
  close(in);
  if (close(out) != 0 && !err) err = errno;
  if (!err && !name.empty()) err = Install(name, target.path, target.exists);
  if (err) {
    if (!name.empty()) unlink(name.c_str());
    if (err == ECANCELED) return ERROR_INTERRUPT;
    return err == EEXIST ? ERROR_ACCESS_DENIED : ApiretFromErrno(err);
  }
  if (durable) {
    if (int dirErr = SyncDirectory(platform::NativeDirectoryOf(target.path))) return ApiretFromErrno(dirErr);
  }
  return NO_ERROR;
}

// Both paths in native form. The source drive's root is looked at only when the service failed
// as a missing drive would make it fail (a copy of many files saves a lookup each); the target's
// is looked at first, since a missing root would otherwise read as a new file name in its parent
// (the copy looks at it only when the target is no directory).
APIRET ToNative(const char* source, const char* target, std::string& from, std::string& to,
                bool probeTarget = true) {
  if (APIRET rc = platform::ToNativePathUnprobed(source ? source : "", from)) return rc;
  return probeTarget ? platform::ToNativePath(target ? target : "", to)
                     : platform::ToNativePathUnprobed(target ? target : "", to);
}

APIRET NotReadyOr(APIRET rc, const char* source, const char* target) {
  if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND) return rc;
  std::string native;
  for (const char* path : {source, target})
    if (platform::ToNativePath(path ? path : "", native) == ERROR_NOT_READY) return ERROR_NOT_READY;
  return rc;
}

APIRET CopyOnce(const std::string& from, const struct stat& sourceSt, const std::string& to, ULONG option,
                const char* driveTarget, bool trustKnown, bool& trusted) {
  Target dest;
  // A file into the directory of the last copy: its name is taken or not when the copy links it.
  const bool linkFirst = trustKnown && S_ISREG(sourceSt.st_mode) && t_knownDirectory.linkFirst &&
                         !to.empty() && t_knownDirectory.path == to;
  APIRET resolved = ResolveTarget(from, to, dest, trustKnown, linkFirst);
  trusted = dest.directoryTrusted;
  if (resolved) return resolved;
  const bool durable = (option & DCPY_DURABLE) != 0;
  if (!dest.probed) {
    RemoveLeftoverTemporaries(platform::NativeDirectoryOf(dest.path));
    const APIRET rc = CopyRegular(from, dest, durable);
    if (rc == NO_ERROR || rc == ERROR_INTERRUPT) return rc;
    // A name taken, or a failure that an existing target must be told before: looked up now,
    // and the rules for an existing target decide.
    t_knownDirectory.linkFirst = false;
    dest = {};
    if (APIRET again = ResolveTarget(from, to, dest, trustKnown)) return again;
  }
  // An existing target directory shows its drive is there.
  std::string probed;
  if (!dest.directoryKnown && driveTarget)
    if (APIRET rc = platform::ToNativePath(driveTarget, probed)) return rc;
  if (SameFile(from, sourceSt, dest)) return ERROR_SAME_FILE;
  if (dest.exists) {
    if (S_ISDIR(dest.st.st_mode)) return ERROR_ACCESS_DENIED;  // never replaced by a file
    if (!(option & DCPY_EXISTING)) return ERROR_ACCESS_DENIED;
  }
  RemoveLeftoverTemporaries(platform::NativeDirectoryOf(dest.path));
  if (S_ISLNK(sourceSt.st_mode)) return CopySymlink(from, sourceSt, dest, durable);
  return CopyRegular(from, dest, durable);
}

APIRET CopyNative(const std::string& from, const std::string& to, ULONG option, const char* driveTarget) {
  struct stat sourceSt;
  if (lstat(from.c_str(), &sourceSt) != 0) return ApiretFromErrno(errno);
  if (!S_ISREG(sourceSt.st_mode) && !S_ISLNK(sourceSt.st_mode)) return ERROR_ACCESS_DENIED;
  bool trusted = false;
  const APIRET rc = CopyOnce(from, sourceSt, to, option, driveTarget, true, trusted);
  // A directory gone or replaced since the last copy: looked at again, as if never known.
  if (trusted && (rc == ERROR_PATH_NOT_FOUND || rc == ERROR_FILE_NOT_FOUND)) {
    t_knownDirectory = {};
    return CopyOnce(from, sourceSt, to, option, driveTarget, false, trusted);
  }
  return rc;
}

APIRET MoveNative(const std::string& from, const std::string& to) {
  struct stat sourceSt;
  if (lstat(from.c_str(), &sourceSt) != 0) return ApiretFromErrno(errno);
  Target dest;
  if (APIRET rc = ResolveTarget(from, to, dest)) return rc;
  // rename() between two names of one file does nothing and reports success.
  if (SameFile(from, sourceSt, dest)) return ERROR_SAME_FILE;
  if (dest.exists) return ERROR_ACCESS_DENIED;
  const int err = platform::RenameNoReplace(from, dest.path);
  if (err == 0) return NO_ERROR;
  if (err == EEXIST || err == ENOTEMPTY) return ERROR_ACCESS_DENIED;
  if (err == ENOENT) {
    struct stat st;
    return lstat(from.c_str(), &st) != 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  return ApiretFromErrno(err);
}

}  // namespace

APIRET DosCopy(const char* source, const char* target, ULONG option) {
  CatchFileSizeSignal();
  std::string from, to;
  if (APIRET rc = ToNative(source, target, from, to, false)) return rc;
  return NotReadyOr(CopyNative(from, to, option, target ? target : ""), source, target);
}

APIRET DosMove(const char* source, const char* target) {
  std::string from, to;
  if (APIRET rc = ToNative(source, target, from, to)) return rc;
  return NotReadyOr(MoveNative(from, to), source, target);
}

namespace platform {

APIRET RenameFile(const char* source, const char* target) {
  std::string from, to;
  if (APIRET rc = ToNative(source, target, from, to)) return rc;
  struct stat sourceSt;
  if (lstat(from.c_str(), &sourceSt) != 0) return NotReadyOr(ApiretFromErrno(errno), source, target);
  const int err = RenameNoReplace(from, to);
  if (err == 0) return NO_ERROR;
  if (err != EEXIST && err != ENOTEMPTY) return NotReadyOr(ApiretFromErrno(err), source, target);
  struct stat targetSt;
  if (lstat(to.c_str(), &targetSt) != 0 || !SameInode(sourceSt, targetSt)) return ERROR_ACCESS_DENIED;
  // One entry under both spellings (a single link cannot have two names): a change of case on a
  // file system that ignores it, or the name itself. Two links of one file stay as they are.
  if (sourceSt.st_nlink != 1 || S_ISDIR(sourceSt.st_mode)) return ERROR_SAME_FILE;
  return rename(from.c_str(), to.c_str()) == 0 ? NO_ERROR : ApiretFromErrno(errno);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  return RenameNoReplaceByLink(from, to);
}

int RenameNoReplaceByLink(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    // A hard link fails on an existing name, so nothing is ever replaced.
    if (link(from.c_str(), to.c_str()) == 0) {
      if (unlink(from.c_str()) == 0) return 0;
      const int err = errno;
      unlink(to.c_str());
      return err;
    }
    // File systems without hard links fall through to the checked rename.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  }
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

CopyProgressScope::CopyProgressScope(CopyProgress progress) : previous_(std::move(t_progress)) {
  t_progress = std::move(progress);
}

CopyProgressScope::~CopyProgressScope() { t_progress = std::move(previous_); }

APIRET StampRegularFile(const char* path, FileStamp& stamp) {
  stamp = FileStamp{};
  std::string native;
  if (APIRET rc = ToNativePath(path ? path : "", native)) return rc;
  const int fd = open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? ERROR_ACCESS_DENIED : ApiretFromErrno(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ERROR_ACCESS_DENIED;
  }
  std::uint64_t digest = 1469598103934665603ull;  // FNV-1a
  std::vector<unsigned char> buffer(65536);
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const APIRET rc = ApiretFromErrno(errno);
      close(fd);
      return rc;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) digest = (digest ^ buffer[static_cast<std::size_t>(i)]) * 1099511628211ull;
  }
  close(fd);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.digest = digest;
  return NO_ERROR;
}

bool IsCopyTemporary(std::string_view name) { return IsTemporaryName(name); }

}  // namespace platform
