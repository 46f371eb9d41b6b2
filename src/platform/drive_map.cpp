/*
 * Translates between drive paths such as "C:\dir" and native paths, using a table of 26 root
 * directories. The table comes from an environment setting or the mount table, is loaded on first
 * use and is kept with the current drive and directories in one mutex-guarded state.
 * ResolveDrivePath reduces a drive path to a drive number and clean names, and NativeOf puts the
 * drive's root before them; ToDrivePath goes the other way by finding the longest matching root.
 * Drive numbers count from 1 for A:, table indexes from 0.
 */
#include "platform/drive_map.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/drive_map_state.h"

namespace platform {
namespace {

constexpr std::size_t kMaxPath = CCHMAXPATH - 1;      // 259
constexpr std::size_t kMaxName = CCHMAXPATHCOMP - 1;  // 255
constexpr std::size_t kMaxNative = platform::kMaxLongPath;

// The mutex guards all the other fields. It is not recursive, so a function holding it must not
// call another accessor that locks, such as CurrentDriveMap. currentDirs is indexed by drive
// number minus 1 and holds text without the drive letter.
struct LayerState {
  std::mutex mutex;
  bool loaded = false;
  DriveMap map;
  int currentDrive = 3;
  std::array<std::string, 26> currentDirs;
};

// A local static is built on first call, under the language's own thread guarantee, so it is ready
// even for code that runs during static initialisation.
LayerState& State() {
  static LayerState state;
  return state;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsSep(char c) { return c == '\\' || c == '/'; }

// Prefers the first drive mapped to "/", then C:, then the first mapped letter. With D: at "/" and
// C: at "/x" the answer is 4. An empty map still gives 3.
int ComputeBootDrive(const DriveMap& map) {
  for (int i = 0; i < 26; ++i)
    if (map.roots[i] == "/") return i + 1;
  if (!map.roots[2].empty()) return 3;
  for (int i = 0; i < 26; ++i)
    if (!map.roots[i].empty()) return i + 1;
  return 3;
}

// Unescapes the octal forms mountinfo uses for blanks, tabs, newlines and backslashes.
std::string UnescapeMount(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The size test comes first so that the three digits can be read without passing the end.
    // Anything that is not a full escape is copied as it stands.
    if (s[i] == '\\' && s.size() - i >= 4 && s[i + 1] >= '0' && s[i + 1] <= '7' && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' &&
        s[i + 3] <= '7') {
      // Three bits per digit: "\040" gives 0, 4 << 3 and 0, which is 32, a blank.
      out += char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Compares whole names: "/media/usb" is under "/media", "/media2" is not. A dir of "/" matches
// just itself, because the character after it would have to be another slash; ToDrivePath handles
// that root separately.
bool Under(std::string_view path, std::string_view dir) {
  return path == dir || (path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/');
}

// Trees that hold the system's own mounts (and container bind mounts), never the user's media.
bool InSystemTree(std::string_view mountPoint) {
  // Has to come before the list, since "/run" there would take in "/run/media" as well.
  if (Under(mountPoint, "/run/media")) return false;
  for (std::string_view dir : {"/proc", "/sys", "/dev", "/run", "/snap", "/etc", "/var/lib/docker",
                               "/var/lib/containers", "/var/snap"})
    if (Under(mountPoint, dir)) return true;
  return false;
}

bool IsNetworkType(std::string_view type) {
  for (std::string_view t : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "afs", "ncpfs", "davfs", "fuse.davfs2"})
    if (type == t) return true;
  return false;
}

// The order matters. System trees drop out first, whatever is mounted there; network types pass
// next, as their source is not a device path; memory file systems count just in the usual media
// places. The rest need a source below "/dev/".
bool IsRealFileSystem(std::string_view type, std::string_view source, std::string_view mountPoint) {
  if (InSystemTree(mountPoint)) return false;
  if (IsNetworkType(type)) return true;
  if (type == "tmpfs" || type == "ramfs")
    return Under(mountPoint, "/media") || Under(mountPoint, "/run/media") || Under(mountPoint, "/mnt");
  if (type == "overlay" || type == "devtmpfs" || type == "autofs") return false;
  return source.substr(0, 5) == "/dev/";
}

// The views point into line, so its text must outlive them. A run of blanks separates like a
// single one.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) fields.push_back(line.substr(i, j - i));
    i = j;
  }
  return fields;
}

// A setting without one usable entry falls through to the mount table. If that cannot be read the
// text is empty, and DefaultDriveMap still maps C: to "/".
DriveMap LoadMap() {
  DriveMap map;
  if (const char* spec = std::getenv("CORVALIN_DRIVES"); spec && *spec) {
    if (ParseDriveSpec(spec, map)) return map;
  }
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  return DefaultDriveMap(text.str());
}

// The caller must hold the mutex. Loading also puts the current drive back to the boot drive and
// clears the current directories, since those belonged to the earlier map.
void EnsureLoaded(LayerState& s) {
  if (s.loaded) return;
  s.map = LoadMap();
  s.currentDrive = s.map.bootDrive;
  for (auto& d : s.currentDirs) d.clear();
  s.loaded = true;
}

}  // namespace

// Entries are separated by ";" and malformed ones are skipped. For a repeated letter the last
// entry wins. map is written when at least one entry was usable and is otherwise untouched.
// "d=/mnt/x/../y" alone sets D: to "/mnt/y" and makes the boot drive 4.
bool ParseDriveSpec(std::string_view spec, DriveMap& map) {
  DriveMap parsed;
  bool any = false;
  while (!spec.empty()) {
    std::size_t end = spec.find(';');
    std::string_view entry = spec.substr(0, end);
    spec = end == std::string_view::npos ? std::string_view() : spec.substr(end + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    if (entry.size() < 3 || !IsAsciiLetter(entry[0])) continue;
    std::size_t pos = 1;
    if (entry[pos] == ':') ++pos;  // "C:=/x" reads like "C=/x"
    if (pos >= entry.size() || entry[pos] != '=') continue;
    std::string_view root = entry.substr(pos + 1);
    if (root.empty() || root[0] != '/') continue;
    parsed.roots[Upper(entry[0]) - 'A'] = NormaliseNative(root);
    any = true;
  }
  if (!any) return false;
  parsed.bootDrive = ComputeBootDrive(parsed);
  map = parsed;
  return true;
}

// Gives C: to "/" and the letters from D: on to the other mounts that pass IsRealFileSystem. With
// "/data" and "/media/usb" mounted, they become D: and E:. A: and B: stay unmapped.
DriveMap DefaultDriveMap(std::string_view mountinfo) {
  struct Mount {
    std::string point;
    std::string device;  // major:minor and root: the same tree mounted twice counts once
  };
  std::vector<Mount> mounts;
  std::string rootDevice;
  while (!mountinfo.empty()) {
    std::size_t end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
    auto fields = SplitFields(line);
    // The number of optional fields before the lone "-" varies, so type and source are found
    // relative to it. The tests below ensure that six fields precede it and two follow.
    auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
    if (fields.size() < 5 || dash == fields.end() || dash - fields.begin() < 6 || fields.end() - dash < 3) continue;
    std::string point = UnescapeMount(fields[4]);
    std::string_view type = dash[1];
    std::string source = UnescapeMount(dash[2]);
    if (point == "/") rootDevice = std::string(fields[2]) + ' ' + UnescapeMount(fields[3]);
    if (point.empty() || point[0] != '/' || point == "/") continue;
    // A later mount on the same point hides the earlier one.
    std::erase_if(mounts, [&](const Mount& m) { return m.point == point; });
    // Tested after the erase above: a mount that gets no letter still hides what was mounted there
    // before.
    if (!IsRealFileSystem(type, source, point)) continue;
    // The root within the device is part of the key, so two different subtrees of one device count
    // as two mounts, while a second mount of the same subtree does not.
    std::string device = std::string(fields[2]) + ' ' + UnescapeMount(fields[3]);
    // The first mount of a tree is the real one; later ones are bind mounts of it.
    if (device == rootDevice ||
        std::any_of(mounts.begin(), mounts.end(), [&](const Mount& m) { return m.device == device; }))
      continue;
    mounts.push_back({point, device});
  }
  // Sorting by path makes the letters independent of the order in which things were mounted.
  std::sort(mounts.begin(), mounts.end(), [](const Mount& a, const Mount& b) { return a.point < b.point; });
  DriveMap map;
  map.roots[2] = "/";
  int next = 3;  // D:
  for (const Mount& m : mounts) {
    // Indexes 3 to 25 hold 23 mounts; further ones get no letter.
    if (next >= 26) break;
    map.roots[next++] = m.point;
  }
  map.bootDrive = 3;
  return map;
}

const DriveMap& CurrentDriveMap() {
  LayerState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  return s.map;
}

// Clearing loaded makes EnsureLoaded read everything anew, so the current drive and directories
// are reset too.
void ReloadDriveMap() {
  LayerState& s = State();
  std::lock_guard lock(s.mutex);
  s.loaded = false;
  EnsureLoaded(s);
}

// Bit 0 is A:. With C: and D: mapped the mask is 4 + 8 = 12.
ULONG DriveBitMask() {
  const DriveMap& map = CurrentDriveMap();
  ULONG mask = 0;
  for (int i = 0; i < 26; ++i)
    if (!map.roots[i].empty()) mask |= 1u << i;
  return mask;
}

int CurrentDrive() {
  LayerState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  return s.currentDrive;
}

// Numbers outside 1 to 26 are ignored. Whether the drive is mapped is not tested here;
// ResolveDrivePath answers ERROR_INVALID_DRIVE when such a drive is used.
void SetCurrentDrive(int drive) {
  LayerState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  if (drive >= 1 && drive <= 26) s.currentDrive = drive;
}

std::string CurrentDirOf(int drive) {
  LayerState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  if (drive < 1 || drive > 26) return {};
  return s.currentDirs[drive - 1];
}

// dir is stored as given. ResolveDrivePath splits it like any other path text, so either separator
// and dot names work in it.
void SetCurrentDirOf(int drive, std::string dir) {
  LayerState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  if (drive >= 1 && drive <= 26) s.currentDirs[drive - 1] = std::move(dir);
}

// Works on the text alone: ".." removes the name before it without asking the file system, even
// where that name is a link, and is dropped at the root. "/a/./b//../c/" becomes "/a/c".
std::string NormaliseNative(std::string_view native) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < native.size()) {
    while (i < native.size() && native[i] == '/') ++i;
    std::size_t j = i;
    while (j < native.size() && native[j] != '/') ++j;
    std::string_view part = native.substr(i, j - i);
    i = j;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return "/";
  std::string out;
  for (auto p : parts) {
    out += '/';
    out += p;
  }
  return out;
}

// With "docs" as the current directory of C:, "C:x" gives the rest "docs\x", "C:\x" gives "x" and
// "C:..\x" also gives "x". drive and rest are set on success, not on an error.
APIRET ResolveDrivePath(std::string_view path, int& drive, std::string& rest) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;
  std::string_view p = path;
  int d;
  if (p.size() >= 2 && p[1] == ':') {
    if (!IsAsciiLetter(p[0])) return ERROR_INVALID_NAME;
    d = Upper(p[0]) - 'A' + 1;
    p.remove_prefix(2);
  } else {
    d = CurrentDrive();
  }
  // d is within 1 to 26 here, coming either from a letter or from CurrentDrive, so the index is
  // valid.
  if (CurrentDriveMap().roots[d - 1].empty()) return ERROR_INVALID_DRIVE;
  std::vector<std::string> parts;
  auto add = [&](std::string_view text) -> APIRET {
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && IsSep(text[i])) ++i;
      std::size_t j = i;
      while (j < text.size() && !IsSep(text[j])) ++j;
      std::string_view part = text.substr(i, j - i);
      i = j;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // At the top ".." is dropped, so the names cannot climb above the drive's root.
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      if (part.size() > kMaxName) return ERROR_FILENAME_EXCED_RANGE;
      parts.emplace_back(part);
    }
    return NO_ERROR;
  };
  // Without a leading separator the path is relative, and the drive's own current directory is
  // laid down first so that a following ".." can take names off it.
  if (p.empty() || !IsSep(p[0])) {
    if (APIRET rc = add(CurrentDirOf(d))) return rc;
  }
  if (APIRET rc = add(p)) return rc;
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  // The 3 stands for the letter, the colon and the backslash that go before rest.
  if (3 + joined.size() > kMaxNative) return ERROR_FILENAME_EXCED_RANGE;
  drive = d;
  rest = std::move(joined);
  return NO_ERROR;
}

// drive must be 1 to 26. Separators are turned from start onward, because a backslash in the root
// is an ordinary character of a native name.
std::string NativeOf(int drive, std::string_view rest) {
  std::string native = CurrentDriveMap().roots[drive - 1];
  if (rest.empty()) return native;
  if (native != "/") native += '/';
  std::size_t start = native.size();
  native += rest;
  std::replace(native.begin() + start, native.end(), '\\', '/');
  return native;
}

namespace {
// An absolute native path passes through unchanged, with neither normalising nor probing. For a
// drive path, probeRoot asks whether the mapped root is a directory at the moment and answers
// ERROR_NOT_READY if not, as with a medium whose mount point is gone.
APIRET ConvertToNative(std::string_view drivePath, std::string& native, bool probeRoot) {
  if (IsNativeAbsolute(drivePath)) {
    if (drivePath.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;
    if (drivePath.size() > kMaxNative) return ERROR_FILENAME_EXCED_RANGE;
    native.assign(drivePath);
    return NO_ERROR;
  }
  int drive = 0;
  std::string rest;
  if (APIRET rc = ResolveDrivePath(drivePath, drive, rest)) return rc;
  if (probeRoot) {
    const std::string& root = CurrentDriveMap().roots[drive - 1];
    struct stat st;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_NOT_READY;
  }
  std::string out = NativeOf(drive, rest);
  // Measured again because the root may be longer than the three characters ResolveDrivePath
  // allowed for.
  if (out.size() > kMaxNative) return ERROR_FILENAME_EXCED_RANGE;
  native = std::move(out);
  return NO_ERROR;
}
}  // namespace

APIRET ToNativePath(std::string_view drivePath, std::string& native) {
  return ConvertToNative(drivePath, native, true);
}

APIRET ToNativePathUnprobed(std::string_view drivePath, std::string& native) {
  return ConvertToNative(drivePath, native, false);
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".".
std::string NativeDirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// A path ending in a slash gives an empty name.
std::string NativeBaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool FileUriToNative(std::string_view uri, std::string& native) {
  constexpr std::string_view scheme = "file:";
  if (uri.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
  std::string_view rest = uri.substr(scheme.size());
  // Cut before decoding, so that an escaped "%3F" or "%23" remains part of the file name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    std::string host(rest.substr(0, slash));
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!host.empty() && host != "localhost") return false;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest[0] != '/') return false;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      out += rest[i];
      continue;
    }
    const int high = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
    const int low = high >= 0 ? hex(rest[i + 2]) : -1;
    // An incomplete or non-hex escape is refused, and so is "%00", since a NUL would end the path
    // early in system calls. "%20" gives 2 * 16 + 0 = 32, a blank.
    if (low < 0 || (high == 0 && low == 0)) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  native = std::move(out);
  return true;
}

// An existing non-directory gives the directory holding it. A path that stat cannot read comes
// back unchanged.
std::string NativeStartDirectory(std::string_view path) {
  struct stat st {};
  const std::string name(path);
  if (stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return NativeDirectoryOf(path);
  return name;
}

// Makes a path absolute, in drive form where possible. A native path that ToDrivePath cannot
// express stays native but normalised, within kMaxPath. With "docs" current on D:, "d:x" becomes
// "D:\docs\x".
APIRET ExpandDrivePath(std::string_view drivePath, std::string& full) {
  if (IsNativeAbsolute(drivePath)) {
    if (drivePath.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;
    std::string norm = NormaliseNative(drivePath);
    std::string asDrive;
    if (ToDrivePath(norm, asDrive)) {
      full = std::move(asDrive);
      return NO_ERROR;
    }
    if (norm.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
    full = std::move(norm);
    return NO_ERROR;
  }
  int drive = 0;
  std::string rest;
  if (APIRET rc = ResolveDrivePath(drivePath, drive, rest)) return rc;
  full.assign(1, char('A' + drive - 1));
  full += ":\\";
  full += rest;
  return NO_ERROR;
}

bool ToDrivePath(std::string_view native, std::string& drivePath) {
  if (!IsNativeAbsolute(native)) return false;
  std::string norm = NormaliseNative(native);
  const DriveMap& map = CurrentDriveMap();
  int best = -1;
  std::size_t bestLen = 0;
  for (int i = 0; i < 26; ++i) {
    const std::string& root = map.roots[i];
    if (root.empty()) continue;
    bool match = root == "/" || Under(norm, root);
    std::size_t len = root == "/" ? 0 : root.size();
    // The longest root wins, and "/" counts as length 0 so that a more specific drive beats it.
    // With C: at "/" and D: at "/media/usb", "/media/usb/a" becomes "D:\a". Of equal roots the
    // first letter is kept.
    if (match && (best < 0 || len > bestLen)) {
      best = i;
      bestLen = len;
    }
  }
  if (best < 0) return false;
  std::string_view rest = std::string_view(norm).substr(bestLen);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  // A backslash inside a native name would read as a separator in drive form and lead to a
  // different file.
  if (rest.find('\\') != std::string_view::npos || rest.find('\n') != std::string_view::npos) return false;
  std::string out(1, char('A' + best));
  out += ":\\";
  std::size_t start = out.size();
  out += rest;
  std::replace(out.begin() + start, out.end(), '/', '\\');
  if (out.size() > kMaxPath) return false;
  drivePath = std::move(out);
  return true;
}

bool IsNativeAbsolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool IsNameUsable(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxName) return false;
  for (char c : name)
    if (c == '\\' || c == '/' || c == '\n' || c == '\0') return false;
  return true;
}

// The result is built apart and moved into out at the end, so an error leaves out as it was. An
// empty directory gives the name alone.
APIRET JoinPath(std::string_view directory, std::string_view name, std::string& out, std::size_t maxLength) {
  if (!IsNameUsable(name)) return ERROR_INVALID_NAME;
  bool native = IsNativeAbsolute(directory);
  char sep = native ? '/' : '\\';
  std::string joined(directory);
  // After a bare "C:" no separator is added: "C:x" stays relative to the current directory of that
  // drive, whereas "C:\x" would start at its root.
  if (!joined.empty() && !IsSep(joined.back()) && !(joined.size() == 2 && joined[1] == ':')) joined += sep;
  joined += name;
  if (joined.size() > maxLength) return ERROR_FILENAME_EXCED_RANGE;
  out = std::move(joined);
  return NO_ERROR;
}

namespace {

// The length without trailing backslashes, keeping the one that makes a root.
std::size_t DirectoryLength(std::string_view path) {
  // "C:\" keeps 3 characters and "\" keeps 1, while "C:\dir\" is cut to 6.
  const std::size_t keep = path.size() >= 3 && path[1] == ':' && path[2] == '\\' ? 3 : path.starts_with('\\') ? 1 : 0;
  std::size_t n = path.size();
  while (n > keep && path[n - 1] == '\\') --n;
  return n;
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Compares the text without asking the file system: "C:\Dir\" and "c:\dir" both measure 6 and
// match. Case is folded for ASCII letters alone, so other bytes must be identical. A null or empty
// path matches nothing, not even another one.
bool SameDirectoryPath(const char* a, const char* b) {
  if (!a || !b || !*a || !*b) return false;
  const std::string_view left(a), right(b);
  const std::size_t n = DirectoryLength(left);
  if (n != DirectoryLength(right)) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (FoldAscii(left[i]) != FoldAscii(right[i])) return false;
  return true;
}

}  // namespace platform
