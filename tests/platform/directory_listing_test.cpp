// The one directory listing and EmptyDirectory on a real directory: links are entries, never
// followed; names are the file system's bytes; what the rule keeps stays.
#include "platform/directory_listing.h"
#include "platform/dos_errors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fs_scratch.h"
#include "support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Names;
using testing_support::TempDrives;

// Not UTF-8: a Latin-1 e-acute and a lone continuation byte.
const std::string kOddName = std::string("caf\xE9-\x80.txt");

class DirectoryListingTest : public ::testing::Test {
 protected:
  // W holds files (one read-only, one with a name that is no UTF-8, a hidden one), a nested
  // subdirectory, a directory whose name begins with ".", a link to a file and a link to a
  // directory outside it, which must never be entered.
  void SetUp() override {
    drives_.WriteFile('C', "W/plain.txt", "p");
    drives_.WriteFile('C', "W/.hidden", "h");
    chmod(drives_.WriteFile('C', "W/locked.txt", "l").c_str(), 0444);
    drives_.WriteFile('C', "W/" + kOddName, "odd");
    drives_.WriteFile('C', "W/SUB/deep/d.txt", "d");
    drives_.WriteFile('C', "W/.kept/copy.txt", "k");
    drives_.WriteFile('C', "OUTSIDE/keep.txt", "outside");
    fs::create_symlink("plain.txt", drives_.Native('C', "W/filelink"));
    fs::create_symlink(drives_.Native('C', "OUTSIDE"), drives_.Native('C', "W/dirlink"));
  }
  std::vector<std::string> Left() {
    std::vector<std::string> names = Names(drives_.Native('C', "W"));
    std::sort(names.begin(), names.end());
    return names;
  }
  void ExpectOutsideIntact() {
    EXPECT_EQ(Names(drives_.Native('C', "OUTSIDE")), std::vector<std::string>{"keep.txt"});
  }
  TempDrives drives_{"C"};
};

TEST_F(DirectoryListingTest, ListsEveryEntryAsItIsAndNeverFollowsALink) {
  std::vector<platform::ListedEntry> entries;
  ASSERT_EQ(platform::ListDirectory("C:\\W", entries), NO_ERROR);
  std::map<std::string, platform::ListedEntry> byName;
  for (const auto& entry : entries) byName[entry.name] = entry;
  std::vector<std::string> names;
  for (const auto& [name, entry] : byName) names.push_back(name);
  std::vector<std::string> expected = {".hidden", ".kept", "SUB", "dirlink", "filelink", "locked.txt", "plain.txt", kOddName};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected) << "no \".\", no \"..\", the odd name byte for byte";
  EXPECT_TRUE(byName["SUB"].attributes & FILE_DIRECTORY);
  EXPECT_FALSE(byName["dirlink"].attributes & FILE_DIRECTORY) << "a link to a directory is an entry of its own";
  EXPECT_EQ(byName[kOddName].size, 3u);

  // Stopped by the caller after the first entry; a directory that is not there says so.
  int seen = 0;
  EXPECT_EQ(platform::ListEntries("C:\\W\\*", platform::kListEverything | FIND_NOFOLLOW_LINKS,
                                  [&](const FILEFINDBUF3&) { return ++seen < 1; }),
            NO_ERROR);
  EXPECT_EQ(seen, 1);
  entries.clear();
  EXPECT_NE(platform::ListDirectory("C:\\MISSING", entries), NO_ERROR);
  EXPECT_TRUE(entries.empty());
}

TEST_F(DirectoryListingTest, EmptyDirectoryKeepsTheDirectoryAndWhatTheRuleKeeps) {
  struct Case {
    const char* what;
    platform::EmptyRule rule;
    std::vector<std::string> left;
  } cases[] = {
      {"everything", {}, {}},
      {"files only", {true, false}, {".kept", "SUB"}},
      {"dot directories kept", {false, true}, {".kept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(drives_.Native('C', "W"));
    fs::remove_all(drives_.Native('C', "OUTSIDE"));
    SetUp();
    EXPECT_EQ(platform::EmptyDirectory("C:\\W", c.rule), NO_ERROR);
    EXPECT_TRUE(fs::is_directory(drives_.Native('C', "W")));
    EXPECT_EQ(Left(), c.left);
    ExpectOutsideIntact();
  }
  // The native form of the same directory empties it too.
  SetUp();
  EXPECT_EQ(platform::EmptyDirectory(drives_.Native('C', "W")), NO_ERROR);
  EXPECT_TRUE(Left().empty());
  ExpectOutsideIntact();
  EXPECT_NE(platform::EmptyDirectory("C:\\MISSING"), NO_ERROR);
}

}  // namespace
