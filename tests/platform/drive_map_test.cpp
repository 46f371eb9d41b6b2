/*
 * Checks the translation between drive-letter paths and native Linux paths. A drive map, read from
 * a spec string or derived from a mount table, holds a native root for each letter, with A at
 * index 0, and the boot drive as a number counted from 1. The conversion tests get their map from
 * temporary drives or from CORVALIN_DRIVES followed by a reload, and relative paths also depend on
 * the default disk and on each drive's current directory. The last tests set up no map and judge,
 * join and compare names.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "platform/drive_map.h"
#include "support/temp_drives.h"

using platform::DriveMap;

namespace {

TEST(ParseDriveSpec, ReadsLettersAndSkipsBadEntries) {
  DriveMap map;
  // Each entry stands for itself: a word without an equals sign, a digit as the letter and a
  // relative root are dropped, and the rest still count. A trailing slash is cut from a root,
  // except from / itself, and a colon after the letter is accepted.
  ASSERT_TRUE(platform::ParseDriveSpec("C=/;d=/srv/data/;bad;1=/x;E=relative;H:=/home/ann", map));
  EXPECT_EQ(map.roots[2], "/");
  EXPECT_EQ(map.roots[3], "/srv/data");
  EXPECT_EQ(map.roots[7], "/home/ann");
  EXPECT_TRUE(map.roots[4].empty());
  // C is 3 here but index 2 in roots: the boot drive counts from 1, the array from 0.
  EXPECT_EQ(map.bootDrive, 3);

  DriveMap other;
  // False means that not one entry was usable.
  EXPECT_FALSE(platform::ParseDriveSpec("junk;;X=rel", other));
  ASSERT_TRUE(platform::ParseDriveSpec("D=/;E=/tmp", other));
  EXPECT_EQ(other.bootDrive, 4) << "the boot drive is the letter mapped to /";
}

TEST(DefaultDriveMap, GivesRealFileSystemsLettersInMountPointOrder) {
  // These rows have no optional fields before the dash, so the type has to be found by the dash
  // and not by a fixed position. Rows that must get no letter are the kernel's own file systems,
  // the tmpfs mounts on /tmp and /run/user, the container overlay, and devices seen before: 254:0
  // returns at /mnt/rootagain and /etc/hosts, 8:17 at /srv/again.
  const char* mountinfo =
      "22 28 0:21 / /proc rw - proc proc rw\n"
      "23 28 0:22 / /sys rw - sysfs sysfs rw\n"
      "24 28 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
      "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "32 23 0:29 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
      "33 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
      "40 28 8:17 / /srv/data rw - xfs /dev/sdb1 rw\n"
      "41 28 8:33 / /home rw - ext4 /dev/sdc1 rw\n"
      "42 28 0:50 / /net/share rw - nfs4 server:/export rw\n"
      "43 28 0:51 / /tmp rw - tmpfs tmpfs rw\n"
      "51 28 254:0 / /mnt/rootagain rw - ext4 /dev/vda rw\n"
      "44 28 0:52 / /media/ann/USB\\040STICK rw - vfat /dev/sdd1 rw\n"
      "45 28 0:53 / /mnt/ram rw - tmpfs tmpfs rw\n"
      "46 28 8:17 / /srv/again rw - xfs /dev/sdb1 rw\n"
      "47 28 254:0 /docker/hosts /etc/hosts rw - ext4 /dev/vda rw\n"
      "48 28 0:54 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
      "49 28 0:55 / /run/user/1000 rw - tmpfs tmpfs rw\n"
      "50 28 0:56 / /run/media/ann/CD rw - iso9660 /dev/sr0 ro\n";
  DriveMap map = platform::DefaultDriveMap(mountinfo);
  EXPECT_EQ(map.roots[2], "/");
  EXPECT_EQ(map.bootDrive, 3);
  // Sorted by path and not by row: /srv/data comes before /home in the table but gets the last
  // letter, I. A tmpfs at /mnt/ram does get a letter, so the type alone does not decide.
  const char* expected[] = {"/home", "/media/ann/USB STICK", "/mnt/ram", "/net/share", "/run/media/ann/CD", "/srv/data"};
  // Index 3 is D, the first letter after the root's C.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(map.roots[3 + i], expected[i]) << "drive " << char('D' + i);
  for (int i = 9; i < 26; ++i) EXPECT_TRUE(map.roots[i].empty()) << "drive " << char('A' + i) << " " << map.roots[i];
  EXPECT_TRUE(map.roots[0].empty());
}

class DrivePaths : public ::testing::Test {
 protected:
  testing_support::TempDrives drives{"CD"};
};

TEST_F(DrivePaths, ConvertsEveryDriveFormToNative) {
  drives.MakeDir('C', "DIR/SUB");
  drives.MakeDir('D', "WORK");
  // Each drive keeps its own current directory, so D:F resolves in WORK although C is the default
  // disk. Paths without a letter use the default disk and, unless they begin with a backslash, its
  // current directory.
  ASSERT_EQ(DosSetCurrentDir("C:\\DIR"), NO_ERROR);
  ASSERT_EQ(DosSetCurrentDir("D:\\WORK"), NO_ERROR);
  ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
  struct Case {
    const char* in;
    std::string out;
  };
  const std::string c = drives.Root('C'), d = drives.Root('D');
  const Case cases[] = {
      {"C:\\DIR\\F.TXT", c + "/DIR/F.TXT"},
      {"c:\\DIR\\SUB\\", c + "/DIR/SUB"},
      {"C:\\", c},
      {"C:F", c + "/DIR/F"},
      {"D:F", d + "/WORK/F"},
      {"D:", d + "/WORK"},
      {"\\ROOTED\\X", c + "/ROOTED/X"},
      {"SUB\\F", c + "/DIR/SUB/F"},
      {"..\\OTHER", c + "/OTHER"},
      {"C:\\..\\..\\X", c + "/X"},
      {"C:\\A\\.\\B\\..\\C", c + "/A/C"},
      {"C:/A/B", c + "/A/B"},
      {"/usr/bin/zip", "/usr/bin/zip"},
  };
  for (const auto& k : cases) {
    std::string native;
    EXPECT_EQ(platform::ToNativePath(k.in, native), NO_ERROR) << k.in;
    EXPECT_EQ(native, k.out) << k.in;
  }
}

TEST_F(DrivePaths, AnswersTheDriveAndNameErrors) {
  // E is mapped to a missing directory, which answers not ready, while the unmapped Q is an
  // invalid drive.
  drives.MapMissing('E');
  // Names of 255 bytes and paths of 4,095, as Linux allows them; a name or a path beyond is refused.
  std::string longName(250, 'x');
  std::string longPath = "C:\\" + longName + "\\abcdefghij";  // 264 characters
  // Grows by 251 characters a step from 2 to 4,269. Every single name stays within 255 bytes, so
  // the total length alone can cause the refusal.
  std::string tooLong = "C:";
  while (tooLong.size() < 4096) tooLong += "\\" + longName;
  std::string native;
  struct Case {
    std::string in;
    APIRET rc;
  };
  // The limit for one name lies between the 256 bytes refused here and the 255 accepted after the
  // loop. A native path with a name of 260 bytes passes. The string with the NUL is given its
  // length of 6, since otherwise it would end at C:\A and be a good path.
  const Case cases[] = {
      {"Q:\\X", ERROR_INVALID_DRIVE},
      {"E:\\X", ERROR_NOT_READY},
      {tooLong, ERROR_FILENAME_EXCED_RANGE},
      {"C:\\" + std::string(256, 'n'), ERROR_FILENAME_EXCED_RANGE},
      {"/" + std::string(4096, 'n'), ERROR_FILENAME_EXCED_RANGE},
      {longPath, NO_ERROR},
      {"/" + std::string(260, 'n'), NO_ERROR},
      {"", ERROR_INVALID_NAME},
      {"1:\\X", ERROR_INVALID_NAME},
      {std::string("C:\\A\0B", 6), ERROR_INVALID_NAME},
  };
  for (const auto& k : cases) EXPECT_EQ(platform::ToNativePath(k.in, native), k.rc) << k.in;
  EXPECT_EQ(platform::ToNativePath("C:\\" + std::string(255, 'n'), native), NO_ERROR);
}

TEST_F(DrivePaths, ExpandsToTheFullDriveForm) {
  drives.MakeDir('C', "DIR");
  ASSERT_EQ(DosSetCurrentDir("C:\\DIR"), NO_ERROR);
  std::string full;
  // Resolved against C:\DIR, the step up leaves DIR and the single dot drops out, which gives
  // C:\X\Y.
  ASSERT_EQ(platform::ExpandDrivePath("..\\X\\.\\Y", full), NO_ERROR);
  EXPECT_EQ(full, "C:\\X\\Y");
  ASSERT_EQ(platform::ExpandDrivePath("d:y", full), NO_ERROR);
  // The drive letter is raised to upper case, the name keeps its case. D has had no directory set,
  // so its root is used.
  EXPECT_EQ(full, "D:\\y");
  // A native path below a drive's root is turned back into that drive's form, with the dots
  // resolved.
  ASSERT_EQ(platform::ExpandDrivePath(drives.Root('D') + "/A/../B", full), NO_ERROR);
  EXPECT_EQ(full, "D:\\B");
  EXPECT_EQ(platform::ExpandDrivePath("Q:\\", full), ERROR_INVALID_DRIVE);
}

TEST(ToDrivePath, TakesTheLongestRootComponentWise) {
  // The new value takes effect through the reload, so the two calls belong together, here and at
  // the end.
  setenv("CORVALIN_DRIVES", "C=/;D=/srv/data;E=/srv/data/deep;F=/srv", 1);
  platform::ReloadDriveMap();
  struct Case {
    const char* in;
    const char* out;
  };
  // /srv/data2/x begins with the text of D's root but is not inside it, so it goes to F, the root
  // /srv. Doubled slashes and single dots vanish, and a root itself keeps its backslash.
  const Case cases[] = {
      {"/srv/data/x/y", "D:\\x\\y"},
      {"/srv/data", "D:\\"},
      {"/srv/data2/x", "F:\\data2\\x"},
      {"/srv/data/deep/z", "E:\\z"},
      {"/usr//bin/./zip", "C:\\usr\\bin\\zip"},
      {"/", "C:\\"},
  };
  for (const auto& k : cases) {
    std::string out;
    EXPECT_TRUE(platform::ToDrivePath(k.in, out)) << k.in;
    EXPECT_EQ(out, k.out) << k.in;
  }
  std::string out;
  EXPECT_FALSE(platform::ToDrivePath("relative/x", out));
  EXPECT_FALSE(platform::ToDrivePath("/srv/a\\b", out)) << "a backslash in a name would name another file";
  // Puts the map back for the tests that follow in this process.
  unsetenv("CORVALIN_DRIVES");
  platform::ReloadDriveMap();
}

TEST(PathNames, RefusesNamesThatCannotBeJoined) {
  EXPECT_TRUE(platform::IsNativeAbsolute("/usr/bin"));
  EXPECT_FALSE(platform::IsNativeAbsolute("C:\\usr"));
  EXPECT_FALSE(platform::IsNativeAbsolute(""));
  // A usable name is one path component: not empty, no dot or dot-dot, no separator of either kind
  // and no line break. Three dots are an ordinary name, and bytes that are not UTF-8 are accepted.
  for (const char* bad : {"", ".", "..", "a\\b", "line\nbreak", "a/b"}) EXPECT_FALSE(platform::IsNameUsable(bad)) << bad;
  for (const char* good : {"a", ".hidden", "...", "n\xff\xfe", "with blank"}) EXPECT_TRUE(platform::IsNameUsable(good)) << good;

  std::string out;
  EXPECT_EQ(platform::JoinPath("C:\\", "F.TXT", out), NO_ERROR);
  EXPECT_EQ(out, "C:\\F.TXT");
  EXPECT_EQ(platform::JoinPath("C:\\DIR", "F.TXT", out), NO_ERROR);
  EXPECT_EQ(out, "C:\\DIR\\F.TXT");
  EXPECT_EQ(platform::JoinPath("/usr/bin", "zip", out), NO_ERROR);
  EXPECT_EQ(out, "/usr/bin/zip");
  // A marker, to show that a refused join leaves the output alone.
  out = "unchanged";
  EXPECT_EQ(platform::JoinPath("C:\\DIR", "..\\..\\etc", out), ERROR_INVALID_NAME);
  EXPECT_EQ(platform::JoinPath("C:\\DIR", "x\ny", out), ERROR_INVALID_NAME);
  EXPECT_EQ(out, "unchanged");
  // 3 + 250 + 1 + 10 gives 264 characters. ToNativePath accepts a path of that length, JoinPath
  // does not.
  EXPECT_EQ(platform::JoinPath("C:\\" + std::string(250, 'd'), "abcdefghij", out), ERROR_FILENAME_EXCED_RANGE);
}

TEST(PathNames, SameDirectoryPathIgnoresCaseAndTrailingBackslashesButKeepsRoots) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Two empty paths do not count as the same, so a path that was never filled in matches nothing.
  const Case cases[] = {
      {"C:\\DATA", "C:\\DATA", true},
      {"C:\\DATA", "c:\\data", true},
      {"C:\\DATA\\", "C:\\DATA", true},
      {"C:\\DATA\\\\\\", "c:\\Data", true},
      {"C:\\", "C:\\", true},
      {"C:\\", "c:\\\\", true},  // the root keeps one backslash
      {"\\", "\\\\", true},  // root of the current drive
      {"C:\\", "C:", false},  // C: is the drive's current directory
      {"C:\\DATA", "C:\\DATA2", false},
      {"C:\\DATA", "D:\\DATA", false},
      {"C:\\DATA", "C:\\DAT", false},
      {"C:\\DATA\\SUB", "C:\\DATA", false},
      {"C:\\DATA\\.", "C:\\DATA", false},  // written paths, nothing resolved
      {"C:\\\xc3\xa4", "C:\\\xc3\x84", false},  // only ASCII letters fold
      {"C:\\\xc3\xa4\\", "C:\\\xc3\xa4", true},
      {"", "", false},
      {"C:\\", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SameDirectoryPath(c.a, c.b), c.same) << c.a << " / " << c.b;
    // Run both ways round, since the answer must not depend on the order.
    EXPECT_EQ(platform::SameDirectoryPath(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  EXPECT_FALSE(platform::SameDirectoryPath(nullptr, "C:\\"));
  EXPECT_FALSE(platform::SameDirectoryPath("C:\\", nullptr));
}

}  // namespace
