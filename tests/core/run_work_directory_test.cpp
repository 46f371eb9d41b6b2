// This run's own part of the work directory, which its unpacked copies go into.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/program_directory.h"
#include "platform/dos_errors.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::TempDrives;

// The run's own part is made again when something removed it (a branch delete of the work
// directory) and when the work directory changed.
TEST(RunWorkDirectory, IsMadeAgainWhenItWentAway) {
  TempDrives drives{"C"};
  drives.MakeDir('C', "W");
  drives.MakeDir('C', "V");
  std::string first, again, moved;
  ASSERT_EQ(RunWorkDirectory("C:\\W", first), NO_ERROR);
  ASSERT_EQ(RunWorkDirectory("C:\\W", again), NO_ERROR);
  EXPECT_EQ(again, first);
  fs::remove_all(drives.Native(first));
  ASSERT_EQ(RunWorkDirectory("C:\\W", again), NO_ERROR);
  EXPECT_NE(again, first);
  EXPECT_TRUE(fs::is_directory(drives.Native(again)));
  ASSERT_EQ(RunWorkDirectory("C:\\V", moved), NO_ERROR);
  EXPECT_EQ(moved.rfind("C:\\V\\run-", 0), 0u) << moved;
  RemoveRunWorkDirectory();
  EXPECT_FALSE(Exists(drives.Native(moved)));
}

}  // namespace
