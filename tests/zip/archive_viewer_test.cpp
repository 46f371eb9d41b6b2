// The zip viewer on archives that libarchive reads, made in the test by the real tar and
// xorriso: Enter and ZipView tell them by their content, the viewer lists them without unzip,
// with the totals and sorts of a zip, and greys what cannot change a read-only kind.
#include <gtest/gtest.h>

#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "resources/command_ids.h"
#include "shell/command_table.h"
#include "viewer_fixture.h"
#include "zip/archive_formats.h"
#include "zip/library_members.h"
#include "zip/archive_listing.h"
#include "zip/viewer_actions.h"
#include "zip/zip_viewer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WaitUntil;

class ArchiveViewerTest : public ZipViewerFixture {
 protected:
  void SetUp() override {
    ZipViewerFixture::SetUp();
    InstallViewerActions();
    // These tests read: no writer unless a test sets one; the program's comes back after.
    SetArchiveWriter({});
    drives_.WriteFile('C', "DATA/src/big.txt", std::string(5000, 'b'));
    drives_.WriteFile('C', "DATA/src/a.txt", "alpha\n");
    drives_.WriteFile('C', "DATA/src/sub/c.txt", std::string(300, 'c'));
    // No archiver where ZipPath points: none is needed for these kinds.
    drives_.MakeDir('C', "PROG/NOZIP");
    CopyText(g_settings->zipPath, drives_.Native('C', "PROG/NOZIP"));
  }
  void TearDown() override {
    InstallArchiveRewrite();
    ZipViewerFixture::TearDown();
  }
  void Make(const std::string& command) {
    const std::string line = "cd '" + drives_.Native('C', "DATA/src") + "' && " + command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
  }
  static bool Enabled(const ZipViewData* viewer, USHORT id) { return WinWindowFromID(viewer->dialog, id)->isEnabled(); }
  static std::string StatusLine(const ZipViewData* viewer) {
    return WinQueryWindowText(WinWindowFromID(viewer->dialog, ID_ZIP_STATUS));
  }
};

TEST_F(ArchiveViewerTest, EnterOnATarByItsContentListsItWithTotalsAndSorts) {
  Make("tar -cJf ../backup.dat big.txt a.txt sub");
  ZipViewData* viewer = Enter("backup.dat");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->dialog->windowTitle().toStdString(), "C:\\DATA\\backup.dat  (tar (xz), read-only)");
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"a.txt", "big.txt", "sub/", "sub/c.txt"}));
  const std::uint64_t archived = fs::file_size(drives_.Native('C', "DATA/backup.dat"));
  EXPECT_EQ(viewer->extractedTotal, 5306u);
  EXPECT_EQ(viewer->archivedTotal, archived);
  EXPECT_EQ(StatusLine(viewer), ArchiveTotalsText(4, 5306, archived));
  EXPECT_STREQ(ViewerRecord(viewer, 0)->method, "xz");
  ViewerCommand(viewer, SORT_SIZE);
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"sub/", "a.txt", "sub/c.txt", "big.txt"}));
  // What reads and unpacks works; what would change the archive waits for a writer of the kind.
  for (USHORT id : {cmd::ViewerExtract, cmd::ViewerBrowse, cmd::ViewerWorkDir}) EXPECT_TRUE(Enabled(viewer, id)) << id;
  for (USHORT id : {cmd::ViewerAdd, cmd::ViewerDelete, cmd::ViewerEdit}) EXPECT_FALSE(Enabled(viewer, id)) << id;
}

TEST_F(ArchiveViewerTest, ReadOnlyKindsGreyTheChangesWithTheReasonAndWritableOnesDoNot) {
  ArchiveWriter writer;
  writer.writable = [](const ArchiveKind& kind) { return kind.format == ArchiveFormat::Tar; };
  SetArchiveWriter(writer);
  Make("tar -czf ../t.tgz a.txt && xorriso -as mkisofs -R -o ../disc.iso .");
  ZipViewData* viewer = Enter("disc.iso");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->dialog->windowTitle().toStdString(), "C:\\DATA\\disc.iso  (ISO 9660, read-only)");
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"a.txt", "big.txt", "sub/", "sub/c.txt"}));
  for (USHORT id : {cmd::ViewerAdd, cmd::ViewerDelete, cmd::ViewerEdit}) {
    QWidget* button = WinWindowFromID(viewer->dialog, id);
    EXPECT_FALSE(button->isEnabled()) << id;
    EXPECT_EQ(button->toolTip().toStdString(),
              "ISO 9660 archives are read-only: Add, Delete and Edit cannot change them.");
  }
  EXPECT_TRUE(CloseZipViewer());
  viewer = Enter("t.tgz");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->dialog->windowTitle().toStdString(), "C:\\DATA\\t.tgz  (tar (gzip))");
  for (USHORT id : {cmd::ViewerDelete, cmd::ViewerEdit}) {
    EXPECT_TRUE(Enabled(viewer, id)) << id;
    EXPECT_TRUE(WinWindowFromID(viewer->dialog, id)->toolTip().isEmpty());
  }
}

TEST_F(ArchiveViewerTest, ZipViewListsAnArchiveOfAnyNameAndEnterLeavesOtherFilesToTheViewer) {
  Make("tar --zstd -cf ../plain a.txt");
  // A file that is no archive goes to the file viewer as before.
  EXPECT_EQ(OpenerForPath(drives_.Native('C', "DATA/src/a.txt").c_str()), FileOpener::Viewer);
  EXPECT_EQ(OpenerForPath(drives_.Native('C', "DATA/plain").c_str()), FileOpener::ZipViewer);
  Cursor("plain");
  ASSERT_TRUE(RunCommandTable(cmd::ZipView));
  ZipViewData* viewer = OpenViewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !ZipViewerBusy(viewer); }, 20000));
  EXPECT_FALSE(viewer->createMode);
  EXPECT_EQ(Names(viewer), std::vector<std::string>{"a.txt"});
}

}  // namespace
