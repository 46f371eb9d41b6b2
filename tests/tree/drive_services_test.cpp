/*
 * Checks the drive functions through their effect on a window's fields, the recorded messages and
 * the texts of the panel. Most path tests put a root into driveRoot, let SelectDrive make that
 * drive current, and then let QueryWindowDirectory build the directory from the drive's current
 * directory. That order matters, because both calls work on the window's driveRoot and either may
 * replace it with the drive of the old directory when the chosen one fails. The classification
 * tests use an imitation of the system's disk and mount tables, and the results are kept per drive
 * letter, not per window.
 */
#include <algorithm>
#include <cctype>
// Drive selection with its fallback, the window directory with the Case rule, entering a
// directory, classification and drive space, on temporary directories mapped as drives.
#include <sys/statvfs.h>

#include <filesystem>

#include "drive_fixture.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_info.h"
#include "support/drive_fixtures.h"
#include "tree/drive_thread.h"
#include "tree/drives.h"
#include "tree/tree_state.h"

namespace {

// The fixture's default drives are C:, D: and X:. Tests add a letter with MapMissing when they
// need a drive that can be selected but has no directory behind it, unlike Q:, which is not in the
// map at all.
class DriveServices : public DriveFixture {};

TEST_F(DriveServices, SelectDriveMakesTheDriveCurrentAndReadsTheMap) {
  FileWindowData& w = windows_[0];
  CopyText(w.driveRoot, "x:\\");
  ASSERT_EQ(SelectDrive(&w), NO_ERROR);
  EXPECT_STREQ(w.driveRoot, "X:\\") << "the letter is upper-cased";
  EXPECT_EQ(w.driveNumber, 24u);
  // Bit 0 stands for A:, so C:, D: and X: are bits 2, 3 and 23. The drive number is one higher
  // than the bit, which makes X: number 24.
  EXPECT_EQ(w.driveMap, (1u << 2) | (1u << 3) | (1u << 23));
  ULONG current = 0, map = 0;
  DosQueryCurrentDisk(&current, &map);
  EXPECT_EQ(current, 24u);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(DriveServices, QueryWindowDirectoryJoinsTheRootAndTheCurrentDirectory) {
  drives_.MakeDir('D', "Work/Sub");
  FileWindowData& w = windows_[0];
  CopyText(w.driveRoot, "D:\\");
  ASSERT_EQ(SelectDrive(&w), NO_ERROR);
  // The current directory is held per drive without letter or leading backslash, as "Work\Sub",
  // and joined to the root "D:\". At the root that part is empty, and the result must keep exactly
  // one backslash.
  ASSERT_EQ(DosSetCurrentDir("D:\\Work\\Sub"), NO_ERROR);
  ASSERT_EQ(QueryWindowDirectory(&w), NO_ERROR);
  EXPECT_STREQ(w.directory, "D:\\Work\\Sub");
  ASSERT_EQ(DosSetCurrentDir("D:\\"), NO_ERROR);
  ASSERT_EQ(QueryWindowDirectory(&w), NO_ERROR);
  EXPECT_STREQ(w.directory, "D:\\");
}

// With Case off the directory shows folded where the folded path is the same directory; on a
// case-sensitive file system the folded path would be another directory or none, so it stays.
TEST_F(DriveServices, CaseOffFoldsTheDirectoryButNeverTheRoot) {
  namespace fs = std::filesystem;
  // C: has no lower-case twin of this path, so folding would lead nowhere and the name must stay
  // as it is.
  drives_.MakeDir('C', "OS2/DLL");
  drives_.MakeDir('D', "APPS/BIN");
  // D: answers as a case-insensitive file system would: the folded names reach the same place.
  fs::create_directory_symlink("APPS", drives_.Native('D', "apps"));
  // With both links in place, apps/bin resolves to APPS/BIN. The link lies inside APPS, so that
  // directory must have been made first.
  fs::create_directory_symlink("BIN", drives_.Native('D', "APPS/bin"));
  drives_.MakeDir('X', "Same");
  // Here the folded name does exist but is a different directory, so a mere check for existence
  // would give the wrong answer.
  drives_.MakeDir('X', "same");
  struct Case {
    // A value of 1 leaves names as they are, and 0 allows folding. Even then the root keeps its
    // capital letter, as in D:\apps\bin.
    ULONG mixedCase;
    const char* root;
    const char* current;
    const char* expected;
  } cases[] = {
      {1, "C:\\", "C:\\OS2\\DLL", "C:\\OS2\\DLL"},
      {0, "C:\\", "C:\\OS2\\DLL", "C:\\OS2\\DLL"},
      {0, "D:\\", "D:\\APPS\\BIN", "D:\\apps\\bin"},
      {1, "D:\\", "D:\\APPS\\BIN", "D:\\APPS\\BIN"},
      {0, "X:\\", "X:\\Same", "X:\\Same"},  // "same" is another directory
  };
  for (const Case& c : cases) {
    g_settings->mixedCase = c.mixedCase;
    FileWindowData& w = windows_[0];
    CopyText(w.driveRoot, c.root);
    ASSERT_EQ(SelectDrive(&w), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(c.current), NO_ERROR) << c.current;
    ASSERT_EQ(QueryWindowDirectory(&w), NO_ERROR);
    EXPECT_STREQ(w.directory, c.expected) << c.current << " Case=" << c.mixedCase;
  }
}

TEST_F(DriveServices, ADriveWhoseRootIsGoneFallsBackToTheDriveOfTheDirectory) {
  drives_.MapMissing('A');
  drives_.MakeDir('D', "keep");
  FileWindowData& w = windows_[0];
  // The old directory supplies the fallback: its drive D: is where the window returns when A:
  // cannot be read.
  CopyText(w.directory, "D:\\keep");
  CopyText(w.driveRoot, "D:\\");
  ASSERT_EQ(SelectDrive(&w), NO_ERROR);
  ASSERT_EQ(DosSetCurrentDir("D:\\keep"), NO_ERROR);

  // Choosing the empty diskette drive, twice: the same each time.
  for (int attempt = 0; attempt < 2; ++attempt) {
    CopyText(w.driveRoot, "A:\\");
    ASSERT_EQ(SelectDrive(&w), NO_ERROR) << "making a drive default does not touch it";
    // The call reports the failure of A: even though the window has already been put back on D:,
    // so the caller must not take an error to mean that the window's fields are unusable.
    EXPECT_EQ(QueryWindowDirectory(&w), ERROR_NOT_READY);
    EXPECT_STREQ(w.driveRoot, "D:\\") << attempt;
    EXPECT_STREQ(w.directory, "D:\\keep") << attempt;
    EXPECT_EQ(w.driveNumber, 4u) << attempt;
    EXPECT_STREQ(TreeStateOf(w).selectedDrive, "D:\\") << attempt;
    // One warning is added per attempt. A second message would mean that the fallback to D: had
    // failed too.
    ASSERT_EQ(Warnings().size(), size_t(attempt + 1));
    EXPECT_EQ(Warnings()[0], "Drive is not ready!");
  }
  EXPECT_EQ(TreeStateOf(w).driveRecovery, 0u);
}

TEST_F(DriveServices, TheFallbackIsTriedOnce) {
  drives_.MapMissing('A');
  drives_.MapMissing('B');
  FileWindowData& w = windows_[0];
  // The directory's own drive is gone as well: one message each, then the window is left.
  CopyText(w.directory, "B:\\old");
  CopyText(w.driveRoot, "A:\\");
  SelectDrive(&w);
  EXPECT_EQ(QueryWindowDirectory(&w), ERROR_NOT_READY);
  EXPECT_STREQ(w.driveRoot, "B:\\");
  EXPECT_STREQ(w.directory, "B:\\old");
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Drive is not ready!", "Drive is not ready!"}));

  // A drive that is not installed, with a directory on another such drive.
  CopyText(w.directory, "R:\\old");
  CopyText(w.driveRoot, "Q:\\");
  // Q: is not in the drive map, so SelectDrive itself fails here, whereas selecting a mapped drive
  // with a missing root succeeds and the error comes only when the directory is queried.
  EXPECT_EQ(SelectDrive(&w), ERROR_INVALID_DRIVE);
  EXPECT_STREQ(w.driveRoot, "R:\\");
  const std::vector<std::string> warnings = Warnings();
  ASSERT_GE(warnings.size(), 4u);
  // The newest warning comes first, so entries 0 and 1 belong to Q: and R:, and the two from the
  // first half have moved to 2 and 3.
  EXPECT_EQ(warnings[0], "Drive not installed.");
  EXPECT_EQ(warnings[1], "Drive not installed.");
  EXPECT_EQ(warnings.size(), 4u) << "no third attempt";
  EXPECT_EQ(TreeStateOf(w).driveRecovery, 0u);
}

TEST_F(DriveServices, EnterWindowDirectoryReportsWhyNot) {
  drives_.MakeDir('C', "here");
  drives_.WriteFile('C', "file.txt");
  drives_.MapMissing('A');
  struct Case {
    // A path that names a file is refused with the same message as one that does not exist. A
    // drive outside the map is refused without any message.
    const char* path;
    bool ok;
    const char* warning;
  } cases[] = {
      {"C:\\here", true, nullptr},
      {"C:\\gone", false, "Invalid path/path not found."},
      {"C:\\file.txt", false, "Invalid path/path not found."},
      {"A:\\", false, "Drive is not ready!"},
      {"Q:\\", false, nullptr},
  };
  for (const Case& c : cases) {
    const size_t before = Warnings().size();
    EXPECT_EQ(EnterWindowDirectory(c.path), c.ok) << c.path;
    if (c.warning) {
      ASSERT_EQ(Warnings().size(), before + 1) << c.path;
      // Index 0 is the message just added, because the list is ordered from newest to oldest.
      EXPECT_EQ(Warnings()[0], c.warning) << c.path;
    } else {
      EXPECT_EQ(Warnings().size(), before) << c.path;
    }
  }
  // The failed calls after the first row must not have moved C: away from C:\here. Drive 3 is C:,
  // and the name comes back without root or leading backslash.
  char dir[CCHMAXPATH];
  ULONG length = sizeof dir;
  ASSERT_EQ(DosQueryCurrentDir(3, dir, &length), NO_ERROR);
  EXPECT_STREQ(dir, "here");
}

TEST_F(DriveServices, ShowDriveSpaceShowsUsedAndFreeBytes) {
  ShowDriveSpace(4);
  QCoreApplication::processEvents();
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(drives_.Root('D').c_str(), &vfs), 0);
  const std::uint64_t total = std::uint64_t(vfs.f_blocks) * vfs.f_frsize;
  // f_bavail counts the blocks open to ordinary users, so blocks reserved for the superuser end up
  // in the used figure, which is the total minus this value.
  const std::uint64_t free = std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
  EXPECT_EQ(PanelText(1004), "Drive Used");
  EXPECT_EQ(PanelText(1006), "Drive Free");
  // Grouped as " 1,234", in MB or GB when the bytes would not fit the field; other programs
  // may change the figures by a little between the reads.
  std::uint64_t slack = 64ull << 20;
  // Turns a field back into bytes and widens the tolerance to two display units. For example "
  // 1,234 MB" gives the digits 1234 and the unit 1,048,576, so 1,293,942,784 bytes, and the
  // tolerance stays at 64 MB; a GB field raises it to 2 GB.
  auto value = [&slack](const std::string& text) {
    EXPECT_EQ(text.substr(0, 1), " ") << text;
    std::string digits;
    for (char c : text)
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    std::uint64_t unit = text.ends_with(" GB") ? 1ull << 30 : text.ends_with(" MB") ? 1ull << 20 : 1;
    slack = std::max(slack, 2 * unit);
    return std::stoull(digits) * unit;
  };
  // Both fields are converted before either comparison, so both comparisons use the final
  // tolerance.
  const std::uint64_t shownUsed = value(PanelText(1032)), shownFree = value(PanelText(1036));
  // The values are unsigned, so the smaller is subtracted from the larger; a plain difference
  // could wrap round to a huge number.
  EXPECT_LT(shownFree > free ? shownFree - free : free - shownFree, slack);
  EXPECT_LT(shownUsed > total - free ? shownUsed - (total - free) : (total - free) - shownUsed, slack);
  // On a file system smaller than the tolerance, two zero fields would pass the comparisons above,
  // so this makes sure something was shown.
  EXPECT_GT(shownUsed + shownFree, 0u);
  EXPECT_TRUE(Errors().empty());

  drives_.MapMissing('A');
  // A known text in the field shows whether the failed call wrote to it.
  WinSetDlgItemText(panel_.get(), 1032, "before");
  ShowDriveSpace(1);
  QCoreApplication::processEvents();
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Error reading drive data!");
  EXPECT_EQ(PanelText(1032), "before") << "nothing is shown";
}

TEST_F(DriveServices, ClassifyDriveFillsTheWindowsDriveFields) {
  testing_support::DriveInfoFixture sys;
  sys.AddDisk("sdb", 8, 16, true, 15633408, true);
  sys.AddPartition("sdb", "sdb1", 8, 17, 15631360, 2048);
  // The mount ties X: to device 8:17, the numbers given to sdb1 above, and that is how the drive
  // is matched to its disk.
  sys.AddMount(drives_.Root('X'), 8, 17, "vfat", "/dev/sdb1");
  sys.AddDisk("sda", 8, 0, false, 500118192);
  sys.AddPartition("sda", "sda2", 8, 2, 400000000, 2048);
  sys.AddMount(drives_.Root('C'), 8, 2, "ext4", "/dev/sda2");
  sys.AddMount(drives_.Root('D'), 0, 50, "cifs", "//nas/share");
  drives_.MapMissing('A');
  struct Case {
    const char* root;
    const char* name;
    ULONG attributes;
    LONG type, media;
  } cases[] = {
      {"x:\\", "FAT", DEVATTR_CHANGELINE | DEVATTR_GREATER16MB, 7, -16},
      {"C:\\", "EXT4", DEVATTR_NONREMOVABLE | DEVATTR_GREATER16MB, 5, -8},
      {"D:\\", "LAN", 0, 0, 0},
      {"A:\\", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    FileWindowData& w = windows_[1];
    CopyText(w.driveRoot, c.root);
    // Old values are stored first, so the empty name and zero media byte expected for A: prove
    // that ClassifyDrive replaces the record even when it finds nothing.
    DriveClass stale;
    CopyText(stale.fileSystemName, "stale");
    stale.mediaByte = 99;
    SetDriveClass(c.root[0], stale);
    ClassifyDrive(&w);
    const DriveClass drive = DriveClassOf(c.root[0]);
    EXPECT_STREQ(drive.fileSystemName, c.name) << c.root;
    EXPECT_EQ(drive.deviceAttributes, c.attributes) << c.root;
    EXPECT_EQ(drive.deviceType, c.type) << c.root;
    EXPECT_EQ(drive.mediaByte, c.media) << c.root;
  }
}

TEST_F(DriveServices, TheFormatQuestionIsForUnformattedDiskettesOnly) {
  struct Case {
    const char* root;
    const char* fileSystem;
    // All three conditions must hold: the letter is A: or B: in either case, the file system is
    // UNKNOWN and the media byte is 0. The last three rows each break just one of them.
    LONG media;
    bool asks;
  } cases[] = {
      {"A:\\", "UNKNOWN", 0, true},  {"b:\\", "UNKNOWN", 0, true}, {"A:\\", "FAT", 0, false},
      {"A:\\", "UNKNOWN", -16, false}, {"C:\\", "UNKNOWN", 0, false},
  };
  for (const Case& c : cases) {
    FileWindowData& w = windows_[0];
    CopyText(w.driveRoot, c.root);
    DriveClass drive;
    CopyText(drive.fileSystemName, c.fileSystem);
    drive.mediaByte = c.media;
    SetDriveClass(c.root[0], drive);
    EXPECT_EQ(NeedsFormatQuestion(&w), c.asks) << c.root << " " << c.fileSystem << " " << c.media;
  }
}

TEST_F(DriveServices, VolumeLabelOrEmpty) {
  testing_support::DriveInfoFixture sys;
  sys.AddDisk("sdb", 8, 16, true, 15633408, true);
  sys.AddPartition("sdb", "sdb1", 8, 17, 15631360, 2048);
  // The label is stored with its space written as \x20. Exactly two hex digits belong to the
  // escape, so the 2026 after it remains text.
  sys.AddLabel("HOLIDAY\\x202026", "sdb1");
  sys.AddMount(drives_.Root('X'), 8, 17, "vfat", "/dev/sdb1");
  drives_.MapMissing('A');
  char label[40] = "stale";
  QueryVolumeLabel(24, label, sizeof label);
  EXPECT_STREQ(label, "HOLIDAY 2026");
  // Five bytes hold four characters and the terminator, so a long label is cut to fit and stays
  // terminated.
  char small[5];
  QueryVolumeLabel(24, small, sizeof small);
  EXPECT_STREQ(small, "HOLI");
  // These are A: with its root missing, C: without a label, and Q:, which is not mapped. The
  // buffer is refilled each time, so an empty result must come from the call itself.
  for (ULONG drive : {1u, 3u, 17u}) {
    std::strcpy(label, "stale");
    QueryVolumeLabel(drive, label, sizeof label);
    EXPECT_STREQ(label, "") << drive;
  }
}

}  // namespace
