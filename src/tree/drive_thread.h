#pragma once
// The drive thread: takes a file window to the drive in its drive root, reads the drive's tree
// into the tree pane and the files into the window.
#include "core/file_window_data.h"

// Starts the thread for the window; false (after message box msg::ThreadStartFailed) when it cannot
// be started.
bool StartDriveThread(FileWindowData* window);
// The thread itself.
void DriveThread(FileWindowData* window);
// A diskette in A: or B: that carries no known file system and no medium descriptor.
bool NeedsFormatQuestion(const FileWindowData* window);
// Formatting a diskette: the disk formatter cannot be started by this version yet; the
// warning msg::FormatNotAvailable says so and the answer is false.
bool FormatDiskette(char driveLetter);
