#pragma once
// Creating, renaming, moving and deleting the directory selected in a window's tree, with the
// trees, both windows, the open target dialogs and the tree cache kept in step. No dialog needed:
// the Modify Directory dialog, the commands and the tests call these. Create, rename and move run
// on the GUI thread; deletes run on a worker of their own.
#include <string>

#include "core/file_window_data.h"
#include "platform/dos.h"

// The delete workers' busy mark on a window.
constexpr USHORT DIRECTORY_DELETE_BUSY = OP_DIRDELETE;

// Path equals top or lies below it, by whole components: "C:\A" holds "C:\A\X", never "C:\AB".
bool PathWithin(const char* path, const char* top);
// A path inside oldTop takes newTop in its place; false when it is not inside (or would not fit).
bool RewritePathWithin(char (&path)[CCHMAXPATH], const char* oldTop, const char* newTop);
// A name of one directory: not empty, not "." or "..", no '\' or '/'.
bool DirectoryNameUsable(const char* name);
// parent + name, with a backslash between unless the parent is a drive root.
std::string ChildPath(const char* parent, const char* name);

// Under parent (the window's selected record): the record inserted, the count raised, the other
// window mirrored on the same drive, the cache rewritten, msg::DirectoryCreated reported.
APIRET CreateDirectory(FileWindowData* window, const char* parent, const char* name);
// oldPath gets newName in its own parent: records, both windows' paths and titles rewritten by
// whole components, the cache rewritten, msg::DirectoryNameChanged reported.
APIRET RenameDirectory(FileWindowData* window, const char* oldPath, const char* newName);
// oldPath goes under newParent as name; the window is rescanned from the new parent (which also
// rewrites the cache) and msg::DirectoryMoved reported.
APIRET MoveDirectory(FileWindowData* window, const char* oldPath, const char* newParent, const char* name);

// An entry below the path that is a directory (a link to one is not); any other entry.
bool HasSubdirectories(const char* path);
bool HasFiles(const char* path);
// One beep, then message 7300 + code for the codes the table knows.
void ReportOsError(APIRET code);

// Whether a delete worker runs.
bool DirectoryDeleteRunning();
// Deletes the window's selected directory on a worker: an empty one at once, one with files after
// question msg::DeleteDirectoryFiles, one with subdirectories after question msg::DeleteBranch
// unless branchConfirmed (then its identity must be the one the question was asked about). A drive
// root is never touched.
bool StartDeleteDirectoryWorker(FileWindowData* window, bool branchConfirmed = false,
                                platform::FileIdentity confirmed = {});
// The same on the calling thread (tests).
void RunDeleteDirectory(FileWindowData* window, bool branchConfirmed, platform::FileIdentity confirmed);
// Called on the GUI thread once a delete worker or a move's rescan ends (the dialog re-evaluates
// its buttons and focuses the control).
void SetDirectoryChangedHook(void (*hook)(USHORT focusId));
