/*
 * Exercises how a drive's directory tree is scanned, cached, shown and looked up, against real
 * directories that the fixture creates under a native folder for each drive letter. A fixture test
 * builds its directories, binds one or both windows to a drive with OnDrive, and then calls Load,
 * so both must be in place before the load. Load(true) forces a scan, while Load(false) lets the
 * cached tree answer if there is one. Results are read back as pre-order lists of paths or names,
 * and from the TreeState of the window. The tests at the end need no drive and work directly on
 * records, their model and its owner.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <filesystem>
#include <memory>

#include "tree_fixture.h"

using PathList = std::vector<std::string>;

TEST_F(TreeTest, ScanListsDirectoriesDepthFirstInNameOrderAndLeavesOutDotNames) {
  // Creation order is deliberately unsorted, so the expected order has to come from the tree.
  // Root's children compare without case as apps, BIN, café, data, and below apps "sub" precedes
  // "Zed", which a plain byte comparison would reverse.
  for (const char* d : {"data", "BIN", "apps/sub/deep", "apps/Zed", ".hidden/inner", "caf\xc3\xa9"}) drives_.MakeDir('C', d);
  drives_.WriteFile('C', "apps/readme.txt", "x");
  drives_.WriteFile('C', "file.dat", "x");
  OnDrive(window1_, 'C', "C:\\apps\\sub");
  Load(true);
  // .hidden is dropped together with its child "inner", and the two files add no records, which
  // leaves eight paths.
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\apps", "C:\\apps\\sub", "C:\\apps\\sub\\deep", "C:\\apps\\Zed",
                                    "C:\\BIN", "C:\\caf\xc3\xa9", "C:\\data"}));
  const TreeState& tree = TreeStateOf(window1_);
  EXPECT_EQ(tree.directoryCount, 8u);
  ASSERT_NE(tree.directoryRecord, nullptr);
  // The record for the window's current directory is found during the load, and it also becomes
  // the selection in the tree state and the current index in the view.
  EXPECT_STREQ(tree.directoryRecord->fullPath, "C:\\apps\\sub");
  EXPECT_EQ(tree.selectedRecord, tree.directoryRecord);
  EXPECT_EQ(view1_.model(), tree.treeModel);
  EXPECT_EQ(tree.treeModel->rowCount(), 1);
  // The model has one top-level row, the drive root; its four rows are the direct children, not
  // the seven descendants.
  EXPECT_EQ(tree.treeModel->rowCount(tree.treeModel->IndexOf(tree.treeModel->Root())), 4);
  EXPECT_EQ(view1_.currentIndex(), tree.treeModel->IndexOf(tree.directoryRecord));
  EXPECT_EQ(tree.scanRequest, 0u);
  // The scan wrote the cache in depth-first order.
  EXPECT_EQ(CacheText("Drive_C", "D0"), "C:\\");
  EXPECT_EQ(CacheText("Drive_C", "D1"), "C:\\apps");
  EXPECT_EQ(CacheText("Drive_C", "D7"), "C:\\data");
  // Eight records use keys D0 to D7, so D8 is the first key without an entry.
  EXPECT_EQ(CacheText("Drive_C", "D8"), "<none>");
  EXPECT_EQ(CacheText("Drive_C", "Volume"), "");
  EXPECT_EQ(CacheCount("Drive_C"), 8u);
}

TEST_F(TreeTest, EmptyDriveHasOnlyTheRootAndTheCountReadsOne) {
  OnDrive(window1_, 'D');
  Load(true);
  EXPECT_EQ(Paths(window1_), PathList{"D:\\"});
  EXPECT_EQ(TreeStateOf(window1_).directoryCount, 1u);
  char text[32];
  FormatDirectoryCount(TreeStateOf(window1_).directoryCount, text);
  // The number is right-aligned in four columns, hence three spaces before the 1.
  EXPECT_STREQ(text, "   1 Directories");
}

TEST_F(TreeTest, CaseOffLowersTheShownNamesButKeepsTheRealPaths) {
  drives_.MakeDir('C', "OS2/DLL");
  g_settings->mixedCase = 0;
  OnDrive(window1_, 'C', "C:\\OS2\\DLL");
  Load(true);
  EXPECT_EQ(Names(window1_), (PathList{"C:\\", "os2", "dll"}));
  // Lowering affects the display name alone. The path must keep its real case because the native
  // file system may distinguish OS2 from os2.
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\OS2", "C:\\OS2\\DLL"}));
  ASSERT_NE(TreeStateOf(window1_).directoryRecord, nullptr);
  EXPECT_STREQ(TreeStateOf(window1_).directoryRecord->fullPath, "C:\\OS2\\DLL");
  // The same from the cache.
  Load(false);
  EXPECT_EQ(Names(window1_), (PathList{"C:\\", "os2", "dll"}));
}

TEST_F(TreeTest, LinksToDirectoriesAndOddNamesStayOutOfTheTree) {
  drives_.MakeDir('C', "real/inner");
  ASSERT_EQ(symlink(drives_.Native('C', "real").c_str(), drives_.Native('C', "link").c_str()), 0);
  // This link leads back to the drive root, so a scan that followed it would descend through
  // real/loop again and again.
  ASSERT_EQ(symlink(drives_.Root('C').c_str(), drives_.Native('C', "real/loop").c_str()), 0);
  // A backslash is legal in a native name but separates levels in a drive path, so this single
  // directory would read as "back" with a child "slash".
  drives_.MakeDir('C', "back\\slash");
  drives_.MakeDir('C', "new\nline");
  OnDrive(window1_, 'C');
  Load(true);
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\real", "C:\\real\\inner"}));
}

TEST_F(TreeTest, PathsLongerThanTheLimitAreLeftOutAndTheCacheStaysWhole) {
  // Drive-form paths: "C:\" + 25 levels of 10 characters reach 277 characters.
  std::string relative, drivePath = "C:";
  for (int i = 0; i < 25; ++i) {
    relative += (i ? "/" : "") + std::string("level") + char('a' + i) + "xxxx";
    drivePath += "\\level" + std::string(1, char('a' + i)) + "xxxx";
  }
  std::filesystem::create_directories(drives_.Native('C', relative));
  OnDrive(window1_, 'C');
  Load(true);
  const PathList scanned = Paths(window1_);
  ASSERT_GT(scanned.size(), 10u);
  // Each level adds 11 characters to the initial "C:", so level 23 ends at 255 and fits, while
  // level 24 would reach 266 and is left out.
  for (const auto& p : scanned) EXPECT_LE(p.size(), 259u) << p;
  // Root plus all 25 levels would give 26 records, so a smaller count proves that the deepest ones
  // were cut.
  EXPECT_LT(scanned.size(), 26u);
  // Whatever the native length allows, the cached tree reads back the same.
  Load(false);
  // A request still pending here would mean the cached tree had not satisfied the load.
  EXPECT_EQ(TreeStateOf(window1_).scanRequest, 0u);
  EXPECT_EQ(Paths(window1_), scanned);
}

TEST_F(TreeTest, UnreadableDirectoryStaysWithoutChildren) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  drives_.MakeDir('C', "locked/hidden");
  drives_.MakeDir('C', "open/child");
  // Mode 0700 shuts out other users, but root bypasses it, which is why the load has to run under
  // another user id.
  chmod(drives_.Native('C', "locked").c_str(), 0700);
  std::filesystem::path root = drives_.Root('C');
  // The unprivileged child needs search permission on the parent folder to reach the drive root,
  // and read permission on the root and "open" to list them.
  chmod(root.parent_path().c_str(), 0711);
  chmod(root.c_str(), 0755);
  chmod(drives_.Native('C', "open").c_str(), 0755);
  OnDrive(window1_, 'C');
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Groups go first and the user id last, because giving up root also gives up the right to
    // change the other two. Exit code 100 tells the parent to skip instead of fail.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    TreeStateOf(window1_).scanRequest = 1;
    LoadDriveTree(&window1_, false);
    // A failed expectation in the forked child would not reach the parent's test result, so the
    // verdict travels as the exit code. _exit also avoids running the exit handlers inherited from
    // the parent.
    _exit(Paths(window1_) == PathList{"C:\\", "C:\\locked", "C:\\open", "C:\\open\\child"} ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot switch to an unprivileged user here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the locked directory is listed without children";
}

TEST_F(TreeTest, AnotherFileSystemMountedInsideTheDriveIsNotScanned) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "mounting needs root";
  drives_.MakeDir('C', "mnt");
  drives_.MakeDir('C', "plain");
  const std::string mountPoint = drives_.Native('C', "mnt");
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
  // Created after the mount, so "foreign" lives on the tmpfs and not on the drive's own file
  // system.
  std::filesystem::create_directories(mountPoint + "/foreign");
  OnDrive(window1_, 'C');
  Load(true);
  // Unmounted before the check, so the mount is gone whatever the comparison yields. The mount
  // point itself is missing from the expected list, not just its contents.
  umount(mountPoint.c_str());
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\plain"}));
}

TEST_F(TreeTest, BothWindowsOnOneDriveShareTheScanAndKeepTheirOwnDirectory) {
  drives_.MakeDir('C', "one/a");
  drives_.MakeDir('C', "two");
  OnDrive(window1_, 'C', "C:\\one\\a");
  OnDrive(window2_, 'C', "C:\\two");
  Load(true);
  EXPECT_EQ(Paths(window2_), Paths(window1_));
  // Four records: the root, one, one\a and two.
  EXPECT_EQ(TreeStateOf(window2_).directoryCount, 4u);
  ASSERT_NE(TreeStateOf(window2_).selectedRecord, nullptr);
  EXPECT_STREQ(TreeStateOf(window2_).selectedRecord->fullPath, "C:\\two");
  EXPECT_STREQ(TreeStateOf(window1_).selectedRecord->fullPath, "C:\\one\\a");
  EXPECT_EQ(view2_.model(), TreeStateOf(window2_).treeModel);
  // Records of window 2 are its own.
  EXPECT_NE(TreeStateOf(window2_).treeModel->Root(), TreeStateOf(window1_).treeModel->Root());
}

TEST_F(TreeTest, ExpandedModeExpandsEveryRecordWithChildren) {
  drives_.MakeDir('C', "a/b/c");
  drives_.MakeDir('C', "d/e");
  drives_.MakeDir('C', "f");
  OnDrive(window1_, 'C');
  // The first pass scans and the second may read the cache, so both ways of building the tree must
  // honour the mode.
  for (bool scan : {true, false}) {
    TreeStateOf(window1_).expandedMode = 1;
    Load(scan);
    for (const TreeRecord* r = TreeStateOf(window1_).treeModel->Root(); r; r = NextInPreOrder(r))
      EXPECT_EQ(view1_.isExpanded(TreeStateOf(window1_).treeModel->IndexOf(r)), !r->children.empty()) << r->fullPath << scan;
  }
  TreeStateOf(window1_).expandedMode = 0;
  Load(true);
  // The first child is "a", which has children of its own, so finding it collapsed shows that
  // expansion from the earlier loads does not carry over.
  EXPECT_FALSE(view1_.isExpanded(TreeStateOf(window1_).treeModel->IndexOf(TreeStateOf(window1_).treeModel->Root()->children[0].get())));
}

TEST_F(TreeTest, DisketteDrivesAreScannedAndNeverCached) {
  drives_.MakeDir('A', "floppy");
  OnDrive(window1_, 'A');
  // Even without a forced scan the floppy directory is found, since no cache file exists to answer
  // for this drive.
  Load(false);
  EXPECT_EQ(Paths(window1_), (PathList{"A:\\", "A:\\floppy"}));
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
  Load(true);
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
}

TEST(TreeRecordLookup, ExactThenIgnoringCaseThenTheSelectedRecord) {
  TreeRecords tree;
  TreeRecord* root = AppendTreeRecord(tree, nullptr, "C:\\", "C:\\");
  TreeRecord* os2 = AppendTreeRecord(tree, root, "OS2", "C:\\OS2");
  // Differs from its sibling in case alone, so "C:\os2" must reach this record by exact match
  // although a case-blind search in order would stop at OS2 first.
  TreeRecord* lower = AppendTreeRecord(tree, root, "os2", "C:\\os2");
  TreeRecord* dll = AppendTreeRecord(tree, os2, "DLL", "C:\\OS2\\DLL");
  // Shares the prefix "C:\OS2", which catches a lookup that compares too few characters.
  TreeRecord* osx = AppendTreeRecord(tree, root, "OS2X", "C:\\OS2X");
  const struct {
    const char* path;
    TreeRecord* expected;
  } cases[] = {{"C:\\", root},           {"C:\\OS2", os2},        {"C:\\os2", lower}, {"c:\\os2\\dll", dll},
               {"C:\\OS2X", osx},        {"C:\\Os2x", osx},       {"C:\\missing", nullptr}};
  for (const auto& c : cases) EXPECT_EQ(FindTreeRecord(root, c.path), c.expected) << c.path;
  // Until now no record was selected, so a missing path gave null; with this emphasis set, the
  // same lookup falls back to dll.
  dll->emphasis = CRA_CURSORED | CRA_SELECTED;
  EXPECT_EQ(FindTreeRecord(root, "C:\\missing"), dll);
  EXPECT_EQ(FindTreeRecord(nullptr, "C:\\"), nullptr);
}

TEST(TreeRecordOrder, SiblingsSortByNameIgnoringCaseWithHighBytesFirst) {
  TreeRecords tree;
  TreeRecord* root = AppendTreeRecord(tree, nullptr, "C:\\", "C:\\");
  for (const char* n : {"data", "BIN", "apps", "\xc3\xa9t\xc3\xa9", "Apps2"}) AppendTreeRecord(tree, root, n, n);
  SortTreeRecords(root);
  std::vector<std::string> names;
  for (auto& c : root->children) names.emplace_back(c->name);
  // High bytes sort as negative signed characters: 0xC3 is -61 and lands before any ASCII letter.
  // "apps" precedes "Apps2" because it is a prefix of it once case is ignored.
  EXPECT_EQ(names, (std::vector<std::string>{"\xc3\xa9t\xc3\xa9", "apps", "Apps2", "BIN", "data"}));
  for (std::size_t i = 0; i < root->children.size(); ++i) EXPECT_EQ(root->children[i]->row, int(i));
}

TEST(TreeRecordModel, InsertAndRemoveKeepCountsAndRows) {
  TreeModel model;
  TreeRecords tree;
  TreeRecord* root = AppendTreeRecord(tree, nullptr, "C:\\", "C:\\");
  AppendTreeRecord(tree, root, "b", "C:\\b");
  model.Adopt(std::move(tree));
  // Insert keeps name order, so "a" takes row 0 and moves the existing "b" to row 1.
  TreeRecord* a = model.Insert(model.Root(), "a", "C:\\a");
  model.Insert(a, "x", "C:\\a\\x");
  EXPECT_EQ(model.RecordCount(), 4u);
  EXPECT_EQ(a->row, 0);
  EXPECT_EQ(model.Root()->children[1]->row, 1);
  model.Remove(a);
  // Removing "a" takes its child "x" along, so four records drop to two, and "b" moves back to row
  // 0.
  EXPECT_EQ(model.RecordCount(), 2u);
  EXPECT_EQ(model.Root()->children[0]->row, 0);
  // A path of CCHMAXPATH characters is refused with null and adds no record.
  std::string tooLong(CCHMAXPATH, 'x');
  EXPECT_EQ(model.Insert(model.Root(), "y", tooLong.c_str()), nullptr);
}

TEST(TreeModelOwner, AWindowWithoutATreeViewStillGivesItsModelAnOwner) {
  auto dialog = std::make_unique<QWidget>();
  FileWindowData window{};
  window.dialog = dialog.get();
  // QPointer clears itself when its object is destroyed, so ownership can be checked after the
  // dialog has gone.
  QPointer<TreeModel> model = AttachTreeModel(&window);
  ASSERT_FALSE(model.isNull());
  EXPECT_EQ(AttachTreeModel(&window), model.data()) << "one model for the window's life";
  dialog.reset();
  EXPECT_TRUE(model.isNull()) << "the dialog took the model with it";

  FileWindowData bare{};
  QPointer<TreeModel> kept = AttachTreeModel(&bare);
  ASSERT_FALSE(kept.isNull());
  // The QObject qualifier is needed because the item model's parent(index) hides the overload
  // without arguments.
  EXPECT_EQ(kept->QObject::parent(), QCoreApplication::instance());
  // With the application as owner the model would live on past this test, so it is deleted here.
  delete kept.data();
}
