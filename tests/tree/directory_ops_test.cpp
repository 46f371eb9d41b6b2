// Creating, renaming, moving and deleting directories on temporary drives with both windows'
// trees loaded: the file system, the records, the windows' paths and the cache must agree.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>

#include "core/pause_strip.h"
#include "core/commands.h"
#include "support/busy.h"
#include "core/worker.h"
#include "messages/messages.h"
#include "support/fs_scratch.h"
#include "tree/directory_ops.h"
#include "tree_fixture.h"

using PathList = std::vector<std::string>;
using testing_support::Exists;

namespace {

// Calls the directory operations on window 1 and compares four views afterwards: the disk, both
// windows' tree records, the windows' paths and the cache. Message boxes run their own event loop,
// so a timer finds the open box and presses the scripted button. The cache is written by workers,
// so tests wait for them before reading it.
class DirectoryOpsTest : public TreeTest {
 public:
  void SetUp() override {
    TreeTest::SetUp();
    // Answers each message box with the next scripted button and keeps its text.
    answerer_.setInterval(20);
    QObject::connect(&answerer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // A box can still be the active one at the next tick, after its button was pressed; the mark
      // keeps it from using up a second answer.
      if (!box || box->property("answered").toBool()) return;
      box->setProperty("answered", true);
      // Read before the click, while the text still belongs to this box.
      asked_.push_back(g_globals->boxText);
      // With no answer scripted the reply is No, so an unexpected question deletes nothing.
      const USHORT id = answers_.empty() ? MBID_NO : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      // The scripted button must exist in the box: the box is already marked by now, so it would
      // not be tried again and would stay open.
      if (auto* button = qobject_cast<QPushButton*>(WinWindowFromID(box, id))) button->click();
    });
    answerer_.start();
  }
  void TearDown() override {
    // Workers must end before the base fixture takes away the windows and drives they use.
    EXPECT_TRUE(WaitForWorkers(10000));
    TreeTest::TearDown();
  }
  // Both windows on C: with their trees, window 1's tree selecting path.
  void LoadBoth(const std::string& dir1, const std::string& dir2) {
    OnDrive(window1_, 'C', dir1);
    OnDrive(window2_, 'C', dir2);
    Load(true, &window2_);
    Load(true, &window1_);
  }
  void Select(const char* path) {
    TreeStateOf(window1_).selectedRecord = FindTreeRecord(TreeStateOf(window1_).treeModel->Root(), path);
    ASSERT_NE(TreeStateOf(window1_).selectedRecord, nullptr) << path;
    // Checks that the record found is exactly this path, so an operation is not tried on some
    // other record.
    ASSERT_STREQ(TreeStateOf(window1_).selectedRecord->fullPath, path);
    CopyText(TreeStateOf(window1_).treeDirectory, path);
  }
  std::string Native(const std::string& relative) { return drives_.Native('C', relative); }

  QTimer answerer_;
  // Used from the front, one for each box; asked_ grows through the whole test unless it is
  // cleared, so its size is a running count.
  std::deque<USHORT> answers_;
  std::vector<std::string> asked_;
};

// A path is within another if it is equal or goes on after a separator. "C:\\AB" starts with the
// text "C:\\A" but is a different directory, and mixing them up would make a rename or deletion
// touch a neighbour. A root already ends in its separator, so "C:\\A" is within "C:\\".
TEST(DirectoryPaths, WholeComponentsOnly) {
  const struct {
    const char *path, *top;
    bool within;
  } cases[] = {{"C:\\A", "C:\\A", true},     {"C:\\A\\X", "C:\\A", true}, {"C:\\AB", "C:\\A", false},
               {"C:\\AB\\X", "C:\\A", false}, {"C:\\A", "C:\\A\\X", false}, {"C:\\A", "C:\\", true},
               {"D:\\A", "C:\\", false}};
  for (const auto& c : cases) EXPECT_EQ(PathWithin(c.path, c.top), c.within) << c.path << " in " << c.top;
  // Rewritten in place, so the buffer has the full path length: a new name may be longer than the
  // old one.
  char path[CCHMAXPATH] = "C:\\AB\\X";
  EXPECT_FALSE(RewritePathWithin(path, "C:\\A", "C:\\B"));
  // A path outside the renamed directory must come back unchanged, not half rewritten.
  EXPECT_STREQ(path, "C:\\AB\\X");
  CopyText(path, "C:\\A\\X");
  EXPECT_TRUE(RewritePathWithin(path, "C:\\A", "C:\\B"));
  EXPECT_STREQ(path, "C:\\B\\X");
  for (const char* bad : {"", ".", "..", "A\\B", "A/B"}) EXPECT_FALSE(DirectoryNameUsable(bad)) << bad;
  // A leading dot alone does not rule a name out; "." and ".." are refused as whole names.
  EXPECT_TRUE(DirectoryNameUsable(".git"));
  // The root's own backslash is not doubled.
  EXPECT_EQ(ChildPath("C:\\", "NEW"), "C:\\NEW");
  EXPECT_EQ(ChildPath("C:\\DATA", "NEW"), "C:\\DATA\\NEW");
}

TEST_F(DirectoryOpsTest, CreateInsertsTheRecordMirrorsAndWritesTheCache) {
  drives_.MakeDir('C', "DATA");
  LoadBoth("C:\\", "C:\\DATA");
  // Taken after loading, so the check below measures just the two records that are added.
  const ULONG before = TreeStateOf(window1_).directoryCount;
  Select("C:\\");
  ASSERT_EQ(CreateDirectory(&window1_, "C:\\", "NEW"), NO_ERROR);
  Select("C:\\DATA");
  ASSERT_EQ(CreateDirectory(&window1_, "C:\\DATA", "NEW"), NO_ERROR);
  EXPECT_TRUE(std::filesystem::is_directory(Native("NEW")));
  EXPECT_TRUE(std::filesystem::is_directory(Native("DATA/NEW")));
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\DATA", "C:\\DATA\\NEW", "C:\\NEW"}));
  EXPECT_EQ(TreeStateOf(window1_).directoryCount, before + 2);
  // The second window made no request, yet its tree must show the new directories too.
  EXPECT_EQ(Paths(window2_), Paths(window1_));
  // An existing name is reported as access denied, and a name with a separator as an invalid
  // parameter; neither adds a record.
  EXPECT_EQ(CreateDirectory(&window1_, "C:\\DATA", "NEW"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateDirectory(&window1_, "C:\\DATA", "A\\B"), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(WaitForWorkers(10000));
  EXPECT_EQ(CacheCount("Drive_C"), 4u);
  EXPECT_EQ(CacheText("Drive_C", "D2"), "C:\\DATA\\NEW");
}

TEST_F(DirectoryOpsTest, RenameRewritesRecordsAndWindowsByWholeComponents) {
  drives_.MakeDir('C', "A/X/Y");
  // AB shares its first letter with the directory being renamed and must come through untouched.
  drives_.MakeDir('C', "AB/Z");
  drives_.MakeDir('C', "TAKEN");
  // Window 2 stands inside the directory to be renamed, window 1 in its neighbour, so one path
  // must change and the other must not.
  LoadBoth("C:\\AB", "C:\\A\\X");
  Select("C:\\A");
  EXPECT_EQ(RenameDirectory(&window1_, "C:\\A", "TAKEN"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RenameDirectory(&window1_, "C:\\A", "B/C"), ERROR_INVALID_PARAMETER);
  // A drive root has no name that could be changed.
  EXPECT_EQ(RenameDirectory(&window1_, "C:\\", "ROOT"), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RenameDirectory(&window1_, "C:\\A", "B"), NO_ERROR);
  EXPECT_TRUE(std::filesystem::is_directory(Native("B/X/Y")));
  // The branch moves to its new sorted place: as A it came before AB, as B it comes after AB and
  // its subdirectory.
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\AB", "C:\\AB\\Z", "C:\\B", "C:\\B\\X", "C:\\B\\X\\Y", "C:\\TAKEN"}));
  EXPECT_EQ(Paths(window2_), Paths(window1_));
  EXPECT_STREQ(window1_.directory, "C:\\AB");
  EXPECT_STREQ(window2_.directory, "C:\\B\\X");
  EXPECT_STREQ(TreeStateOf(window1_).treeDirectory, "C:\\B");
  ASSERT_NE(TreeStateOf(window2_).directoryRecord, nullptr);
  // The record pointer must lead to a record with the new path as well, not just the path text
  // beside it.
  EXPECT_STREQ(TreeStateOf(window2_).directoryRecord->fullPath, "C:\\B\\X");
  ASSERT_TRUE(WaitForWorkers(10000));
  // A restart takes the tree from the cache: the same tree.
  const PathList renamed = Paths(window1_);
  Load(false, &window1_);
  EXPECT_EQ(Paths(window1_), renamed);
}

TEST_F(DirectoryOpsTest, MoveRefusesItsOwnBranchAnotherDriveAndAnExistingName) {
  drives_.MakeDir('C', "A/SUB");
  // T already has an A, which makes the third refusal below a clash of names.
  drives_.MakeDir('C', "T/A");
  drives_.MakeDir('C', "U");
  drives_.MakeDir('D', "OTHER");
  LoadBoth("C:\\", "C:\\U");
  Select("C:\\A");
  // A directory cannot go into its own subdirectory, since the branch would then hang below
  // itself.
  EXPECT_EQ(MoveDirectory(&window1_, "C:\\A", "C:\\A\\SUB", "A"), ERROR_CIRCULARITY_REQUESTED);
  EXPECT_EQ(MoveDirectory(&window1_, "C:\\A", "D:\\OTHER", "A"), ERROR_NOT_SAME_DEVICE);
  EXPECT_EQ(MoveDirectory(&window1_, "C:\\A", "C:\\T", "A"), ERROR_ACCESS_DENIED);
  // After three refusals the source is still complete.
  EXPECT_TRUE(std::filesystem::is_directory(Native("A/SUB")));
  ASSERT_EQ(MoveDirectory(&window1_, "C:\\A", "C:\\U", "A2"), NO_ERROR);
  ASSERT_TRUE(WaitForWorkers(10000));
  // The busy mark may be cleared slightly after the worker ends, so it is waited for on its own.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return BusyMark(window1_) == 0; }));
  EXPECT_TRUE(std::filesystem::is_directory(Native("U/A2/SUB")));
  // Window 1 started in the root and now stands in the directory that received the branch.
  EXPECT_STREQ(window1_.directory, "C:\\U");
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\T", "C:\\T\\A", "C:\\U", "C:\\U\\A2", "C:\\U\\A2\\SUB"}));
  EXPECT_EQ(Paths(window2_), Paths(window1_));
  // In tree order from 0: C:\\, T, T\\A, U, U\\A2, so the moved directory is entry 4.
  EXPECT_EQ(CacheText("Drive_C", "D4"), "C:\\U\\A2");
}

TEST_F(DirectoryOpsTest, DeleteTakesEmptyFilesAndBranchesAndNeverARoot) {
  drives_.MakeDir('C', "A/EMPTY");
  drives_.WriteFile('C', "B/FILES/ONE.TXT");
  const std::string ro = drives_.WriteFile('C', "B/FILES/RO.TXT");
  // A read-only file inside must not stop the deletion once it is confirmed.
  chmod(ro.c_str(), 0444);
  drives_.WriteFile('C', "B/TREE/.git/objects/x", "x");
  drives_.WriteFile('D', "OUT/KEEP.TXT", "keep");
  // Points from the branch to a directory on D; the deletion must remove the link and leave what
  // it leads to.
  ASSERT_EQ(symlink(drives_.Native('D', "OUT").c_str(), Native("B/TREE/LINK").c_str()), 0);
  drives_.MakeDir('C', "B/TREE/SUB");
  LoadBoth("C:\\A\\EMPTY", "C:\\");

  // The root: nothing, whatever.
  Select("C:\\");
  // The second argument asks for the whole branch. Even so, and with no identity given, a root is
  // refused without a question.
  RunDeleteDirectory(&window1_, true, {});
  EXPECT_TRUE(Exists(Native("A/EMPTY")));
  EXPECT_TRUE(asked_.empty());

  // A directory the other window's running operation works in stays.
  Select("C:\\B");
  // Window 2 is placed inside B and marked as copying, so deleting B would pull the directory from
  // under a running operation.
  CopyText(window2_.directory, "C:\\B\\FILES");
  testing_support::MarkBusy(window2_, OP_COPY);
  RunDeleteDirectory(&window1_, true, {});
  testing_support::MarkBusy(window2_, 0);
  // Put back, so that window 2 does not get in the way of the deletions that follow.
  CopyText(window2_.directory, "C:\\");
  EXPECT_TRUE(Exists(ro));
  EXPECT_STREQ(g_globals->errorText, "Current directory.");

  // The window's own directory: the window goes to the record above it first.
  Select("C:\\A\\EMPTY");
  RunDeleteDirectory(&window1_, false, {});
  EXPECT_FALSE(Exists(Native("A/EMPTY")));
  // Standing in the directory it deletes, the window moves up to C:\\A rather than keep a path
  // that no longer exists.
  EXPECT_STREQ(window1_.directory, "C:\\A");
  EXPECT_TRUE(asked_.empty()) << "an empty directory goes without a question";

  Select("C:\\B\\FILES");
  answers_ = {MBID_NO};
  // Files are there, so a question comes, and No must leave even the first file in place.
  RunDeleteDirectory(&window1_, false, {});
  EXPECT_TRUE(Exists(ro));
  answers_ = {MBID_YES};
  RunDeleteDirectory(&window1_, false, {});
  EXPECT_FALSE(Exists(Native("B/FILES")));
  // One question for the No and one for the Yes; the empty directory before them added none.
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[1], "Directory contains files!\r\nDelete all files in directory?");

  // A branch confirmed for one directory is not deleted when another stands in its place.
  Select("C:\\B\\TREE");
  platform::FileIdentity identity;
  // Device and inode name the directory itself, not its path, so a different directory put at the
  // same path is noticed.
  ASSERT_EQ(platform::QueryFileIdentity("C:\\B\\TREE", identity), NO_ERROR);
  // An inode one higher stands for such a replacement: the deletion must do nothing, and the same
  // call with the true identity then succeeds.
  RunDeleteDirectory(&window1_, true, {identity.device, identity.inode + 1});
  EXPECT_TRUE(Exists(Native("B/TREE/.git/objects/x")));
  RunDeleteDirectory(&window1_, true, identity);
  EXPECT_FALSE(Exists(Native("B/TREE")));
  // The file behind the link is still there, so the deletion did not follow it to drive D.
  EXPECT_EQ(testing_support::ReadAll(drives_.Native('D', "OUT/KEEP.TXT")), "keep");
  EXPECT_EQ(asked_.size(), 2u) << "the branch was asked about before";
  ASSERT_TRUE(WaitForWorkers(10000));
  // B itself remains, as just FILES and TREE below it were deleted.
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\A", "C:\\B"}));
  EXPECT_EQ(Paths(window2_), Paths(window1_));
  EXPECT_EQ(CacheCount("Drive_C"), 3u);
  EXPECT_EQ(BusyMark(window1_), 0);
}

TEST_F(DirectoryOpsTest, ABranchLeftPartlySaysWhatStayed) {
  drives_.WriteFile('C', "TOP/A.TXT");
  // A mount inside the branch is a different device, and the deletion must not cross into it.
  testing_support::TmpfsMount mount(drives_.MakeDir('C', "TOP/MNT"), "1m");
  if (!mount.ok()) GTEST_SKIP() << "needs root to mount a tmpfs";
  // Written after mounting, so the file lies in the mounted file system and not in the directory
  // under it.
  drives_.WriteFile('C', "TOP/MNT/KEEP.TXT");
  LoadBoth("C:\\", "C:\\");
  Select("C:\\TOP");
  RunDeleteDirectory(&window1_, true, {});
  EXPECT_FALSE(Exists(Native("TOP/A.TXT")));
  EXPECT_TRUE(Exists(Native("TOP/MNT/KEEP.TXT")));
  // A result of 0 means that the message starts with this text; more may follow it.
  EXPECT_EQ(std::string(g_globals->errorText).find(" Not deleted: C:\\TOP\\MNT Not same device."), 0u)
      << g_globals->errorText;
  ASSERT_TRUE(WaitForWorkers(10000));
  // TOP still exists because of the mount inside it, so its record must stay too.
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\TOP"}));
}

}  // namespace

namespace {

// Entries below a native directory, at any depth.
std::size_t EntriesBelow(const std::string& top, bool filesOnly = false) {
  std::size_t n = 0;
  // A worker may delete entries during this walk. With the error code an entry that vanishes ends
  // the walk instead of throwing, so a count taken at such a moment may be low.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(top, ec); it != std::filesystem::recursive_directory_iterator();
       it.increment(ec))
    if (!filesOnly || !it->is_directory(ec)) ++n;
  return n;
}

// A branch delete with the tree pane's strip: a read-only bind inside it makes entries stay, so
// each question holds the worker where the test can look.
class BranchDeleteTest : public DirectoryOpsTest {
 public:
  // Shows a small tree pane for the pause strip to appear in, and replaces the timer's handler
  // with one that can look at the state before it answers.
  void SetUp() override {
    DirectoryOpsTest::SetUp();
    pane_.resize(300, 400);
    pane_.show();
    g_windows->treePane = &pane_;
    // The base handler has to go first, or it could answer a box before onAsk_ has seen it.
    QObject::disconnect(&answerer_, nullptr, nullptr, nullptr);
    QObject::connect(&answerer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!box || box->property("answered").toBool()) return;
      box->setProperty("answered", true);
      asked_.push_back(g_globals->boxText);
      // Called before the button is pressed: the worker is still waiting for the answer, so counts
      // taken here stand still.
      if (onAsk_) onAsk_();
      const USHORT id = answers_.empty() ? MBID_NO : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      if (auto* button = qobject_cast<QPushButton*>(WinWindowFromID(box, id))) button->click();
    });
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForWorkers(10000));
    // The global pointer is cleared once the workers are done and before pane_ is destroyed with
    // the fixture.
    g_windows->treePane = nullptr;
    DirectoryOpsTest::TearDown();
  }
  // TOP with a read-only RO among many files.
  void MakeBranch() {
    // Eight directories of 40 files, with the two in RO, make 322 files and, with 9 directories,
    // 331 entries below TOP.
    for (int d = 0; d < 8; ++d)
      for (int f = 0; f < 40; ++f) drives_.WriteFile('C', "TOP/D" + std::to_string(d) + "/F" + std::to_string(f), "x");
    drives_.WriteFile('C', "TOP/RO/ONE");
    drives_.WriteFile('C', "TOP/RO/TWO");
    LoadBoth("C:\\", "C:\\");
    Select("C:\\TOP");
  }
  // Looked up each time, because the strip comes and goes with a deletion; null means that there
  // is none.
  PauseStrip* Strip() { return pane_.findChild<PauseStrip*>(); }
  // Runs the delete on its worker and waits for it, the GUI thread answering meanwhile.
  void DeleteOnWorker() {
    // An ASSERT here leaves this helper alone, so the calling test goes on after a failure.
    ASSERT_TRUE(StartDeleteDirectoryWorker(&window1_, true, {}));
    ASSERT_TRUE(WaitForWorkers(20000));
  }

  QWidget pane_;
  std::function<void()> onAsk_;
};

TEST_F(BranchDeleteTest, WhatStaysIsAskedWithTheCountShownAndAnAnswerGoesOnOrStops) {
  MakeBranch();
  // Bound read-only after the files are written; from here on RO's entries cannot be removed,
  // which brings up the question.
  testing_support::ReadOnlyBind ro(Native("TOP/RO"));
  if (!ro.ok()) GTEST_SKIP() << "needs root for a read-only bind mount";
  const std::size_t before = EntriesBelow(Native("TOP"));
  const std::size_t filesBefore = EntriesBelow(Native("TOP"), true);
  std::size_t atQuestion = 0;
  std::string bar, expected, expectedBar, line;
  onAsk_ = [&] {
    ASSERT_NE(Strip(), nullptr);
    atQuestion = EntriesBelow(Native("TOP"));
    // If all eight D directories went first, 3 entries remain: 331 - 3 = 328 for the line, while
    // the bar says 320 / 322.
    expected = std::to_string(before - atQuestion);
    // The bar counts files of the files the walk counted first; the line counts every entry.
    expectedBar = "Deleted: " + std::to_string(filesBefore - EntriesBelow(Native("TOP"), true)) + " / " +
                  std::to_string(filesBefore);
    // The count reaches the bar by a posted update: the question's own events may come first.
    testing_support::WaitUntil([&] { return TextBytes(Strip()->ProgressBar()->text()) == expectedBar; }, 2000);
    bar = TextBytes(Strip()->ProgressBar()->text());
    line = g_globals->statusText;
  };

  // No: the delete stops at the first entry that stays.
  answers_ = {MBID_NO};
  DeleteOnWorker();
  ASSERT_EQ(asked_.size(), 1u);
  // A position of 0 means that the question begins with this text and so names an entry inside RO.
  EXPECT_EQ(asked_[0].rfind("Not deleted: C:\\TOP\\RO\\", 0), 0u) << asked_[0];
  EXPECT_NE(asked_[0].find("Go on, leaving"), std::string::npos) << asked_[0];
  EXPECT_EQ(bar, expectedBar) << "the bar shows what is gone of the whole";
  EXPECT_EQ(line, "Deleting branch - C:\\TOP: " + expected + " deleted");
  // The number is the same as when the question was open, so No takes effect before another entry
  // is deleted.
  EXPECT_EQ(EntriesBelow(Native("TOP")), atQuestion) << "nothing more went after the answer";
  EXPECT_STREQ(g_globals->infoText, "Branch delete stopped.");
  EXPECT_EQ(Strip(), nullptr) << "the strip goes with the delete";

  // Yes: the rest goes; the same cause is not asked again.
  asked_.clear();
  onAsk_ = nullptr;
  // A second Yes is ready for a question with a different cause; any beyond that would get No and
  // stop the deletion.
  answers_ = {MBID_YES, MBID_YES};
  Select("C:\\TOP");
  DeleteOnWorker();
  ASSERT_GE(asked_.size(), 1u);
  // No question may name TWO: it stays for the same reason as ONE, and that was already answered.
  for (const std::string& text : asked_) EXPECT_EQ(text.find("C:\\TOP\\RO\\T"), std::string::npos) << text;
  EXPECT_EQ(testing_support::Names(Native("TOP")), (std::vector<std::string>{"RO"}));
  EXPECT_TRUE(Exists(Native("TOP/RO/ONE")) && Exists(Native("TOP/RO/TWO")));
  // Entries left behind by consent are still reported at the end, with the first of them named.
  EXPECT_NE(std::string(g_globals->errorText).find("entries not deleted, first: C:\\TOP\\RO\\"), std::string::npos)
      << g_globals->errorText;
}

TEST_F(BranchDeleteTest, TheStripPausesTheDeleteAndItsAbortStopsIt) {
  MakeBranch();
  testing_support::ReadOnlyBind ro(Native("TOP/RO"));
  if (!ro.ok()) GTEST_SKIP() << "needs root for a read-only bind mount";
  std::size_t atQuestion = 0;
  // The pause is asked for while the question holds the worker: it waits before the next entry.
  onAsk_ = [&] {
    ASSERT_NE(Strip(), nullptr);
    // Pressed before the answer is given, so when the worker goes on it finds the pause already
    // requested.
    Strip()->PauseButton()->click();
    atQuestion = EntriesBelow(Native("TOP"));
  };
  answers_ = {MBID_YES};
  ASSERT_TRUE(StartDeleteDirectoryWorker(&window1_, true, {}));
  // The Abort button shows when the pause has taken hold. atQuestion is above 0 once the question
  // has come, since RO and its files cannot go.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return atQuestion && Strip() && Strip()->AbortButton()->isVisible(); }));
  // Paused: nothing more goes while the strip waits (a moment of the GUI's own work in between).
  QTest::qWait(300);
  EXPECT_TRUE(DirectoryDeleteRunning());
  EXPECT_EQ(EntriesBelow(Native("TOP")), atQuestion);
  Strip()->AbortButton()->click();
  ASSERT_TRUE(WaitForWorkers(20000));
  EXPECT_EQ(EntriesBelow(Native("TOP")), atQuestion) << "stopped where it waited";
  EXPECT_STREQ(g_globals->infoText, "Branch delete stopped.");
  EXPECT_EQ(Strip(), nullptr);

  // Continue lets it go on to the end.
  asked_.clear();
  answers_ = {MBID_YES, MBID_YES};
  // Set back to 0, as the first question of this second run is recognized by it.
  atQuestion = 0;
  onAsk_ = [&] {
    // Pauses at the first question alone. A pause at a later one would have nobody to press
    // Continue, and the wait for the workers would run out.
    if (!atQuestion) Strip()->PauseButton()->click();
    atQuestion = EntriesBelow(Native("TOP"));
  };
  Select("C:\\TOP");
  ASSERT_TRUE(StartDeleteDirectoryWorker(&window1_, true, {}));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return atQuestion && Strip() && Strip()->ContinueButton()->isVisible(); }));
  Strip()->ContinueButton()->click();
  ASSERT_TRUE(WaitForWorkers(20000));
  // Everything that could be deleted is gone, so the pause did not make the run skip entries.
  EXPECT_EQ(testing_support::Names(Native("TOP")), (std::vector<std::string>{"RO"}));
}

}  // namespace
