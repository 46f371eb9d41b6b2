/*
 * Collects what the system reports about one drive and shows it in a modeless dialog of read-only
 * fields. OpenDriveQueryDialog builds the dialog from two field tables, has GatherDriveQuery fill
 * a DriveQuery, and copies the results in by control id. Gathering tells three cases apart: a
 * drive that is not ready gets fixed texts, an invalid one stays mostly empty, and any other is
 * asked for its device parameters. The dialog deletes itself when it ends.
 */
#include "tree/drive_query_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <cstring>

#include "core/dialog_frame.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "tree/drives.h"

// Entries 0 to 9 are indexed by device type; the last is used only for a drive that is not ready.
const char kDeviceDescriptions[kDeviceDescriptionCount][16] = {
    "LD Floppy",  "HD Floppy",   "3.5 Floppy",     "8 SD Floppy", "8 HD Floppy", "Fixed Disk",
    "Tape Drive", "Unknown",     "R/W Optical",    "3.5 4MB Floppy", "Not Ready"};

namespace {

// The file system's fields.
constexpr USHORT kLocation = 704, kRemovable = 706, kFileSystem = 708, kDescription = 710, kLabel = 712,
                 kTotalSpace = 714, kChangeDetection = 716, kOver16MB = 718;

struct Field {
  USHORT id;
  const char* label;
};
// Row order on screen follows the table, but values are set by id, so rows can be moved without
// touching the code that fills them.
constexpr Field kFileSystemFields[] = {
    {kFileSystem, "Type of File System:"},  {kDescription, "Device Description:"}, {kLocation, "Device Location:"},
    {kRemovable, "Removable Media:"},       {kLabel, "Volume Label:"},             {kTotalSpace, "Total Space - Bytes:"},
    {kChangeDetection, "Change detection:"}, {kOver16MB, "Support for >16MB:"}};
// These ids must match the ones in OpenDriveQueryDialog's number list; a field without a partner
// there stays blank.
constexpr Field kMediaFields[] = {
    {1350, "Bytes Per Sector:"}, {1352, "Sectors Per Cluster:"}, {1354, "Number of Sectors:"},
    {1358, "Sectors Per Track:"}, {1368, "Number of Heads:"},    {1360, "Cylinders:"},
    {1362, "Hidden Sectors:"},    {1364, "Large Sectors:"},      {1366, "Reserved Sectors:"},
    {1370, "Number of FATs:"},    {1356, "Sectors Per FAT:"},    {1372, "Max. Root Entries:"}};

class DriveQueryDialog : public QDialog {
 public:
  explicit DriveQueryDialog(QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(MakeGroup("File System", kFileSystemFields, std::size(kFileSystemFields)));
    layout->addWidget(MakeGroup("Media Characteristics", kMediaFields, std::size(kMediaFields)));
  }

 protected:
  // Esc ends the dialog as the system menu's Close does: it goes away, not just out of sight.
  void done(int result) override {
    QDialog::done(result);
    // Deletion waits for the event loop, so the object is still valid while the callers of done
    // unwind.
    deleteLater();
  }

 private:
  QGroupBox* MakeGroup(const char* title, const Field* fields, std::size_t count) {
    auto* group = new QGroupBox(MenuTextFromResource(title).label, this);
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < count; ++i) {
      auto* label = new QLabel(MenuTextFromResource(fields[i].label).label, group);
      auto* entry = new QLineEdit(group);
      WinSetWindowId(entry, fields[i].id);
      entry->setReadOnly(true);
      QString name = label->text();
      // The accessible name drops the colon, so "Volume Label:" is announced as "Volume Label".
      if (name.endsWith(':')) name.chop(1);
      entry->setAccessibleName(name);
      label->setBuddy(entry);
      grid->addWidget(label, int(i), 0);
      grid->addWidget(entry, int(i), 1);
    }
    return group;
  }
};

std::string Decimal(std::uint64_t value) { return std::to_string(value); }

void SetField(HWND dialog, USHORT id, const std::string& text) { WinSetDlgItemText(dialog, id, text.c_str()); }

}  // namespace

int DeviceDescriptionIndex(const BIOSPARAMETERBLOCK& p) {
  // A 1.44 MB diskette reports the type of "other" devices.
  if (p.bDeviceType == 7 && p.bMedia == 0xF0 && p.cCylinders == 80 && p.cSectors == 2880) return 2;
  // Larger types fall back to "Unknown": type 12 gives 7. The "Not Ready" entry at 10 therefore
  // can't be reached through a device type.
  return p.bDeviceType <= 9 ? p.bDeviceType : 7;
}

DriveQuery GatherDriveQuery(char letter) {
  DriveQuery query;
  const char name[3] = {letter, ':', '\0'};
  // With hard errors disabled, a drive without a medium returns an error code instead of raising
  // the system's pop-up. The setting is switched back on after each group of queries.
  DosError(FERR_DISABLEHARDERR);
  alignas(8) char buffer[1024];
  std::memset(buffer, 0, 11);
  ULONG length = sizeof buffer;
  const APIRET rc = DosQueryFSAttach(name, 0, FSAIL_QUERYNAME, buffer, &length);
  const ULONG drive = ULONG(letter - 'A' + 1);
  // Nothing more is asked of the device here. mediaRead stays false, so the numeric fields remain
  // blank, as do change detection and the 16MB support.
  if (rc == ERROR_NOT_READY) {
    query.location = "Local";
    query.removable = "Yes";
    query.fileSystem = "FAT";
    query.description = kDeviceDescriptions[kNotReadyDescription];
  } else if (rc != ERROR_INVALID_DRIVE) {
    const auto* answer = reinterpret_cast<const FSQBUFFER2*>(buffer);
    BIOSPARAMETERBLOCK& p = query.parameters;
    if (DosQueryDeviceParameters(name, &p) != NO_ERROR) {
      // A failed call may leave the block partly written, so it is reset. The defaults then read
      // as not removable and "Unknown", and the numeric fields show zeros because mediaRead is
      // still set.
      p = BIOSPARAMETERBLOCK{};
      p.fsDeviceAttr = DEVATTR_NONREMOVABLE;
      p.bDeviceType = 7;
    }
    query.mediaRead = true;
    // The answer buffer is meaningful only if the attach query succeeded, so any other result
    // counts as local.
    query.location = rc == NO_ERROR && answer->iType == FSAT_REMOTEDRV ? "Remote" : "Local";
    query.removable = (p.fsDeviceAttr & DEVATTR_NONREMOVABLE) ? "No" : "Yes";
    query.changeDetection = (p.fsDeviceAttr & DEVATTR_CHANGELINE) ? "Yes" : "No";
    query.over16MB = (p.fsDeviceAttr & DEVATTR_GREATER16MB) ? "Yes" : "No";
    query.description = kDeviceDescriptions[DeviceDescriptionIndex(p)];
    if (rc == NO_ERROR) {
      // The driver name follows the drive name and its terminator, which cbName does not count.
      // For "C:" cbName is 2 and the driver name starts at offset 3. At most 15 characters are
      // taken.
      const char* driver = answer->szName + answer->cbName + 1;
      query.fileSystem.assign(driver, strnlen(driver, 15));
    }
  }
  DosError(FERR_ENABLEHARDERR);
  if (rc != ERROR_INVALID_DRIVE) {
    char label[40];
    QueryVolumeLabel(drive, label, sizeof label);
    query.label = label;
  }
  FSALLOCATE allocation{};
  std::uint64_t total = 0;
  DosError(FERR_DISABLEHARDERR);
  // The total is units times sectors per unit times bytes per sector: 1000 units of 4 sectors of
  // 512 bytes give 2048000. It stays 0 for an invalid drive or a failed query.
  if (rc != ERROR_INVALID_DRIVE && DosQueryFSInfo(drive, FSIL_ALLOC, &allocation, sizeof allocation) == NO_ERROR)
    total = allocation.cUnit * allocation.cSectorUnit * allocation.cbSector;
  DosError(FERR_ENABLEHARDERR);
  char grouped[40];
  query.totalSpace = FormatThousands(total, grouped);
  return query;
}

// Accepts either case and answers null for anything but a letter. The returned handle is good only
// until the user closes the dialog.
HWND OpenDriveQueryDialog(HWND owner, char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return nullptr;
  auto* dialog = new DriveQueryDialog(owner);
  WinSetWindowId(dialog, ID_DRIVE_QUERY);
  SetupDialogFrame(dialog);
  char title[] = "Drive   :";
  // Index 7 is the last of the three blanks, just before the colon, so C gives "Drive  C:".
  title[7] = letter;
  WinSetWindowText(dialog, title);

  const DriveQuery q = GatherDriveQuery(letter);
  SetField(dialog, kLocation, q.location);
  SetField(dialog, kRemovable, q.removable);
  SetField(dialog, kFileSystem, q.fileSystem);
  SetField(dialog, kDescription, q.description);
  SetField(dialog, kLabel, q.label);
  SetField(dialog, kTotalSpace, q.totalSpace);
  SetField(dialog, kChangeDetection, q.changeDetection);
  SetField(dialog, kOver16MB, q.over16MB);
  // Blank fields, not zeros, tell the user that no medium was read.
  if (q.mediaRead) {
    const BIOSPARAMETERBLOCK& p = q.parameters;
    const std::pair<USHORT, std::uint64_t> numbers[] = {
        {1350, p.usBytesPerSector}, {1352, p.bSectorsPerCluster}, {1354, p.cSectors},
        {1356, p.usSectorsPerFAT},  {1358, p.usSectorsPerTrack},  {1360, p.cCylinders},
        {1362, p.cHiddenSectors},   {1364, p.cLargeSectors},      {1366, p.usReservedSectors},
        {1368, p.cHeads},           {1370, p.cFATs},              {1372, p.cRootEntries}};
    for (const auto& [id, value] : numbers) SetField(dialog, id, Decimal(value));
  }
  dialog->show();
  return dialog;
}
