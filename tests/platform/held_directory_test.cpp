// Directories held by a lock while their run lives: the cleaning of unheld ones takes only what
// no one holds, never a link or a file of that name, and a directory on no drive is named natively.
// (Another process holding one, alive and killed, is in the archive tests: tests/zip/.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos_errors.h"
#include "platform/held_directory.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::TempDrives;

TEST(HeldDirectory, OnlyWhatNoOneHoldsIsRemoved) {
  TempDrives drives{"C"};
  drives.MakeDir('C', "W");
  platform::HeldDirectory held, released, other;
  ASSERT_EQ(held.Make("C:\\W", "run-"), NO_ERROR);
  ASSERT_EQ(released.Make("C:\\W", "run-"), NO_ERROR);
  ASSERT_EQ(other.Make("C:\\W", "keep."), NO_ERROR);
  EXPECT_EQ(held.Path().rfind("C:\\W\\run-", 0), 0u) << held.Path();
  EXPECT_NE(held.Path(), released.Path());
  const std::string releasedPath = drives.Native(released.Path());
  drives.WriteFile('C', "W/" + fs::path(releasedPath).filename().string() + "/deep/file.txt", "x");
  released.Release();
  other.Release();
  drives.WriteFile('C', "W/run-file", "mine");
  drives.WriteFile('C', "OUTSIDE/kept.txt", "outside");
  ASSERT_EQ(::symlink(drives.Native('C', "OUTSIDE").c_str(), drives.Native('C', "W/run-link").c_str()), 0);

  unsigned removed = 0;
  EXPECT_EQ(platform::RemoveUnheldDirectories("C:\\W", "run-", &removed), NO_ERROR);
  EXPECT_EQ(removed, 1u);
  EXPECT_FALSE(Exists(releasedPath));
  // Held by this very process through another handle: it stays, and so does all that is no
  // directory of the prefix.
  EXPECT_TRUE(held.Present());
  EXPECT_TRUE(Exists(drives.Native('C', "W/run-file")));
  EXPECT_TRUE(Exists(drives.Native('C', "W/run-link")));
  EXPECT_TRUE(Exists(drives.Native('C', "OUTSIDE/kept.txt")));
  EXPECT_EQ(testing_support::Names(drives.Native('C', "W")).size(), 4u);  // held, keep., file, link

  EXPECT_EQ(held.Remove(), NO_ERROR);
  EXPECT_EQ(testing_support::Names(drives.Native('C', "W")).size(), 3u);
}

TEST(HeldDirectory, OnNoDriveItIsNamedNatively) {
  TempDrives drives{"C"};
  char outside[] = "/tmp/corvalin-held-XXXXXX";
  ASSERT_NE(::mkdtemp(outside), nullptr);
  platform::HeldDirectory held;
  ASSERT_EQ(held.Make(outside, "run-"), NO_ERROR);
  EXPECT_EQ(held.Path().rfind(std::string(outside) + "/run-", 0), 0u) << held.Path();
  EXPECT_TRUE(fs::is_directory(held.Path()));
  EXPECT_EQ(held.Remove(), NO_ERROR);
  fs::remove_all(outside);
}

}  // namespace
