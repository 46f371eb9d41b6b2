// Copy and move of one file on the real file system: the happy paths, and a table of faults
// after each of which the source and any existing target must be as they were and no
// temporary may be left in the target's directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_copy.h"
#include "platform/dos_errors.h"
#include "platform/drive_map.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

using testing_support::Exists;
using testing_support::Names;
using testing_support::ReadAll;
using testing_support::ReadOnlyBind;
using testing_support::StrayTemporaries;
using testing_support::TempDrives;
using testing_support::TmpfsMount;

namespace {

std::string Link(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// The names in dir but the mount points every fault case makes.
std::vector<std::string> FilesOf(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& n : Names(dir))
    if (n != "small" && n != "ro") names.push_back(n);
  return names;
}

TEST(DosCopy, CopiesDataModeTimesXattrsAndOwner) {
  TempDrives drives("CD");
  std::string data(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 9));
  std::string src = drives.WriteFile('C', "big.bin", data);
  ASSERT_EQ(chmod(src.c_str(), 0640), 0);
  struct timespec times[2] = {{1600000000, 123456789}, {1500000000, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
  bool haveXattr = setxattr(src.c_str(), "user.DOSATTRIB", "0x24", 4, 0) == 0;
  if (testing_support::RunningAsRoot()) {
    ASSERT_EQ(chown(src.c_str(), 1234, 4321), 0);
  }

  ASSERT_EQ(DosCopy("C:\\big.bin", "D:\\", 0), NO_ERROR);
  std::string dst = drives.Native('D', "big.bin");
  struct stat st;  // before reading it, which moves the access time
  ASSERT_EQ(stat(dst.c_str(), &st), 0);
  EXPECT_EQ(ReadAll(dst), data);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
  EXPECT_EQ(st.st_atim.tv_sec, 1600000000);
  if (testing_support::RunningAsRoot()) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 4321u);
  }
  if (haveXattr) {
    char value[16] = {};
    EXPECT_EQ(getxattr(dst.c_str(), "user.DOSATTRIB", value, sizeof value), 4);
    EXPECT_STREQ(value, "0x24");
  }
  EXPECT_EQ(ReadAll(src), data);
  EXPECT_TRUE(StrayTemporaries(drives.Root('D')).empty());

  // A second copy to a new name, an empty file, and a durable copy.
  ASSERT_EQ(DosCopy("C:\\big.bin", "D:\\other.bin", DCPY_DURABLE), NO_ERROR);
  EXPECT_EQ(ReadAll(drives.Native('D', "other.bin")), data);
  drives.WriteFile('C', "empty", "");
  ASSERT_EQ(DosCopy("C:\\empty", "D:\\", 0), NO_ERROR);
  EXPECT_TRUE(Exists(drives.Native('D', "empty")));
  EXPECT_EQ(ReadAll(drives.Native('D', "empty")), "");

  // Modes the umask would cut, read-only ones and special bits come over whole too.
  for (mode_t mode : {0666u, 0755u, 0400u, 04755u, 0600u}) {
    const std::string name = "mode" + std::to_string(mode);
    ASSERT_EQ(chmod(drives.WriteFile('C', name, "m").c_str(), mode), 0);
    ASSERT_EQ(DosCopy(("C:\\" + name).c_str(), "D:\\", 0), NO_ERROR) << name;
    ASSERT_EQ(stat(drives.Native('D', name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
  }
}

// A copy into a directory that went or became a file since the last copy into it does what a
// first copy there would do.
TEST(DosCopy, ATargetDirectoryChangedBetweenCopiesIsLookedAtAgain) {
  TempDrives drives("CD");
  drives.WriteFile('C', "a", "source");
  const std::string dir = drives.Native('D', "DIR");
  drives.MakeDir('D', "DIR");
  ASSERT_EQ(DosCopy("C:\\a", "D:\\DIR", 0), NO_ERROR);
  EXPECT_EQ(ReadAll(dir + "/a"), "source");

  std::filesystem::remove_all(dir);  // gone: the copy takes the name
  ASSERT_EQ(DosCopy("C:\\a", "D:\\DIR", 0), NO_ERROR);
  EXPECT_EQ(ReadAll(dir), "source");

  std::filesystem::remove(dir);
  drives.MakeDir('D', "DIR");
  ASSERT_EQ(DosCopy("C:\\a", "D:\\DIR", 0), NO_ERROR);
  std::filesystem::remove_all(dir);
  drives.WriteFile('D', "DIR", "kept");  // now a file: never replaced unasked
  EXPECT_EQ(DosCopy("C:\\a", "D:\\DIR", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(dir), "kept");
  EXPECT_TRUE(StrayTemporaries(drives.Root('D')).empty());
}

// A pseudo file tells no size and gives its data only to reads; an empty file gives none.
TEST(DosCopy, CopiesAPseudoFileByReadingAndAnEmptyFileAsEmpty) {
  TempDrives drives("C");
  drives.WriteFile('C', "empty", "");
  ASSERT_EQ(DosCopy("C:\\empty", drives.Native('C', "empty.copy").c_str(), 0), NO_ERROR);
  EXPECT_EQ(ReadAll(drives.Native('C', "empty.copy")), "");
  // More than the first small read: the rest goes through the large buffer.
  const std::string source = "/proc/self/smaps";
  ASSERT_EQ(DosCopy(source.c_str(), drives.Native('C', "smaps").c_str(), 0), NO_ERROR);
  const std::string copied = ReadAll(drives.Native('C', "smaps"));
  EXPECT_GT(copied.size(), 4096u);
  EXPECT_NE(copied.find("Size:"), std::string::npos);
  EXPECT_EQ(copied.back(), '\n');  // whole lines: not cut at a buffer's end
}

// Holes stay holes: the copy allocates no more than the source (a block's rounding aside), reads
// back the same bytes and has the exact size, also with a hole at the start, at the end, or
// nothing but a hole. Into a tmpfs as well: another file system, where the data goes by read and
// write.
TEST(DosCopy, ASparseFileStaysSparse) {
  TempDrives drives("CD");
  const std::string other = drives.Root('D') + "/tmpfs";
  TmpfsMount tmpfs(other, "64m");
  struct Extent {
    off_t at, length;
  };
  struct Layout {
    const char* name;
    off_t size;
    std::vector<Extent> data;
  };
  constexpr off_t kMiB = 1 << 20;
  const Layout layouts[] = {
      {"holes-between", 16 * kMiB, {{0, 5000}, {3 * kMiB + 123, 70000}, {16 * kMiB - 4096, 4096}}},
      {"hole-at-both-ends", 12 * kMiB, {{5 * kMiB + 7, 300000}}},
      {"all-hole", 20 * kMiB, {}},
  };
  std::vector<std::string> targets = {drives.Root('C') + "/copies"};
  if (tmpfs.ok()) targets.push_back(other);
  else std::cout << "no tmpfs (not root): the copy to another file system is left out\n";
  ASSERT_EQ(mkdir(targets[0].c_str(), 0755), 0);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::string source = drives.Native('C', layout.name);
    const int fd = open(source.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, layout.size), 0);
    for (const Extent& e : layout.data) {
      std::string bytes(static_cast<size_t>(e.length), '\0');
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(1 + (i + e.at) % 251);
      ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), e.at), e.length);
    }
    ASSERT_EQ(fsync(fd), 0);
    close(fd);
    struct stat sourceSt;
    ASSERT_EQ(stat(source.c_str(), &sourceSt), 0);
    if (sourceSt.st_blocks * 512 >= layout.size) GTEST_SKIP() << "the file system keeps no holes";
    const std::string expected = ReadAll(source);
    for (const std::string& dir : targets) {
      SCOPED_TRACE(dir);
      const std::string target = dir + "/" + layout.name;
      ASSERT_EQ(DosCopy(("C:\\" + std::string(layout.name)).c_str(), target.c_str(), 0), NO_ERROR);
      struct stat st;
      ASSERT_EQ(stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_size, layout.size);
      // Room for one extra block of 4 KiB for each end of each extent.
      EXPECT_LE(st.st_blocks, sourceSt.st_blocks + 16 * static_cast<blkcnt_t>(layout.data.size())) << st.st_blocks;
      EXPECT_TRUE(ReadAll(target) == expected);
    }
  }
  // Stopped after its first extent, over an older copy too: nothing new is left under any name.
  const std::string first = targets[0] + "/holes-between";
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "over an older copy" : "to a new name");
    if (exists) {
      std::ofstream(first) << "old";
    } else {
      ASSERT_EQ(unlink(first.c_str()), 0);
    }
    int calls = 0;
    platform::CopyProgressScope stop([&](std::uint64_t, std::uint64_t) { return ++calls < 2; });
    EXPECT_EQ(DosCopy("C:\\holes-between", first.c_str(), DCPY_EXISTING), ERROR_INTERRUPT);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(exists ? ReadAll(first) : std::string(), exists ? "old" : "");
    EXPECT_EQ(Exists(first), exists);
    EXPECT_TRUE(StrayTemporaries(targets[0]).empty());
  }
}

// The second and later copies into one directory do not look the new name up first: a name
// found taken at the link must still get every rule of an existing target.
TEST(DosCopy, ANameTakenInTheDirectoryOfTheLastCopyKeepsTheRulesOfAnExistingTarget) {
  TempDrives drives("CD");
  for (const char* name : {"first", "kept", "replaced", "sub", "twin", "later"}) drives.WriteFile('C', name, name);
  const std::string dir = drives.Native('D', "DIR");
  drives.MakeDir('D', "DIR");
  drives.WriteFile('D', "DIR/kept", "old kept");
  drives.WriteFile('D', "DIR/replaced", "old replaced");
  drives.MakeDir('D', "DIR/sub");
  ASSERT_EQ(link(drives.Native('C', "twin").c_str(), (dir + "/twin").c_str()), 0);

  ASSERT_EQ(DosCopy("C:\\first", "D:\\DIR", 0), NO_ERROR);  // the directory is known from now on
  struct Case {
    const char* name;
    ULONG option;
    APIRET rc;
    const char* contents;  // of the target afterwards; nullptr: a directory
  } cases[] = {
      {"kept", 0, ERROR_ACCESS_DENIED, "old kept"},
      {"replaced", DCPY_EXISTING, NO_ERROR, "replaced"},
      {"sub", DCPY_EXISTING, ERROR_ACCESS_DENIED, nullptr},
      {"twin", DCPY_EXISTING, ERROR_SAME_FILE, "twin"},
      {"later", 0, NO_ERROR, "later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DosCopy(("C:\\" + std::string(c.name)).c_str(), "D:\\DIR", c.option), c.rc);
    if (c.contents)
      EXPECT_EQ(ReadAll(dir + "/" + c.name), c.contents);
    else
      EXPECT_TRUE(std::filesystem::is_directory(dir + "/sub"));
  }
  EXPECT_TRUE(StrayTemporaries(drives.Root('D')).empty());
}

TEST(DosCopy, CopiesALinkAsALinkAlsoADanglingOne) {
  TempDrives drives("CD");
  drives.WriteFile('C', "real.txt", "real data");
  ASSERT_EQ(symlink("real.txt", drives.Native('C', "link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere/at all", drives.Native('C', "dangling").c_str()), 0);

  ASSERT_EQ(DosCopy("C:\\link", "D:\\", 0), NO_ERROR);
  ASSERT_EQ(DosCopy("C:\\dangling", "D:\\", 0), NO_ERROR);
  EXPECT_EQ(Link(drives.Native('D', "link")), "real.txt");
  EXPECT_EQ(Link(drives.Native('D', "dangling")), "nowhere/at all");
  EXPECT_FALSE(Exists(drives.Native('D', "real.txt")));  // not followed into its target

  // Replacing a file with a link needs the option, and keeps the link a link.
  drives.WriteFile('D', "target", "old");
  EXPECT_EQ(DosCopy("C:\\link", "D:\\target", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(drives.Native('D', "target")), "old");
  ASSERT_EQ(DosCopy("C:\\link", "D:\\target", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(Link(drives.Native('D', "target")), "real.txt");
  EXPECT_TRUE(StrayTemporaries(drives.Root('D')).empty());
}

TEST(DosCopy, ReplacesAnExistingTargetOnlyWithTheOption) {
  TempDrives drives("C");
  drives.WriteFile('C', "new.txt", "new contents");
  drives.WriteFile('C', "old.txt", "old contents that are longer");
  EXPECT_EQ(DosCopy("C:\\new.txt", "C:\\old.txt", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(drives.Native('C', "old.txt")), "old contents that are longer");
  EXPECT_EQ(DosCopy("C:\\new.txt", "C:\\old.txt", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(ReadAll(drives.Native('C', "old.txt")), "new contents");
  EXPECT_TRUE(StrayTemporaries(drives.Root('C')).empty());
}

TEST(DosCopy, AFileSizeLimitAnswersDiskFullInsteadOfEndingTheProcess) {
  TempDrives drives("CD");
  drives.WriteFile('C', "big.bin", std::string(1 << 20, 'x'));
  drives.WriteFile('D', "big.bin", "the old target");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    APIRET fresh = DosCopy("C:\\big.bin", "D:\\fresh.bin", 0);
    APIRET over = DosCopy("C:\\big.bin", "D:\\big.bin", DCPY_EXISTING);
    _exit(fresh == ERROR_DISK_FULL && over == ERROR_DISK_FULL ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the copy ended the process with signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(Exists(drives.Native('D', "fresh.bin")));
  EXPECT_EQ(ReadAll(drives.Native('D', "big.bin")), "the old target");
  EXPECT_TRUE(StrayTemporaries(drives.Root('D')).empty());
}

// The fault table. Each case prepares its files, runs one call and checks the answer; the
// common part checks that the named files are unchanged and no temporary is left.
struct World {
  TempDrives& drives;
  std::vector<std::string> unchanged;  // native paths whose contents must survive
  std::vector<std::string> watchedDirs;
};

struct FaultCase {
  const char* name;
  // Prepares the files; answers an empty string, or the reason to skip.
  std::function<std::string(World&)> setup;
  std::function<APIRET()> call;
  APIRET expected;
  std::function<void(World&)> check;
};

TEST(DosCopyMoveFaults, LeaveSourceAndTargetAsTheyWere) {
  const FaultCase cases[] = {
      {"copy onto an existing file without the option",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "source"), w.drives.WriteFile('D', "a.txt", "target")};
         return std::string();
       },
       [] { return DosCopy("C:\\a.txt", "D:\\", 0); }, ERROR_ACCESS_DENIED, nullptr},
      {"copy onto a directory of the file's name, even with the option",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "source"), w.drives.WriteFile('D', "a.txt/inner", "kept")};
         return std::string();
       },
       [] { return DosCopy("C:\\a.txt", "D:\\", DCPY_EXISTING); }, ERROR_ACCESS_DENIED,
       [](World& w) { EXPECT_EQ(Names(w.drives.Native('D', "a.txt")), std::vector<std::string>{"inner"}); }},
      {"copy of a source that is gone",
       [](World&) { return std::string(); },
       [] { return DosCopy("C:\\gone.txt", "D:\\", 0); }, ERROR_FILE_NOT_FOUND,
       [](World& w) { EXPECT_EQ(FilesOf(w.drives.Root('D')), std::vector<std::string>{}); }},
      {"copy into a directory that does not exist",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "source")};
         return std::string();
       },
       [] { return DosCopy("C:\\a.txt", "D:\\no\\such\\a.txt", 0); }, ERROR_PATH_NOT_FOUND, nullptr},
      {"copy onto a drive whose root is gone",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "source")};
         w.drives.MapMissing('E');
         return std::string();
       },
       [] { return DosCopy("C:\\a.txt", "E:\\", 0); }, ERROR_NOT_READY, nullptr},
      {"move from a drive whose root is gone",
       [](World& w) {
         w.drives.MapMissing('E');
         return std::string();
       },
       [] { return DosMove("E:\\a.txt", "C:\\"); }, ERROR_NOT_READY,
       [](World& w) { EXPECT_EQ(FilesOf(w.drives.Root('C')), std::vector<std::string>{}); }},
      {"copy of a directory",
       [](World& w) {
         w.drives.MakeDir('C', "dir");
         return std::string();
       },
       [] { return DosCopy("C:\\dir", "D:\\", 0); }, ERROR_ACCESS_DENIED,
       [](World& w) { EXPECT_EQ(FilesOf(w.drives.Root('D')), std::vector<std::string>{}); }},
      {"copy onto a link to the source",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "only copy")};
         symlink(w.unchanged[0].c_str(), w.drives.Native('D', "a.txt").c_str());
         return std::string();
       },
       [] { return DosCopy("C:\\a.txt", "D:\\a.txt", DCPY_EXISTING); }, ERROR_SAME_FILE, nullptr},
      {"copy of a link onto the file it names",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('D', "a.txt", "only copy")};
         symlink(w.unchanged[0].c_str(), w.drives.Native('C', "a.txt").c_str());
         return std::string();
       },
       [] { return DosCopy("C:\\a.txt", "D:\\a.txt", DCPY_EXISTING); }, ERROR_SAME_FILE,
       [](World& w) { EXPECT_EQ(Link(w.drives.Native('D', "a.txt")), ""); }},
      {"copy onto a hard link of the source",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "only copy")};
         link(w.unchanged[0].c_str(), w.drives.Native('D', "b.txt").c_str());
         return std::string();
       },
       [] { return DosCopy("C:\\a.txt", "D:\\b.txt", DCPY_EXISTING); }, ERROR_SAME_FILE, nullptr},
      {"copy to the same directory under a second drive letter",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "only copy")};
         std::string spec = "C=" + w.drives.Root('C') + ";D=" + w.drives.Root('D') + ";E=" + w.drives.Root('C');
         setenv("CORVALIN_DRIVES", spec.c_str(), 1);
         platform::ReloadDriveMap();
         return std::string();
       },
       [] { return DosCopy("C:\\a.txt", "E:\\", DCPY_EXISTING); }, ERROR_SAME_FILE, nullptr},
      {"move to the same directory under a second drive letter",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "only copy")};
         std::string spec = "C=" + w.drives.Root('C') + ";D=" + w.drives.Root('D') + ";E=" + w.drives.Root('C');
         setenv("CORVALIN_DRIVES", spec.c_str(), 1);
         platform::ReloadDriveMap();
         return std::string();
       },
       [] { return DosMove("C:\\a.txt", "E:\\a.txt"); }, ERROR_SAME_FILE, nullptr},
      {"move between two hard links of one file",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "one file"), w.drives.Native('D', "b.txt")};
         link(w.unchanged[0].c_str(), w.unchanged[1].c_str());
         return std::string();
       },
       [] { return DosMove("C:\\a.txt", "D:\\b.txt"); }, ERROR_SAME_FILE, nullptr},
      {"move onto an existing file",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "source"), w.drives.WriteFile('D', "a.txt", "target")};
         return std::string();
       },
       [] { return DosMove("C:\\a.txt", "D:\\"); }, ERROR_ACCESS_DENIED, nullptr},
      {"move of a source that is gone",
       [](World&) { return std::string(); },
       [] { return DosMove("C:\\gone.txt", "D:\\gone.txt"); }, ERROR_FILE_NOT_FOUND, nullptr},
      {"move to another file system",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "stays")};
         return std::string();
       },
       [] { return DosMove("C:\\a.txt", "D:\\small\\a.txt"); }, ERROR_NOT_SAME_DEVICE,
       [](World& w) { EXPECT_FALSE(Exists(w.drives.Native('D', "small/a.txt"))); }},
      {"copy onto a full disk",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "big.bin", std::string(2 << 20, 'b'))};
         w.watchedDirs.push_back(w.drives.Native('D', "small"));
         return std::string();
       },
       [] { return DosCopy("C:\\big.bin", "D:\\small\\", 0); }, ERROR_DISK_FULL,
       [](World& w) { EXPECT_TRUE(Names(w.drives.Native('D', "small")).empty()); }},
      {"copy over an existing target on a full disk",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "big.bin", std::string(2 << 20, 'b')),
                        w.drives.WriteFile('D', "small/big.bin", std::string(300 * 1024, 'o'))};
         w.watchedDirs.push_back(w.drives.Native('D', "small"));
         return std::string();
       },
       [] { return DosCopy("C:\\big.bin", "D:\\small\\big.bin", DCPY_EXISTING); }, ERROR_DISK_FULL, nullptr},
      {"copy into a read-only directory",
       [](World& w) {
         w.unchanged = {w.drives.WriteFile('C', "a.txt", "source"), w.drives.WriteFile('D', "ro/a.txt", "target")};
         return std::string();
       },
       [] { return DosCopy("C:\\a.txt", "D:\\ro\\b.txt", 0); }, ERROR_WRITE_PROTECT,
       [](World& w) { EXPECT_EQ(Names(w.drives.Native('D', "ro")), std::vector<std::string>{"a.txt"}); }},
  };

  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrives drives("CD");
    World world{drives, {}, {drives.Root('C'), drives.Root('D')}};
    // A small tmpfs and a read-only view for the cases that need them.
    TmpfsMount small(drives.MakeDir('D', "small"), "1m");
    std::string reason = c.setup(world);
    ReadOnlyBind readOnly(drives.MakeDir('D', "ro"));
    std::string name = c.name;
    if ((name.find("full disk") != std::string::npos || name.find("file system") != std::string::npos) &&
        !small.ok()) {
      std::cout << "skipped (" << c.name << "): mounting a tmpfs needs root\n";
      continue;
    }
    if (name.find("read-only") != std::string::npos && !readOnly.ok()) {
      std::cout << "skipped (" << c.name << "): a read-only bind mount needs root\n";
      continue;
    }
    std::vector<std::string> before;
    for (const std::string& p : world.unchanged) before.push_back(Link(p).empty() ? ReadAll(p) : Link(p));
    EXPECT_EQ(c.call(), c.expected);
    for (size_t i = 0; i < world.unchanged.size(); ++i) {
      const std::string& p = world.unchanged[i];
      EXPECT_TRUE(Exists(p)) << p;
      EXPECT_EQ(Link(p).empty() ? ReadAll(p) : Link(p), before[i]) << p;
    }
    for (const std::string& dir : world.watchedDirs) EXPECT_TRUE(StrayTemporaries(dir).empty()) << dir;
    if (c.check) c.check(world);
  }
}

TEST(DosCopyMove, OddNamesAreBytesAndNothingRuns) {
  TempDrives drives("CD");
  const std::string odd = "it's \"odd\" $(touch pwned) `touch pwned2`; name\xff\xfe.txt";
  drives.WriteFile('C', odd, "odd data");
  const std::string from = "C:\\" + odd;
  ASSERT_EQ(DosCopy(from.c_str(), "D:\\", 0), NO_ERROR);
  EXPECT_EQ(ReadAll(drives.Native('D', odd)), "odd data");
  const std::string moved = "D:\\moved " + odd;
  ASSERT_EQ(DosMove(from.c_str(), moved.c_str()), NO_ERROR);
  EXPECT_EQ(ReadAll(drives.Native('D', "moved " + odd)), "odd data");
  EXPECT_FALSE(Exists(drives.Native('C', odd)));
  // Nothing but the two names: no shell ran the text in them.
  EXPECT_TRUE(Names(drives.Root('C')).empty());
  std::vector<std::string> names = Names(drives.Root('D'));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{odd, "moved " + odd}));
  EXPECT_FALSE(Exists("pwned"));
  EXPECT_FALSE(Exists("pwned2"));
}

TEST(DosMove, RenamesIntoADirectoryAndToANewName) {
  TempDrives drives("CD");
  drives.WriteFile('C', "a.txt", "moving");
  drives.MakeDir('D', "sub");
  ASSERT_EQ(DosMove("C:\\a.txt", "D:\\sub"), NO_ERROR);
  EXPECT_EQ(ReadAll(drives.Native('D', "sub/a.txt")), "moving");
  EXPECT_FALSE(Exists(drives.Native('C', "a.txt")));
  ASSERT_EQ(DosMove("D:\\sub\\a.txt", "D:\\b.txt"), NO_ERROR);
  EXPECT_EQ(ReadAll(drives.Native('D', "b.txt")), "moving");
  // A directory moves as well; the option of a target being replaced does not exist here.
  drives.WriteFile('C', "tree/leaf", "leaf");
  ASSERT_EQ(DosMove("C:\\tree", "D:\\tree"), NO_ERROR);
  EXPECT_EQ(ReadAll(drives.Native('D', "tree/leaf")), "leaf");
}

}  // namespace

TEST(RenameFile, RenamesInPlaceButNeverOverAnotherName) {
  TempDrives drives("C");
  drives.WriteFile('C', "D/a.txt", "a");
  drives.WriteFile('C', "D/b.txt", "b");
  drives.MakeDir('C', "D/sub");
  // A new name, then a change of case only, then the name it already has.
  EXPECT_EQ(platform::RenameFile("C:\\D\\a.txt", "C:\\D\\new.txt"), NO_ERROR);
  EXPECT_EQ(platform::RenameFile("C:\\D\\new.txt", "C:\\D\\NEW.TXT"), NO_ERROR);
  EXPECT_EQ(platform::RenameFile("C:\\D\\NEW.TXT", "C:\\D\\NEW.TXT"), NO_ERROR);
  EXPECT_EQ(Names(drives.Native('C', "D")), (std::vector<std::string>{"b.txt", "NEW.TXT", "sub"}));
  // An existing file or directory of the new name: refused, both as they were.
  EXPECT_EQ(platform::RenameFile("C:\\D\\NEW.TXT", "C:\\D\\b.txt"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(platform::RenameFile("C:\\D\\NEW.TXT", "C:\\D\\sub"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(drives.Native('C', "D/NEW.TXT")), "a");
  EXPECT_EQ(ReadAll(drives.Native('C', "D/b.txt")), "b");
  EXPECT_TRUE(Names(drives.Native('C', "D/sub")).empty());
  // Two names of one file: nothing is done, and that is said.
  ASSERT_EQ(link(drives.Native('C', "D/b.txt").c_str(), drives.Native('C', "D/B.TXT").c_str()), 0);
  EXPECT_EQ(platform::RenameFile("C:\\D\\b.txt", "C:\\D\\B.TXT"), ERROR_SAME_FILE);
  EXPECT_TRUE(Exists(drives.Native('C', "D/b.txt")));
  EXPECT_TRUE(Exists(drives.Native('C', "D/B.TXT")));
  EXPECT_EQ(platform::RenameFile("C:\\D\\gone.txt", "C:\\D\\x.txt"), ERROR_FILE_NOT_FOUND);
}

// What a killed copy leaves where the file system has no unnamed files: a regular file of ours
// named ".<name>.corvalin-XXXXXX". The next copy into that directory removes exactly those; every
// other entry, and a temporary a running copy still holds, stays.
TEST(DosCopy, TheNextCopyIntoADirectoryRemovesLeftoverTemporariesOfOurOwn) {
  TempDrives drives("C");
  drives.WriteFile('C', "SRC/x", "data");
  const std::string dst = drives.MakeDir('C', "DST");
  const std::string other = drives.MakeDir('C', "OTHER");
  auto file = [&](const std::string& name) { return drives.WriteFile('C', "DST/" + name, "part"); };
  file(".a.corvalin-Ab12Cd");
  file(".b b.corvalin-000000");
  const std::vector<std::string> kept = {
      file(".c.corvalin-Ab12C"),       // one letter short
      file(".d.corvalin-Ab12Cd.bak"),  // something after it
      file("e.corvalin-Ab12Cd"),       // no leading dot
      file(".f.corvalin-Ab1_Cd"),      // not a letter or digit
      drives.MakeDir('C', "DST/.g.corvalin-Zz99Yy"),
      drives.WriteFile('C', "OTHER/.h.corvalin-Other1", "part"),  // another directory
  };
  std::vector<std::string> held = kept;
  ASSERT_EQ(symlink("x", (dst + "/.i.corvalin-Link01").c_str()), 0);
  held.push_back(dst + "/.i.corvalin-Link01");
  const std::string hard = file(".j.corvalin-Hard01");
  ASSERT_EQ(link(hard.c_str(), (dst + "/hardlink").c_str()), 0);
  held.push_back(hard);
  // A copy still running (in this or another instance) holds its temporary locked.
  const std::string running = file(".k.corvalin-Runnin");
  const int lockFd = open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
  held.push_back(running);
  if (testing_support::RunningAsRoot()) {
    const std::string foreign = file(".l.corvalin-Foreig");
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    held.push_back(foreign);
  }

  ASSERT_EQ(DosCopy("C:\\SRC\\x", "C:\\DST", 0), NO_ERROR);
  EXPECT_EQ(ReadAll(dst + "/x"), "data");
  EXPECT_FALSE(Exists(dst + "/.a.corvalin-Ab12Cd"));
  EXPECT_FALSE(Exists(dst + "/.b b.corvalin-000000"));
  for (const std::string& path : held) EXPECT_TRUE(Exists(path)) << path;
  EXPECT_TRUE(Exists(other + "/.h.corvalin-Other1"));
  close(lockFd);
}
