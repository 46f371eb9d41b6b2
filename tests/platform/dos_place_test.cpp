// A private branch moved into its real place through directory handles: links in the target are
// never gone through, links of the branch are kept only when they stay inside, and what is there
// is replaced only as the rules say.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_place.h"
#include "support/temp_drives.h"

using testing_support::TempDrives;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so comparing with non-empty text also proves
// that the file is there.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets access and modification time alike, with no fraction of a second; a link gets the time
// itself, not its target.
void SetTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Gives null when the name did not stay, so callers check that before reading the reason. The
// pointer leads into the result and holds only as long as its list is unchanged.
const platform::PlaceStayed* StayedOf(const platform::PlaceResult& result, const std::string& name) {
  for (const platform::PlaceStayed& stayed : result.stayed)
    if (stayed.name == name) return &stayed;
  return nullptr;
}

class PlaceBranchTest : public ::testing::Test {
 protected:
  TempDrives drives{"C"};
};

TEST(LinkStaysInside, ByItsTextAlone) {
  // The text is followed from the directory that holds the link, and no step may rise above the
  // top. From "d/a" the depth starts at 1: "../b" ends at 0 and is inside, "../../b" would reach
  // -1. "b/../../c" from the top goes 1, 0, -1 and is out, although it comes down again. Absolute
  // and empty texts are refused.
  const struct {
    const char* name;
    const char* text;
    bool inside;
  } cases[] = {
      {"a", "b", true},           {"a", "./b/c", true},     {"d/a", "../b", true},
      {"d/e/a", "../../b", true}, {"a", "..", false},       {"d/a", "../../b", false},
      {"a", "/etc", false},       {"a", "b/../../c", false}, {"a", "", false},
      {"d/a", "x/../../..", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::LinkStaysInside(c.name, c.text), c.inside) << c.name << " -> " << c.text;
}

TEST_F(PlaceBranchTest, NeverThroughALinkNorOutsideTheTarget) {
  const std::string outside = drives.MakeDir('C', "OUTSIDE");
  drives.MakeDir('C', "OUT/real");
  // The target holds a link to a directory outside, under a name the branch has a directory of.
  ASSERT_EQ(symlink(outside.c_str(), drives.Native('C', "OUT/a").c_str()), 0);
  drives.WriteFile('C', "STAGE/a/pwned.txt", "pwned");
  drives.WriteFile('C', "STAGE/real/deep/ok.txt", "ok");
  drives.WriteFile('C', "STAGE/top.txt", "top");
  ASSERT_EQ(symlink("/etc", drives.Native('C', "STAGE/etc-link").c_str()), 0);
  // Seen from "real", one step up is still the top of the branch, so this link may be placed; the
  // next one goes two steps up and leaves it.
  ASSERT_EQ(symlink("../top.txt", drives.Native('C', "STAGE/real/up-link").c_str()), 0);
  ASSERT_EQ(symlink("../../top.txt", drives.Native('C', "STAGE/real/out-link").c_str()), 0);
  chmod(drives.Native('C', "STAGE/real/deep").c_str(), 0750);
  // The time is set after the file was written, since creating an entry changes the directory's
  // own time.
  SetTime(drives.Native('C', "STAGE/real/deep"), 5000);

  platform::PlaceResult result;
  ASSERT_EQ(platform::PlaceBranch("C:\\STAGE", "C:\\OUT", {}, result), NO_ERROR);
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(ReadAll(drives.Native('C', "OUT/real/deep/ok.txt")), "ok");
  struct stat made{};
  ASSERT_EQ(stat(drives.Native('C', "OUT/real/deep").c_str(), &made), 0);
  // Moving ok.txt into the new directory would renew its time, so 5000 survives only if the time
  // is set after the contents are in.
  EXPECT_EQ(made.st_mtim.tv_sec, 5000) << "a directory made keeps the time of its private twin";
  EXPECT_EQ(made.st_mode & 0777, 0750u);
  EXPECT_EQ(ReadAll(drives.Native('C', "OUT/top.txt")), "top");
  EXPECT_EQ(fs::read_symlink(drives.Native('C', "OUT/real/up-link")), "../top.txt");
  EXPECT_FALSE(fs::is_symlink(drives.Native('C', "OUT/etc-link")));
  EXPECT_FALSE(fs::is_symlink(drives.Native('C', "OUT/real/out-link")));
  ASSERT_NE(StayedOf(result, "a/pwned.txt"), nullptr);
  EXPECT_EQ(StayedOf(result, "a/pwned.txt")->why, platform::PlaceWhy::LinkInTheWay);
  ASSERT_NE(StayedOf(result, "etc-link"), nullptr);
  EXPECT_EQ(StayedOf(result, "etc-link")->why, platform::PlaceWhy::LinkLeadsOut);
  ASSERT_NE(StayedOf(result, "real/out-link"), nullptr);
  EXPECT_EQ(result.stayed.size(), 3u);
  std::vector<std::string> placed = result.placed;
  // The order of placing is not part of what is checked, hence the sort. The list names files and
  // links by their path in the branch, and directories such as "real/deep" do not appear.
  std::sort(placed.begin(), placed.end());
  EXPECT_EQ(placed, (std::vector<std::string>{"real/deep/ok.txt", "real/up-link", "top.txt"}));
  // What stayed is still in the branch, for its owner to remove.
  EXPECT_EQ(ReadAll(drives.Native('C', "STAGE/a/pwned.txt")), "pwned");
}

TEST_F(PlaceBranchTest, WhatIsThereIsReplacedOnlyAsTheRulesSay) {
  using platform::PlaceReplace;
  using platform::PlaceWhy;
  const struct {
    PlaceReplace replace;
    bool onlyExisting;
    const char* older;  // what old.txt (older there) holds afterwards
    const char* newer;  // what new.txt (newer there) holds afterwards
    bool freshArrives;  // fresh.txt, not there before
  } cases[] = {
      {PlaceReplace::Never, false, "there", "there", true},
      {PlaceReplace::Always, false, "staged", "staged", true},
      {PlaceReplace::IfNewer, false, "staged", "there", true},
      {PlaceReplace::IfNewer, true, "staged", "there", false},
  };
  for (const auto& c : cases) {
    // Each row starts from fresh trees, because the row before moved files out of the branch and
    // may have replaced those in the target.
    fs::remove_all(drives.Native('C', "OUT"));
    fs::remove_all(drives.Native('C', "STAGE"));
    // The staged files carry time 2000, between 1000 and 3000 in the target. With IfNewer, old.txt
    // is therefore replaced and new.txt is kept.
    SetTime(drives.WriteFile('C', "OUT/old.txt", "there"), 1000);
    SetTime(drives.WriteFile('C', "OUT/new.txt", "there"), 3000);
    drives.MakeDir('C', "OUT/dir.txt");
    SetTime(drives.WriteFile('C', "STAGE/old.txt", "staged"), 2000);
    SetTime(drives.WriteFile('C', "STAGE/new.txt", "staged"), 2000);
    drives.WriteFile('C', "STAGE/dir.txt", "staged");  // a directory is never replaced by a file
    // Has no counterpart in the target, so it shows the effect of onlyExisting: in the last row it
    // does not arrive.
    drives.WriteFile('C', "STAGE/fresh.txt", "fresh");
    platform::PlaceResult result;
    ASSERT_EQ(platform::PlaceBranch("C:\\STAGE", "C:\\OUT", {c.replace, c.onlyExisting}, result), NO_ERROR);
    // The row's index, from its place in the array, tells in a failure message which rule was at
    // work.
    const int row = static_cast<int>(&c - cases);
    EXPECT_EQ(ReadAll(drives.Native('C', "OUT/old.txt")), c.older) << row;
    EXPECT_EQ(ReadAll(drives.Native('C', "OUT/new.txt")), c.newer) << row;
    EXPECT_EQ(fs::exists(drives.Native('C', "OUT/fresh.txt")), c.freshArrives) << row;
    EXPECT_TRUE(fs::is_directory(drives.Native('C', "OUT/dir.txt"))) << row;
    ASSERT_NE(StayedOf(result, "dir.txt"), nullptr) << row;
    // The reason is the same in all four rows, even with Always, since the name is taken by a
    // directory.
    EXPECT_EQ(StayedOf(result, "dir.txt")->why, PlaceWhy::Exists) << row;
  }
}

TEST_F(PlaceBranchTest, AMemberNamedLikeThePrivateDirectoryStaysInIt) {
  // The inner .stage would have to be placed at OUT/.stage, which is the branch being emptied.
  drives.WriteFile('C', "OUT/.stage/.stage/x.txt", "x");
  platform::PlaceResult result;
  ASSERT_EQ(platform::PlaceBranch("C:\\OUT\\.stage", "C:\\OUT", {}, result), NO_ERROR);
  EXPECT_TRUE(result.placed.empty());
  // The single entry shows that the member is reported as having stayed, not silently passed over.
  ASSERT_EQ(result.stayed.size(), 1u);
  EXPECT_EQ(result.stayed.front().why, platform::PlaceWhy::NotPlaceable);
  // A branch that does not exist is an error of the whole call, unlike a member that stays behind,
  // which leaves the answer at NO_ERROR.
  EXPECT_NE(platform::PlaceBranch("C:\\NONE", "C:\\OUT", {}, result), NO_ERROR);
}

}  // namespace
