// Drive information from the mount table, sysfs, udev label links and statvfs, on fixtures that
// describe a USB stick, a fixed disk, network shares and a diskette.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/dos.h"
#include "platform/drive_info.h"
#include "support/drive_fixtures.h"
#include "support/temp_drives.h"

using testing_support::DriveInfoFixture;
using testing_support::TempDrives;

namespace {

// Rows follow the layout of /proc/self/mountinfo: the third field is major:minor, the fifth the
// mount point, and after the lone dash come the type and the source. The kernel writes a blank in
// a path as octal 040, so the doubled backslash keeps that escape for the parser to undo.
constexpr const char* kMountInfo =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "30 22 8:17 / /media/ann/MY\\040STICK rw,nosuid shared:5 - vfat /dev/sdb1 rw,fmask=0022\n"
    "31 22 0:45 / /srv/data rw shared:6 - nfs4 server:/export rw,vers=4.2\n"
    "32 31 0:46 / /srv/data/share rw shared:7 - cifs //nas/share rw\n"
    "33 22 0:47 / /srv/data2 rw shared:8 - tmpfs tmpfs rw\n"
    "34 22 0:48 / /srv/data2 rw shared:9 - fuse.sshfs ann@host:/home rw\n";

TEST(DriveInfo, FindsTheMountThatHoldsAPath) {
  // The deepest mount wins: /srv/data/share/y lies under /, /srv/data and /srv/data/share, and the
  // last is expected. /media/ann/MY is the start of the stick's mount point but a different
  // directory, so it falls back to the root mount.
  struct Case {
    const char* path;
    const char* mountPoint;
    const char* fsType;
    const char* source;
  } cases[] = {
      {"/home/ann", "/", "ext4", "/dev/sda2"},
      {"/media/ann/MY STICK", "/media/ann/MY STICK", "vfat", "/dev/sdb1"},
      {"/media/ann/MY STICK/photos", "/media/ann/MY STICK", "vfat", "/dev/sdb1"},
      {"/media/ann/MY", "/", "ext4", "/dev/sda2"},
      {"/srv/data/x", "/srv/data", "nfs4", "server:/export"},
      {"/srv/data/share/y", "/srv/data/share", "cifs", "//nas/share"},
      // A directory whose name only begins like a mount point is not inside it; of two mounts on
      // one point the later hides the earlier.
      {"/srv/data2/z", "/srv/data2", "fuse.sshfs", "ann@host:/home"},
  };
  for (const Case& c : cases) {
    // A fresh entry for each case, so that a field left unfilled cannot pass with the value of the
    // case before.
    platform::MountEntry mount;
    ASSERT_TRUE(platform::FindMountOf(kMountInfo, c.path, mount)) << c.path;
    EXPECT_EQ(mount.mountPoint, c.mountPoint) << c.path;
    EXPECT_EQ(mount.fsType, c.fsType) << c.path;
    EXPECT_EQ(mount.source, c.source) << c.path;
  }
  platform::MountEntry mount;
  EXPECT_TRUE(platform::FindMountOf(kMountInfo, "/media/ann/MY STICK", mount));
  // The stick's row carries 8:17; the two halves come back as separate numbers, the form
  // ReadBlockDevice takes further down.
  EXPECT_EQ(mount.major, 8u);
  EXPECT_EQ(mount.minor, 17u);
  // A line without the mount fields is no mount, and with no row left the lookup fails instead of
  // answering a default.
  EXPECT_FALSE(platform::FindMountOf("garbage line\n", "/x", mount));
}

TEST(DriveInfo, NamesFileSystemsAndTellsRemoteOnes) {
  // A type without a special name is put in upper case and cut to 15 characters, so
  // fuse.somethinglonger ends after SOMETHINGL. The fuse prefix alone does not make a mount
  // remote: fuse.sshfs is a LAN drive, the other fuse type a local one. An empty type still gets a
  // name.
  struct Case {
    const char* type;
    const char* name;
    USHORT attach;
  } cases[] = {
      {"vfat", "FAT", FSAT_LOCALDRV},         {"msdos", "FAT", FSAT_LOCALDRV},
      {"iso9660", "CDFS", FSAT_LOCALDRV},     {"udf", "CDFS", FSAT_LOCALDRV},
      {"nfs", "LAN", FSAT_REMOTEDRV},         {"nfs4", "LAN", FSAT_REMOTEDRV},
      {"cifs", "LAN", FSAT_REMOTEDRV},        {"smb3", "LAN", FSAT_REMOTEDRV},
      {"fuse.sshfs", "LAN", FSAT_REMOTEDRV},  {"ext4", "EXT4", FSAT_LOCALDRV},
      {"fuse.somethinglonger", "FUSE.SOMETHINGL", FSAT_LOCALDRV},
      {"", "UNKNOWN", FSAT_LOCALDRV},
  };
  for (const Case& c : cases) {
    const platform::FileSystemClass fs = platform::ClassifyFileSystem(c.type);
    EXPECT_EQ(fs.name, c.name) << c.type;
    EXPECT_EQ(fs.attachType, c.attach) << c.type;
  }
}

TEST(DriveInfo, ReadsBlockDevicesFromSysfs) {
  DriveInfoFixture sys;
  // The disk's arguments are name, major, minor, the removable flag and the sector count, then
  // optionally the USB flag and the block size. A partition names its disk first and ends with its
  // length and its start.
  sys.AddDisk("sda", 8, 0, false, 500118192);
  sys.AddPartition("sda", "sda2", 8, 2, 400000000, 2048);
  sys.AddDisk("sdb", 8, 16, true, 15633408);
  sys.AddPartition("sdb", "sdb1", 8, 17, 15631360, 2048);
  // A stick that calls itself fixed, on a USB bus.
  sys.AddDisk("sdc", 8, 32, false, 7821312, true);
  // The partition gets no removable flag of its own. It must be found through its disk, and here
  // the disk's own flag says false, so the expected true can come from the USB bus alone.
  sys.AddPartition("sdc", "sdc1", 8, 33, 7819264, 2048);
  // The sector count is expected back as 1400000 beside a block size of 2048, so it is not
  // rescaled by the block size.
  sys.AddDisk("sr0", 11, 0, true, 1400000, false, 2048);

  // For a partition, disk is the parent's name; a whole disk is its own disk and starts at sector
  // 0.
  struct Case {
    unsigned major, minor;
    const char* name;
    const char* disk;
    bool removable;
    unsigned long long sectors, start;
    unsigned blockSize;
  } cases[] = {
      {8, 2, "sda2", "sda", false, 400000000, 2048, 512},
      {8, 17, "sdb1", "sdb", true, 15631360, 2048, 512},
      {8, 33, "sdc1", "sdc", true, 7819264, 2048, 512},
      {8, 0, "sda", "sda", false, 500118192, 0, 512},
      {11, 0, "sr0", "sr0", true, 1400000, 0, 2048},
  };
  // The root is passed in, so the lookup reads the fixture's tree and not the machine's own /sys.
  const std::string sysRoot = sys.Base() + "/sys";
  for (const Case& c : cases) {
    platform::BlockDevice device;
    ASSERT_TRUE(platform::ReadBlockDevice(sysRoot, c.major, c.minor, device)) << c.name;
    EXPECT_EQ(device.name, c.name);
    EXPECT_EQ(device.diskName, c.disk) << c.name;
    EXPECT_EQ(device.removable, c.removable) << c.name;
    EXPECT_EQ(device.sectors, c.sectors) << c.name;
    EXPECT_EQ(device.start, c.start) << c.name;
    EXPECT_EQ(device.logicalBlockSize, c.blockSize) << c.name;
  }
  platform::BlockDevice device;
  EXPECT_FALSE(platform::ReadBlockDevice(sysRoot, 0, 45, device)) << "memory and network mounts have no device";
  // Major 8 is in the fixture but minor 99 is not: the whole pair has to match.
  EXPECT_FALSE(platform::ReadBlockDevice(sysRoot, 8, 99, device));
}

TEST(DriveInfo, LabelsComeFromTheLinkThatPointsAtTheDevice) {
  // udev writes special bytes in a link name as a backslash, x and two hex digits: 20 is a blank,
  // 2f a slash, 5c a backslash. A slash could not stand in a file name otherwise.
  EXPECT_EQ(platform::UnescapeLabel("MY\\x20STICK"), "MY STICK");
  EXPECT_EQ(platform::UnescapeLabel("A\\x2fB\\x5c"), "A/B\\");
  // One hex digit is an incomplete escape, and the text is kept as it stands.
  EXPECT_EQ(platform::UnescapeLabel("ODD\\x2"), "ODD\\x2");
  DriveInfoFixture sys;
  // The link's name is the escaped label, its target the device; LabelOfDevice goes from the
  // target back to the name.
  sys.AddLabel("MY\\x20STICK", "sdb1");
  sys.AddLabel("ROOT", "sda2");
  const std::string dir = sys.Base() + "/by-label";
  EXPECT_EQ(platform::LabelOfDevice(dir, "sdb1"), "MY STICK");
  EXPECT_EQ(platform::LabelOfDevice(dir, "sda2"), "ROOT");
  // sdb is the beginning of sdb1, so a comparison by prefix would hand the partition's label to
  // the disk.
  EXPECT_EQ(platform::LabelOfDevice(dir, "sdb"), "") << "the disk is not its partition";
  EXPECT_EQ(platform::LabelOfDevice(dir, ""), "");
}

// A boot sector of a 1.44 MB diskette.
void DisketteBootSector(unsigned char* s) {
  // The caller must supply at least 512 bytes. Clearing them first leaves every field not written
  // below at zero, among them the 32-bit FAT size at offset 36.
  std::memset(s, 0, 512);
  // FAT numbers are stored low byte first: 2880 is 0x0B40, so 0x40 goes to offset 19 and 0x0B to
  // offset 20.
  auto put16 = [s](int at, unsigned v) { s[at] = BYTE(v), s[at + 1] = BYTE(v >> 8); };
  put16(11, 512);
  s[13] = 1;
  put16(14, 1);
  s[16] = 2;
  put16(17, 224);
  // 2880 sectors of 512 bytes are 1,474,560 bytes, which agrees with 80 cylinders of 2 heads and
  // 18 sectors.
  put16(19, 2880);
  s[21] = 0xF0;
  put16(22, 9);
  put16(24, 18);
  put16(26, 2);
  // The signature in the last two bytes; ParseFatBootSector refuses a sector without it.
  s[510] = 0x55, s[511] = 0xAA;
}

TEST(DriveInfo, ReadsTheFatLayoutOfABootSector) {
  unsigned char sector[512];
  DisketteBootSector(sector);
  BIOSPARAMETERBLOCK p{};
  ASSERT_TRUE(platform::ParseFatBootSector(sector, p));
  EXPECT_EQ(p.usBytesPerSector, 512);
  EXPECT_EQ(p.bSectorsPerCluster, 1);
  EXPECT_EQ(p.usReservedSectors, 1);
  EXPECT_EQ(p.cFATs, 2);
  EXPECT_EQ(p.cRootEntries, 224);
  EXPECT_EQ(p.cSectors, 2880);
  EXPECT_EQ(p.bMedia, 0xF0);
  EXPECT_EQ(p.usSectorsPerFAT, 9);
  EXPECT_EQ(p.usSectorsPerTrack, 18);
  EXPECT_EQ(p.cHeads, 2);

  // FAT32 keeps the FAT size in its 32-bit field.
  sector[22] = sector[23] = 0;
  // Low byte first, 0x2710. Offset 36 counts because the 16-bit size at offset 22 has just been
  // zeroed; bytes 38 and 39 are still zero from the memset.
  sector[36] = 0x10, sector[37] = 0x27;  // 10000
  ASSERT_TRUE(platform::ParseFatBootSector(sector, p));
  EXPECT_EQ(p.usSectorsPerFAT, 10000);

  // The sector is built anew before each kind of damage, so that a refusal can have one cause
  // only.
  DisketteBootSector(sector);
  sector[511] = 0;
  EXPECT_FALSE(platform::ParseFatBootSector(sector, p)) << "no boot signature";
  DisketteBootSector(sector);
  // Only the low byte changes: 0x0200 becomes 0x0233, which is 563.
  sector[11] = 0x33;
  EXPECT_FALSE(platform::ParseFatBootSector(sector, p)) << "a sector size that is no power of two";
}

// Drives mapped to temporary directories that the fixture's mount table describes.
class DriveQueries : public ::testing::Test {
 protected:
  // Each mount is placed on the temporary directory behind a drive letter, so a query goes from
  // the letter to its root, to the mount row and on to the device. S is a labelled USB stick, R a
  // share without a device, C a partition of a fixed disk. N is mapped to a directory that does
  // not exist, which is a different error from a letter that is not mapped.
  void SetUp() override {
    drives_.MapMissing('N');
    sys_.AddDisk("sdb", 8, 16, true, 15633408, true);
    sys_.AddPartition("sdb", "sdb1", 8, 17, 15631360, 2048);
    sys_.AddLabel("MY\\x20STICK", "sdb1");
    sys_.AddMount(drives_.Root('S'), 8, 17, "vfat", "/dev/sdb1");
    sys_.AddMount(drives_.Root('R'), 0, 45, "nfs4", "server:/export");
    sys_.AddDisk("sda", 8, 0, false, 500118192);
    sys_.AddPartition("sda", "sda2", 8, 2, 400000000, 2048);
    sys_.AddMount(drives_.Root('C'), 8, 2, "ext4", "/dev/sda2");
  }
  // Declared before sys_ and so destroyed after it; SetUp needs both, as the mount rows are built
  // from these roots.
  TempDrives drives_{"CRS"};
  DriveInfoFixture sys_;
};

TEST_F(DriveQueries, AttachedFileSystemByDriveName) {
  // N is mapped but missing and so not ready, while the unmapped Q and the digit 1 are invalid
  // drives. Only the remote drive carries data, the mount's source.
  struct Case {
    const char* drive;
    APIRET rc;
    USHORT type;
    const char* driver;
    const char* data;
  } cases[] = {
      {"S:", NO_ERROR, FSAT_LOCALDRV, "FAT", ""},
      {"s:", NO_ERROR, FSAT_LOCALDRV, "FAT", ""},
      {"R:", NO_ERROR, FSAT_REMOTEDRV, "LAN", "server:/export"},
      {"C:", NO_ERROR, FSAT_LOCALDRV, "EXT4", ""},
      {"N:", ERROR_NOT_READY, 0, "", ""},
      {"Q:", ERROR_INVALID_DRIVE, 0, "", ""},
      {"1:", ERROR_INVALID_DRIVE, 0, "", ""},
  };
  for (const Case& c : cases) {
    // The bytes are read through an FSQBUFFER2 pointer below, hence the alignment.
    alignas(8) char buffer[1024] = {};
    // The length goes in as the buffer's size and may come back changed, so it is set again for
    // each case.
    ULONG length = sizeof buffer;
    ASSERT_EQ(DosQueryFSAttach(c.drive, 0, FSAIL_QUERYNAME, buffer, &length), c.rc) << c.drive;
    // A refused query has no answer to walk through.
    if (c.rc) continue;
    const auto* answer = reinterpret_cast<const FSQBUFFER2*>(buffer);
    EXPECT_EQ(answer->iType, c.type) << c.drive;
    EXPECT_EQ(std::string(answer->szName), std::string(1, char(std::toupper(c.drive[0]))) + ":");
    // The strings lie one behind the other from szName on, and the counts leave out the closing
    // NUL. For R: the name takes bytes 0 to 2, LAN starts at 3 and the data at 7.
    const char* driver = answer->szName + answer->cbName + 1;
    EXPECT_STREQ(driver, c.driver) << c.drive;
    // The data is taken by its count and not as a C string, since nothing here relies on a NUL
    // behind it.
    EXPECT_EQ(std::string(driver + answer->cbFSDName + 1, answer->cbFSAData), c.data) << c.drive;
  }
  // Too small on purpose: for R: the two names with their NULs and the 14 characters of the source
  // already need 21 bytes. The returned length must exceed the 12 passed in.
  char small[12];
  ULONG length = sizeof small;
  EXPECT_EQ(DosQueryFSAttach("R:", 0, FSAIL_QUERYNAME, small, &length), ERROR_BUFFER_OVERFLOW);
  EXPECT_GT(length, sizeof small);
}

TEST_F(DriveQueries, AllocationIsWideAndMatchesTheFileSystem) {
  FSALLOCATE a{};
  // Drives are numbered from 1 here, so 3 is C, and below 14 is N and 17 is Q.
  ASSERT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &a, sizeof a), NO_ERROR);
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(drives_.Root('C').c_str(), &vfs), 0);
  EXPECT_EQ(a.cUnit * a.cSectorUnit * a.cbSector, std::uint64_t(vfs.f_blocks) * vfs.f_frsize);
  // Other tests write files meanwhile: the free space may move a little between the two reads.
  const std::uint64_t shownFree = a.cUnitAvail * a.cSectorUnit * a.cbSector;
  // f_bavail is the space open to unprivileged users, which can be less than f_bfree.
  const std::uint64_t free = std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
  // The values are unsigned, so the smaller is taken from the larger; a plain difference could
  // wrap to a huge number. The tolerance is 64 MiB.
  EXPECT_LT(shownFree > free ? shownFree - free : free - shownFree, 64ull << 20);
  EXPECT_LE(a.cUnitAvail, a.cUnit);
  EXPECT_EQ(DosQueryFSInfo(14, FSIL_ALLOC, &a, sizeof a), ERROR_NOT_READY);
  EXPECT_EQ(DosQueryFSInfo(17, FSIL_ALLOC, &a, sizeof a), ERROR_INVALID_DRIVE);
  // The drive is good, so the refusal comes from the level alone.
  EXPECT_EQ(DosQueryFSInfo(3, 7, &a, sizeof a), ERROR_INVALID_LEVEL);
}

TEST_F(DriveQueries, VolumeLabelOfTheMountedDevice) {
  // 19 is S, the one device with a label link; C has a device without a label, and R has no device
  // at all. Both answer an empty label and not an error.
  struct Case {
    ULONG drive;
    APIRET rc;
    const char* label;
  } cases[] = {{19, NO_ERROR, "MY STICK"}, {3, NO_ERROR, ""}, {18, NO_ERROR, ""}, {14, ERROR_NOT_READY, ""}};
  for (const Case& c : cases) {
    FSINFO info{};
    ASSERT_EQ(DosQueryFSInfo(c.drive, FSIL_VOLSER, &info, sizeof info), c.rc) << c.drive;
    EXPECT_STREQ(info.vol.szVolLabel, c.label) << c.drive;
    // cch counts the characters without the NUL, 8 for MY STICK. In the refused case the zeroed
    // struct must still read as empty.
    EXPECT_EQ(info.vol.cch, std::strlen(c.label)) << c.drive;
  }
}

TEST_F(DriveQueries, DeviceParametersOfStickDiskAndShare) {
  BIOSPARAMETERBLOCK p{};
  ASSERT_EQ(DosQueryDeviceParameters("S:", &p), NO_ERROR);
  EXPECT_EQ(p.fsDeviceAttr & DEVATTR_NONREMOVABLE, 0) << "a USB stick is removable";
  EXPECT_NE(p.fsDeviceAttr & DEVATTR_CHANGELINE, 0);
  EXPECT_NE(p.fsDeviceAttr & DEVATTR_GREATER16MB, 0);
  EXPECT_EQ(p.bDeviceType, 7);
  EXPECT_EQ(p.bMedia, 0xF0);
  EXPECT_EQ(p.usBytesPerSector, 512);
  EXPECT_EQ(p.cSectors, 0) << "too many for 16 bits";
  // 15631360 does not fit in 16 bits, so the count moves to the 32-bit field and cSectors is zero.
  EXPECT_EQ(p.cLargeSectors, 15631360u);
  // The hidden sectors are those before the partition, its start in the fixture.
  EXPECT_EQ(p.cHiddenSectors, 2048u);

  ASSERT_EQ(DosQueryDeviceParameters("C:", &p), NO_ERROR);
  EXPECT_NE(p.fsDeviceAttr & DEVATTR_NONREMOVABLE, 0);
  EXPECT_EQ(p.bDeviceType, 5);
  EXPECT_EQ(p.bMedia, 0xF8);
  EXPECT_EQ(p.cLargeSectors, 400000000u);

  EXPECT_EQ(DosQueryDeviceParameters("R:", &p), ERROR_OPEN_FAILED) << "a share has no device to open";
  EXPECT_EQ(DosQueryDeviceParameters("N:", &p), ERROR_NOT_READY);
  EXPECT_EQ(DosQueryDeviceParameters("Q:", &p), ERROR_INVALID_DRIVE);
}

TEST(DriveQueryDiskette, TheFatLayoutIsReadFromTheMountedImage) {
  TempDrives drives("CA");
  DriveInfoFixture sys;
  const std::string image = sys.Base() + "/floppy.img";
  unsigned char sector[512];
  DisketteBootSector(sector);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // image before the query reads it.
  std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(sector), sizeof sector);
  sys.AddDisk("fd0", 2, 0, true, 2880);
  // The mount's source is the image file, so the boot sector is found there, while sysfs supplies
  // the device fd0.
  sys.AddMount(drives.Root('A'), 2, 0, "vfat", image);
  BIOSPARAMETERBLOCK p{};
  ASSERT_EQ(DosQueryDeviceParameters("A:", &p), NO_ERROR);
  EXPECT_EQ(p.bDeviceType, 7);
  EXPECT_EQ(p.bMedia, 0xF0);
  // The boot sector holds no cylinder count; it follows from 2880 / (2 * 18) = 80.
  EXPECT_EQ(p.cCylinders, 80);
  // 2880 fits in 16 bits, so unlike the stick's count it stands in cSectors.
  EXPECT_EQ(p.cSectors, 2880);
  EXPECT_EQ(p.cHeads, 2);
  EXPECT_EQ(p.usSectorsPerTrack, 18);
  EXPECT_EQ(p.cFATs, 2);
  EXPECT_EQ(p.cRootEntries, 224);
  EXPECT_EQ(p.usSectorsPerFAT, 9);
  EXPECT_EQ(p.usReservedSectors, 1);
  EXPECT_EQ(p.fsDeviceAttr & DEVATTR_GREATER16MB, 0);
}


// btrfs and its kind show an anonymous device number in the mount table; the source names the
// device that holds them.
TEST(DriveQueryAnonymousDevice, TheMountSourceNamesTheDevice) {
  // The device must be a real node, because its number is taken from stat. The loop stops at the
  // first block device, which leaves st describing the one named in device.
  struct stat st {};
  std::string device;
  for (const char* candidate : {"/dev/loop0", "/dev/sda", "/dev/vda", "/dev/nvme0n1"})
    if (stat(candidate, &st) == 0 && S_ISBLK(st.st_mode)) {
      device = candidate;
      break;
    }
  if (device.empty()) GTEST_SKIP() << "no block device on this machine to name as a mount source";
  TempDrives drives("C");
  DriveInfoFixture sys;
  // The fixture knows this number under an invented name, so the device has to be found by its
  // number and not by the name in the source path.
  sys.AddDisk("disk0", major(st.st_rdev), minor(st.st_rdev), false, 400000000);
  // 0:33 has no entry in the fixture's sysfs; the source path is the one way to the disk.
  sys.AddMount(drives.Root('C'), 0, 33, "btrfs", device);
  BIOSPARAMETERBLOCK p{};
  ASSERT_EQ(DosQueryDeviceParameters("C:", &p), NO_ERROR);
  EXPECT_EQ(p.bDeviceType, 5);
  EXPECT_EQ(p.cLargeSectors, 400000000u);
}

}  // namespace
