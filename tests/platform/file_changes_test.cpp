// Attribute and last-write changes of exactly named files: the owner's write bit alone, the
// stored marks, the refusals (links, dot names, file systems without attributes), wild-card
// characters in names, FIFOs and impossible dates. Each rule holds alike for a change by its
// path and for one in a directory held for a run over many files.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos.h"
#include "platform/file_attrs.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

namespace {

using platform::ChangeFileAttributes;
using platform::LocalDateTime;
using platform::SetLastWriteTime;

// lstat, so for a link the mode is the link's own; the mask drops the file type and keeps the
// permission, set-id and sticky bits.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string DosAttrib(const std::string& path) {
  char value[64] = {};
  // One byte less than the buffer is offered, so the zeroed last byte always ends the text,
  // whether or not the stored value has a NUL. Any failure to read counts as none.
  const ssize_t n = lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  return n < 0 ? std::string("<none>") : std::string(value);
}

ULONG AttributesOf(const char* path) {
  FILESTATUS3 st{};
  EXPECT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &st, sizeof st), NO_ERROR) << path;
  // The mask leaves the four attributes under test, so other bits in the answer cannot disturb a
  // comparison.
  return st.attrFile & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
}

struct timespec MtimeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

// SetLastWriteTime takes local time, so comparing local text gives the same result in any time
// zone.
std::string LocalText(std::time_t t) {
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
  return text;
}

// The parameter: the changes go through a directory held for the whole test, as a run holds it.
class FileChangesTest : public ::testing::TestWithParam<bool> {
 protected:
  APIRET Change(const char* path, ULONG set, ULONG clear, ULONG* after = nullptr) {
    return ChangeFileAttributes(path, set, clear, after, GetParam() ? &held_ : nullptr);
  }
  APIRET SetTime(const char* path, const LocalDateTime& when) {
    return SetLastWriteTime(path, when, nullptr, nullptr, GetParam() ? &held_ : nullptr);
  }

  testing_support::TempDrives drives_{"C"};
  platform::AttributeDirectory held_;
};

TEST_P(FileChangesTest, ReadOnlyIsTheOwnersWriteBitAlone) {
  struct Case {
    mode_t before;
    ULONG set, clear;
    mode_t after;
  } cases[] = {
      {0644, FILE_READONLY, 0, 0444},
      {0664, FILE_READONLY, 0, 0464},  // the group keeps its write bit
      {0751, FILE_READONLY, 0, 0551},
      {0444, 0, FILE_READONLY, 0644},
      {0400, 0, FILE_READONLY, 0600},
      {0644, 0, 0, 0644},
      {0444, FILE_READONLY, 0, 0444},
      {0644, FILE_SYSTEM, 0, 0644},  // other attributes leave the mode
  };
  for (const Case& c : cases) {
    const std::string native = drives_.WriteFile('C', "f.txt", "x");
    ASSERT_EQ(chmod(native.c_str(), c.before), 0);
    EXPECT_EQ(Change("C:\\f.txt", c.set, c.clear), NO_ERROR) << std::oct << c.before;
    EXPECT_EQ(ModeOf(native), c.after) << std::oct << c.before << " set " << c.set << " clear " << c.clear;
    ::unlink(native.c_str());
  }
}

TEST_P(FileChangesTest, StoredMarksAreSetClearedAndKeptApart) {
  const std::string native = drives_.WriteFile('C', "DATA/a.txt", "x");
  ASSERT_EQ(Change("C:\\DATA\\a.txt", FILE_HIDDEN | FILE_ARCHIVED, 0), NO_ERROR);
  EXPECT_EQ(AttributesOf("C:\\DATA\\a.txt"), FILE_HIDDEN | FILE_ARCHIVED);
  EXPECT_EQ(DosAttrib(native), "0x22");
  // Read-only joins the stored value while there is one, so that file servers agree.
  ASSERT_EQ(Change("C:\\DATA\\a.txt", FILE_READONLY | FILE_SYSTEM, FILE_HIDDEN), NO_ERROR);
  EXPECT_EQ(AttributesOf("C:\\DATA\\a.txt"), FILE_READONLY | FILE_SYSTEM | FILE_ARCHIVED);
  EXPECT_EQ(DosAttrib(native), "0x25");
  // Set wins over clear for the same bit; clearing what is not there changes nothing.
  ASSERT_EQ(Change("C:\\DATA\\a.txt", FILE_SYSTEM, FILE_SYSTEM | FILE_HIDDEN), NO_ERROR);
  EXPECT_EQ(AttributesOf("C:\\DATA\\a.txt"), FILE_READONLY | FILE_SYSTEM | FILE_ARCHIVED);
  // A server's own bits beside ours stay; with nothing of ours left only they remain.
  ASSERT_EQ(setxattr(native.c_str(), "user.DOSATTRIB", "0x125", 6, 0), 0);
  ASSERT_EQ(Change("C:\\DATA\\a.txt", 0, FILE_READONLY | FILE_SYSTEM | FILE_ARCHIVED), NO_ERROR);
  EXPECT_EQ(DosAttrib(native), "0x100");
  EXPECT_EQ(AttributesOf("C:\\DATA\\a.txt"), 0u);
  EXPECT_EQ(ModeOf(native) & S_IWUSR, static_cast<mode_t>(S_IWUSR));
}

TEST_P(FileChangesTest, RefusesWhatCannotBeDone) {
  const std::string target = drives_.WriteFile('C', "DATA/target.txt", "x");
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  ASSERT_EQ(symlink("target.txt", drives_.Native('C', "DATA/link").c_str()), 0);
  drives_.WriteFile('C', "DATA/.profile", "x");
  // Links: the change would land on the target, which stays as it is.
  for (ULONG set : {ULONG(FILE_READONLY), ULONG(FILE_HIDDEN), ULONG(FILE_ARCHIVED)})
    EXPECT_EQ(Change("C:\\DATA\\link", set, 0), ERROR_NOT_SUPPORTED) << set;
  EXPECT_EQ(ModeOf(target), 0644u);
  EXPECT_EQ(DosAttrib(target), "<none>");
  // A dot name is hidden by its name: clearing is refused, setting is already true.
  EXPECT_EQ(Change("C:\\DATA\\.profile", 0, FILE_HIDDEN), ERROR_INVALID_NAME);
  EXPECT_EQ(Change("C:\\DATA\\.profile", FILE_HIDDEN, 0), NO_ERROR);
  EXPECT_EQ(DosAttrib(drives_.Native('C', "DATA/.profile")), "<none>");
  EXPECT_EQ(Change("C:\\DATA\\gone.txt", FILE_READONLY, 0), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Change("C:\\NODIR\\gone.txt", FILE_READONLY, 0), ERROR_PATH_NOT_FOUND);
}

// File servers may store a long binary value after the text: its text still counts, and a change
// keeps the marks it holds.
TEST_P(FileChangesTest, ALongStoredValueIsReadByItsText) {
  const std::string native = drives_.WriteFile('C', "DATA/smb.dat", "x");
  std::string blob = std::string("0x22") + '\0';
  for (int i = 0; blob.size() < 120; ++i) blob += static_cast<char>(i * 37);
  ASSERT_EQ(setxattr(native.c_str(), "user.DOSATTRIB", blob.data(), blob.size(), 0), 0);
  ULONG after = 0;
  ASSERT_EQ(Change("C:\\DATA\\smb.dat", FILE_READONLY, 0, &after), NO_ERROR);
  EXPECT_EQ(after, ULONG(FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED));
  EXPECT_EQ(AttributesOf("C:\\DATA\\smb.dat"), ULONG(FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED));
  EXPECT_EQ(DosAttrib(native), "0x23");
}

// A held directory removed or replaced since the last change: the path decides, not the old
// directory; a file in another directory moves the hold there and back.
TEST(HeldAttributeDirectory, FollowsThePathWhenTheDirectoryWasReplaced) {
  testing_support::TempDrives drives("C");
  platform::AttributeDirectory held;
  const std::string a = drives.WriteFile('C', "D/a", "x");
  const std::string other = drives.WriteFile('C', "E/o", "x");
  ASSERT_EQ(ChangeFileAttributes("C:\\D\\a", FILE_READONLY, 0, nullptr, &held), NO_ERROR);
  EXPECT_EQ(ModeOf(a) & S_IWUSR, 0u);
  ASSERT_EQ(ChangeFileAttributes("C:\\E\\o", FILE_READONLY, 0, nullptr, &held), NO_ERROR);
  EXPECT_EQ(ModeOf(other) & S_IWUSR, 0u);
  ASSERT_EQ(ChangeFileAttributes("C:\\D\\a", 0, FILE_READONLY, nullptr, &held), NO_ERROR);
  EXPECT_EQ(ModeOf(a) & S_IWUSR, static_cast<mode_t>(S_IWUSR));
  // Gone with what it held, and made again.
  ASSERT_EQ(unlink(a.c_str()), 0);
  ASSERT_EQ(rmdir(drives.Native('C', "D").c_str()), 0);
  const std::string b = drives.WriteFile('C', "D/b", "x");
  ASSERT_EQ(chmod(b.c_str(), 0644), 0);
  EXPECT_EQ(ChangeFileAttributes("C:\\D\\b", FILE_READONLY | FILE_ARCHIVED, 0, nullptr, &held), NO_ERROR);
  EXPECT_EQ(ModeOf(b), 0444u);
  EXPECT_EQ(DosAttrib(b), "0x21");
  EXPECT_EQ(SetLastWriteTime("C:\\D\\b", {1994, 3, 15, 10, 20, 59}, nullptr, nullptr, &held), NO_ERROR);
  EXPECT_EQ(LocalText(MtimeOf(b).tv_sec), "03/15/1994 10:20:59");
  EXPECT_EQ(ChangeFileAttributes("C:\\D\\gone", FILE_READONLY, 0, nullptr, &held), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ChangeFileAttributes("C:\\NODIR\\gone", FILE_READONLY, 0, nullptr, &held), ERROR_PATH_NOT_FOUND);
}

// What an unprivileged user's call answers, run in a child that has become nobody.
template <class Call>
APIRET AsNobody(Call call) {
  // The change of user happens in a child because it cannot be undone; the test process stays root
  // for the checks that follow.
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group
    // ids. 255 marks a child that failed to switch.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(255);
    // The result travels as the exit status, which carries 8 bits, so this works for codes below
    // 255.
    _exit(static_cast<int>(call()));
  }
  int status = 0;
  // 0xFFFF cannot come from an exit status, so a failed fork, wait or child matches no result
  // expected here.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 0xFFFF;
  return static_cast<APIRET>(WEXITSTATUS(status));
}

// Root ignores permissions: the owner's own view of a read-only file, and of another's file.
TEST_P(FileChangesTest, AnOwnerMarksItsReadOnlyFileAndNotAnothers) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "becoming another user needs root";
  const std::string own = drives_.WriteFile('C', "U/own.txt", "x");
  const std::string other = drives_.WriteFile('C', "U/other.txt", "x");
  const std::string root = drives_.Root('C');
  for (const std::string& dir : {root.substr(0, root.rfind('/')), root, drives_.Native('C', "U")})
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(own.c_str(), 0444), 0);
  ASSERT_EQ(chmod(other.c_str(), 0644), 0);
  EXPECT_EQ(AsNobody([&] { return Change("C:\\U\\own.txt", FILE_HIDDEN | FILE_ARCHIVED, 0); }), NO_ERROR);
  EXPECT_EQ(DosAttrib(own), "0x23");
  EXPECT_EQ(ModeOf(own), 0444u) << "still read-only once marked";
  EXPECT_EQ(AsNobody([&] { return Change("C:\\U\\other.txt", FILE_READONLY, 0); }), ERROR_ACCESS_DENIED);
  EXPECT_EQ(AsNobody([&] { return SetTime("C:\\U\\other.txt", {1994, 3, 15, 10, 20, 59}); }),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(ModeOf(other), 0644u);
}

TEST_P(FileChangesTest, FileSystemWithoutAttributesRefusesOnlyTheStoredMarks) {
  const std::string mnt = drives_.MakeDir('C', "RAM");
  if (mount("none", mnt.c_str(), "ramfs", 0, nullptr) != 0)
    GTEST_SKIP() << "cannot mount a ramfs here (" << strerror(errno) << ")";
  const std::string native = drives_.WriteFile('C', "RAM/f", "x");
  ASSERT_EQ(chmod(native.c_str(), 0644), 0);
  EXPECT_EQ(Change("C:\\RAM\\f", FILE_HIDDEN, 0), ERROR_EAS_NOT_SUPPORTED);
  EXPECT_EQ(Change("C:\\RAM\\f", FILE_READONLY | FILE_SYSTEM, 0), ERROR_EAS_NOT_SUPPORTED);
  EXPECT_EQ(ModeOf(native), 0644u) << "a refused change changes nothing";
  EXPECT_EQ(Change("C:\\RAM\\f", FILE_READONLY, FILE_HIDDEN), NO_ERROR);
  EXPECT_EQ(ModeOf(native), 0444u);
  umount2(mnt.c_str(), MNT_DETACH);
}

TEST_P(FileChangesTest, ReadOnlyFileSystemAnswersWriteProtect) {
  const std::string native = drives_.WriteFile('C', "RO/f", "x");
  testing_support::ReadOnlyBind bind(drives_.Native('C', "RO"));
  if (!bind.ok()) GTEST_SKIP() << "a read-only bind mount needs root";
  EXPECT_EQ(Change("C:\\RO\\f", FILE_READONLY, 0), ERROR_WRITE_PROTECT);
  const LocalDateTime when{1994, 3, 15, 10, 20, 59};
  EXPECT_EQ(SetTime("C:\\RO\\f", when), ERROR_WRITE_PROTECT);
}

TEST_P(FileChangesTest, WildCardCharactersNameOneFile) {
  const std::string star = drives_.WriteFile('C', "DATA/*.txt", "x");
  const std::string plain = drives_.WriteFile('C', "DATA/a.txt", "x");
  const std::string mark = drives_.WriteFile('C', "DATA/a?", "x");
  for (const std::string& path : {star, plain, mark}) ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  const struct timespec before = MtimeOf(plain);
  ASSERT_EQ(Change("C:\\DATA\\*.txt", FILE_READONLY, 0), NO_ERROR);
  ASSERT_EQ(SetTime("C:\\DATA\\a?", LocalDateTime{1994, 3, 15, 10, 20, 59}), NO_ERROR);
  EXPECT_EQ(ModeOf(star), 0444u);
  EXPECT_EQ(ModeOf(plain), 0644u);
  EXPECT_EQ(ModeOf(mark), 0644u);
  EXPECT_EQ(LocalText(MtimeOf(mark).tv_sec), "03/15/1994 10:20:59");
  EXPECT_EQ(MtimeOf(plain).tv_sec, before.tv_sec);
  EXPECT_EQ(MtimeOf(plain).tv_nsec, before.tv_nsec);
}

TEST_P(FileChangesTest, LastWriteKeepsItsSecondsAndTheAccessTime) {
  const std::string native = drives_.WriteFile('C', "f.txt", "x");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, native.c_str(), times, 0), 0);
  struct Case {
    LocalDateTime when;
    const char* shown;
  } cases[] = {
      {{1994, 3, 15, 10, 20, 59}, "03/15/1994 10:20:59"},
      {{2026, 12, 31, 23, 59, 58}, "12/31/2026 23:59:58"},
      {{2000, 2, 29, 0, 0, 1}, "02/29/2000 00:00:01"},
      {{2099, 1, 1, 12, 0, 0}, "01/01/2099 12:00:00"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetTime("C:\\f.txt", c.when), NO_ERROR) << c.shown;
    EXPECT_EQ(LocalText(MtimeOf(native).tv_sec), c.shown);
    EXPECT_EQ(MtimeOf(native).tv_nsec, 0);
    struct stat st {};
    ASSERT_EQ(stat(native.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000) << "the last access stays";
  }
}

TEST_P(FileChangesTest, ImpossibleDatesAreRefusedNotNormalised) {
  const std::string native = drives_.WriteFile('C', "f.txt", "x");
  const struct timespec before = MtimeOf(native);
  const LocalDateTime refused[] = {
      {2025, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 4, 31, 0, 0, 0}, {2024, 2, 31, 0, 0, 0},
      {1969, 12, 31, 0, 0, 0}, {2100, 1, 1, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},
      {2024, 1, 0, 0, 0, 0},   {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60},
  };
  for (const LocalDateTime& when : refused) {
    EXPECT_FALSE(platform::IsValidDateTime(when)) << when.year << "-" << when.month << "-" << when.day;
    EXPECT_EQ(SetTime("C:\\f.txt", when), ERROR_INVALID_PARAMETER);
  }
  EXPECT_TRUE(platform::IsValidDateTime({2024, 2, 29, 23, 59, 59}));
  EXPECT_TRUE(platform::IsValidDateTime({1970, 1, 1, 0, 0, 0}));
  EXPECT_EQ(MtimeOf(native).tv_sec, before.tv_sec);
}

// The file is never opened: a FIFO without a writer would block the worker for good.
TEST_P(FileChangesTest, LinksAndFifosGetTheirOwnTime) {
  const std::string fifo = drives_.Native('C', "pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string target = drives_.WriteFile('C', "target.txt", "x");
  const struct timespec targetBefore = MtimeOf(target);
  ASSERT_EQ(symlink("target.txt", drives_.Native('C', "link").c_str()), 0);
  const LocalDateTime when{1994, 3, 15, 10, 20, 59};
  ASSERT_EQ(SetTime("C:\\pipe", when), NO_ERROR);
  EXPECT_EQ(LocalText(MtimeOf(fifo).tv_sec), "03/15/1994 10:20:59");
  ASSERT_EQ(SetTime("C:\\link", when), NO_ERROR);
  EXPECT_EQ(LocalText(MtimeOf(drives_.Native('C', "link")).tv_sec), "03/15/1994 10:20:59");
  EXPECT_EQ(MtimeOf(target).tv_sec, targetBefore.tv_sec);
  EXPECT_EQ(SetTime("C:\\gone", when), ERROR_FILE_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(ByPathAndInAHeldDirectory, FileChangesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Held" : "ByPath"; });

}  // namespace
