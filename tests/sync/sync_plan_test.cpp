// The plan of a synchronization over real directories: what each kind of difference proposes.
#include "sync/sync_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "support/drive_fixtures.h"
#include "support/temp_drives.h"

namespace {

using dirsync::SyncAction;
using dirsync::SyncDirection;
using testing_support::TempDrives;
namespace fs = std::filesystem;

constexpr std::int64_t kBase = 1700000000;  // seconds

// Sets access and modification time alike, on a link itself and not on its target. A failed ASSERT
// leaves only this helper; the calling test runs on with the failure recorded.
void SetTime(const std::string& native, std::int64_t seconds, long nanoseconds = 0) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, native.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << native;
}

// The two sides of one synchronization: drive L: is the left one and the source of a one-way run,
// drive R: the right one. Each object has fresh, empty directories.
struct Sides {
  TempDrives drives{"LR"};
  std::string File(char side, const std::string& relative, const std::string& contents, std::int64_t seconds = kBase) {
    // The time is set after the write, since writing would move it to the present. Files made
    // without a time of their own therefore agree to the nanosecond on both sides.
    std::string path = drives.WriteFile(side, relative, contents);
    SetTime(path, seconds);
    return path;
  }
  void Dir(char side, const std::string& relative) { drives.MakeDir(side, relative); }
  void Link(char side, const std::string& relative, const std::string& text) {
    // The text is stored as given and may dangle. Unlike File, this makes no parent directories
    // and sets no time.
    ASSERT_EQ(symlink(text.c_str(), drives.Native(side, relative).c_str()), 0);
  }
  dirsync::SyncPlan Plan(const dirsync::SyncOptions& options = {}) {
    dirsync::SyncPlan plan;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(dirsync::BuildSyncPlan("L:\\", "R:\\", options, plan), NO_ERROR);
    return plan;
  }
};

using Line = std::pair<std::string, SyncAction>;
// Reduces a plan to path and proposal in plan order, so the comparisons check the order of the
// lines too.
std::vector<Line> LinesOf(const dirsync::SyncPlan& plan) {
  std::vector<Line> out;
  for (const dirsync::PlanLine& l : plan.lines) out.emplace_back(l.path, l.proposed);
  return out;
}

struct PlanCase {
  const char* name;
  // Fills the empty sides; options then changes a default SyncOptions before the plan is built.
  std::function<void(Sides&)> setUp;
  std::function<void(dirsync::SyncOptions&)> options;
  std::vector<Line> expected;
};

const auto kOneWay = [](dirsync::SyncOptions&) {};
const auto kBothWays = [](dirsync::SyncOptions& o) { o.direction = SyncDirection::Both; };

TEST(SyncPlan, EachDifferenceProposesItsAction) {
  const std::string bad = "bad\xff\xfe";  // no UTF-8
  const std::vector<PlanCase> cases = {
      {"new", [](Sides& s) { s.File('L', "a", "x"); }, kOneWay, {{"a", SyncAction::CopyToRight}}},
      {"new on the right, both ways", [](Sides& s) { s.File('R', "a", "x"); }, kBothWays, {{"a", SyncAction::CopyToLeft}}},
      {"new on the right, one way", [](Sides& s) { s.File('R', "a", "x"); }, kOneWay, {{"a", SyncAction::Nothing}}},
      {"newer",
       [](Sides& s) {
         s.File('L', "a", "xy", kBase + 10);
         s.File('R', "a", "x");
       },
       kOneWay,
       {{"a", SyncAction::CopyToRight}}},
      // The target changed after the source: not overwritten unasked.
      {"older, one way",
       [](Sides& s) {
         s.File('L', "a", "x");
         s.File('R', "a", "xy", kBase + 10);
       },
       kOneWay,
       {{"a", SyncAction::Conflict}}},
      {"older, both ways",
       [](Sides& s) {
         // The same files as in the case before: once both directions are allowed, the newer right
         // side may win.
         s.File('L', "a", "x");
         s.File('R', "a", "xy", kBase + 10);
       },
       kBothWays,
       {{"a", SyncAction::CopyToLeft}}},
      {"same",
       [](Sides& s) {
         s.File('L', "a", "x");
         s.File('R', "a", "x");
       },
       kBothWays,
       {{"a", SyncAction::Nothing}}},
      // A nanosecond apart is another time where the file systems keep nanoseconds.
      {"a nanosecond newer",
       [](Sides& s) {
         // File first sets the whole second; the second call then adds one nanosecond to the left
         // file only.
         SetTime(s.File('L', "a", "x"), kBase, 1);
         s.File('R', "a", "x");
       },
       kOneWay,
       {{"a", SyncAction::CopyToRight}}},
      {"both changed",
       [](Sides& s) {
         // Equal times but sizes 1 and 2: the files differ and neither is newer, so there is no
         // side to prefer.
         s.File('L', "a", "x");
         s.File('R', "a", "xy");
       },
       kBothWays,
       {{"a", SyncAction::Conflict}}},
      {"file and directory",
       [](Sides& s) {
         // The clash at "a" does not hide what lies below it: the right side's directory is still
         // walked and its file gets a line and a proposal of its own.
         s.File('L', "a", "x");
         s.File('R', "a/inner", "y");
       },
       kBothWays,
       {{"a", SyncAction::Conflict}, {"a\\inner", SyncAction::CopyToLeft}}},
      {"file and link",
       [](Sides& s) {
         s.File('L', "a", "x");
         s.Link('R', "a", "x");
       },
       kOneWay,
       {{"a", SyncAction::Conflict}}},
      {"links of one text",
       [](Sides& s) {
         // No times are set here, so the equal text has to be enough to make the links the same.
         s.Link('L', "a", "t");
         s.Link('R', "a", "t");
       },
       kOneWay,
       {{"a", SyncAction::Nothing}}},
      // Never entered: a link to a directory outside is one entry.
      {"link to a directory",
       [](Sides& s) { s.Link('L', "etc", "/etc"); },
       kOneWay,
       {{"etc", SyncAction::CopyToRight}}},
      {"empty directory",
       [](Sides& s) {
         // This makes "f" as well as "f/g". A directory that holds nothing but empty directories
         // counts as empty too, hence three lines without a copy.
         s.Dir('L', "e");
         s.Dir('L', "f/g");
       },
       kOneWay,
       {{"e", SyncAction::Nothing}, {"f", SyncAction::Nothing}, {"f\\g", SyncAction::Nothing}}},
      {"empty directory included",
       [](Sides& s) {
         s.Dir('L', "e");
         s.Dir('L', "f/g");
       },
       [](dirsync::SyncOptions& o) { o.includeEmptyDirectories = true; },
       {{"e", SyncAction::CopyToRight}, {"f", SyncAction::CopyToRight}, {"f\\g", SyncAction::CopyToRight}}},
      {"new directory with a file",
       [](Sides& s) {
         // One file deep down is enough to have "d" and "d\sub" copied, while "d\empty" beside it
         // stays behind. A directory's line comes before the lines of its contents.
         s.File('L', "d/sub/x", "1");
         s.Dir('L', "d/empty");
       },
       kOneWay,
       {{"d", SyncAction::CopyToRight},
        {"d\\empty", SyncAction::Nothing},
        {"d\\sub", SyncAction::CopyToRight},
        {"d\\sub\\x", SyncAction::CopyToRight}}},
      {"excluded name",
       [](Sides& s) {
         s.File('L', ".git/config", "1");
         s.File('L', "keep.o", "1");
         s.File('R', "a.o", "1");
       },
       [](dirsync::SyncOptions& o) {
         // The patterns hold for both sides and for whole branches: nothing below .git is listed,
         // and a.o on the right is not deleted as missing from the source.
         o.exclude = {".git", "*.o"};
         o.deleteMissing = true;
       },
       {}},
      {"what the source lacks",
       [](Sides& s) { s.File('R', "gone/x", "1"); },
       [](dirsync::SyncOptions& o) { o.deleteMissing = true; },
       {{"gone", SyncAction::DeleteRight}, {"gone\\x", SyncAction::DeleteRight}}},
      {"odd names",
       [&](Sides& s) {
         // Wildcard characters in names are plain text: "*" on the right does not pair with
         // "*?[a]" on the left, so each gets its own line.
         s.File('L', "a b  c", "1");
         s.File('L', "*?[a]", "1");
         s.File('L', bad, "1");
         s.File('R', "*", "1");
       },
       kBothWays,
       {{"*", SyncAction::CopyToLeft},
        {"*?[a]", SyncAction::CopyToRight},
        {"a b  c", SyncAction::CopyToRight},
        {bad, SyncAction::CopyToRight}}},
      // A crashed copy's temporary is no file of either side.
      {"copy temporary", [](Sides& s) { s.File('R', ".x.corvalin-Ab12Cd", "half"); }, kBothWays, {}},
      {"not recursive",
       [](Sides& s) {
         // "d" is on both sides and "n" on the left only, so the known and the new branch are both
         // tried; neither may list its files.
         s.File('L', "d/x", "1");
         s.File('R', "d/y", "1");
         s.File('L', "n/x", "1");
       },
       [](dirsync::SyncOptions& o) {
         o.recursive = false;
         o.walkNewBranches = false;
       },
       {{"d", SyncAction::Nothing}, {"n", SyncAction::Nothing}}},
      {"not recursive, empty directories made",
       [](Sides& s) { s.File('L', "n/x", "1"); },
       [](dirsync::SyncOptions& o) {
         // Now "n" itself is to be made on the right, but its file "x" still gets no line.
         o.recursive = false;
         o.walkNewBranches = false;
         o.includeEmptyDirectories = true;
       },
       {{"n", SyncAction::CopyToRight}}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New drives for each case, so no file of one case can turn up in the plan of the next.
    Sides sides;
    c.setUp(sides);
    dirsync::SyncOptions options;
    c.options(options);
    EXPECT_EQ(LinesOf(sides.Plan(options)), c.expected);
  }
}

TEST(SyncPlan, ContentDecidesWhatTimeAndSizeCannotSee) {
  Sides s;
  // The first pair differs in content but not in size or time; the second has equal content with
  // times 100 s apart. Each criterion thus misjudges or misses what the other one sees.
  s.File('L', "same-time", "abc");
  s.File('R', "same-time", "abd");
  s.File('L', "other-time", "abc", kBase + 100);
  s.File('R', "other-time", "abc");
  dirsync::SyncOptions options;
  options.direction = SyncDirection::Both;
  EXPECT_EQ(LinesOf(s.Plan(options)),
            (std::vector<Line>{{"other-time", SyncAction::CopyToRight}, {"same-time", SyncAction::Nothing}}));
  // By content the 100 s no longer matter, and "same-time" becomes a conflict because its equal
  // times name no newer side.
  options.criteria = dirsync::SyncCriteria::Content;
  EXPECT_EQ(LinesOf(s.Plan(options)),
            (std::vector<Line>{{"other-time", SyncAction::Nothing}, {"same-time", SyncAction::Conflict}}));
}

// FAT keeps even seconds: a copy there is up to 2 s off and still the same file.
TEST(SyncPlan, TimesWithinTheCoarserResolutionAreOne) {
  // "a" is 1 s apart and "b" 3 s, one on either side of the 2 s limit. With the finer resolution
  // of the first plan both count as newer on the left.
  Sides s;
  s.File('L', "a", "x", kBase + 1);
  s.File('R', "a", "x");
  s.File('L', "b", "x", kBase + 3);
  s.File('R', "b", "x");
  EXPECT_EQ(LinesOf(s.Plan()), (std::vector<Line>{{"a", SyncAction::CopyToRight}, {"b", SyncAction::CopyToRight}}));
  // Only the made-up mount table changes: the files keep their exact times, and the right drive is
  // now reported as vfat. That one coarse side sets the resolution for the whole comparison.
  testing_support::DriveInfoFixture machine;
  machine.AddMount(s.drives.Root('R'), 8, 1, "vfat", "/dev/sdb1");
  const dirsync::SyncPlan plan = s.Plan();
  // In nanoseconds, that is 2 s.
  EXPECT_EQ(plan.resolution, 2000000000);
  EXPECT_EQ(LinesOf(plan), (std::vector<Line>{{"a", SyncAction::Nothing}, {"b", SyncAction::CopyToRight}}));
}

TEST(SyncPlan, ReportsAMissingSideAndStops) {
  Sides s;
  s.File('L', "a", "x");
  dirsync::SyncPlan plan;
  EXPECT_EQ(dirsync::BuildSyncPlan("L:\\", "R:\\missing", {}, plan), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(plan.lines.empty());
  dirsync::PlanProgress progress;
  // Both roots exist this time, so the error can come only from the stop request, which is
  // answered with true from the first time it is asked.
  progress.stop = [] { return true; };
  EXPECT_EQ(dirsync::BuildSyncPlan("L:\\", "R:\\", {}, plan, progress), ERROR_INTERRUPT);
}

}  // namespace
