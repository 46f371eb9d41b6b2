// The Drive Query dialog 700 as a real window, on drives described by mount, sysfs and label
// fixtures: a USB stick, a network share, a 1.44 MB diskette, a drive without medium.
#include <sys/statvfs.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <fstream>
#include <map>

#include "drive_fixture.h"
#include "messages/messages.h"
#include "support/drive_fixtures.h"
#include "tree/drive_query_dialog.h"

namespace {

class DriveQueryDialogTest : public DriveFixture {
 protected:
  DriveQueryDialogTest() : DriveFixture("ACRS") {}
  void SetUp() override {
    DriveFixture::SetUp();
    // N: is mapped to a place that does not exist, which makes it the drive without a medium.
    drives_.MapMissing('N');
    sys_.AddDisk("sdb", 8, 16, true, 15633408, true);
    // The partition begins at sector 2048 and fills the rest of the disk: 2048 + 15631360 =
    // 15633408. The dialog shows the start as hidden sectors and the length as large sectors.
    sys_.AddPartition("sdb", "sdb1", 8, 17, 15631360, 2048);
    // \x20 is an escaped space, so the dialog must show MY STICK.
    sys_.AddLabel("MY\\x20STICK", "sdb1");
    // The device path leads nowhere, so no boot sector can be read for S:. Its geometry has to
    // come from the disk and partition entries, and fields such as the number of FATs stay 0.
    sys_.AddMount(drives_.Root('S'), 8, 17, "vfat", sys_.Base() + "/no-such-device");
    sys_.AddMount(drives_.Root('R'), 0, 45, "nfs4", "server:/export");
    // A diskette image whose boot sector carries the 1.44 MB layout.
    unsigned char s[512] = {};
    // Boot sector values have the low byte first: 2880 is 0x0B40 and is stored as 0x40, 0x0B.
    auto put16 = [&s](int at, unsigned v) { s[at] = BYTE(v), s[at + 1] = BYTE(v >> 8); };
    // These are the standard FAT offsets: 512 bytes per sector, 1 sector per cluster, 1 reserved
    // sector, 2 FATs, 224 root entries, 2880 sectors and medium byte 0xF0.
    put16(11, 512), s[13] = 1, put16(14, 1), s[16] = 2, put16(17, 224), put16(19, 2880), s[21] = 0xF0;
    // 9 sectors per FAT, 18 sectors per track and 2 heads, then the closing signature. The 80
    // cylinders the dialog shows are not stored here but follow from 2880 / (18 * 2).
    put16(22, 9), put16(24, 18), put16(26, 2), s[510] = 0x55, s[511] = 0xAA;
    const std::string image = sys_.Base() + "/floppy.img";
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement.
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(s), sizeof s);
    sys_.AddDisk("fd0", 2, 0, true, 2880);
    sys_.AddMount(drives_.Root('A'), 2, 0, "vfat", image);
  }
  // The size depends on the machine's temporary file system, so the expected text is worked out at
  // run time. One factor is widened to 64 bits before multiplying, so large disks do not overflow.
  std::string Total(char letter) {
    struct statvfs vfs {};
    EXPECT_EQ(statvfs(drives_.Root(letter).c_str(), &vfs), 0);
    char text[40];
    return FormatThousands(std::uint64_t(vfs.f_blocks) * vfs.f_frsize, text);
  }
  std::string ClusterSectors(char letter) {
    struct statvfs vfs {};
    EXPECT_EQ(statvfs(drives_.Root(letter).c_str(), &vfs), 0);
    // A block of 4096 bytes gives 8 sectors. The value is held to 255, the most one byte can
    // carry, so 131072 bytes give 255 and not 256.
    return std::to_string(std::min<unsigned long>(vfs.f_frsize / 512, 255));
  }
  testing_support::DriveInfoFixture sys_;
};

TEST_F(DriveQueryDialogTest, ShowsEveryFieldOfEachKindOfDrive) {
  // Field numbers map to expected texts. For S:, 255 heads times 63 sectors make 16065 sectors a
  // cylinder, and 15631360 / 16065 gives 973 whole cylinders.
  struct Case {
    char letter;
    std::map<USHORT, std::string> fields;
  } cases[] = {
      {'S',
       {{704, "Local"}, {706, "Yes"}, {708, "FAT"}, {710, "Unknown"}, {712, "MY STICK"}, {714, Total('S')},
        {716, "Yes"}, {718, "Yes"}, {1350, "512"}, {1352, ClusterSectors('S')}, {1354, "0"}, {1356, "0"},
        {1358, "63"}, {1360, "973"}, {1362, "2048"}, {1364, "15631360"}, {1366, "0"}, {1368, "255"},
        {1370, "0"}, {1372, "0"}}},
      {'R',
       {{704, "Remote"}, {706, "No"}, {708, "LAN"}, {710, "Unknown"}, {712, ""}, {714, Total('R')},
        {716, "No"}, {718, "No"}, {1350, "0"}, {1352, "0"}, {1354, "0"}, {1356, "0"}, {1358, "0"},
        {1360, "0"}, {1362, "0"}, {1364, "0"}, {1366, "0"}, {1368, "0"}, {1370, "0"}, {1372, "0"}}},
      {'A',
       {{704, "Local"}, {706, "Yes"}, {708, "FAT"}, {710, "3.5 Floppy"}, {712, ""}, {714, Total('A')},
        {716, "Yes"}, {718, "No"}, {1350, "512"}, {1352, "1"}, {1354, "2880"}, {1356, "9"}, {1358, "18"},
        {1360, "80"}, {1362, "0"}, {1364, "0"}, {1366, "1"}, {1368, "2"}, {1370, "2"}, {1372, "224"}}},
      // Without a medium nothing of the drive is read.
      {'N',
       {{704, "Local"}, {706, "Yes"}, {708, "FAT"}, {710, "Not Ready"}, {712, ""}, {714, " 0"}, {716, ""},
        {718, ""}, {1350, ""}, {1352, ""}, {1354, ""}, {1356, ""}, {1358, ""}, {1360, ""}, {1362, ""},
        {1364, ""}, {1366, ""}, {1368, ""}, {1370, ""}, {1372, ""}}},
  };
  for (const Case& c : cases) {
    HWND dialog = OpenDriveQueryDialog(client_.get(), c.letter);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WinQueryWindowUShortId(dialog), 700);
    EXPECT_EQ(WinQueryWindowText(dialog), std::string("Drive  ") + c.letter + ":");
    for (const auto& [id, text] : c.fields) {
      auto* entry = qobject_cast<QLineEdit*>(WinWindowFromID(dialog, id));
      ASSERT_NE(entry, nullptr) << id;
      EXPECT_TRUE(entry->isReadOnly());
      EXPECT_EQ(entry->text().toStdString(), text) << c.letter << " field " << id;
    }
    dialog->close();
    QCoreApplication::processEvents();
  }
}

TEST_F(DriveQueryDialogTest, LabelsNameTheirFieldsAndCloseDestroysTheDialog) {
  // A small letter is accepted and shown as a capital. The QPointer turns null when the dialog is
  // destroyed, which the end of the test relies on.
  QPointer<QWidget> dialog = OpenDriveQueryDialog(client_.get(), 's');
  ASSERT_TRUE(dialog);
  EXPECT_EQ(WinQueryWindowText(dialog), "Drive  S:");
  const std::pair<USHORT, const char*> labels[] = {
      {708, "Type of File System:"}, {710, "Device Description:"}, {704, "Device Location:"},
      {706, "Removable Media:"},     {712, "Volume Label:"},       {714, "Total Space - Bytes:"},
      {716, "Change detection:"},    {718, "Support for >16MB:"},  {1350, "Bytes Per Sector:"},
      {1352, "Sectors Per Cluster:"}, {1354, "Number of Sectors:"}, {1358, "Sectors Per Track:"},
      {1368, "Number of Heads:"},    {1360, "Cylinders:"},         {1362, "Hidden Sectors:"},
      {1364, "Large Sectors:"},      {1366, "Reserved Sectors:"},  {1370, "Number of FATs:"},
      {1356, "Sectors Per FAT:"},    {1372, "Max. Root Entries:"}};
  // Turned round to go from entry to label. An entry that no label names gives an empty text below
  // and fails the comparison.
  std::map<QWidget*, QString> buddies;
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (label->buddy()) buddies[label->buddy()] = label->text();
  for (const auto& [id, text] : labels) {
    QWidget* entry = WinWindowFromID(dialog, id);
    ASSERT_NE(entry, nullptr) << id;
    EXPECT_EQ(buddies[entry].toStdString(), text) << id;
    EXPECT_FALSE(entry->accessibleName().isEmpty()) << id;
  }
  QStringList groups;
  for (QGroupBox* group : dialog->findChildren<QGroupBox*>()) groups << group->title();
  EXPECT_EQ(groups, (QStringList{"File System", "Media Characteristics"}));
  EXPECT_FALSE(dialog->isModal());

  dialog->close();
  EXPECT_TRUE(testing_support::WaitUntil([&] {
    // A deleteLater is not carried out by ordinary event processing when no event loop is running,
    // so the deferred deletes are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return dialog.isNull();
  }));
  QPointer<QWidget> escaped = OpenDriveQueryDialog(client_.get(), 'R');
  ASSERT_TRUE(escaped);
  // Escape must destroy the dialog just as close does, not merely hide it.
  QTest::keyClick(escaped, Qt::Key_Escape);
  EXPECT_TRUE(testing_support::WaitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return escaped.isNull();
  }));
}

TEST(DeviceDescriptions, IndexFromTheDeviceTypeAndTheMedium) {
  // The type alone does not decide: type 7 is a 3.5 Floppy with medium 0xF0 and 2880 sectors, but
  // Unknown with 1440 sectors or medium 0xF8. Types 10 and 200 also give Unknown, so a large type
  // does not run past the table.
  struct Case {
    BYTE type, media;
    USHORT cylinders, sectors;
    const char* text;
  } cases[] = {
      {7, 0xF0, 80, 2880, "3.5 Floppy"}, {7, 0xF0, 80, 1440, "Unknown"}, {7, 0xF8, 80, 2880, "Unknown"},
      {5, 0xF8, 973, 0, "Fixed Disk"},   {2, 0xF9, 80, 1440, "3.5 Floppy"}, {8, 0, 0, 0, "R/W Optical"},
      {9, 0, 0, 0, "3.5 4MB Floppy"},    {0, 0, 0, 0, "LD Floppy"},     {10, 0, 0, 0, "Unknown"},
      {200, 0, 0, 0, "Unknown"},
  };
  for (const Case& c : cases) {
    // Starts as all zeros, so the result depends only on the four values set from the row.
    BIOSPARAMETERBLOCK p{};
    p.bDeviceType = c.type, p.bMedia = c.media, p.cCylinders = c.cylinders, p.cSectors = c.sectors;
    EXPECT_STREQ(kDeviceDescriptions[DeviceDescriptionIndex(p)], c.text) << int(c.type);
  }
}

}  // namespace
