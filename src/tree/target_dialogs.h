#pragma once
// The dialogs whose target follows the directory selected in the tree: copy, move, delete, zip,
// the zip viewer's Add dialog while it creates an archive, unzip and Modify Directory. GUI thread
// or any thread (the writes go through the layer).
#include "platform/os2types.h"
#include "platform/pm.h"

// Set to true on the zip viewer's Add dialog while it creates a new archive: only then does its
// target follow the tree.
inline constexpr const char* kCreatesArchiveProperty = "createsArchive";

// The Modify Directory dialog's entries that a directory fills: where it moves to, its new name,
// a directory to create. The dialog opens with the focus on one of them.
constexpr USHORT DID_DIRECTORY_MOVE_ENTRY = 2314;
constexpr USHORT DID_DIRECTORY_RENAME_ENTRY = 2316;
constexpr USHORT DID_DIRECTORY_CREATE_ENTRY = 2318;

// True when one of the target dialogs is open.
bool AnyTargetDialogOpen();
// The path goes into the first open target dialog, whose button then gets the focus; with none
// open the status panel gets it. Nothing changes while Ctrl is held in a file window.
void UpdateFirstTargetDialog(const char* path);
// The path goes into every open target dialog; the focus goes to the status panel only when
// none is open.
void UpdateTargetDialogs(const char* path);
// The control of the first open target dialog that Alt+Down in the tree moves to, or nullptr.
HWND FirstTargetDialogControl();

// The archive name a zip dialog proposes for a directory: "C:\noname00", "C:\DATA\noname00".
void ZipTargetName(const char* directory, char* name, ULONG length);
// Parent (with its backslash when it is a drive root) and last component of a directory path:
// "C:\DATA\OLD" -> "C:\DATA", "OLD"; "C:\DATA" -> "C:\", "DATA"; a drive root is its own parent.
void SplitDirectoryTarget(const char* path, char* parent, char* last);
