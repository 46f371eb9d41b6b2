/*
 * Merges a private directory tree into a target tree, working through open directory handles one
 * name at a time. PlaceBranch opens both tops and hands them to Placer, where Directory lists the
 * names and Entry judges them, going back into Directory for a subdirectory and to MoveEntry for a
 * file or link. Outcomes gather in the caller's PlaceResult, so one refused entry does not stop
 * its siblings.
 */
#include "platform/dos_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/drive_map.h"
#include "platform/owned_fd.h"

namespace platform {
namespace {

// With O_NOFOLLOW a symbolic link as the last name fails to open instead of being entered. The
// walk passes single names relative to an open handle, so there the last name is the whole path.
constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names are collected before anything moves, so the moves cannot disturb the listing.
// fdopendir takes over the descriptor it is given and closedir closes it, hence the duplicate: fd
// stays usable for the caller. On false, names may hold part of the list.
bool ReadNames(int fd, std::vector<std::string>& names) {
  const int copy = dup(fd);
  if (copy < 0) return false;
  DIR* dir = fdopendir(copy);
  if (!dir) {
    close(copy);
    return false;
  }
  // readdir returns null both at the end and on an error; errno tells them apart, so it has to be
  // zero beforehand.
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    const char* n = entry->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    names.emplace_back(n);
  }
  const bool ok = errno == 0;
  closedir(dir);
  return ok;
}

// Strict: equal times are not newer, so IfNewer keeps the existing entry. Nanoseconds decide when
// the seconds match: 100 s and 5 ns is newer than 100 s and 3 ns.
bool Newer(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                              : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// The name moves under its own name; an entry there stays unless replace. Answers an errno.
int MoveEntry(int from, int to, const std::string& name, bool replace) {
  if (replace) return renameat(from, name.c_str(), to, name.c_str()) == 0 ? 0 : errno;
  // Test and move are one step in the kernel: an entry that appears at the last moment gives
  // EEXIST and is kept.
  if (renameat2(from, name.c_str(), to, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  // No no-replace rename on this file system: a second name, then the first one goes.
  if (linkat(from, name.c_str(), to, name.c_str(), 0) == 0) {
    unlinkat(from, name.c_str(), 0);
    return 0;
  }
  // linkat also fails with EEXIST on a taken name; that is returned here, and Entry reports it as
  // Exists.
  const int linkErr = errno;
  if (linkErr != EPERM && linkErr != EOPNOTSUPP && linkErr != EMLINK) return linkErr;
  // Nor hard links: a rename once the name was found free.
  struct stat there{};
  if (fstatat(to, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(from, name.c_str(), to, name.c_str()) == 0 ? 0 : errno;
}

// Keeps references to the rules and the result, which must outlive it, and a copy of the stat of
// the private top for the identity check in Entry.
class Placer {
 public:
  Placer(const PlaceRules& rules, PlaceResult& result, const struct stat& staged)
      : rules_(rules), result_(result), staged_(staged) {}

  void Directory(int from, int to, const std::string& prefix) {
    std::vector<std::string> names;
    if (!ReadNames(from, names)) {
      result_.stayed.push_back({prefix.empty() ? "." : prefix, PlaceWhy::Failed, ApiretFromErrno(errno ? errno : EIO)});
      return;
    }
    for (const std::string& name : names) Entry(from, to, prefix, name);
  }

 private:
  // Settles one name. Both sides are read without following links, so a link is judged as a link.
  // Directories are merged and return early; what comes after concerns files and links.
  void Entry(int from, int to, const std::string& prefix, const std::string& name) {
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    struct stat source{};
    if (fstatat(from, name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) {
      result_.stayed.push_back({path, PlaceWhy::Failed, ApiretFromErrno(errno)});
      return;
    }
    struct stat there{};
    const bool exists = fstatat(to, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
      Refuse(from, name, path, PlaceWhy::Failed, ApiretFromErrno(errno));
      return;
    }
    if (S_ISDIR(source.st_mode)) {
      OwnedFd inner(openat(from, name.c_str(), kOpenDirectory));
      if (!inner.ok()) {
        result_.stayed.push_back({path, PlaceWhy::Failed, ApiretFromErrno(errno)});
        return;
      }
      const bool made = !exists;
      if (!exists) {
        if (rules_.onlyExisting) {
          Refuse(from, name, path, PlaceWhy::NotThere, NO_ERROR);
          return;
        }
        // EEXIST is let through because the name may have been made since the fstatat above; the
        // open below decides whether it is a directory.
        if (mkdirat(to, name.c_str(), 0777) != 0 && errno != EEXIST) {
          Refuse(from, name, path, PlaceWhy::Failed, ApiretFromErrno(errno));
          return;
        }
      } else if (!S_ISDIR(there.st_mode)) {
        Refuse(from, name, path, PlaceWhy::LinkInTheWay, NO_ERROR);
        return;
      }
      // O_NOFOLLOW: a link put in the directory's place meanwhile is never entered.
      OwnedFd into(openat(to, name.c_str(), kOpenDirectory));
      struct stat opened{};
      if (!into.ok() || fstat(into.get(), &opened) != 0) {
        const int err = errno;
        Refuse(from, name, path, err == ELOOP || err == ENOTDIR ? PlaceWhy::LinkInTheWay : PlaceWhy::Failed,
               err == ELOOP || err == ENOTDIR ? NO_ERROR : ApiretFromErrno(err));
        return;
      }
      // A member named like the private directory itself stays there.
      if (opened.st_dev == staged_.st_dev && opened.st_ino == staged_.st_ino) {
        Refuse(from, name, path, PlaceWhy::NotPlaceable, NO_ERROR);
        return;
      }
      Directory(inner.get(), into.get(), path);
      if (made) {
        // A directory made here takes the mode and times unzip gave its private twin.
        fchmod(into.get(), source.st_mode & 0777);
        const timespec times[2] = {source.st_atim, source.st_mtim};
        futimens(into.get(), times);
      }
      return;
    }
    if (!S_ISREG(source.st_mode) && !S_ISLNK(source.st_mode)) {
      result_.stayed.push_back({path, PlaceWhy::NotPlaceable, NO_ERROR});
      return;
    }
    if (S_ISLNK(source.st_mode)) {
      // One byte more than the reported size reveals a longer text: for size 5 the buffer is 6,
      // and a result of 6 may be cut off, so the link is refused.
      std::string text(static_cast<std::size_t>(source.st_size > 0 ? source.st_size : 0) + 1, '\0');
      const ssize_t length = readlinkat(from, name.c_str(), text.data(), text.size());
      if (length < 0 || static_cast<std::size_t>(length) >= text.size() ||
          !LinkStaysInside(path, text.substr(0, static_cast<std::size_t>(length)))) {
        result_.stayed.push_back({path, PlaceWhy::LinkLeadsOut, NO_ERROR});
        return;
      }
    }
    bool replace = false;
    if (exists) {
      // A directory in the way of a file or link stays even under Always.
      if (S_ISDIR(there.st_mode) || rules_.replace == PlaceReplace::Never) {
        result_.stayed.push_back({path, PlaceWhy::Exists, NO_ERROR});
        return;
      }
      if (rules_.replace == PlaceReplace::IfNewer && !Newer(source, there)) {
        result_.stayed.push_back({path, PlaceWhy::NotNewer, NO_ERROR});
        return;
      }
      replace = true;
    } else if (rules_.onlyExisting) {
      result_.stayed.push_back({path, PlaceWhy::NotThere, NO_ERROR});
      return;
    }
    const int err = MoveEntry(from, to, name, replace);
    if (err == 0)
      result_.placed.push_back(path);
    else
      result_.stayed.push_back({path, err == EEXIST ? PlaceWhy::Exists : PlaceWhy::Failed,
                                err == EEXIST ? NO_ERROR : ApiretFromErrno(err)});
  }

  // The entry stays, and with a directory every file below it, each told.
  void Refuse(int from, const std::string& name, const std::string& path, PlaceWhy why, APIRET code) {
    // Opening as a directory doubles as the type test; a file or link fails and is recorded
    // itself. For a directory "a" holding "b" and "c/d", the records are "a/b" and "a/c/d" with
    // the same reason, while an empty directory leaves none.
    OwnedFd inner(openat(from, name.c_str(), kOpenDirectory));
    if (!inner.ok()) {
      result_.stayed.push_back({path, why, code});
      return;
    }
    std::vector<std::string> names;
    ReadNames(inner.get(), names);
    for (const std::string& below : names) Refuse(inner.get(), below, path + "/" + below, why, code);
  }

  const PlaceRules& rules_;
  PlaceResult& result_;
  struct stat staged_;
};

}  // namespace

// Keeps a stack of names and fails as soon as ".." finds it empty. For "a/b/link", the text
// "../../c" empties the stack and then adds c, which is inside; "../../../c" fails at the third
// "..". A text that leaves and comes back is refused too.
bool LinkStaysInside(const std::string& name, const std::string& text) {
  if (text.empty() || text.front() == '/') return false;
  // The link's own directory, then its text, name by name.
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) break;  // the last name is the link itself
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  return true;
}

APIRET PlaceBranch(const char* staged, const char* target, const PlaceRules& rules, PlaceResult& result) {
  std::string from, to;
  if (APIRET rc = ToNativePath(staged ? staged : "", from)) return rc;
  if (APIRET rc = ToNativePath(target ? target : "", to)) return rc;
  OwnedFd source(open(from.c_str(), kOpenDirectory));
  if (!source.ok()) return ApiretFromErrno(errno);
  // The target is the directory the user chose: a link to it is taken as that directory.
  OwnedFd into(open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!into.ok()) return ApiretFromErrno(errno);
  struct stat identity{};
  // Taken from the open handle, not the path, so it describes the very directory being walked.
  if (fstat(source.get(), &identity) != 0) return ApiretFromErrno(errno);
  Placer(rules, result, identity).Directory(source.get(), into.get(), "");
  return NO_ERROR;
}

}  // namespace platform
