/*
 * Reads what the file system holds about one path or a directory's entries, and tells whether two
 * files hold the same bytes. Paths arrive in drive form and pass through ToNativePath before any
 * system call. StampEntry and ListStamped fill a StampedEntry by the same steps, so a change to
 * one usually belongs in the other. The functions share no state; failures come back as an APIRET,
 * except in TimeResolutionOf, which answers 0.
 */
#include "platform/tree_stamps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/dos_errors.h"
#include "platform/drive_info.h"
#include "platform/drive_map.h"
#include "platform/owned_fd.h"
#include "platform/regular_file.h"

namespace platform {

namespace {

// Can answer Link because both callers take the mode without following links; after a plain stat a
// link would pass as its target.
EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISLNK(mode)) return EntryKind::Link;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

// Widens the seconds before multiplying, so the product is formed in 64 bits: 1 s and 500000000 ns
// give 1500000000.
std::int64_t Nanoseconds(const struct timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

APIRET StampEntry(const std::string& path, StampedEntry& entry) {
  std::string native;
  if (APIRET rc = ToNativePath(path, native)) return rc;
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return ApiretFromErrno(errno);
  // Starts from an empty entry, so that a reused one keeps no link text from an earlier path. The
  // failures above leave the caller's entry untouched.
  entry = StampedEntry{};
  entry.name = NativeBaseName(native);
  entry.kind = KindOf(st.st_mode);
  entry.size = entry.kind == EntryKind::Directory ? 0 : std::uint64_t(st.st_size);
  entry.modified = Nanoseconds(st.st_mtim);
  if (entry.kind == EntryKind::Link) {
    // Room for the reported size plus one byte: a 10-byte text gets 11. Some file systems report 0
    // for a link, and then 256 bytes are tried. readlink adds no terminator, so its count sets the
    // length; a failed read gives an empty text, not an error.
    std::string text(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(native.c_str(), text.data(), text.size());
    text.resize(n >= 0 ? std::size_t(n) : 0);
    entry.linkText = std::move(text);
  }
  return NO_ERROR;
}

// Appends to out without clearing it; after an error the entries read so far are still there.
APIRET ListStamped(const std::string& directory, std::vector<StampedEntry>& out, bool followLink) {
  std::string native;
  if (APIRET rc = ToNativePath(directory, native)) return rc;
  // O_NOFOLLOW: a link where the directory should be is never entered.
  const int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | (followLink ? 0 : O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP || errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(errno);
  DIR* listing = fdopendir(fd);
  if (!listing) {
    // Saved first, as close may change errno.
    const int err = errno;
    close(fd);
    return ApiretFromErrno(err);
  }
  // fdopendir has taken over fd, so closedir closes it too on each return below; a separate close
  // would hit a descriptor that is already gone.
  std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, closedir);
  errno = 0;
  while (dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    struct stat st;
    // Looks the name up relative to the open directory, so renaming that directory meanwhile does
    // not lead elsewhere.
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since the listing saw it
      return ApiretFromErrno(errno);
    }
    StampedEntry e;
    e.name = name;
    e.kind = KindOf(st.st_mode);
    e.size = e.kind == EntryKind::Directory ? 0 : std::uint64_t(st.st_size);
    e.modified = Nanoseconds(st.st_mtim);
    if (e.kind == EntryKind::Link) {
      std::string text(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
      const ssize_t n = readlinkat(fd, name, text.data(), text.size());
      if (n >= 0) text.resize(std::size_t(n));
      else text.clear();
      e.linkText = std::move(text);
    }
    out.push_back(std::move(e));
    errno = 0;
  }
  return errno ? ApiretFromErrno(errno) : NO_ERROR;
}

// A path or mount that cannot be determined also gives 0, so its times have to match exactly.
std::int64_t TimeResolutionOf(const std::string& path) {
  std::string native, mountinfo;
  if (ToNativePath(path, native) != NO_ERROR) return 0;
  if (ReadRegularFile(CurrentDriveInfoSources().mountinfo, mountinfo) != 0) return 0;
  MountEntry mount;
  if (!FindMountOf(mountinfo, native, mount)) return 0;
  return ClassifyFileSystem(mount.fsType).name == "FAT" ? 2000000000 : 0;
}

APIRET CompareFileContents(const char* a, const char* b, bool& same,
                           const std::function<bool(std::uint64_t)>& progress) {
  // Set first, so that the early returns leave it false; reaching the end of both files is what
  // can make it true.
  same = false;
  std::string na, nb;
  if (APIRET rc = ToNativePath(a, na)) return rc;
  if (APIRET rc = ToNativePath(b, nb)) return rc;
  OwnedFd fa(open(na.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fa.ok()) return errno == ELOOP ? ERROR_ACCESS_DENIED : ApiretFromErrno(errno);
  OwnedFd fb(open(nb.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fb.ok()) return errno == ELOOP ? ERROR_ACCESS_DENIED : ApiretFromErrno(errno);
  struct stat sa, sb;
  if (fstat(fa.get(), &sa) != 0 || fstat(fb.get(), &sb) != 0) return ApiretFromErrno(errno);
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return ERROR_ACCESS_DENIED;
  // Different lengths settle the matter without reading: NO_ERROR with same false.
  if (sa.st_size != sb.st_size) return NO_ERROR;
  posix_fadvise(fa.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  posix_fadvise(fb.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  constexpr std::size_t kBlock = 1 << 20;
  std::unique_ptr<char[]> ba(new char[kBlock]), bb(new char[kBlock]);
  std::uint64_t done = 0;
  for (;;) {
    const ssize_t ra = read(fa.get(), ba.get(), kBlock);
    if (ra < 0) {
      if (errno == EINTR) continue;
      return ApiretFromErrno(errno);
    }
    // Fill the same amount from b, which may come in shorter pieces.
    ssize_t rb = 0;
    while (rb < ra) {
      const ssize_t n = read(fb.get(), bb.get() + rb, std::size_t(ra - rb));
      if (n < 0) {
        if (errno == EINTR) continue;
        return ApiretFromErrno(errno);
      }
      if (n == 0) break;
      rb += n;
    }
    if (rb != ra) return NO_ERROR;  // one of them changed length meanwhile
    if (ra == 0) {
      // a has ended, so b must have ended too: one more byte, or a failed read, leaves same false.
      char extra;
      same = read(fb.get(), &extra, 1) == 0;
      return NO_ERROR;
    }
    if (std::memcmp(ba.get(), bb.get(), std::size_t(ra)) != 0) return NO_ERROR;
    done += std::uint64_t(ra);
    // Gets the running total after each equal block: with full reads, 2.5 MiB reports 1048576,
    // 2097152 and 2621440. Two empty files report nothing.
    if (progress && !progress(done)) return ERROR_INTERRUPT;
  }
}

}  // namespace platform
