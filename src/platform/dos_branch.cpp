/*
 * Deletes, counts, searches and moves directory trees, and makes uniquely named directories.
 * Delete and count share Walker, while the find uses Finder; both start from an opened top that
 * was checked against the wanted identity, then recurse with names looked up relative to the open
 * directory. Totals, entries left behind and the stop flag gather in the caller's BranchResult,
 * which is reset at the start of each walk. A stop is a flag tested between entries, so it unwinds
 * through the levels of recursion. The drive-form path carried along is for reports.
 */
#include "platform/dos_branch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/dos_copy.h"
#include "platform/dos_errors.h"
#include "platform/drive_map.h"
#include "platform/file_attrs.h"
#include "platform/find_match.h"
#include "platform/owned_fd.h"

namespace platform {
namespace {

// The name is copied because a dirent may be overwritten by the next readdir. The type is the
// listing's hint and may be DT_UNKNOWN, which the walkers settle with a status call.
struct Name {
  std::string name;
  unsigned char type;
};

// O_NOFOLLOW makes the open fail on a symbolic link, so a directory swapped for a link after it
// was listed is not entered.
constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Reads the whole listing before the caller acts on it, so removing entries cannot disturb the
// reading. On an error names may hold a part of the listing, which both callers drop.
APIRET ReadNames(int fd, std::vector<Name>& names) {
  // closedir closes the descriptor it was given, and the caller still needs fd for its lookups, so
  // a duplicate is read. The two share one read position: a second ReadNames on the same fd would
  // start at the end.
  const int copy = dup(fd);
  if (copy < 0) return ApiretFromErrno(errno);
  DIR* dir = fdopendir(copy);
  if (!dir) {
    const int err = errno;
    close(copy);
    return ApiretFromErrno(err);
  }
  // readdir answers null both at the end and on an error, and sets errno only on an error. Cleared
  // beforehand, errno tells the two apart after the loop.
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    const char* n = entry->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    names.push_back({n, entry->d_type});
  }
  const int err = errno;
  closedir(dir);
  return err ? ApiretFromErrno(err) : NO_ERROR;
}

// A root already ends in a backslash: "C:\" and "DIR" give "C:\DIR", and "C:\DIR" and "SUB" give
// "C:\DIR\SUB".
std::string Join(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '\\') return directory + name;
  return directory + '\\' + name;
}

// One walk for both jobs, chosen by remove_. It keeps references to walk and result, which must
// outlive it. Each level of recursion holds its directory open, so the depth of the branch costs
// descriptors.
class Walker {
 public:
  Walker(const BranchWalk& walk, BranchResult& result, dev_t device, bool remove)
      : walk_(walk), result_(result), device_(device), remove_(remove) {}

  // Walks the directory open as fd; answers whether everything in it went (delete).
  bool Directory(int fd, const std::string& path, bool top) {
    std::vector<Name> names;
    if (APIRET rc = ReadNames(fd, names)) {
      Stay(path, rc);
      return false;
    }
    bool empty = true;
    for (const Name& entry : names) {
      // This test also carries a stop upwards: when a deeper level or the stays callback has set
      // the flag, the levels above end here at their next entry.
      if (result_.stopped || (walk_.goOn && !walk_.goOn())) {
        result_.stopped = true;
        return false;
      }
      const std::string child = Join(path, entry.name);
      const char* name = entry.name.c_str();
      struct stat st {};
      // A removal needs no status for what is surely not a directory.
      const bool known = entry.type != DT_UNKNOWN && entry.type != DT_DIR;
      if (!(remove_ && known)) {
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          if (errno == ENOENT) continue;  // gone meanwhile
          Stay(child, ApiretFromErrno(errno));
          // An entry that stays makes the directory not empty, so its removal is not tried. An
          // entry that vanished does not count against it.
          empty = false;
          continue;
        }
      } else {
        st.st_mode = S_IFREG;
      }
      if (S_ISDIR(st.st_mode)) {
        if (st.st_dev != device_) {  // a mount point: another file system is never entered
          Stay(child, ERROR_NOT_SAME_DEVICE);
          empty = false;
          continue;
        }
        // Subdirectories of the top are left without an entry in stayed, so they do not turn the
        // final answer into an error.
        if (walk_.filesOnly && top) {
          empty = false;
          continue;
        }
        if (!SubDirectory(fd, name, child, st)) empty = false;
        continue;
      }
      if (!File(fd, name, child, st)) empty = false;
    }
    if (!remove_ && walk_.progress) walk_.progress(result_.totals);
    return empty;
  }

  void Stay(const std::string& path, APIRET code) {
    // Recorded before the callback is asked, so the entry is in the result even when the answer
    // stops the walk. A count does not ask the callback.
    result_.stayed.push_back({path, code});
    if (remove_ && walk_.stays && !walk_.stays(result_.stayed.back())) result_.stopped = true;
  }

 private:
  bool SubDirectory(int fd, const char* name, const std::string& path, const struct stat& st) {
    OwnedFd child(openat(fd, name, kOpenDirectory));
    if (!child.ok()) {
      if (!remove_) ++result_.totals.directories;  // counted, its entries not
      Stay(path, ApiretFromErrno(errno));
      return false;
    }
    struct stat opened {};
    // Replaced between the status and the open: not the directory that was looked at.
    if (fstat(child.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
      Stay(path, ERROR_ACCESS_DENIED);
      return false;
    }
    if (!remove_) {
      ++result_.totals.directories;
      // In a count the answer of Directory has no use. The directory was counted beforehand, so it
      // is in the totals even when its entries cannot be read.
      Directory(child.get(), path, false);
      return true;
    }
    // What kept the child from emptying is already recorded, or the walk was stopped, so the child
    // gets no entry of its own.
    if (!Directory(child.get(), path, false)) return false;
    if (unlinkat(fd, name, AT_REMOVEDIR) != 0) {
      Stay(path, ApiretFromErrno(errno));
      return false;
    }
    ++result_.totals.directories;
    if (walk_.progress) walk_.progress(result_.totals);
    return true;
  }

  bool File(int fd, const char* name, const std::string& path, const struct stat& st) {
    if (remove_) {
      if (unlinkat(fd, name, 0) != 0) {
        // Someone else removed it: the directory can still become empty, but the totals count only
        // what this walk removed.
        if (errno == ENOENT) return true;
        Stay(path, ApiretFromErrno(errno));
        return false;
      }
      ++result_.totals.files;
      if (walk_.progress) walk_.progress(result_.totals);
      return true;
    }
    // Only files with several links go into the set, which keeps it small. Two names of one
    // 10-byte file add one file and 10 bytes, provided both lie in the branch.
    if (st.st_nlink > 1 && !seen_.insert({st.st_dev, st.st_ino}).second) return true;  // a hard link once
    ++result_.totals.files;
    result_.totals.bytes += std::uint64_t(st.st_size);
    // st_blocks counts units of 512 bytes whatever the file system's block size: a 1-byte file
    // holding 8 units adds 1 to bytes and 4096 to allocated.
    result_.totals.allocated += std::uint64_t(st.st_blocks) * 512;
    return true;
  }

  const BranchWalk& walk_;
  BranchResult& result_;
  dev_t device_;
  bool remove_;
  std::set<std::pair<dev_t, ino_t>> seen_;
};

// The walk of a find: a directory's own matches, then its subdirectories.
class Finder {
 public:
  Finder(std::string_view pattern, const BranchWalk& walk, const BranchFoundFile& found, BranchResult& result,
         dev_t device)
      : pattern_(pattern), walk_(walk), found_(found), result_(result), device_(device) {}

  // Answers false when the walk is to stop.
  bool Directory(int fd, const std::string& path, const std::string& native) {
    std::vector<Name> names;
    if (APIRET rc = ReadNames(fd, names)) {
      Stay(path, rc);
      // True lets the find go on with the neighbouring directories; false is kept for a stop.
      return true;
    }
    // Counted once its names are read, the top included.
    ++result_.totals.directories;
    // These pointers lead into the strings of names, which must not be changed until the second
    // loop is done.
    std::vector<const char*> subdirectories;
    for (const Name& entry : names) {
      if (!GoOn()) return false;
      const char* name = entry.name.c_str();
      unsigned char type = entry.type;
      if (type == DT_UNKNOWN) {
        struct stat own {};
        if (fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // DT_FIFO here stands for anything that is neither directory, link nor regular file; the
        // test below drops them all alike.
        type = S_ISDIR(own.st_mode) ? DT_DIR : S_ISLNK(own.st_mode) ? DT_LNK : S_ISREG(own.st_mode) ? DT_REG : DT_FIFO;
      }
      if (type == DT_DIR) {
        if (name[0] != '.') subdirectories.push_back(name);
        continue;
      }
      // Dot names are hidden; pipes, sockets and devices are system files.
      if ((type != DT_REG && type != DT_LNK) || name[0] == '.') continue;
      // The name is matched before the status and attribute lookups, which saves them for files
      // that do not match.
      if (!MatchWildcard(pattern_, entry.name)) continue;
      struct stat st {};
      // A link counts as the file it leads to; one to a directory or to nothing is no file.
      if (fstatat(fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      if (Stored(fd, name, native, true) & (FILE_HIDDEN | FILE_SYSTEM)) continue;
      BranchFound file;
      file.name = entry.name;
      file.size = std::uint64_t(st.st_size);
      ToFileDateTime(st.st_mtime, file.date, file.time);
      // The totals grow before the callback is asked, so the match at which it stops the find is
      // counted.
      ++result_.totals.files;
      result_.totals.bytes += file.size;
      if (!found_(path, file)) {
        result_.stopped = true;
        return false;
      }
    }
    for (const char* name : subdirectories) {
      if (!GoOn()) return false;
      const std::string child = Join(path, name);
      if (Stored(fd, name, native, false) & (FILE_HIDDEN | FILE_SYSTEM)) continue;
      OwnedFd sub(openat(fd, name, kOpenDirectory));
      if (!sub.ok()) {
        // These three mean that the name vanished or is no longer a directory since the listing,
        // which is not worth telling. Other failures, such as a refused permission, are recorded.
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) Stay(child, ApiretFromErrno(errno));
        continue;
      }
      struct stat st {};
      if (fstat(sub.get(), &st) != 0) continue;
      if (st.st_dev != device_) {  // a mount point: another file system is never entered
        Stay(child, ERROR_NOT_SAME_DEVICE);
        continue;
      }
      if (!Directory(sub.get(), child, native + '/' + name)) return false;
    }
    // Comes after the recursion, so a directory reports once everything below it has been
    // searched.
    if (walk_.progress) walk_.progress(result_.totals);
    return true;
  }

 private:
  bool GoOn() {
    if (!walk_.goOn || walk_.goOn()) return true;
    result_.stopped = true;
    return false;
  }

  // The hidden and system bits kept in the extended attribute, asked only until the file system
  // says it has none.
  ULONG Stored(int fd, const char* name, const std::string& native, bool follow) {
    if (!xattrs_) return 0;
    ULONG bits = 0;
    switch (ReadDosAttrib(fd, name, native, follow, bits)) {
      case XattrRead::kFound: return bits;
      case XattrRead::kUnsupported: xattrs_ = false; return 0;
      case XattrRead::kAbsent: return 0;
    }
    return 0;
  }

  // Unlike Walker's method of this name it only records; the stays callback is not asked in a
  // find.
  void Stay(const std::string& path, APIRET code) { result_.stayed.push_back({path, code}); }

  // A view, not a copy: the pattern's text must live as long as the Finder.
  std::string_view pattern_;
  const BranchWalk& walk_;
  const BranchFoundFile& found_;
  BranchResult& result_;
  dev_t device_;
  bool xattrs_ = true;
};

// An identity of all zeros asks for no check. The callers pass the status of the opened
// descriptor, so the directory compared is the one walked.
bool Matches(const FileIdentity& wanted, const struct stat& st) {
  if (!wanted.device && !wanted.inode) return true;
  return wanted.device == std::uint64_t(st.st_dev) && wanted.inode == std::uint64_t(st.st_ino);
}

// An entry that stayed outranks a stop: after one refused file and a stop the answer is the file's
// code, and only result.stopped tells of the stop.
APIRET Finish(const BranchResult& result) {
  if (!result.stayed.empty()) return result.stayed.front().code;
  return result.stopped ? ERROR_INTERRUPT : NO_ERROR;
}

}  // namespace

APIRET DeleteBranch(const char* path, const BranchWalk& walk, BranchResult& result) {
  result = BranchResult{};
  const std::string top = path ? path : "";
  // A drive root is never removed nor emptied, whatever it is called.
  if (top.size() <= 3) return ERROR_ACCESS_DENIED;
  std::string native, rootNative;
  if (APIRET rc = ToNativePath(top, native)) return rc;
  if (APIRET rc = ToNativePath(top.substr(0, 3), rootNative)) return rc;
  // The top is reached as a name within its opened parent, so that its removal at the end goes
  // through the same handle.
  const std::string parentPath = NativeDirectoryOf(native);
  const std::string name = NativeBaseName(native);
  if (name.empty() || name == "." || name == "..") return ERROR_ACCESS_DENIED;
  OwnedFd parent(open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.ok()) return ApiretFromErrno(errno);
  OwnedFd fd(openat(parent.get(), name.c_str(), kOpenDirectory));
  if (!fd.ok()) return errno == ELOOP || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(errno);
  struct stat st {}, root {};
  if (fstat(fd.get(), &st) != 0) return ApiretFromErrno(errno);
  if (!Matches(walk.identity, st)) return ERROR_PATH_NOT_FOUND;
  // Compared by device and inode, since another spelling or a link on the way can lead to the
  // drive's root without looking like it.
  if (stat(rootNative.c_str(), &root) == 0 && root.st_dev == st.st_dev && root.st_ino == st.st_ino)
    return ERROR_ACCESS_DENIED;
  if (stat("/", &root) == 0 && root.st_dev == st.st_dev && root.st_ino == st.st_ino) return ERROR_ACCESS_DENIED;
  Walker walker(walk, result, st.st_dev, true);
  const bool empty = walker.Directory(fd.get(), top, true);
  // With filesOnly the top stays even when it had no subdirectories and is now empty.
  if (empty && !walk.keepTop && !walk.filesOnly) {
    struct stat again {};
    // The name must still be the directory just emptied.
    if (fstatat(parent.get(), name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_ino != st.st_ino ||
        again.st_dev != st.st_dev)
      walker.Stay(top, ERROR_PATH_NOT_FOUND);
    else if (unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0)
      walker.Stay(top, ApiretFromErrno(errno));
  }
  return Finish(result);
}

APIRET CountBranch(const char* path, const BranchWalk& walk, BranchResult& result) {
  result = BranchResult{};
  std::string native;
  if (APIRET rc = ToNativePath(path ? path : "", native)) return rc;
  // Without O_NOFOLLOW a top that is a link to a directory is counted; DeleteBranch refuses such a
  // top.
  OwnedFd fd(open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.ok()) return ApiretFromErrno(errno);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return ApiretFromErrno(errno);
  if (!Matches(walk.identity, st)) return ERROR_PATH_NOT_FOUND;
  Walker walker(walk, result, st.st_dev, false);
  walker.Directory(fd.get(), path, true);
  return Finish(result);
}

APIRET FindInBranch(const char* path, std::string_view pattern, const BranchWalk& walk, const BranchFoundFile& found,
                    BranchResult& result) {
  result = BranchResult{};
  const std::string given = path ? path : "";
  // "C:" alone means the root, and "C:DIR" is read as "C:\DIR": the drive's current directory
  // plays no part.
  if (given.size() < 2 || given[1] != ':') return ERROR_PATH_NOT_FOUND;
  std::string top = given.substr(0, 2) + '\\', native;
  if (APIRET rc = ToNativePath(top, native)) return rc;
  // The root and the directories below it on the way down, each opened from the one above.
  std::vector<std::unique_ptr<OwnedFd>> chain;
  chain.push_back(std::make_unique<OwnedFd>(open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (!chain.back()->ok()) return ApiretFromErrno(errno);
  std::vector<std::string> names;
  // chain always holds one handle more than names, the root's. For "C:\A\..\B" A is opened and
  // dropped again, then B is opened from the root, leaving names with just "B". A trailing
  // separator gives an empty name, which is skipped.
  for (std::size_t at = 2; at <= given.size();) {
    const std::size_t end = std::min(given.find_first_of("\\/", at), given.size());
    const std::string name = given.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (chain.size() > 1) {
        chain.pop_back();
        names.pop_back();
      }
      continue;
    }
    chain.push_back(std::make_unique<OwnedFd>(openat(chain.back()->get(), name.c_str(), kOpenDirectory)));
    if (!chain.back()->ok())
      return errno == ELOOP || errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(errno);
    names.push_back(name);
  }
  for (const std::string& name : names) {
    top = Join(top, name);
    // A root of "/" already ends in a slash and gives "/DIR", while "/data" gives "/data/DIR".
    native += (native.back() == '/' ? "" : "/") + name;
  }
  struct stat st {};
  if (fstat(chain.back()->get(), &st) != 0) return ApiretFromErrno(errno);
  if (!Matches(walk.identity, st)) return ERROR_PATH_NOT_FOUND;
  Finder finder(pattern, walk, found, result, st.st_dev);
  finder.Directory(chain.back()->get(), top, native);
  // Stayed directories do not change the answer here, so a caller must look at result.stayed to
  // learn whether the search was complete.
  return result.stopped ? ERROR_INTERRUPT : NO_ERROR;
}

APIRET MoveDirectory(const char* source, const char* target) {
  const std::string from = source ? source : "", to = target ? target : "";
  if (from.size() < 2 || to.size() < 2 || from[1] != ':' || to[1] != ':') return ERROR_PATH_NOT_FOUND;
  // Clearing bit 0x20 folds ASCII case: 'c' (0x63) becomes 'C' (0x43), so "c:" and "C:" are one
  // drive.
  if ((from[0] & ~0x20) != (to[0] & ~0x20)) return ERROR_NOT_SAME_DEVICE;
  if (from.size() <= 3) return ERROR_ACCESS_DENIED;
  std::string nativeFrom, nativeTo;
  if (APIRET rc = ToNativePath(from, nativeFrom)) return rc;
  if (APIRET rc = ToNativePathUnprobed(to, nativeTo)) return rc;
  struct stat st {};
  // lstat looks at the name itself, so a link to a directory fails the test below.
  if (lstat(nativeFrom.c_str(), &st) != 0) return ApiretFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  // The new parent, or any directory above it, is the source itself.
  for (std::string up = NativeDirectoryOf(nativeTo);; up = NativeDirectoryOf(up)) {
    // Goes up by device and inode, so a link on the way is seen through. Moving /data/A to
    // /data/A/B/C looks at /data/A/B, then finds /data/A to be the source. A level that cannot be
    // looked up is passed over.
    struct stat above {};
    if (stat(up.c_str(), &above) == 0 && above.st_dev == st.st_dev && above.st_ino == st.st_ino)
      return ERROR_CIRCULARITY_REQUESTED;
    if (up.size() <= 1 || NativeDirectoryOf(up) == up) break;
  }
  const int err = RenameNoReplace(nativeFrom, nativeTo);
  switch (err) {
    case 0: return NO_ERROR;
    case EEXIST:
    case ENOTEMPTY: return ERROR_ACCESS_DENIED;
    case EINVAL: return ERROR_CIRCULARITY_REQUESTED;
    default: return ApiretFromErrno(err);
  }
}

APIRET MakeUniqueDirectory(const char* parent, const char* prefix, std::string& made) {
  made.clear();
  std::string native;
  if (APIRET rc = ToNativePath(parent ? parent : "", native)) return rc;
  const std::string name = prefix ? prefix : "";
  // A slash would place the new directory somewhere other than directly in parent.
  if (name.find('/') != std::string::npos) return ERROR_INVALID_NAME;
  std::string pattern = native + (native.empty() || native.back() != '/' ? "/" : "") + name + "XXXXXX";
  // mkdtemp writes the chosen characters over the six X in place, so it needs a writable buffer
  // ending in NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return ApiretFromErrno(errno);
  const std::string created(buffer.data());
  // Below a directory no drive holds, the native path names it.
  std::string drive;
  made = ToDrivePath(created, drive) ? drive : created;
  return NO_ERROR;
}

}  // namespace platform
