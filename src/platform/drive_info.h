#pragma once
// What the program asks about a drive: the file system attached to it, its allocation, its
// volume label and the parameters of its medium. Read from the mount table, sysfs, statvfs and
// the label links of udev. Sums that can pass 32 bits are kept 64-bit.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os2types.h"

// --- attached file system (query by drive name "C:") ---
constexpr ULONG FSAIL_QUERYNAME = 1;
constexpr USHORT FSAT_LOCALDRV = 3;
constexpr USHORT FSAT_REMOTEDRV = 4;
// Level 1 answer: this header, then the drive name and its NUL, the file-system driver name and
// its NUL, then cbFSAData bytes of attach data (for a remote drive the server and share).
struct FSQBUFFER2 {
  USHORT iType;
  USHORT cbName;
  USHORT cbFSDName;
  USHORT cbFSAData;
  char szName[1];
};
// 15 for a drive that is not mapped, 21 for one whose root is gone, 111 when the buffer is small.
APIRET DosQueryFSAttach(const char* deviceName, ULONG ordinal, ULONG level, void* buffer, ULONG* length);

// --- file-system information of a drive (1 = A:) ---
constexpr ULONG FSIL_ALLOC = 1;
constexpr ULONG FSIL_VOLSER = 2;
// Level 1. Unit counts are 64-bit: a large disk holds more than 2^32 allocation units.
struct FSALLOCATE {
  ULONG idFileSystem;
  ULONG cSectorUnit;
  std::uint64_t cUnit;
  std::uint64_t cUnitAvail;
  USHORT cbSector;
};
// Level 2. Labels of this system's file systems can be longer than 11 characters.
struct VOLUMELABEL {
  BYTE cch;
  char szVolLabel[33];
};
struct FSINFO {
  ULONG ulVSN;
  VOLUMELABEL vol;
};
APIRET DosQueryFSInfo(ULONG driveNumber, ULONG level, void* buffer, ULONG length);

// --- device parameters of the medium in a drive ---
// The BIOS parameter block as the device reports it; sector totals are 64-bit.
struct BIOSPARAMETERBLOCK {
  USHORT usBytesPerSector;
  BYTE bSectorsPerCluster;
  USHORT usReservedSectors;
  BYTE cFATs;
  USHORT cRootEntries;
  USHORT cSectors;
  BYTE bMedia;
  USHORT usSectorsPerFAT;
  USHORT usSectorsPerTrack;
  USHORT cHeads;
  std::uint64_t cHiddenSectors;
  std::uint64_t cLargeSectors;
  BYTE abReserved[6];
  USHORT cCylinders;
  BYTE bDeviceType;
  USHORT fsDeviceAttr;
};
constexpr USHORT DEVATTR_NONREMOVABLE = 0x0001;
constexpr USHORT DEVATTR_CHANGELINE = 0x0002;
constexpr USHORT DEVATTR_GREATER16MB = 0x0004;
// Opening a drive for direct access and asking its device parameters, in one call. Answers 110
// (open failed) for a drive that no local block device holds: network shares, memory and
// overlay file systems. 15 and 21 as above.
APIRET DosQueryDeviceParameters(const char* driveName, BIOSPARAMETERBLOCK* parameters);

namespace platform {

// One line of /proc/self/mountinfo.
struct MountEntry {
  unsigned major = 0, minor = 0;
  std::string root, mountPoint, fsType, source;
};
// The mount that holds a native absolute path: the longest mount point that contains it; of two
// on the same point the later one, which hides the earlier.
bool FindMountOf(std::string_view mountinfo, std::string_view nativePath, MountEntry& mount);

// The program's file-system name for a mount type and its attach type.
struct FileSystemClass {
  std::string name;  // at most 15 characters
  USHORT attachType;
};
FileSystemClass ClassifyFileSystem(std::string_view fsType);

// The block device major:minor as sysfs below sysRoot ("/sys") describes it: partitions are
// taken to their disk for the removable flag and the geometry.
struct BlockDevice {
  std::string name;      // "sdb1"
  std::string diskName;  // "sdb"
  bool removable = false;
  std::uint64_t sectors = 0;  // 512-byte units, of the partition
  std::uint64_t start = 0;    // 512-byte units before the partition
  unsigned logicalBlockSize = 512;
};
bool ReadBlockDevice(std::string_view sysRoot, unsigned major, unsigned minor, BlockDevice& device);

// "\x20" and the other \xNN forms udev writes into link names.
std::string UnescapeLabel(std::string_view linkName);
// The label in byLabelDir ("/dev/disk/by-label") whose link points at the device named
// deviceName ("sdb1"), or "".
std::string LabelOfDevice(std::string_view byLabelDir, std::string_view deviceName);

// Reads the FAT fields of a boot sector (512 bytes) into parameters; false when the sector
// does not carry one.
bool ParseFatBootSector(const unsigned char* sector, BIOSPARAMETERBLOCK& parameters);

// Where the drive information is read from. Tests point these at fixtures.
struct DriveInfoSources {
  std::string mountinfo = "/proc/self/mountinfo";
  std::string sysRoot = "/sys";
  std::string byLabel = "/dev/disk/by-label";
};
void SetDriveInfoSources(const DriveInfoSources& sources);
DriveInfoSources CurrentDriveInfoSources();

}  // namespace platform
