/*
 * Answers queries about a drive's file system, free space, label and medium from what the system
 * reports about the mount behind it. The three Dos functions turn the drive into a number, and
 * MountOfDrive then finds the native root and its mount table entry. The mount's type gives the
 * file system class, and its major and minor numbers lead through sysfs to the block device, whose
 * name in turn finds the label. The places to read from sit in one shared record behind a mutex
 * and are handed out as copies, so no lock is held during file access.
 */
#include "platform/drive_info.h"
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/dos_errors.h"

namespace platform {
namespace {

std::mutex g_sourcesMutex;
DriveInfoSources g_sources;

// Turns the octal escapes of the mount table back into bytes: "\040" gives 0*64 + 4*8 + 0 = 32, a
// blank. The first digit stops at 3 so that the value fits a byte. An incomplete escape stays as
// it is, and decoded bytes are not scanned again.
std::string UnescapeOctal(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && s.size() - i >= 4 && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' &&
        s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The character after the prefix must be a slash, so "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab".
// The root needs its own case because its slash is already part of the prefix.
bool Contains(std::string_view dir, std::string_view path) {
  if (dir == "/") return !path.empty() && path[0] == '/';
  return path == dir || (path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/');
}

// Drops the status of the read, so callers can judge only by the text; ReadNumber takes an empty
// one as failure.
std::string ReadSmallFile(const std::string& path) {
  std::string text;
  platform::ReadRegularFile(path, text, 16 << 20);
  return text;
}

// Leaves value alone on failure, so callers keep their defaults. Text after the digits is
// accepted, because sysfs ends its numbers with a newline.
bool ReadNumber(const std::string& path, std::uint64_t& value) {
  std::string text = ReadSmallFile(path);
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoull reports overflow through errno but does not clear it on success, so an old error
  // would otherwise reject a good number.
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno || end == text.c_str()) return false;
  value = v;
  return true;
}

// Trailing slashes are dropped first, so "/dev/sdb1/" gives "sdb1"; a bare "/" gives an empty
// name.
std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Native root of a drive name ("C:", "C:\", 'c' ...): 15 unmapped, 21 gone.
APIRET DriveRoot(int drive, std::string& root) {
  // Keeps the index into the 26 roots in range; DosQueryFSInfo passes on its caller's number
  // unchecked.
  if (drive < 1 || drive > 26) return ERROR_INVALID_DRIVE;
  root = CurrentDriveMap().roots[drive - 1];
  if (root.empty()) return ERROR_INVALID_DRIVE;
  struct stat st {};
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_NOT_READY;
  // The mount table lists real paths, so a root reached through a symbolic link must be resolved
  // before FindMountOf compares it. If that fails, the root is used as mapped.
  char resolved[PATH_MAX];
  if (realpath(root.c_str(), resolved)) root = resolved;
  return NO_ERROR;
}

// Gives 1 for A up to 26 for Z, and 0 when there is no drive. Only the first two characters count,
// so "c:" and "C:\x" both give 3.
int DriveOfName(const char* name) {
  if (!name || !name[0] || name[1] != ':') return 0;
  char c = name[0];
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return 0;
  return c - 'A' + 1;
}

// Common first step of the three queries. A root without a table entry is no error: the mount is
// then empty with major 0, which later reads as type "UNKNOWN" and as having no block device.
APIRET MountOfDrive(int drive, std::string& root, MountEntry& mount) {
  if (APIRET rc = DriveRoot(drive, root)) return rc;
  const std::string text = ReadSmallFile(CurrentDriveInfoSources().mountinfo);
  if (!FindMountOf(text, root, mount)) mount = MountEntry{};
  // Some file systems (btrfs) show an anonymous device number; their source names the real one.
  struct stat st {};
  // st_rdev has a meaning only for device nodes, hence the block device test before its numbers
  // replace the anonymous ones.
  if (mount.major == 0 && mount.source.rfind("/dev/", 0) == 0 && stat(mount.source.c_str(), &st) == 0 &&
      S_ISBLK(st.st_mode)) {
    mount.major = major(st.st_rdev);
    mount.minor = minor(st.st_rdev);
  }
  return NO_ERROR;
}

// Combines what sysfs, the boot sector and statvfs say. The boot sector supplies only the FAT
// layout and the media byte; totals, hidden sectors and heads come from the device side.
void StoreGeometry(const BlockDevice& device, const BIOSPARAMETERBLOCK& fat, bool haveFat, ULONG clusterBytes,
                   BIOSPARAMETERBLOCK& p) {
  const unsigned bps = device.logicalBlockSize ? device.logicalBlockSize : 512;
  // Sysfs counts in 512-byte units whatever the device's own sector size: 8000000 units on a disk
  // with 4096-byte sectors make 1000000 sectors.
  const std::uint64_t total = device.sectors * 512 / bps;
  p.usBytesPerSector = USHORT(bps);
  // The field is one byte, so large clusters are capped: 4096 / 512 gives 8, while 131072 / 512 =
  // 256 is stored as 255.
  p.bSectorsPerCluster = BYTE(std::clamp<ULONG>(clusterBytes / bps, 1, 255));
  // Just one of the two totals is filled: 65535 sectors still go into the 16-bit field, 65536 go
  // into cLargeSectors and leave cSectors 0.
  p.cSectors = total <= 0xFFFF ? USHORT(total) : 0;
  p.cLargeSectors = total > 0xFFFF ? total : 0;
  p.cHiddenSectors = device.start * 512 / bps;
  const bool optical = device.diskName.rfind("sr", 0) == 0;
  // The two floppy sizes are known by their sector totals, the product of their geometry: 2 * 18 *
  // 80 = 2880 and 2 * 9 * 80 = 1440.
  if (total == 2880) {
    p.cHeads = 2, p.usSectorsPerTrack = 18, p.cCylinders = 80, p.bDeviceType = 7, p.bMedia = 0xF0;
  } else if (total == 1440) {
    p.cHeads = 2, p.usSectorsPerTrack = 9, p.cCylinders = 80, p.bDeviceType = 2, p.bMedia = 0xF9;
  } else {
    // Disks have no real geometry any more; this is the form their partition tables use.
    p.cHeads = 255, p.usSectorsPerTrack = 63;
    // Capped because the field has 16 bits; a disk of 2000000 sectors gives 2000000 / 16065 = 124
    // cylinders.
    p.cCylinders = USHORT(std::min<std::uint64_t>(total / (255 * 63), 0xFFFF));
    p.bDeviceType = optical ? 8 : device.removable ? 7 : 5;
    p.bMedia = device.removable ? 0xF0 : 0xF8;
  }
  if (haveFat) {
    p.usReservedSectors = fat.usReservedSectors;
    p.cFATs = fat.cFATs;
    p.cRootEntries = fat.cRootEntries;
    p.usSectorsPerFAT = fat.usSectorsPerFAT;
    // The boot sector's own cluster size replaces the estimate made above from statvfs.
    p.bSectorsPerCluster = fat.bSectorsPerCluster;
    if (fat.bMedia) p.bMedia = fat.bMedia;
  }
  p.fsDeviceAttr = 0;
  if (!device.removable) p.fsDeviceAttr |= DEVATTR_NONREMOVABLE;
  else p.fsDeviceAttr |= DEVATTR_CHANGELINE;
  // The limit itself does not count: 32768 sectors of 512 bytes are exactly 16 MB and leave the
  // flag off.
  if (total * bps > 16ull * 1024 * 1024) p.fsDeviceAttr |= DEVATTR_GREATER16MB;
}

}  // namespace

// Scans the whole table, since a later line may fit better. For "/mnt/usb/x", the mount points
// "/", "/mnt" and "/mnt/usb" win in turn with lengths 1, 4 and 8. Lines that do not parse are
// skipped, and mount is written only on a match.
bool FindMountOf(std::string_view mountinfo, std::string_view nativePath, MountEntry& mount) {
  bool found = false;
  std::size_t bestLength = 0;
  std::size_t pos = 0;
  while (pos < mountinfo.size()) {
    std::size_t end = mountinfo.find('\n', pos);
    if (end == std::string_view::npos) end = mountinfo.size();
    std::string line(mountinfo.substr(pos, end - pos));
    pos = end + 1;
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    // A varying number of optional fields stands before the lone dash, so type and source are
    // counted from the dash and not from the start of the line.
    auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3) continue;
    MountEntry entry;
    if (std::sscanf(fields[2].c_str(), "%u:%u", &entry.major, &entry.minor) != 2) continue;
    // Unescaping has to follow the split, or a blank inside a path would break it into two fields.
    entry.root = UnescapeOctal(fields[3]);
    entry.mountPoint = UnescapeOctal(fields[4]);
    entry.fsType = dash[1];
    entry.source = UnescapeOctal(dash[2]);
    if (!Contains(entry.mountPoint, nativePath)) continue;
    if (!found || entry.mountPoint.size() >= bestLength) {
      // The length is taken before the entry is moved from, as its strings have no dependable
      // content afterwards.
      bestLength = entry.mountPoint.size();
      mount = std::move(entry);
      found = true;
    }
  }
  return found;
}

// The compared names are case-sensitive. A type in none of the lists counts as local and is named
// after itself, so "ext4" becomes "EXT4". DosQueryDeviceParameters tests for the name "FAT" before
// it reads a boot sector, so that text must stay the same in both places.
FileSystemClass ClassifyFileSystem(std::string_view fsType) {
  for (std::string_view t : {"vfat", "msdos", "fat", "umsdos"})
    if (fsType == t) return {"FAT", FSAT_LOCALDRV};
  for (std::string_view t : {"iso9660", "udf"})
    if (fsType == t) return {"CDFS", FSAT_LOCALDRV};
  for (std::string_view t : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "afs", "ncpfs", "davfs", "fuse.davfs2"})
    if (fsType == t) return {"LAN", FSAT_REMOTEDRV};
  std::string name(fsType.substr(0, 15));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (name.empty()) name = "UNKNOWN";
  return {name, FSAT_LOCALDRV};
}

// Fails, leaving device alone, when there is no major number or sysfs has no such link. Once the
// link resolves the answer is true, and an attribute that cannot be read keeps its default.
bool ReadBlockDevice(std::string_view sysRoot, unsigned major, unsigned minor, BlockDevice& device) {
  if (major == 0) return false;  // no device: memory, overlay and network file systems
  const std::string link = std::string(sysRoot) + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  char resolved[PATH_MAX];
  // The link 8:17 may resolve to a path ending in "/block/sdb/sdb1". The real path is needed
  // because the parent directory and the bus are read from it.
  if (!realpath(link.c_str(), resolved)) return false;
  std::string path = resolved;
  device = BlockDevice{};
  device.name = BaseName(path);
  std::string diskPath = path;
  struct stat st {};
  // Sysfs gives only partitions this file; their parent directory is the disk, which holds the
  // removable flag and the queue settings.
  if (stat((path + "/partition").c_str(), &st) == 0) {
    diskPath = path.substr(0, path.find_last_of('/'));
    std::uint64_t start = 0;
    if (ReadNumber(path + "/start", start)) device.start = start;
  }
  device.diskName = BaseName(diskPath);
  std::uint64_t value = 0;
  if (ReadNumber(path + "/size", value)) device.sectors = value;
  if (ReadNumber(diskPath + "/removable", value)) device.removable = value != 0;
  // Many USB sticks call themselves fixed; the bus tells the truth.
  if (path.find("/usb") != std::string::npos) device.removable = true;
  if (ReadNumber(diskPath + "/queue/logical_block_size", value) && value >= 512 && value <= 65536)
    device.logicalBlockSize = unsigned(value);
  return true;
}

// Decodes \x and two hex digits: "My\x20Disk" becomes "My Disk", as 2 * 16 + 0 = 32. Anything that
// is not a full escape is copied unchanged.
std::string UnescapeLabel(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 && hex(s[i + 3]) >= 0) {
      out += char(hex(s[i + 2]) * 16 + hex(s[i + 3]));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Compares only the last part of each link's target, so "../../sdb1" matches "sdb1" without
// resolving the path. The first match ends the search.
std::string LabelOfDevice(std::string_view byLabelDir, std::string_view deviceName) {
  if (deviceName.empty()) return {};
  const std::string dir(byLabelDir);
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string label;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    char target[PATH_MAX];
    // readlink writes no terminating NUL, so one byte is kept free for it. Entries that are not
    // links fail here and are skipped.
    ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (BaseName(target) == deviceName) {
      label = UnescapeLabel(e->d_name);
      break;
    }
  }
  closedir(d);
  return label;
}

// The caller must supply 512 bytes, as the signature is in the last two. Fields are assembled byte
// by byte in little-endian order, and p is written only after the checks have passed.
bool ParseFatBootSector(const unsigned char* s, BIOSPARAMETERBLOCK& p) {
  auto u16 = [s](int at) { return USHORT(s[at] | (s[at + 1] << 8)); };
  auto u32 = [s](int at) { return ULONG(s[at] | (s[at + 1] << 8) | (s[at + 2] << 16) | (ULONG(s[at + 3]) << 24)); };
  if (s[510] != 0x55 || s[511] != 0xAA) return false;
  const USHORT bps = u16(11);
  // A power of two shares no bit with the number below it: 512 & 511 is 0, but 768 & 767 is 512,
  // so 768 is refused.
  if (bps < 512 || bps > 4096 || (bps & (bps - 1)) || s[13] == 0 || s[16] == 0) return false;
  p.usBytesPerSector = bps;
  p.bSectorsPerCluster = s[13];
  p.usReservedSectors = u16(14);
  p.cFATs = s[16];
  p.cRootEntries = u16(17);
  p.cSectors = u16(19);
  p.bMedia = s[21];
  // FAT32 keeps its FAT size in a 32-bit field further on.
  const ULONG perFat = u16(22) ? u16(22) : u32(36);
  p.usSectorsPerFAT = USHORT(std::min<ULONG>(perFat, 0xFFFF));
  p.usSectorsPerTrack = u16(24);
  p.cHeads = u16(26);
  p.cHiddenSectors = u32(28);
  p.cLargeSectors = u32(32);
  return true;
}

void SetDriveInfoSources(const DriveInfoSources& sources) {
  std::lock_guard lock(g_sourcesMutex);
  g_sources = sources;
}

DriveInfoSources CurrentDriveInfoSources() {
  std::lock_guard lock(g_sourcesMutex);
  return g_sources;
}

}  // namespace platform

using namespace platform;

// Checks the level before the pointers and the drive. The buffer is written only when the whole
// answer fits.
APIRET DosQueryFSAttach(const char* deviceName, ULONG, ULONG level, void* buffer, ULONG* length) {
  if (level != FSAIL_QUERYNAME) return ERROR_INVALID_LEVEL;
  if (!buffer || !length) return ERROR_INVALID_PARAMETER;
  const int drive = DriveOfName(deviceName);
  if (!drive) return ERROR_INVALID_DRIVE;
  std::string root;
  MountEntry mount;
  if (APIRET rc = MountOfDrive(drive, root, mount)) return rc;
  const FileSystemClass fs = ClassifyFileSystem(mount.fsType);
  const std::string name = std::string(1, char('A' + drive - 1)) + ":";
  const std::string data = fs.attachType == FSAT_REMOTEDRV ? mount.source : std::string();
  // The offset of szName is used because sizeof would also count its placeholder character and
  // padding. With a header of 8 bytes, "C:" on "EXT4" needs 8 + 3 + 5 = 16.
  const std::size_t header = offsetof(FSQBUFFER2, szName);
  const std::size_t needed = header + name.size() + 1 + fs.name.size() + 1 + data.size();
  // The needed size goes back to the caller, who can try again with a buffer that large.
  if (*length < needed) {
    *length = ULONG(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  auto* answer = static_cast<FSQBUFFER2*>(buffer);
  answer->iType = fs.attachType;
  answer->cbName = USHORT(name.size());
  answer->cbFSDName = USHORT(fs.name.size());
  answer->cbFSAData = USHORT(data.size());
  char* out = answer->szName;
  std::memcpy(out, name.c_str(), name.size() + 1);
  out += name.size() + 1;
  std::memcpy(out, fs.name.c_str(), fs.name.size() + 1);
  out += fs.name.size() + 1;
  // The attach data has no NUL of its own; its end is known only from cbFSAData.
  std::memcpy(out, data.data(), data.size());
  *length = ULONG(needed);
  return NO_ERROR;
}

APIRET DosQueryFSInfo(ULONG driveNumber, ULONG level, void* buffer, ULONG length) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  if (level == FSIL_ALLOC && length < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
  if (level == FSIL_VOLSER && length < sizeof(FSINFO)) return ERROR_BUFFER_OVERFLOW;
  if (level != FSIL_ALLOC && level != FSIL_VOLSER) return ERROR_INVALID_LEVEL;
  // Drive 0 means the current drive. Should the number still be 0 after the call, DriveRoot
  // refuses it.
  if (driveNumber == 0) {
    ULONG current = 0;
    DosQueryCurrentDisk(&current, nullptr);
    driveNumber = current;
  }
  std::string root;
  MountEntry mount;
  if (APIRET rc = MountOfDrive(int(driveNumber), root, mount)) return rc;
  struct statvfs vfs {};
  // The root was there a moment ago in DriveRoot, so ENOENT means that it went away in between and
  // is reported like a missing medium.
  if (statvfs(root.c_str(), &vfs) != 0) return errno == ENOENT ? ERROR_NOT_READY : ApiretFromErrno(errno);
  if (level == FSIL_ALLOC) {
    auto* a = static_cast<FSALLOCATE*>(buffer);
    *a = FSALLOCATE{};
    // statvfs counts blocks in units of f_frsize; f_bsize serves only where that is 0.
    const ULONG unitBytes = ULONG(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    // Splits a unit into 512-byte sectors where it divides evenly: 4096 bytes become 8 sectors of
    // 512. A unit of 256 bytes becomes one sector of 256.
    if (unitBytes >= 512 && unitBytes % 512 == 0) {
      a->cbSector = 512;
      a->cSectorUnit = unitBytes / 512;
    } else {
      a->cbSector = USHORT(unitBytes);
      a->cSectorUnit = 1;
    }
    a->idFileSystem = ULONG(vfs.f_fsid);
    a->cUnit = vfs.f_blocks;
    // f_bavail leaves out the blocks reserved for privileged users, so it can be less than the
    // free total.
    a->cUnitAvail = vfs.f_bavail;
    return NO_ERROR;
  }
  auto* info = static_cast<FSINFO*>(buffer);
  *info = FSINFO{};
  info->ulVSN = ULONG(vfs.f_fsid);
  const DriveInfoSources sources = CurrentDriveInfoSources();
  BlockDevice device;
  std::string deviceName;
  if (ReadBlockDevice(sources.sysRoot, mount.major, mount.minor, device)) deviceName = device.name;
  else if (mount.source.rfind("/dev/", 0) == 0) deviceName = BaseName(mount.source);
  // Cuts the label to 32 bytes so that the copy below, which includes the NUL, fits the 33-byte
  // field.
  const std::string label = LabelOfDevice(sources.byLabel, deviceName).substr(0, sizeof info->vol.szVolLabel - 1);
  info->vol.cch = BYTE(label.size());
  std::memcpy(info->vol.szVolLabel, label.c_str(), label.size() + 1);
  return NO_ERROR;
}

// The block device is required, and without it the call fails; the boot sector and statvfs only
// refine the answer. The caller's block is written only after the device has been found.
APIRET DosQueryDeviceParameters(const char* driveName, BIOSPARAMETERBLOCK* parameters) {
  if (!parameters) return ERROR_INVALID_PARAMETER;
  const int drive = DriveOfName(driveName);
  if (!drive) return ERROR_INVALID_DRIVE;
  std::string root;
  MountEntry mount;
  if (APIRET rc = MountOfDrive(drive, root, mount)) return rc;
  const DriveInfoSources sources = CurrentDriveInfoSources();
  BlockDevice device;
  if (!ReadBlockDevice(sources.sysRoot, mount.major, mount.minor, device)) return ERROR_OPEN_FAILED;
  BIOSPARAMETERBLOCK fat{};
  bool haveFat = false;
  if (ClassifyFileSystem(mount.fsType).name == "FAT" && !mount.source.empty() && mount.source[0] == '/') {
    // The boot sector holds the FAT layout; reading it needs read access to the device.
    int fd = open(mount.source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      unsigned char sector[512];
      // A short read counts as no FAT data, because the parser looks at the full 512 bytes.
      if (pread(fd, sector, sizeof sector, 0) == ssize_t(sizeof sector)) haveFat = ParseFatBootSector(sector, fat);
      close(fd);
    }
  }
  struct statvfs vfs {};
  // If statvfs fails this stays, giving one sector per cluster on media with 512-byte sectors.
  ULONG clusterBytes = 512;
  if (statvfs(root.c_str(), &vfs) == 0) clusterBytes = ULONG(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
  *parameters = BIOSPARAMETERBLOCK{};
  StoreGeometry(device, fat, haveFat, clusterBytes, *parameters);
  return NO_ERROR;
}
