#pragma once
// Renaming the cursored file of a file window in place: an entry field over the status panel's
// file-name field and a "Re~name" button over its "~Name" button. The record takes the new name
// without a re-read of the window.
#include <string_view>

#include "core/file_window_data.h"
#include "platform/pm.h"

constexpr USHORT ID_RENAME_DIALOG = 1960;
constexpr USHORT ID_RENAME_ENTRY = 1964;
constexpr USHORT ID_RENAME_BUTTON = 1966;

// Opens the entry for the window's cursored file (warning msg::NoFilesSelected without one);
// nullptr when it did not open. GUI thread.
HWND OpenRenameDialog(FileWindowData* window);

// The message refusing a new name before the file system is asked, 0 for a usable one: empty,
// "." and "..", and names holding '/' or '\' (they would name another directory).
USHORT RenameNameProblem(std::string_view name);
