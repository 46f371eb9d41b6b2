// Whole branches removed and counted through directory handles on real directories: links are
// entries, mount points are left and told, the top must be the directory that was confirmed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos_branch.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

using testing_support::Exists;
using testing_support::ReadOnlyBind;
using testing_support::TempDrives;
using testing_support::TmpfsMount;

namespace {

// lstat describes a link itself, not its target. Device and inode together identify a directory
// whatever its name; a path that does not exist gives {0, 0}.
platform::FileIdentity IdentityOf(const std::string& native) {
  struct stat st {};
  lstat(native.c_str(), &st);
  return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

class DosBranchTest : public ::testing::Test {
 protected:
  // D holds what the links on C point to, so a walk that followed a link would show there.
  TempDrives drives{"CD"};
};

TEST_F(DosBranchTest, DeletesEverythingButWhatLinksName) {
  drives.WriteFile('C', "TOP/.git/objects/ab/cdef", "x");
  drives.WriteFile('C', "TOP/.hidden", "h");
  const std::string readOnly = drives.WriteFile('C', "TOP/SUB/RO.TXT", "r");
  // Removing a file needs write permission on its directory, not on the file, so mode 0444 must
  // not keep it.
  chmod(readOnly.c_str(), 0444);
  drives.MakeDir('C', "TOP/EMPTY");
  const std::string outside = drives.WriteFile('D', "KEEP/FILE.TXT", "keep");
  ASSERT_EQ(symlink(drives.Native('D', "KEEP").c_str(), drives.Native('C', "TOP/SUB/LINKDIR").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), drives.Native('C', "TOP/LINKFILE").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", drives.Native('C', "TOP/DANGLING").c_str()), 0);

  platform::BranchWalk walk;
  walk.identity = IdentityOf(drives.Native('C', "TOP"));
  platform::BranchResult result;
  EXPECT_EQ(platform::DeleteBranch("C:\\TOP", walk, result), NO_ERROR);
  EXPECT_TRUE(result.stayed.empty());
  EXPECT_FALSE(Exists(drives.Native('C', "TOP")));
  EXPECT_TRUE(Exists(drives.Root('C')));
  // The links into D were removed as entries, so their target must still have its contents.
  EXPECT_EQ(testing_support::ReadAll(outside), "keep");
  EXPECT_EQ(result.totals.files, 6u);        // cdef, .hidden, RO.TXT and the three links
  EXPECT_EQ(result.totals.directories, 5u);  // .git, objects, ab, SUB, EMPTY below the top
}

TEST_F(DosBranchTest, KeepTopAndFilesOnly) {
  drives.WriteFile('C', "TOP/A.TXT");
  drives.WriteFile('C', "TOP/SUB/B.TXT");
  platform::BranchWalk walk;
  // Takes only the files directly in the top: A.TXT goes, while SUB and B.TXT inside it stay.
  walk.filesOnly = true;
  platform::BranchResult result;
  EXPECT_EQ(platform::DeleteBranch("C:\\TOP", walk, result), NO_ERROR);
  EXPECT_FALSE(Exists(drives.Native('C', "TOP/A.TXT")));
  EXPECT_TRUE(Exists(drives.Native('C', "TOP/SUB/B.TXT")));

  // Resetting the walk drops filesOnly, so this time SUB goes with its contents and only the top
  // is left.
  walk = {};
  walk.keepTop = true;
  EXPECT_EQ(platform::DeleteBranch("C:\\TOP", walk, result), NO_ERROR);
  EXPECT_TRUE(Exists(drives.Native('C', "TOP")));
  EXPECT_TRUE(testing_support::Names(drives.Native('C', "TOP")).empty());
}

TEST_F(DosBranchTest, NeverADriveRootALinkOrAnotherDirectory) {
  drives.WriteFile('C', "FILE.TXT");
  platform::BranchWalk walk;
  platform::BranchResult result;
  // These are four spellings of the drive root, one of them through a SUB that does not exist. Any
  // error will do; what matters is that FILE.TXT survives.
  for (const char* root : {"C:\\", "C:", "C:\\.", "C:\\SUB\\.."}) {
    EXPECT_NE(platform::DeleteBranch(root, walk, result), NO_ERROR) << root;
    EXPECT_TRUE(Exists(drives.Native('C', "FILE.TXT"))) << root;
  }
  // A link to a directory is not a branch to walk.
  drives.WriteFile('D', "KEEP/FILE.TXT");
  ASSERT_EQ(symlink(drives.Native('D', "KEEP").c_str(), drives.Native('C', "LINK").c_str()), 0);
  EXPECT_EQ(platform::DeleteBranch("C:\\LINK", walk, result), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(Exists(drives.Native('D', "KEEP/FILE.TXT")));
  // The directory confirmed was replaced by another of the same name.
  drives.MakeDir('C', "TOP");
  walk.identity = IdentityOf(drives.Native('C', "TOP"));
  // Renaming keeps the inode, so OLD still has the confirmed identity. Because OLD continues to
  // exist, the new TOP cannot be given the same inode and is certain to differ.
  ASSERT_EQ(rename(drives.Native('C', "TOP").c_str(), drives.Native('C', "OLD").c_str()), 0);
  drives.WriteFile('C', "TOP/NEW.TXT");
  EXPECT_EQ(platform::DeleteBranch("C:\\TOP", walk, result), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(Exists(drives.Native('C', "TOP/NEW.TXT")));
}

TEST_F(DosBranchTest, MountPointInsideIsLeftAndTold) {
  drives.WriteFile('C', "TOP/A.TXT");
  TmpfsMount mount(drives.MakeDir('C', "TOP/MNT"), "1m");
  if (!mount.ok()) GTEST_SKIP() << "needs root to mount a tmpfs";
  drives.WriteFile('C', "TOP/MNT/ON_TMPFS.TXT", "t");
  platform::BranchWalk walk;
  platform::BranchResult result;
  // The result reports the mount point although the rest was deleted, so an error does not mean
  // that nothing was removed.
  EXPECT_EQ(platform::DeleteBranch("C:\\TOP", walk, result), ERROR_NOT_SAME_DEVICE);
  ASSERT_EQ(result.stayed.size(), 1u);
  EXPECT_EQ(result.stayed[0].path, "C:\\TOP\\MNT");
  EXPECT_FALSE(Exists(drives.Native('C', "TOP/A.TXT")));
  EXPECT_TRUE(Exists(drives.Native('C', "TOP/MNT/ON_TMPFS.TXT")));

  EXPECT_EQ(platform::CountBranch("C:\\TOP", walk, result), ERROR_NOT_SAME_DEVICE);
  // A.TXT is gone and the file on the tmpfs is not counted. The delete had used the same result,
  // so 0 also shows that a count starts afresh.
  EXPECT_EQ(result.totals.files, 0u);
}

TEST_F(DosBranchTest, ReadOnlyFileSystemLeavesEverythingAndSaysSo) {
  drives.WriteFile('C', "TOP/SUB/A.TXT");
  ReadOnlyBind bind(drives.Native('C', "TOP"));
  if (!bind.ok()) GTEST_SKIP() << "needs root for a read-only bind mount";
  platform::BranchWalk walk;
  platform::BranchResult result;
  EXPECT_NE(platform::DeleteBranch("C:\\TOP", walk, result), NO_ERROR);
  ASSERT_FALSE(result.stayed.empty());
  // The file comes first in the list because a directory's contents are tried before the directory
  // itself.
  EXPECT_EQ(result.stayed[0].path, "C:\\TOP\\SUB\\A.TXT");
  EXPECT_TRUE(Exists(drives.Native('C', "TOP/SUB/A.TXT")));
}

TEST_F(DosBranchTest, CountsTheWholeBranchInSixtyFourBits) {
  drives.WriteFile('C', "TOP/A/1", "1");
  drives.WriteFile('C', "TOP/A/2", "22");
  drives.WriteFile('C', "TOP/A/3", "333");
  for (const char* n : {"TOP/B/1", "TOP/B/2", "TOP/B/3", "TOP/.own"}) drives.WriteFile('C', n, "xxxx");
  const std::string own = drives.WriteFile('C', "TOP/OWN");
  ASSERT_EQ(link(own.c_str(), drives.Native('C', "TOP/B/HARD").c_str()), 0);  // the same file once
  // A sparse file of 5 GiB holds almost nothing on the disk.
  const int fd = open(drives.Native('C', "TOP/B/SPARSE").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Sets the length without writing data, so size and disk use differ widely.
  ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
  close(fd);
  drives.WriteFile('D', "BIG/X", std::string(10000, 'x'));
  ASSERT_EQ(symlink(drives.Native('D', "BIG").c_str(), drives.Native('C', "TOP/LINK").c_str()), 0);

  platform::BranchWalk walk;
  int progress = 0;
  walk.progress = [&](const platform::BranchTotals&) { ++progress; };
  platform::BranchResult result;
  ASSERT_EQ(platform::CountBranch("C:\\TOP", walk, result), NO_ERROR);
  // These are A and B; the top is not counted, and LINK counts as a file.
  EXPECT_EQ(result.totals.directories, 2u);
  // 1, 2, 3 in A; 1, 2, 3, SPARSE and HARD or OWN in B and the top; .own; the link itself.
  EXPECT_EQ(result.totals.files, 10u);
  // The size of a symbolic link is the length of the path it holds, so the 10000 bytes of BIG/X on
  // D must not appear in the sum.
  const std::uint64_t link = std::uint64_t(drives.Native('D', "BIG").size());
  // A holds 1 + 2 + 3 = 6 bytes, four files hold 4 bytes each, and the sparse file counts with its
  // full 5 GiB. OWN adds nothing.
  EXPECT_EQ(result.totals.bytes, 6u + 4 * 4 + (5ull << 30) + link);
  EXPECT_LT(result.totals.allocated, 1ull << 20);
  // Three calls match the three directories walked: the top, A and B.
  EXPECT_EQ(progress, 3);
}

TEST_F(DosBranchTest, MoveDirectoryNeverReplacesAndKnowsItsBounds) {
  drives.WriteFile('C', "A/SUB/F.TXT", "a");
  drives.WriteFile('C', "B/KEEP.TXT", "b");
  drives.MakeDir('C', "EMPTY");
  drives.MakeDir('D', "OTHER");
  ASSERT_EQ(symlink(drives.Native('C', "A").c_str(), drives.Native('C', "LINK").c_str()), 0);
  TmpfsMount tmpfs(drives.MakeDir('C', "MNT"), "1m");
  // The empty target matters because a plain POSIX rename would replace an empty directory without
  // an error. Moving A below itself has its own code, both for a new name directly inside it and
  // for one deeper down.
  const struct {
    const char *from, *to;
    APIRET code;
  } cases[] = {
      {"C:\\A", "C:\\B", ERROR_ACCESS_DENIED},
      {"C:\\A", "C:\\EMPTY", ERROR_ACCESS_DENIED},
      {"C:\\A", "C:\\A\\SUB\\A", ERROR_CIRCULARITY_REQUESTED},
      {"C:\\A", "C:\\A\\A", ERROR_CIRCULARITY_REQUESTED},
      {"C:\\A", "D:\\OTHER\\A", ERROR_NOT_SAME_DEVICE},
      {"C:\\LINK", "C:\\L2", ERROR_PATH_NOT_FOUND},
      {"C:\\", "C:\\ROOT", ERROR_ACCESS_DENIED},
      {"C:\\NONE", "C:\\X", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::MoveDirectory(c.from, c.to), c.code) << c.from << " -> " << c.to;
  // MNT has the same drive letter as A but is another file system, so the letters alone cannot
  // decide whether a move is possible. Without the right to mount, only this check is left out.
  if (tmpfs.ok()) {
    EXPECT_EQ(platform::MoveDirectory("C:\\A", "C:\\MNT\\A"), ERROR_NOT_SAME_DEVICE);
  }
  EXPECT_EQ(testing_support::ReadAll(drives.Native('C', "B/KEEP.TXT")), "b");
  // This comes last because it takes C:\A away, which the refused moves before it need as their
  // source.
  EXPECT_EQ(platform::MoveDirectory("C:\\A", "C:\\B\\A2"), NO_ERROR);
  EXPECT_EQ(testing_support::ReadAll(drives.Native('C', "B/A2/SUB/F.TXT")), "a");
}

}  // namespace

namespace {

struct Match {
  std::string directory, name;
  std::uint64_t size;
};

// Collects the matches in the order the walk reports them, always answering true so that the walk
// goes on to its end. The code and the totals are handed out only to callers that pass a pointer.
std::vector<Match> FindAll(const char* path, const char* pattern, APIRET* rc = nullptr,
                           platform::BranchResult* out = nullptr) {
  std::vector<Match> found;
  platform::BranchWalk walk;
  platform::BranchResult result;
  const APIRET code = platform::FindInBranch(
      path, pattern, walk,
      [&](const std::string& directory, const platform::BranchFound& file) {
        found.push_back({directory, file.name, file.size});
        return true;
      },
      result);
  if (rc) *rc = code;
  if (out) *out = result;
  return found;
}

std::vector<std::string> Paths(const std::vector<Match>& found) {
  std::vector<std::string> paths;
  // The bar keeps directory and name apart, so a test also sees where the walk divides the path.
  for (const Match& m : found) paths.push_back(m.directory + "|" + m.name);
  return paths;
}

TEST_F(DosBranchTest, FindListsADirectorysFilesBeforeItsSubdirectoriesIgnoringCase) {
  drives.WriteFile('C', "setup.ini", "12345");
  drives.WriteFile('C', "A/B/deep.Ini", "x");
  drives.WriteFile('C', "A/Two.INI", "xy");
  drives.WriteFile('C', "A/notes.txt");
  drives.WriteFile('C', "A/ini");  // no dot: *.INI asks for one
  APIRET rc = 1;
  platform::BranchResult result;
  std::vector<Match> found = FindAll("C:\\", "*.INI", &rc, &result);
  EXPECT_EQ(rc, NO_ERROR);
  EXPECT_EQ(Paths(found), (std::vector<std::string>{"C:\\|setup.ini", "C:\\A|Two.INI", "C:\\A\\B|deep.Ini"}));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].size, 5u);
  EXPECT_EQ(result.totals.files, 3u);
  // The root, A and B: the search counts the directory it starts in, unlike CountBranch.
  EXPECT_EQ(result.totals.directories, 3u);
}

TEST_F(DosBranchTest, FindLeavesOutHiddenSystemLinkedAndOtherFileSystems) {
  drives.WriteFile('C', "TOP/plain.ini");
  drives.WriteFile('C', "TOP/.dot.ini");
  drives.WriteFile('C', "TOP/.git/inside.ini");
  drives.WriteFile('C', "TOP/marked/below.ini");
  const std::string hidden = drives.WriteFile('C', "TOP/stored.ini");
  const std::string outside = drives.WriteFile('D', "ELSEWHERE/far.ini");
  // The pipe's name matches the pattern, but it is not a regular file and must be left out.
  ASSERT_EQ(mkfifo(drives.Native('C', "TOP/pipe.ini").c_str(), 0600), 0);
  ASSERT_EQ(symlink(drives.Native('D', "ELSEWHERE").c_str(), drives.Native('C', "TOP/linkdir").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), drives.Native('C', "TOP/linkfile.ini").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere", drives.Native('C', "TOP/broken.ini").c_str()), 0);
  // The attribute marks stored.ini as hidden and the directory marked as system, which also hides
  // below.ini inside it. The length 4 includes the terminating zero.
  const bool xattrs = setxattr(hidden.c_str(), "user.DOSATTRIB", "0x2", 4, 0) == 0 &&
                      setxattr(drives.Native('C', "TOP/marked").c_str(), "user.DOSATTRIB", "0x4", 4, 0) == 0;
  TmpfsMount mount(drives.MakeDir('C', "TOP/MNT"), "1m");
  if (mount.ok()) drives.WriteFile('C', "TOP/MNT/mounted.ini");

  APIRET rc = 1;
  platform::BranchResult result;
  std::vector<std::string> names;
  for (const Match& m : FindAll("C:\\TOP", "*.ini", &rc, &result)) names.push_back(m.name);
  // The order of entries within a directory depends on the file system, so the names are sorted
  // before they are compared.
  std::sort(names.begin(), names.end());
  // A link to a file is found under its own name, while a broken link and a link to a directory
  // give nothing.
  std::vector<std::string> expected{"linkfile.ini", "plain.ini"};
  // A file system without user attributes cannot mark the two entries, so their files are then
  // expected as well.
  if (!xattrs) expected = {"below.ini", "linkfile.ini", "plain.ini", "stored.ini"};
  EXPECT_EQ(names, expected);
  // A skipped mount point is listed in stayed but does not turn a search into an error, as it does
  // for DeleteBranch and CountBranch.
  EXPECT_EQ(rc, NO_ERROR);
  if (mount.ok()) {
    ASSERT_EQ(result.stayed.size(), 1u);
    EXPECT_EQ(result.stayed[0].path, "C:\\TOP\\MNT");
    EXPECT_EQ(result.stayed[0].code, ERROR_NOT_SAME_DEVICE);
  }
}

TEST_F(DosBranchTest, FindStartsInsideTheDriveAndStopsWhenAsked) {
  drives.WriteFile('C', "root.txt");
  drives.WriteFile('C', "DOCS/a.txt");
  drives.WriteFile('C', "DOCS/b.txt");
  drives.WriteFile('D', "other.txt");
  ASSERT_EQ(symlink(drives.Root('D').c_str(), drives.Native('C', "LINK").c_str()), 0);
  // ".." climbs no higher than the root; "." stays.
  EXPECT_EQ(Paths(FindAll("C:\\..\\..\\DOCS\\.\\", "a.*")), std::vector<std::string>{"C:\\DOCS|a.txt"});
  // The path ends at the root, so the three are root.txt, a.txt and b.txt; other.txt lies behind
  // LINK on D and is not reached.
  EXPECT_EQ(FindAll("C:\\DOCS\\..\\..\\..", "*.txt").size(), 3u);
  APIRET rc = 0;
  EXPECT_TRUE(FindAll("C:\\LINK", "*", &rc).empty());
  EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND) << "a link on the way is not followed";
  EXPECT_TRUE(FindAll("C:\\MISSING", "*", &rc).empty());
  EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);

  // The found function answering false ends the walk at once.
  int told = 0;
  platform::BranchWalk walk;
  platform::BranchResult result;
  rc = platform::FindInBranch("C:\\", "*.txt", walk, [&](const std::string&, const platform::BranchFound&) {
    // Answers true for the first match and false for the second, so the third matching file is not
    // told.
    return ++told < 2;
  }, result);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(rc, ERROR_INTERRUPT);
  // goOn is asked before a match is handed over, so told stays 0. The found function would always
  // answer true, which leaves goOn as the only cause of the interrupt.
  walk.goOn = [] { return false; };
  told = 0;
  EXPECT_EQ(platform::FindInBranch("C:\\", "*.txt", walk, [&](const std::string&, const platform::BranchFound&) {
    return ++told > 0;
  }, result), ERROR_INTERRUPT);
  EXPECT_EQ(told, 0);
}

}  // namespace
