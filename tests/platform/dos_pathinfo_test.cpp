/*
 * Checks the calls that query and set file information, search a list of directories and manage
 * the current directory, all on temporary drives. What the calls report is compared with values
 * set through the native system calls, and what they store is read back through stat and getxattr.
 * Relative names depend on the current directory and the default drive, so the order of the calls
 * within a test matters.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos.h"
#include "platform/drive_map.h"
#include "support/temp_drives.h"

namespace {

std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  struct tm t {};
  // struct tm counts years from 1900 and months from 0: March 2021 is stored as 121 and 2.
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
  t.tm_isdst = -1;
  return mktime(&t);
}

void SetTimes(const std::string& path, std::time_t atime, std::time_t mtime) {
  // utimensat takes the access time first and the modification time second.
  struct timespec ts[2] = {{atime, 0}, {mtime, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

class PathInfoTest : public ::testing::Test {
 protected:
  testing_support::TempDrives drives{"CD"};
};

TEST_F(PathInfoTest, ReportsDatesSizesAndAttributes) {
  std::string f = drives.WriteFile('C', "DIR/F.TXT", "hello");
  SetTimes(f, LocalTime(1975, 6, 1, 0, 0, 0), LocalTime(2021, 3, 4, 5, 6, 9));
  FILESTATUS3 st{};
  ASSERT_EQ(DosQueryPathInfo("C:\\DIR\\F.TXT", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.cbFile, 5u);
  EXPECT_EQ(st.attrFile, 0u);
  // Years count from 1980, so 2021 gives 41.
  EXPECT_EQ(st.fdateLastWrite.year, 41);
  EXPECT_EQ(st.fdateLastWrite.month, 3);
  EXPECT_EQ(st.fdateLastWrite.day, 4);
  EXPECT_EQ(st.ftimeLastWrite.hours, 5);
  EXPECT_EQ(st.ftimeLastWrite.minutes, 6);
  // Seconds are kept in steps of two: 9 becomes 4, which reads back as 8.
  EXPECT_EQ(st.ftimeLastWrite.twosecs, 4);
  // A date before 1980 is held at the first day the fields can show.
  EXPECT_EQ(st.fdateLastAccess.year, 0);
  EXPECT_EQ(st.fdateLastAccess.month, 1);
  EXPECT_EQ(st.fdateLastAccess.day, 1);

  ASSERT_EQ(DosQueryPathInfo("C:\\DIR", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.attrFile, FILE_DIRECTORY);
  drives.WriteFile('C', "DIR/.profile");
  ASSERT_EQ(DosQueryPathInfo("C:\\DIR\\.profile", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.attrFile, FILE_HIDDEN);
}

TEST_F(PathInfoTest, AnswersNotFoundAndNameErrors) {
  drives.MakeDir('C', "DIR");
  FILESTATUS3 st{};
  // A missing last part of the path and a missing directory before it have different answers.
  EXPECT_EQ(DosQueryPathInfo("C:\\DIR\\NONE", FIL_STANDARD, &st, sizeof st), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosQueryPathInfo("C:\\NODIR\\NONE", FIL_STANDARD, &st, sizeof st), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosQueryPathInfo("Q:\\X", FIL_STANDARD, &st, sizeof st), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryPathInfo("C:\\DIR", FIL_STANDARD, &st, 10), ERROR_BUFFER_OVERFLOW);

  char full[CCHMAXPATH];
  ASSERT_EQ(DosSetCurrentDir("C:\\DIR"), NO_ERROR);
  // The name starts from the current directory, and ".." cancels SUB although no such directory
  // exists.
  ASSERT_EQ(DosQueryPathInfo("SUB\\..\\X.ZIP", FIL_QUERYFULLNAME, full, sizeof full), NO_ERROR);
  EXPECT_STREQ(full, "C:\\DIR\\X.ZIP") << "the file need not exist";
  EXPECT_EQ(DosQueryPathInfo("C:\\DIR\\\"my file\"", FIL_QUERYFULLNAME, full, sizeof full), ERROR_INVALID_NAME);
  EXPECT_EQ(DosQueryPathInfo("C:\\DIR\\*.zip", FIL_QUERYFULLNAME, full, sizeof full), ERROR_INVALID_NAME);
  // The result has 12 characters and a NUL, so 5 bytes are too few.
  EXPECT_EQ(DosQueryPathInfo("C:\\DIR\\X.ZIP", FIL_QUERYFULLNAME, full, 5), ERROR_BUFFER_OVERFLOW);
}

TEST_F(PathInfoTest, StoresAttributesAndDatesAndReadsThemBack) {
  std::string f = drives.WriteFile('C', "A.DAT", "x");
  FILESTATUS3 st{};
  ASSERT_EQ(DosQueryPathInfo("C:\\A.DAT", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  st.attrFile = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
  st.fdateLastWrite = FDATE{3, 2, 21};  // 2001-02-03
  // The fields run twosecs, minutes, hours, so the leading 3 stands for six seconds.
  st.ftimeLastWrite = FTIME{3, 5, 4};   // 04:05:06
  st.fdateLastAccess = FDATE{};
  st.ftimeLastAccess = FTIME{};
  struct stat before;
  ASSERT_EQ(stat(f.c_str(), &before), 0);
  ASSERT_EQ(DosSetPathInfo("C:\\A.DAT", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);

  char value[32] = {};
  ASSERT_GT(getxattr(f.c_str(), "user.DOSATTRIB", value, sizeof value), 0);
  // All four bits are stored as text, including read-only, which is also expressed through the
  // file mode.
  EXPECT_STREQ(value, "0x27");
  struct stat after;
  ASSERT_EQ(stat(f.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 0222, 0u) << "read-only removes every write bit";
  EXPECT_EQ(after.st_mtime, LocalTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(after.st_atime, before.st_atime) << "a zero date leaves the time alone";

  FILESTATUS3 back{};
  ASSERT_EQ(DosQueryPathInfo("C:\\A.DAT", FIL_STANDARD, &back, sizeof back), NO_ERROR);
  EXPECT_EQ(back.attrFile, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
  EXPECT_EQ(back.fdateLastWrite.year, 21);
  EXPECT_EQ(back.ftimeLastWrite.twosecs, 3);

  // Clearing the attributes must give the owner write permission back and remove the stored value
  // instead of leaving a zero behind.
  back.attrFile = FILE_NORMAL;
  ASSERT_EQ(DosSetPathInfo("C:\\A.DAT", FIL_STANDARD, &back, sizeof back, 0), NO_ERROR);
  ASSERT_EQ(stat(f.c_str(), &after), 0);
  EXPECT_NE(after.st_mode & S_IWUSR, 0u);
  EXPECT_LT(getxattr(f.c_str(), "user.DOSATTRIB", value, sizeof value), 0) << "nothing left to store";
  ASSERT_EQ(DosQueryPathInfo("C:\\A.DAT", FIL_STANDARD, &back, sizeof back), NO_ERROR);
  EXPECT_EQ(back.attrFile, 0u);
}

TEST_F(PathInfoTest, ReadsTheTextFormAtTheStartOfALongerValue) {
  std::string f = drives.WriteFile('C', "SMB.DAT");
  // The text ends at the first NUL and other bytes follow it. The length passed below is sizeof
  // less the literal's own terminator, because strlen would stop after "0x22".
  const char blob[] = "0x22\0\x04\x00\x04\x00\x00\x00";
  ASSERT_EQ(setxattr(f.c_str(), "user.DOSATTRIB", blob, sizeof blob - 1, 0), 0);
  FILESTATUS3 st{};
  ASSERT_EQ(DosQueryPathInfo("C:\\SMB.DAT", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  // 0x22 is 0x20 for archived plus 0x02 for hidden.
  EXPECT_EQ(st.attrFile, FILE_HIDDEN | FILE_ARCHIVED);
}

// A file system without user attributes refuses only the bits that need one.
TEST_F(PathInfoTest, RefusesStoredBitsWhereTheFileSystemHasNoAttributes) {
  std::string mnt = drives.MakeDir('D', "RAM");
  if (mount("none", mnt.c_str(), "ramfs", 0, nullptr) != 0)
    GTEST_SKIP() << "cannot mount a ramfs here (" << strerror(errno) << ")";
  drives.WriteFile('D', "RAM/f", "abc");
  drives.WriteFile('D', "RAM/.h", "abc");
  FILESTATUS3 st{};
  ASSERT_EQ(DosQueryPathInfo("D:\\RAM\\f", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  // Archived has no place but the stored attribute, so it is refused here. Read-only goes into the
  // mode bits, and a name with a leading dot is hidden without storing anything.
  st.attrFile = FILE_ARCHIVED;
  EXPECT_EQ(DosSetPathInfo("D:\\RAM\\f", FIL_STANDARD, &st, sizeof st, 0), ERROR_EAS_NOT_SUPPORTED);
  st.attrFile = FILE_READONLY;
  EXPECT_EQ(DosSetPathInfo("D:\\RAM\\f", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
  st.attrFile = FILE_HIDDEN;
  EXPECT_EQ(DosSetPathInfo("D:\\RAM\\.h", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR) << "a dot name is hidden already";
  unsigned char buffer[2048];
  HDIR h = HDIR_CREATE;
  ULONG count = 10;
  // A search must still list both files where no attribute can be read.
  EXPECT_EQ(DosFindFirst("D:\\RAM\\*", &h, 0x27, buffer, sizeof buffer, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(count, 2u);
  DosFindClose(h);
  // A mounted directory cannot be removed, so the mount has to go before the temporary tree does.
  umount(mnt.c_str());
}

class SearchPathTest : public ::testing::Test {
 protected:
  testing_support::TempDrives drives{"CD"};
  // The environment belongs to the whole process, so the variable would otherwise remain for later
  // tests.
  void TearDown() override { unsetenv("CORVALIN_TEST_LIST"); }
};

TEST_F(SearchPathTest, SearchesTheListedDirectoriesInOrder) {
  drives.MakeDir('C', "TOOLS");
  std::string nativeDir = drives.MakeDir('D', "native/bin");
  drives.WriteFile('D', "native/bin/CORVALIN.INI");
  drives.WriteFile('C', "HERE/ONLY.INI");
  drives.WriteFile('C', "TOOLS/BOTH.INI");
  drives.WriteFile('D', "native/bin/BOTH.INI");
  ASSERT_EQ(DosSetCurrentDir("C:\\HERE"), NO_ERROR);
  // The list mixes a drive path and a native one, separated by a semicolon; a match is reported in
  // the form of its own entry.
  setenv("CORVALIN_TEST_LIST", ("C:\\TOOLS;" + nativeDir).c_str(), 1);

  char result[CCHMAXPATH];
  ASSERT_EQ(DosSearchPath(6, "CORVALIN_TEST_LIST", "CORVALIN.INI", result, sizeof result), NO_ERROR);
  EXPECT_EQ(std::string(result), nativeDir + "/CORVALIN.INI") << "found in the native directory, in its form";
  ASSERT_EQ(DosSearchPath(6, "CORVALIN_TEST_LIST", "BOTH.INI", result, sizeof result), NO_ERROR);
  EXPECT_STREQ(result, "C:\\TOOLS\\BOTH.INI") << "the first listed directory wins";
  EXPECT_EQ(DosSearchPath(6, "CORVALIN_TEST_LIST", "ONLY.INI", result, sizeof result), ERROR_FILE_NOT_FOUND)
      << "the current directory is not searched unless listed";

  // The entry on an unknown drive is passed over without ending the search, and "." stands for the
  // current directory, C:\HERE.
  setenv("CORVALIN_TEST_LIST", "Q:\\GONE;.;C:\\TOOLS", 1);
  ASSERT_EQ(DosSearchPath(6, "CORVALIN_TEST_LIST", "ONLY.INI", result, sizeof result), NO_ERROR);
  EXPECT_STREQ(result, "C:\\HERE\\ONLY.INI");
  EXPECT_EQ(DosSearchPath(6, "CORVALIN_TEST_LIST", "ONLY.INI", result, 10), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosSearchPath(6, "CORVALIN_NO_SUCH_VARIABLE", "ONLY.INI", result, sizeof result), ERROR_ENVVAR_NOT_FOUND);
  // With SEARCH_PATH the second argument is the list itself; in the calls above it names an
  // environment variable.
  EXPECT_EQ(DosSearchPath(SEARCH_PATH, "C:\\TOOLS", "BOTH.INI", result, sizeof result), NO_ERROR);
}

class DirTest : public ::testing::Test {
 protected:
  testing_support::TempDrives drives{"CD"};
};

TEST_F(DirTest, KeepsACurrentDirectoryPerDrive) {
  drives.MakeDir('C', "A/B");
  drives.MakeDir('D', "X");
  drives.WriteFile('C', "FILE");
  ULONG disk = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  // Drives count from 1 for A, so C is 3. In the map A is bit 0, which puts C at bit 2 and D at
  // bit 3.
  EXPECT_EQ(disk, 3u);
  EXPECT_EQ(map, (1u << 2) | (1u << 3));
  ASSERT_EQ(DosSetCurrentDir("C:\\A\\B"), NO_ERROR);
  // Changes the directory of D without making D the default drive.
  ASSERT_EQ(DosSetCurrentDir("D:X"), NO_ERROR);
  EXPECT_EQ(DosSetCurrentDir("C:\\NONE"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosSetCurrentDir("C:\\FILE"), ERROR_PATH_NOT_FOUND);
  // Applies to C, still the default drive, and moves it from A\B to A. The two failed calls before
  // it have left A\B in place.
  ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR);

  char buffer[CCHMAXPATH];
  ULONG length = sizeof buffer;
  // Drive 0 means the default drive. The answer has neither a drive letter nor a leading
  // backslash.
  ASSERT_EQ(DosQueryCurrentDir(0, buffer, &length), NO_ERROR);
  EXPECT_STREQ(buffer, "A");
  length = sizeof buffer;
  ASSERT_EQ(DosQueryCurrentDir(4, buffer, &length), NO_ERROR);
  EXPECT_STREQ(buffer, "X");
  length = 1;
  EXPECT_EQ(DosQueryCurrentDir(4, buffer, &length), ERROR_BUFFER_OVERFLOW);
  // On overflow the length returns the size needed: "X" and its NUL.
  EXPECT_EQ(length, 2u);
  ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  EXPECT_EQ(disk, 4u);
  // 17 is Q, which is not mapped.
  EXPECT_EQ(DosSetDefaultDisk(17), ERROR_INVALID_DRIVE);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_NE(std::string(cwd), drives.Native('D', "X")) << "the process's own directory never moves";

  ULONG boot = 0;
  // The same index as first and last asks for a single value; 3 is drive C.
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, sizeof boot), NO_ERROR);
  EXPECT_EQ(boot, 3u);
}

TEST_F(DirTest, CreatesAndDeletesDirectories) {
  EXPECT_EQ(DosCreateDir("C:\\NEW", nullptr), NO_ERROR);
  EXPECT_EQ(DosCreateDir("C:\\NEW", nullptr), ERROR_FILE_EXISTS);
  EXPECT_EQ(DosCreateDir("C:\\NO\\NEW", nullptr), ERROR_PATH_NOT_FOUND);
  drives.WriteFile('C', "NEW/F");
  EXPECT_EQ(DosDeleteDir("C:\\NEW"), ERROR_DIR_NOT_EMPTY);
  std::remove(drives.Native('C', "NEW/F").c_str());
  ASSERT_EQ(DosSetCurrentDir("C:\\NEW"), NO_ERROR);
  // An empty directory is still refused while it is the current one, so the test moves to the root
  // before deleting it.
  EXPECT_EQ(DosDeleteDir("C:\\NEW"), ERROR_CURRENT_DIRECTORY);
  ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
  EXPECT_EQ(DosDeleteDir("C:\\NEW"), NO_ERROR);
  // Once the directory is gone its own name is reported as a missing file; a missing parent is a
  // missing path.
  EXPECT_EQ(DosDeleteDir("C:\\NEW"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosDeleteDir("C:\\NO\\NEW"), ERROR_PATH_NOT_FOUND);
}

}  // namespace
