// The environment and program-directory queries, and the log file, on the real system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "platform/environment.h"
#include "platform/log_file.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

using testing_support::ReadAll;
using testing_support::ReadOnlyBind;
using testing_support::TempDrives;

namespace {

TEST(Environment, TellsAnUnsetVariableFromAnEmptyOne) {
  setenv("CORVALIN_TEST_VALUE", "a=b;c", 1);
  EXPECT_EQ(platform::EnvironmentValue("CORVALIN_TEST_VALUE"), "a=b;c");
  setenv("CORVALIN_TEST_VALUE", "", 1);
  // An empty value is still a value; only a variable that is not set, or a null name, gives
  // nullopt.
  EXPECT_EQ(platform::EnvironmentValue("CORVALIN_TEST_VALUE"), "");
  unsetenv("CORVALIN_TEST_VALUE");
  EXPECT_EQ(platform::EnvironmentValue("CORVALIN_TEST_VALUE"), std::nullopt);
  EXPECT_EQ(platform::EnvironmentValue(nullptr), std::nullopt);
}

TEST(Environment, ExecutableDirectoryHoldsTheRunningProgram) {
  const std::string dir = platform::ExecutableDirectory();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(dir[0], '/');
  // The same file as the one the process runs, reached through the directory's name.
  struct stat viaDir, running;
  const std::string name = program_invocation_short_name;
  // With the program in the root directory, joining by a slash would double it, hence the separate
  // case.
  ASSERT_EQ(stat((dir == "/" ? "/" + name : dir + "/" + name).c_str(), &viaDir), 0) << dir;
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  // Inode numbers are unique within one file system only, so the device is compared as well.
  EXPECT_EQ(viaDir.st_ino, running.st_ino);
  EXPECT_EQ(viaDir.st_dev, running.st_dev);
}

TEST(Environment, DirectoryQueriesTakeDriveFormAndNativePaths) {
  TempDrives drives("C");
  drives.MakeDir('C', "DIR");
  drives.MakeDir('C', "RO");
  const std::string file = drives.WriteFile('C', "FILE.EXE", "x");
  ASSERT_EQ(chmod(file.c_str(), 0777), 0);  // writable and searchable, yet not a directory
  // The link's target is relative and is looked up beside the link, that is, in the root of C.
  ASSERT_EQ(symlink("DIR", drives.Native('C', "LINK").c_str()), 0);
  // Declared after drives and so destroyed before it, while the directory is still there. A mount
  // is used because root passes over permission bits but not over a read-only mount.
  ReadOnlyBind readOnly(drives.Native('C', "RO"));

  struct Case {
    std::string path;
    bool directory, writable;
  };
  // The executable has mode 0777, so a check of access rights alone would take it for a writable
  // directory.
  const Case cases[] = {
      {"C:\\DIR", true, true},
      {drives.Native('C', "DIR"), true, true},
      {"C:\\", true, true},
      {"C:\\LINK", true, true},  // a link to a directory counts as one
      {"C:\\FILE.EXE", false, false},
      {"C:\\MISSING", false, false},
      {"Q:\\", false, false},  // no such drive
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IsDirectory(c.path.c_str()), c.directory) << c.path;
    EXPECT_EQ(platform::IsWritableDirectory(c.path.c_str()), c.writable) << c.path;
  }
  EXPECT_FALSE(platform::IsDirectory(nullptr));
  EXPECT_FALSE(platform::IsWritableDirectory(nullptr));

  // The skip comes this late so that the table above has run on machines without root as well.
  if (!readOnly.ok()) GTEST_SKIP() << "a read-only bind mount needs root";
  EXPECT_TRUE(platform::IsDirectory("C:\\RO"));
  EXPECT_FALSE(platform::IsWritableDirectory("C:\\RO"));
}

TEST(Environment, MakeDirectoriesCreatesTheMissingParents) {
  TempDrives drives("C");
  const std::string deep = drives.Native('C', "A/B/C");
  EXPECT_TRUE(platform::MakeDirectories(deep));
  EXPECT_TRUE(platform::IsDirectory(deep.c_str()));
  EXPECT_TRUE(platform::MakeDirectories(deep)) << "an existing directory is fine";
  // A trailing slash does not ask for a further, nameless directory.
  EXPECT_TRUE(platform::MakeDirectories(drives.Native('C', "A/B/")));

  drives.WriteFile('C', "FILE", "x");
  // Something exists under this name but it is a file; the same goes for a file in the place of a
  // parent.
  EXPECT_FALSE(platform::MakeDirectories(drives.Native('C', "FILE")));
  EXPECT_FALSE(platform::MakeDirectories(drives.Native('C', "FILE/SUB")));
  EXPECT_FALSE(platform::MakeDirectories(""));
}

TEST(LogFile, AppendsWholeLinesToAFileCreatedWithMode0644) {
  TempDrives drives("C");
  const std::string path = drives.Native('C', "corvalin.log");
  // With the mask at zero the file shows exactly the mode that was asked for. Under a usual mask
  // of 022 a request for 0666 would also end as 0644 and go unnoticed. The old mask returns at
  // once, because it holds for the whole process.
  const mode_t oldMask = umask(0);
  platform::LogHandle log = platform::OpenLogFile(path.c_str());
  umask(oldMask);
  ASSERT_NE(log, platform::kNoLog);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_TRUE(platform::WriteLogLine(log, "first"));
  platform::CloseLogFile(log);

  log = platform::OpenLogFile(path.c_str());
  ASSERT_NE(log, platform::kNoLog);
  EXPECT_TRUE(platform::WriteLogLine(log, "second \xff bytes"));
  // An empty line is written too, as a lone newline, which is the second of the two at the end of
  // the file.
  EXPECT_TRUE(platform::WriteLogLine(log, ""));
  platform::CloseLogFile(log);
  EXPECT_EQ(ReadAll(path), "first\nsecond \xff bytes\n\n") << "opening again appends";

  // A missing directory is not created for the log.
  EXPECT_EQ(platform::OpenLogFile(drives.Native('C', "NODIR/x.log").c_str()), platform::kNoLog);
  EXPECT_EQ(platform::OpenLogFile(""), platform::kNoLog);
  EXPECT_EQ(platform::OpenLogFile(nullptr), platform::kNoLog);
  // A caller whose log failed to open can go on using the handle: writing answers false and
  // closing does nothing.
  EXPECT_FALSE(platform::WriteLogLine(platform::kNoLog, "lost"));
  platform::CloseLogFile(platform::kNoLog);  // harmless
}

TEST(LogFile, LinesOfProcessesSharingTheLogNeverInterleave) {
  TempDrives drives("C");
  const std::string path = drives.Native('C', "shared.log");
  constexpr int kWriters = 4, kLines = 300;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child opens the log for itself, so no file offset is shared and the lines have to be
      // appended whole.
      platform::LogHandle log = platform::OpenLogFile(path.c_str());
      bool ok = log != platform::kNoLog;
      // Long lines of one letter per writer: a torn write shows as a mixed or short line.
      for (int i = 0; i < kLines && ok; ++i) ok = platform::WriteLogLine(log, std::string(3000 + i, char('a' + w)));
      platform::CloseLogFile(log);
      // _exit skips the destructors and the rest of the test run, which belong to the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream in(ReadAll(path));
  std::map<char, int> lines;
  int bad = 0;
  for (std::string line; std::getline(in, line);) {
    // The length test comes first, so line[0] is not read from an empty line.
    if (line.size() < 3000 || line.find_first_not_of(line[0]) != std::string::npos) ++bad;
    else ++lines[line[0]];
  }
  EXPECT_EQ(bad, 0);
  // The exact count shows lost or overwritten lines, which would leave no torn line behind.
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(lines[char('a' + w)], kLines) << char('a' + w);
}

}  // namespace
