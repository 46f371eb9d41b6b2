/*
 * Moves a file to a Trash by renaming it, so its contents are never copied. MoveToTrash tries the
 * home Trash when that lies on the file's device, and otherwise uses one at the top of the file's
 * mount. Either way TrashInto claims a free name by creating the info file, then renames the file
 * to match. Failures travel up as errno values, and EXDEV from the home attempt is the one that
 * leads on to the mount's own Trash.
 */
#include "platform/trash.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/drive_info.h"
#include "platform/drive_map.h"

namespace platform {

namespace {

// The device of the Trash directory, or of its nearest existing ancestor before it is made.
bool DeviceOf(std::string path, dev_t& dev) {
  for (;;) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
      dev = st.st_dev;
      return true;
    }
    if (path == "/" || path == ".") return false;
    // Climbs one level for each path that cannot be read, so a Trash not made yet is judged by the
    // directory it would be made in.
    path = NativeDirectoryOf(path);
  }
}

int MakeDirs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (path != "/" && path != ".") {
    // Parents are made first, by recursion that ends at the first existing directory.
    if (int err = MakeDirs(NativeDirectoryOf(path))) return err;
  }
  // EEXIST is accepted because another process may have made the directory since the stat above.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

// A Trash directory of our own: a real directory, not a link, owned by us.
int OwnDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st;
  // lstat examines the entry itself, so a symbolic link fails the directory test and gives EACCES
  // even when it points to a directory of ours.
  if (lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return EACCES;
  return 0;
}

std::string DeletionDate() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// info/<name>.trashinfo first (exclusive, so two deletes never share a name), then the file
// into files/<name>; the info file goes again when the rename fails.
int TrashInto(const std::string& trash, const std::string& infoPath, const std::string& native,
              std::string* trashedAs) {
  const std::string files = trash + "/files";
  const std::string info = trash + "/info";
  if (int err = OwnDirectory(files)) return err;
  if (int err = OwnDirectory(info)) return err;
  std::string base = NativeBaseName(native);
  const std::string contents =
      "[Trash Info]\nPath=" + EncodeTrashPath(infoPath) + "\nDeletionDate=" + DeletionDate() + "\n";
  for (int n = 1; n < 100000; ++n) {
    std::string suffix = n == 1 ? "" : "." + std::to_string(n);
    std::string name = base;
    // Leaves space for the suffix and the 10 characters of ".trashinfo" within NAME_MAX. With a
    // NAME_MAX of 255 the first try keeps 245 bytes of the name, and the second, with ".2", keeps
    // 243.
    const size_t room = NAME_MAX - sizeof(".trashinfo") + 1 - suffix.size();
    if (name.size() > room) name.resize(room);
    name += suffix;
    const std::string infoFile = info + "/" + name + ".trashinfo";
    // O_EXCL makes this creation the claim on the name: EEXIST means it is taken, and the next
    // number is tried.
    int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    const std::string target = files + "/" + name;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) {  // a file left without its info
      close(fd);
      // The claim is given up again, so that our info file does not end up describing the stray
      // file.
      unlink(infoFile.c_str());
      continue;
    }
    int err = 0;
    if (write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
      err = errno ? errno : EIO;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && renameat2(AT_FDCWD, native.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      err = errno;
      // The file system or kernel does not know RENAME_NOREPLACE. Plain rename replaces an
      // existing target, so here the claim and the lstat above are what keep names apart.
      if (err == EINVAL || err == ENOSYS) err = rename(native.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    if (err) {
      unlink(infoFile.c_str());
      // The target appeared after the lstat, so the next number is tried; other errors, EXDEV
      // among them, go to the caller with the file still in place.
      if (err == EEXIST) continue;
      return err;
    }
    if (trashedAs) *trashedAs = target;
    return 0;
  }
  return EEXIST;
}

// The drive's own Trash: $topdir/.Trash/$uid when the administrator made .Trash a sticky
// directory, else $topdir/.Trash-$uid.
std::string TopdirTrash(const std::string& topdir) {
  const std::string uid = std::to_string(geteuid());
  // The root becomes an empty prefix, giving "/.Trash" instead of "//.Trash".
  const std::string prefix = topdir == "/" ? "" : topdir;
  const std::string shared = prefix + "/.Trash";
  struct stat st;
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const std::string own = shared + "/" + uid;
    // When our directory under the shared one cannot be made or is not ours, the per-user name
    // below is used instead.
    if (OwnDirectory(own) == 0) return own;
  }
  return prefix + "/.Trash-" + uid;
}

}  // namespace

std::string HomeTrashDirectory() {
  const char* data = getenv("XDG_DATA_HOME");
  // Relative values are ignored, here and for HOME, since they would make the Trash depend on the
  // current directory.
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = getenv("HOME");
  std::string homeDir = home && home[0] == '/' ? home : "";
  if (homeDir.empty()) {
    if (struct passwd* pw = getpwuid(geteuid())) homeDir = pw->pw_dir;
  }
  return homeDir + "/.local/share/Trash";
}

std::string MountPointOf(const std::string& path) {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  MountEntry mount;
  return FindMountOf(text.str(), path, mount) ? mount.mountPoint : std::string("/");
}

std::string EncodeTrashPath(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned: a negative char would shift to a negative index into kHex. A
  // space (0x20) becomes "%20", and the byte 0xC3 becomes "%C3".
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool DecodeTrashPath(std::string_view text, std::string& bytes) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  bytes.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes += text[i];
      continue;
    }
    // Both digits must be present: "%4" fails as 0 + 2 >= 2, while "%41" passes and gives 4 * 16 +
    // 1 = 65, 'A'. On failure bytes keeps what was decoded so far.
    if (i + 2 >= text.size()) return false;
    int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

int MoveToTrash(const std::string& native, std::string* trashedAs) {
  struct stat st;
  // lstat, so that a symbolic link is itself what gets trashed, even one whose target is gone.
  if (lstat(native.c_str(), &st) != 0) return errno;
  // The Path= line names the file as it is reached without links in its directories.
  char* real = realpath(NativeDirectoryOf(native).c_str(), nullptr);
  if (!real) return errno;
  std::string parent = real;
  free(real);
  // Only the directory was resolved; the last name is kept as given, as resolving it would name a
  // link's target.
  const std::string full = (parent == "/" ? "" : parent) + "/" + NativeBaseName(native);

  const std::string home = HomeTrashDirectory();
  dev_t homeDev;
  if (DeviceOf(home, homeDev) && homeDev == st.st_dev) {
    int err = MakeDirs(home);
    if (!err) err = TrashInto(home, full, native, trashedAs);
    // rename refuses to cross mount points even when both sides report the same device number.
    if (err != EXDEV) return err;  // a bind mount of the home's device still needs its own Trash
  }
  const std::string topdir = MountPointOf(full);
  const std::string trash = TopdirTrash(topdir);
  if (int err = OwnDirectory(trash)) return err;
  // A mount's own Trash records paths relative to its top: "/mnt/usb/a/b.txt" under "/mnt/usb"
  // becomes "a/b.txt". The extra 1 skips the slash, which the root already includes.
  const std::string relative = topdir == "/" ? full.substr(1) : full.substr(topdir.size() + 1);
  return TrashInto(trash, relative, native, trashedAs);
}

}  // namespace platform
