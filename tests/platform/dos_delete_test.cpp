// Deleting into the freedesktop Trash on the real file system: the home Trash (pointed at a
// temporary directory), a drive's own Trash on another file system, and the refusals.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_delete.h"
#include "platform/dos_errors.h"
#include "platform/trash.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

using testing_support::Exists;
using testing_support::Names;
using testing_support::ReadAll;
using testing_support::TempDrives;
using testing_support::TmpfsMount;

namespace {

// Resolves links so that the result can be compared with the path recorded in a trash info file.
// realpath allocates the buffer, which is freed here; a path that does not resolve gives an empty
// string.
std::string RealDir(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  std::string out = r ? r : "";
  free(r);
  return out;
}

// The home Trash lives in a temporary XDG_DATA_HOME for the life of a test.
class DosDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer
    // hold it afterwards.
    if (const char* old = getenv("XDG_DATA_HOME")) {
      hadOld_ = true;
      old_ = old;
    }
    dataHome_ = drives_.MakeDir('Z', "xdg-data");
    setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_)
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  std::string HomeTrash() const { return dataHome_ + "/Trash"; }

  TempDrives drives_{"CZ"};
  std::string dataHome_;
  std::string old_;
  // Tells an unset variable from one set to an empty text; old_ is empty in both cases, but
  // TearDown must unset the first and restore the second.
  bool hadOld_ = false;
};

struct TrashInfo {
  std::string header, path, date;
};

// Walks the file line by line. A key that is missing leaves its field empty, so the tests see a
// failed comparison instead of an error here.
TrashInfo ReadInfo(const std::string& file) {
  TrashInfo info;
  std::string text = ReadAll(file);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (line == "[Trash Info]") info.header = line;
    if (line.rfind("Path=", 0) == 0) info.path = line.substr(5);
    if (line.rfind("DeletionDate=", 0) == 0) info.date = line.substr(13);
    // Steps over the newline. When the last line has none, end is text.size() and pos goes one
    // past it, which also ends the loop.
    pos = end + 1;
  }
  return info;
}

// Seconds between a DeletionDate (local time) and now; -1 when it does not parse.
double AgeOf(const std::string& date) {
  struct tm tm = {};
  const char* end = strptime(date.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  // Text left over after the seconds, such as a zone suffix, counts as a parse failure too.
  if (!end || *end) return -1;
  // Lets mktime find out whether summer time applied; a fixed 0 could put the age an hour off.
  tm.tm_isdst = -1;
  return difftime(time(nullptr), mktime(&tm));
}

TEST_F(DosDeleteTest, PutsTheFileIntoTheHomeTrashWithItsInfo) {
  // Holds a space, two bytes that are not valid UTF-8 and a literal %41, which would decode to "A"
  // if the percent sign itself were not encoded.
  const std::string name = "blank and \xff\xfe bytes %41.txt";
  drives_.WriteFile('C', "dir/" + name, "first");
  // The info file is expected to record the native path with the links in its directory resolved,
  // not the drive path.
  const std::string original = RealDir(drives_.Native('C', "dir")) + "/" + name;
  const std::string drivePath = "C:\\dir\\" + name;

  ASSERT_EQ(DosDelete(drivePath.c_str()), NO_ERROR);
  EXPECT_FALSE(Exists(drives_.Native('C', "dir/" + name)));
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/" + name), "first");
  TrashInfo info = ReadInfo(HomeTrash() + "/info/" + name + ".trashinfo");
  EXPECT_EQ(info.header, "[Trash Info]");
  std::string decoded;
  ASSERT_TRUE(platform::DecodeTrashPath(info.path, decoded));
  EXPECT_EQ(decoded, original);
  EXPECT_EQ(info.path.find(' '), std::string::npos);  // encoded
  double age = AgeOf(info.date);
  EXPECT_GE(age, 0) << info.date;
  EXPECT_LT(age, 120) << info.date;

  // The same name again gets a name of its own; nothing is overwritten.
  drives_.WriteFile('C', "dir/" + name, "second");
  // The number goes after the whole name, so "x.txt" would become "x.txt.2" with the info file
  // "x.txt.2.trashinfo". Both info files record the same original path.
  ASSERT_EQ(DosDelete(drivePath.c_str()), NO_ERROR);
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/" + name), "first");
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/" + name + ".2"), "second");
  ASSERT_TRUE(platform::DecodeTrashPath(ReadInfo(HomeTrash() + "/info/" + name + ".2.trashinfo").path, decoded));
  EXPECT_EQ(decoded, original);
  EXPECT_EQ(Names(HomeTrash() + "/files").size(), 2u);
  EXPECT_EQ(Names(HomeTrash() + "/info").size(), 2u);
}

TEST_F(DosDeleteTest, RefusesReadOnlyFilesDirectoriesAndMissingOnes) {
  std::string ro = drives_.WriteFile('C', "ro.txt", "keep");
  // Moving a file needs write permission on its directory, not on the file, so this refusal has to
  // come from DosDelete looking at the file's own mode.
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  drives_.MakeDir('C', "dir");
  EXPECT_EQ(DosDelete("C:\\ro.txt"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("C:\\dir"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("C:\\gone.txt"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadAll(ro), "keep");
  EXPECT_TRUE(Exists(drives_.Native('C', "dir")));
  EXPECT_FALSE(Exists(HomeTrash() + "/files/ro.txt"));
}

TEST_F(DosDeleteTest, AFileHeldOpenByAnotherProcessGoesWithItsData) {
  std::string path = drives_.WriteFile('C', "busy.log", "held open");
  // The child puts the file on descriptor 0, which stays open across exec, and then sleeps. It
  // leaves through _exit on failure so that it does not run the parent's test code or cleanup.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) _exit(127);
    execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until the child holds the file on its standard input.
  std::string fd0 = "/proc/" + std::to_string(child) + "/fd/0";
  bool held = false;
  // Gives the child up to 500 tries of 10 ms, about five seconds, before the test reports that the
  // file is not held.
  for (int i = 0; i < 500 && !held; ++i) {
    char target[4096];
    ssize_t n = readlink(fd0.c_str(), target, sizeof target);
    // readlink writes no terminating NUL, so the text is built from the returned length.
    held = n > 0 && std::string(target, static_cast<size_t>(n)) == path;
    if (!held) usleep(10000);
  }
  EXPECT_TRUE(held);
  EXPECT_EQ(DosDelete("C:\\busy.log"), NO_ERROR);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/busy.log"), "held open");
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);  // still running, still reading
  kill(child, SIGKILL);
  // Collects the killed child so that it does not stay behind as a zombie.
  waitpid(child, nullptr, 0);
}

// Files on another file system than the home go to that file system's own Trash, or stay.
struct TopdirCase {
  const char* name;
  // Runs on the newly mounted file system before the document is written and deleted.
  std::function<void(const std::string& topdir)> prepare;
  APIRET expected;
  // The test appends the user id: for id 0, "/.Trash-" becomes "/.Trash-0" and "/.Trash/" becomes
  // "/.Trash/0".
  const char* trash;  // below the top directory; nullptr when the file must stay
};

TEST_F(DosDeleteTest, FilesOnAnotherFileSystemUseItsOwnTrashOrStay) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string uid = std::to_string(geteuid());
  const TopdirCase cases[] = {
      {"a fresh .Trash-$uid", [](const std::string&) {}, NO_ERROR, "/.Trash-"},
      {"the shared sticky .Trash",
       [](const std::string& top) {
         mkdir((top + "/.Trash").c_str(), 0777);
         // mkdir is subject to the umask; chmod sets the sticky bit and all permission bits
         // regardless of it.
         chmod((top + "/.Trash").c_str(), 01777);
       },
       NO_ERROR, "/.Trash/"},
      {"a .Trash without the sticky bit is not used",
       [](const std::string& top) { mkdir((top + "/.Trash").c_str(), 0777); }, NO_ERROR, "/.Trash-"},
      {"a .Trash-$uid that is a plain file",
       [uid](const std::string& top) { close(open((top + "/.Trash-" + uid).c_str(), O_CREAT | O_WRONLY, 0600)); },
       ERROR_ACCESS_DENIED, nullptr},
      {"a .Trash-$uid that is a link elsewhere",
       [uid](const std::string& top) {
         mkdir((top + "/elsewhere").c_str(), 0700);
         symlink("elsewhere", (top + "/.Trash-" + uid).c_str());
       },
       ERROR_ACCESS_DENIED, nullptr},
  };
  for (const TopdirCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same mount point serves every case, but each pass mounts a new tmpfs on it, so nothing
    // prepared by an earlier case is visible.
    std::string top = drives_.MakeDir('C', "mnt");
    TmpfsMount mount(top, "4m");
    ASSERT_TRUE(mount.ok());
    c.prepare(top);
    std::string file = drives_.WriteFile('C', "mnt/sub/doc.txt", "on the drive");
    EXPECT_EQ(DosDelete("C:\\mnt\\sub\\doc.txt"), c.expected);
    if (c.trash) {
      std::string trash = top + c.trash + uid;
      EXPECT_FALSE(Exists(file));
      EXPECT_EQ(ReadAll(trash + "/files/doc.txt"), "on the drive");
      TrashInfo info = ReadInfo(trash + "/info/doc.txt.trashinfo");
      EXPECT_EQ(info.path, "sub/doc.txt");  // relative to the top directory
      struct stat st;
      ASSERT_EQ(lstat(trash.c_str(), &st), 0);
      // The directory holding the files must be open to its owner alone, also inside the shared
      // .Trash.
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    } else {
      EXPECT_EQ(ReadAll(file), "on the drive");
    }
    // Holds for both outcomes: a refusal must not fall back to copying the file into the home
    // Trash.
    EXPECT_FALSE(Exists(HomeTrash() + "/files/doc.txt"));
  }
}

TEST(TrashPath, EncodingKeepsEveryByte) {
  std::string all;
  // Zero is left out because a path cannot contain it.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  std::string decoded;
  ASSERT_TRUE(platform::DecodeTrashPath(platform::EncodeTrashPath(all), decoded));
  EXPECT_EQ(decoded, all);
  // Slashes stay readable, while the space and the percent sign become escapes.
  EXPECT_EQ(platform::EncodeTrashPath("/home/a b/%.txt"), "/home/a%20b/%25.txt");
  // An escape cut short and one with digits that are not hexadecimal both fail to decode.
  EXPECT_FALSE(platform::DecodeTrashPath("/bad%4", decoded));
  EXPECT_FALSE(platform::DecodeTrashPath("/bad%zz", decoded));
}

}  // namespace
