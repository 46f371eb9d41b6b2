#pragma once
// The Drive Query dialog (700): a drive's file system, medium and device parameters.
#include <string>

#include "platform/drive_info.h"
#include "platform/pm.h"

constexpr USHORT ID_DRIVE_QUERY = 700;
constexpr int kDeviceDescriptionCount = 11;
constexpr int kNotReadyDescription = 10;
extern const char kDeviceDescriptions[kDeviceDescriptionCount][16];

// What the dialog shows of one drive.
struct DriveQuery {
  std::string location, removable, fileSystem, description, label, totalSpace, changeDetection, over16MB;
  bool mediaRead = false;  // the numeric fields hold values of this drive
  BIOSPARAMETERBLOCK parameters{};
};
// Gathers the characteristics of drive letter ('A' .. 'Z').
DriveQuery GatherDriveQuery(char letter);
// The index into the description table for a device type and its medium.
int DeviceDescriptionIndex(const BIOSPARAMETERBLOCK& parameters);

// Opens the dialog modeless, owned by owner, for the drive of letter; answers the dialog.
HWND OpenDriveQueryDialog(HWND owner, char letter);
