#pragma once
// The drive fields of the status panel: used and free bytes of a drive.
#include <cstdint>

#include "platform/os2types.h"

// Used and free bytes of the drive in the status panel.
void ShowDriveSpace(ULONG driveNumber);
// Bytes grouped by thousands while they fit the status panel's field (up to 9,999,999,999),
// beyond that in whole MB, and beyond 9,999,999 MB in whole GB: today's disks would not fit.
char* FormatDriveBytes(std::uint64_t bytes, char* buffer);
// Kilobytes with "KB" while they fit the same field (up to 9,999,999 KB), then "MB", then "GB".
char* FormatDriveKilobytes(std::uint64_t kilobytes, char* buffer);
// The drive number (1 = A:) a drive-form path names, 0 for none.
ULONG DriveNumberOfPath(const char* path);

