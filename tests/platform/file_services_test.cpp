// The layer's native file services on the real file system: the rename that never replaces
// (both ways it can go), the atomic replace of a file, and the identity of a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_copy.h"
#include "platform/dos_errors.h"
#include "platform/profile.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

using testing_support::Exists;
using testing_support::Names;
using testing_support::ReadAll;
using testing_support::ReadOnlyBind;
using testing_support::TempDrives;
using testing_support::TmpfsMount;

namespace {

// lstat does not follow links, so a symbolic link to a directory counts as no directory here, and
// a missing path answers false as well.
bool IsDir(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

using RenameFunction = int (*)(const std::string&, const std::string&);

// Both ways share one signature and one contract: 0 when the name moved, otherwise the errno value
// itself as the result. The tests below loop over the table, so a new way is held to the same
// rules by adding a row.
struct RenameWay {
  const char* name;
  RenameFunction rename;
};
const RenameWay kRenameWays[] = {
    {"no-replace rename", platform::RenameNoReplace},
    {"link and unlink", platform::RenameNoReplaceByLink},
};

TEST(RenameNoReplace, MovesToAFreeNameAndNeverReplacesAnExistingOne) {
  for (const RenameWay& way : kRenameWays) {
    SCOPED_TRACE(way.name);
    // Each way gets its own drive, because a rename that succeeds uses up the source and would
    // leave nothing for the next way to move.
    TempDrives drives("C");
    const std::string from = drives.WriteFile('C', "SRC.TXT", "source");
    const std::string taken = drives.WriteFile('C', "TAKEN.TXT", "old target");
    const std::string takenDir = drives.MakeDir('C', "TAKENDIR");
    drives.WriteFile('C', "TAKENDIR/INSIDE", "kept");

    EXPECT_EQ(way.rename(from, taken), EEXIST);
    EXPECT_EQ(ReadAll(taken), "old target");
    EXPECT_EQ(ReadAll(from), "source");
    // A directory counts as a taken name too. The file inside it shows that the source neither
    // replaced the directory nor disturbed its contents.
    EXPECT_EQ(way.rename(from, takenDir), EEXIST);
    EXPECT_EQ(ReadAll(drives.Native('C', "TAKENDIR/INSIDE")), "kept");
    EXPECT_EQ(ReadAll(from), "source");

    const std::string to = drives.Native('C', "NEW.TXT");
    ASSERT_EQ(way.rename(from, to), 0);
    EXPECT_EQ(ReadAll(to), "source");
    EXPECT_FALSE(Exists(from));

    EXPECT_EQ(way.rename(from, drives.Native('C', "OTHER.TXT")), ENOENT) << "the source is gone now";
    // Here the source exists and the target's directory does not. The answer is the same ENOENT,
    // so a caller cannot tell from the code alone which side was missing.
    EXPECT_EQ(way.rename(to, drives.Native('C', "MISSING/NEW.TXT")), ENOENT);
    EXPECT_EQ(ReadAll(to), "source");
  }
}

TEST(RenameNoReplace, MovesADirectoryWithItsContentsButNotOverAnother) {
  for (const RenameWay& way : kRenameWays) {
    SCOPED_TRACE(way.name);
    TempDrives drives("C");
    const std::string dir = drives.MakeDir('C', "DIR");
    drives.WriteFile('C', "DIR/F", "in dir");
    const std::string other = drives.MakeDir('C', "OTHER");  // empty: rename() would replace it

    EXPECT_EQ(way.rename(dir, other), EEXIST);
    EXPECT_TRUE(Names(other).empty());
    EXPECT_EQ(ReadAll(drives.Native('C', "DIR/F")), "in dir");

    // The directory moves as one name and takes DIR/F along, which is why the file is then looked
    // for under MOVED.
    ASSERT_EQ(way.rename(dir, drives.Native('C', "MOVED")), 0);
    EXPECT_EQ(ReadAll(drives.Native('C', "MOVED/F")), "in dir");
    EXPECT_FALSE(Exists(dir));
  }
}

TEST(RenameNoReplace, ASymbolicLinkMovesAsTheLinkItself) {
  for (const RenameWay& way : kRenameWays) {
    SCOPED_TRACE(way.name);
    TempDrives drives("C");
    const std::string target = drives.WriteFile('C', "TARGET", "data");
    const std::string link = drives.Native('C', "LINK");
    // The link text is relative and the link stays in the same directory, so it points at TARGET
    // both before and after the move.
    ASSERT_EQ(symlink("TARGET", link.c_str()), 0);
    const std::string moved = drives.Native('C', "MOVED");
    ASSERT_EQ(way.rename(link, moved), 0);
    struct stat st;
    // lstat has to be used here: stat would follow the link and report the regular file TARGET,
    // hiding whether the link itself had moved.
    ASSERT_EQ(lstat(moved.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadAll(target), "data");
    EXPECT_FALSE(Exists(link));
  }
}

TEST(RenameNoReplace, ARefusedRenameInAReadOnlyDirectoryLeavesBothNames) {
  TempDrives drives("C");
  const std::string dir = drives.MakeDir('C', "RO");
  const std::string from = drives.WriteFile('C', "RO/F", "x");
  // The mount comes after WriteFile, since F could not be created once the directory is read-only.
  // It lasts until the end of the test, so the checks below run under it.
  ReadOnlyBind readOnly(dir);
  if (!readOnly.ok()) GTEST_SKIP() << "a read-only bind mount needs root";
  for (const RenameWay& way : kRenameWays) {
    SCOPED_TRACE(way.name);
    // One drive serves both ways in this test, because a refused rename leaves F in place for the
    // next round.
    EXPECT_EQ(way.rename(from, dir + "/G"), EROFS);
    EXPECT_EQ(ReadAll(from), "x");
    EXPECT_FALSE(Exists(dir + "/G"));
  }
}

// The names in dir that are not name: temporaries a replace left behind.
std::vector<std::string> OthersThan(const std::string& dir, const std::string& name) {
  std::vector<std::string> others;
  for (const std::string& n : Names(dir))
    if (n != name) others.push_back(n);
  return others;
}

TEST(ReplaceFileAtomically, CreatesOrReplacesKeepingTheModeAndLeavesNoTemporary) {
  TempDrives drives("C");
  const std::string dir = drives.Root('C');
  const std::string path = drives.Native('C', "FILE.INI");

  // The mask belongs to the whole process, so it is put back right after the call. Fixing it at
  // 022 makes the expected mode independent of the user's setting: 0666 without 022 is 0644.
  const mode_t oldMask = umask(022);
  ASSERT_EQ(platform::ReplaceFileAtomically(path, "first"), 0);
  umask(oldMask);
  EXPECT_EQ(ReadAll(path), "first");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  // 0600 differs from the 0644 a newly created file got above, so a replace that gave the target a
  // fresh mode would show.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // The length is passed explicitly because the text has a NUL inside: 6 + 1 + 5 = 12 bytes.
  // Without it the string would end after "second".
  ASSERT_EQ(platform::ReplaceFileAtomically(path, std::string("second\0bytes", 12)), 0);
  EXPECT_EQ(ReadAll(path), std::string("second\0bytes", 12));
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the old file's mode stays";

  ASSERT_EQ(platform::ReplaceFileAtomically(path, ""), 0);
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_TRUE(OthersThan(dir, "FILE.INI").empty());
}

TEST(ReplaceFileAtomically, AFailedReplaceLeavesTheOldFileWhole) {
  struct Case {
    const char* name;
    // Prepares the drive (C:\\SMALL is a small file system when root); answers the file.
    std::function<std::string(TempDrives&)> setup;
    std::string contents;
    int expected;
    bool needsSmall = false;
  };
  const Case cases[] = {
      {"missing directory", [](TempDrives& d) { return d.Native('C', "NOWHERE/FILE"); }, "new", ENOENT},
      {"target is a directory",
       [](TempDrives& d) { return d.MakeDir('C', "DIR/FILE"); }, "new", EISDIR},
      {"disk full", [](TempDrives& d) { return d.WriteFile('C', "SMALL/FILE", "old contents"); },
       std::string(1 << 20, 'n'), ENOSPC, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrives drives("C");
    // The mount must exist before setup runs, as the disk-full case writes its old file into it.
    // Being declared after drives, it is also destroyed before them. The new contents are 1 << 20
    // = 1,048,576 bytes against 64k of space, so they cannot fit.
    TmpfsMount small(drives.MakeDir('C', "SMALL"), "64k");
    if (c.needsSmall && !small.ok()) {
      std::cout << "skipped (" << c.name << "): mounting a tmpfs needs root\n";
      continue;
    }
    const std::string path = c.setup(drives);
    // A directory has no contents to read, so its case is checked only by the list of names in its
    // parent.
    const std::string before = IsDir(path) ? "" : ReadAll(path);
    // Everything before the last slash is the parent directory, the one compared for leftovers: a
    // path ending in DIR/FILE gives the one ending in DIR.
    const std::string dir = path.substr(0, path.rfind('/'));
    const std::vector<std::string> namesBefore = Names(dir);
    EXPECT_EQ(platform::ReplaceFileAtomically(path, c.contents), c.expected);
    if (!IsDir(path)) {
      EXPECT_EQ(ReadAll(path), before);
    }
    EXPECT_EQ(Names(dir), namesBefore) << "no temporary is left";
  }
}

TEST(ReplaceFileAtomically, AReaderSeesTheOldOrTheNewContentsNeverAPart) {
  TempDrives drives("C");
  const std::string path = drives.Native('C', "BIG.INI");
  // Each version is 1 MiB of a single letter, so a mixture of the two, or a read cut short, equals
  // neither and counts as torn.
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  ASSERT_EQ(platform::ReplaceFileAtomically(path, a), 0);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::string seen = ReadAll(path);
      if (seen != a && seen != b) ++torn;
      ++reads;
    }
  });
  int failed = 0;
  // Even rounds write b and odd rounds a, so the last one, i = 39, leaves a; the final check
  // relies on that. Failures are only counted here, since leaving the test early would destroy a
  // reader that has not been joined.
  for (int i = 0; i < 40; ++i) failed += platform::ReplaceFileAtomically(path, i % 2 ? a : b) != 0;
  // The reader gets through at least one whole read after the last replace.
  const int after = reads;
  while (reads < after + 2) std::this_thread::yield();
  // The wait asks for two more reads because the one under way when the count was taken may have
  // begun before the last replace.
  done = true;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(ReadAll(path), a);
}

TEST(FileIdentity, NamesOfOneFileShareItOthersDoNot) {
  TempDrives drives("CD");
  const std::string file = drives.WriteFile('C', "DIR/FILE.TXT", "x");
  drives.WriteFile('C', "DIR/OTHER.TXT", "x");
  ASSERT_EQ(link(file.c_str(), drives.Native('C', "DIR/HARD.TXT").c_str()), 0);
  // The link text is relative to the directory the link is in, so it still resolves when that
  // directory is reached through D:\VIEW.
  ASSERT_EQ(symlink("FILE.TXT", drives.Native('C', "DIR/SOFT.TXT").c_str()), 0);
  // D:\VIEW reaches C:'s directory through a link: one directory under two drive letters.
  ASSERT_EQ(symlink(drives.Native('C', "DIR").c_str(), drives.Native('D', "VIEW").c_str()), 0);

  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\DIR\\FILE.TXT", "C:\\DIR\\FILE.TXT", true},
      {"C:\\DIR\\FILE.TXT", file, true},  // drive form and native
      {"C:\\DIR\\FILE.TXT", "C:\\DIR\\HARD.TXT", true},
      {"C:\\DIR\\FILE.TXT", "C:\\DIR\\SOFT.TXT", true},
      {"C:\\DIR\\FILE.TXT", "D:\\VIEW\\FILE.TXT", true},
      {"C:\\DIR", "D:\\VIEW", true},
      {"C:\\DIR\\FILE.TXT", "C:\\DIR\\OTHER.TXT", false},
      {"C:\\DIR", "D:\\", false},
      {"C:\\DIR\\FILE.TXT", "C:\\DIR\\MISSING.TXT", false},
      {"C:\\DIR\\FILE.TXT", "Q:\\FILE.TXT", false},
  };
  for (const Case& c : cases) {
    // The pair is asked both ways round, as the answer must not depend on the order. A missing
    // file or an unmapped drive makes it false and never an error.
    EXPECT_EQ(platform::IsSameFile(c.a.c_str(), c.b.c_str()), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(platform::IsSameFile(c.b.c_str(), c.a.c_str()), c.same) << c.b << " / " << c.a;
  }

  platform::FileIdentity id;
  // The three failures are kept apart: a missing last part, a missing directory on the way to it,
  // and a drive letter that is not mapped.
  EXPECT_EQ(platform::QueryFileIdentity("C:\\DIR\\MISSING.TXT", id), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(platform::QueryFileIdentity("C:\\NODIR\\MISSING.TXT", id), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(platform::QueryFileIdentity("Q:\\FILE.TXT", id), ERROR_INVALID_DRIVE);
  EXPECT_EQ(platform::QueryFileIdentity(nullptr, id), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(platform::QueryFileIdentity("C:\\DIR\\FILE.TXT", id), NO_ERROR);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Both numbers are needed, because an inode number is unique only within its own file system.
  EXPECT_EQ(id.device, st.st_dev);
  EXPECT_EQ(id.inode, st.st_ino);
}

}  // namespace
