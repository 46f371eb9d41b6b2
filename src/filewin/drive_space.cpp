/*
 * Reads a drive's allocation figures and shows its used and free space in the status panel. The
 * query gives counts of allocation units, which are turned into bytes, shortened to text that fits
 * the field and sent to the GUI thread. A failed query is reported and leaves the fields as they
 * were.
 */
#include "filewin/drive_space.h"

#include <cstring>

#include "core/app_records.h"
#include "core/window_ids.h"
#include "filewin/panel_fields.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_info.h"
#include "resources/command_ids.h"
#include "resources/message_ids.h"

ULONG DriveNumberOfPath(const char* path) {
  if (!path || path[1] != ':') return 0;
  // Lower case is folded first: 'c' becomes 'C' and gives 3.
  const char letter = (path[0] >= 'a' && path[0] <= 'z') ? char(path[0] - 'a' + 'A') : path[0];
  return (letter >= 'A' && letter <= 'Z') ? ULONG(letter - 'A' + 1) : 0;
}

char* FormatDriveBytes(std::uint64_t bytes, char* buffer) {
  constexpr std::uint64_t kFieldLimit = 9'999'999'999ull;
  if (bytes <= kFieldLimit) return FormatThousands(bytes, buffer);
  // The shift drops the remainder: 10,000,000,000 bytes show as "9,536 MB".
  const std::uint64_t mb = bytes >> 20;
  const bool gb = mb > 9'999'999ull;
  FormatThousands(gb ? bytes >> 30 : mb, buffer);
  std::strcat(buffer, gb ? " GB" : " MB");
  return buffer;
}

char* FormatDriveKilobytes(std::uint64_t kilobytes, char* buffer) {
  constexpr std::uint64_t kFieldLimit = 9'999'999ull;
  const char* unit = "KB";
  if (kilobytes > kFieldLimit) {
    kilobytes >>= 10;
    unit = "MB";
  }
  // Tests the value already reduced to MB: 20,000,000 KB became 19,531 and stays "MB".
  if (kilobytes > kFieldLimit) {
    kilobytes >>= 10;
    unit = "GB";
  }
  FormatThousands(kilobytes, buffer);
  std::strcat(buffer, unit);
  return buffer;
}

void ShowDriveSpace(ULONG driveNumber) {
  FSALLOCATE allocation{};
  APIRET rc;
  {
    HardErrorsOff hardErrors;
    rc = DosQueryFSInfo(driveNumber, FSIL_ALLOC, &allocation, sizeof allocation);
  }
  if (rc) {
    ReportError(msg::DriveDataError, ERROR_BEEP, ERROR_HOLD);
    return;
  }
  // Widened before multiplying: 64 sectors of 512 bytes make 32,768, and a million such units no
  // longer fit 32 bits.
  const std::uint64_t unit = std::uint64_t(allocation.cSectorUnit) * allocation.cbSector;
  const std::uint64_t total = allocation.cUnit * unit;
  const std::uint64_t free = allocation.cUnitAvail * unit;
  // The test keeps the unsigned subtraction from wrapping round.
  const std::uint64_t used = total > free ? total - free : 0;
  char usedText[40], freeText[40];
  FormatDriveBytes(used, usedText);
  FormatDriveBytes(free, freeText);
  WinSendToGui([&] {
    SetPanelField(cmd::DriveUsedButton, "Drive Used");
    SetPanelField(cmd::DriveFreeButton, "Drive Free");
    SetPanelField(ID_DRIVE_USED, usedText);
    SetPanelField(ID_DRIVE_FREE, freeText);
  });
}
