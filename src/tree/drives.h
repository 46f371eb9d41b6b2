#pragma once
#include <cstdint>
#include <string>
// The drive services every part of the program uses: making a window's drive current (falling
// back to the drive of its directory when that fails), reading its directory, classifying a
// drive, its volume label and its space. Callable from any thread.
#include "core/file_window_data.h"
#include "core/window_ids.h"
#include "filewin/drive_space.h"

struct TreeRecord;

// A window's busy mark while the drive or the rescan thread works on it.
constexpr USHORT DRIVE_BUSY = 112;

// Makes the window's drive root the default drive and reads the drive number and map into the
// window. On failure reports it, falls back to the drive of the window's directory (once) and
// answers the first failure's code.
APIRET SelectDrive(FileWindowData* window);
// The window's directory path becomes its drive root and the drive's current directory.
APIRET QueryWindowDirectory(FileWindowData* window);
// Makes the path current; false after reporting why not.
bool EnterWindowDirectory(const char* path);
// What a drive is, as its last classification found it. Kept per drive letter by the drive
// services, not per window: both windows on one drive see one drive.
struct DriveClass {
  ULONG deviceAttributes = 0;    // bit 0 not removable, bit 1 change line, bit 2 over 16 MB
  LONG deviceType = 0;
  LONG mediaByte = 0;            // 0: no recognised medium
  char fileSystemName[16] = "";  // "FAT", "CDFS", "LAN" ...
};
// The class of the drive of letter (either case); all zero before its first classification.
// Any thread.
DriveClass DriveClassOf(char letter);
void SetDriveClass(char letter, const DriveClass& drive);
// Classifies the drive of the window's drive root: its file-system name, device attributes,
// device type and media byte.
void ClassifyDrive(FileWindowData* window);
// The label of drive driveNumber (1 = A:), "" when it has none or cannot be read.
void QueryVolumeLabel(ULONG driveNumber, char* buffer, ULONG length);
// The drive side of showing a window: its drive current and selected in the drive list, its
// selected drive set, its directory entered. When the directory cannot be entered the window
// is sent to the boot drive and the answer is false. Reads the files when readFiles is set.
// A directory removed from outside sends the window to its nearest existing parent on the same
// drive instead, with moved set: the caller shows that directory's files.
bool ShowWindowDrive(FileWindowData* window, bool readFiles, bool* moved = nullptr);
// The window's directory, when gone, becomes the nearest directory above it that exists on its
// drive, made current there; the tree loses the records of what is gone. False when the
// directory is there, or nothing of its drive is.
bool MoveToExistingDirectory(FileWindowData* window);
// The record whose full path is exactly path, or none.
TreeRecord* TreeRecordOfPath(TreeRecord* root, const std::string& path);
// The path (drive form), or the nearest directory above it that exists; the root at the last.
std::string NearestExistingDirectory(const std::string& path);
// The window goes to the root of the boot drive through the drive thread.
void StartBootDriveFallback(FileWindowData* window);
// Selects the item of a drive ("C:") in the drive list and shows it as the drive pane's text.
void SelectDriveListItem(const char* drive);
