#include "platform/held_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_branch.h"
#include "platform/dos_errors.h"
#include "platform/drive_map.h"

namespace platform {
namespace {

constexpr int kOpenHeld = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string NativeJoin(const std::string& directory, const std::string& name) {
  return directory + (!directory.empty() && directory.back() == '/' ? "" : "/") + name;
}

// The drive form where a drive holds it, else the native path itself.
std::string ShownPath(const std::string& native) {
  std::string drive;
  return ToDrivePath(native, drive) ? drive : native;
}

// Taken: this process now holds it. A lock the file system cannot give is taken as held by
// someone, so that nothing is ever removed on a guess.
enum class Lock { Taken, HeldElsewhere, Unsupported };

Lock TryLock(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
  return errno == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Unsupported;
}

bool SameEntry(int fd, const std::string& native) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && lstat(native.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

HeldDirectory::~HeldDirectory() { Release(); }

HeldDirectory::HeldDirectory(HeldDirectory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), native_(std::move(other.native_)) {}

HeldDirectory& HeldDirectory::operator=(HeldDirectory&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    native_ = std::move(other.native_);
  }
  return *this;
}

APIRET HeldDirectory::Make(const char* parent, const char* prefix) {
  Release();
  std::string native;
  if (APIRET rc = ToNativePath(parent ? parent : "", native)) return rc;
  const std::string name = prefix ? prefix : "";
  if (name.find('/') != std::string::npos) return ERROR_INVALID_NAME;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string pattern = NativeJoin(native, name + "XXXXXX");
    if (!mkdtemp(pattern.data())) return ApiretFromErrno(errno);
    const int fd = open(pattern.c_str(), kOpenHeld);
    if (fd < 0) continue;  // removed before it was opened
    // A cleaner that came between the making and the lock holds it or has removed it.
    if (TryLock(fd) == Lock::HeldElsewhere || !SameEntry(fd, pattern)) {
      close(fd);
      continue;
    }
    fd_ = fd;
    native_ = pattern;
    path_ = ShownPath(pattern);
    return NO_ERROR;
  }
  return ERROR_ACCESS_DENIED;
}

bool HeldDirectory::Present() const { return fd_ >= 0 && SameEntry(fd_, native_); }

APIRET HeldDirectory::Remove() {
  if (fd_ < 0) return NO_ERROR;
  APIRET rc = NO_ERROR;
  if (Present()) {
    struct stat st {};
    BranchWalk walk;
    if (fstat(fd_, &st) == 0) walk.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    BranchResult result;
    rc = DeleteBranch(native_.c_str(), walk, result);
  }
  Release();
  return rc;
}

void HeldDirectory::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
  native_.clear();
}

APIRET RemoveUnheldDirectories(const char* parent, const char* prefix, unsigned* removed) {
  if (removed) *removed = 0;
  const std::string start = prefix ? prefix : "";
  if (start.empty()) return ERROR_INVALID_NAME;  // every name would match
  std::string native;
  if (APIRET rc = ToNativePath(parent ? parent : "", native)) return rc;
  const int top = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return ApiretFromErrno(errno);
  std::vector<std::string> names;
  if (DIR* dir = fdopendir(dup(top))) {
    while (dirent* entry = readdir(dir))
      if (std::string_view(entry->d_name).starts_with(start) && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
        names.emplace_back(entry->d_name);
    closedir(dir);
  }
  APIRET first = NO_ERROR;
  for (const std::string& name : names) {
    // No link is followed: O_NOFOLLOW with O_DIRECTORY opens only a directory of that name.
    const int fd = openat(top, name.c_str(), kOpenHeld);
    if (fd < 0) continue;
    struct stat st {};
    if (TryLock(fd) == Lock::Taken && fstat(fd, &st) == 0) {
      BranchWalk walk;
      walk.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
      BranchResult result;
      // Still locked while it goes: a run making a directory of that name never takes it.
      const APIRET rc = DeleteBranch(NativeJoin(native, name).c_str(), walk, result);
      if (rc == NO_ERROR && removed) ++*removed;
      if (rc != NO_ERROR && first == NO_ERROR) first = rc;
    }
    close(fd);
  }
  close(top);
  return first;
}

}  // namespace platform
