#pragma once
// Building a file window's directory tree: from the tree cache when it still fits the drive,
// else by a depth-first search of the drive's directories. Callable from worker threads; the
// window's tree model is changed on the GUI thread only.
#include "core/file_window_data.h"
#include "tree/tree_model.h"

// Rebuilds the window's tree for its drive root and directory path, then refreshes the window.
// The caller has made the drive current and set the window's directory path. The window's
// scanRequest forces a scan; it is cleared at the end of the load. Answers false only when the
// window has no tree container to show the tree in (the tree is then still built).
bool LoadDriveTree(FileWindowData* window, bool readFiles);

// Fills the tree being built below its root record with the drive's directories.
void ScanDrive(FileWindowData* window, bool keepCase);
// Appends a record as the last child of parent in the tree being built (or, outside a load,
// inserts it into the window's model at its name position). Without a parent no child is
// inserted; the root is made only while building. The record becomes the most recent record.
TreeRecord* InsertTreeRecord(FileWindowData* window, TreeRecord* parent, const char* name, const char* fullPath);
// Copies the tree of the window with the tree container sourceContainerId (1310 or 1320) into
// the other window's tree.
void MirrorTree(USHORT sourceContainerId);
// The record of fullPath: exact match first, then ignoring case, then the record with cursor
// and selection emphasis, else nullptr.
TreeRecord* FindTreeRecord(const TreeRecord* root, const char* fullPath);
TreeRecord* FindTreeRecord(USHORT containerId, const char* fullPath);

// The rescan thread's work on the calling thread: waits until the window is idle, marks it busy,
// rebuilds its tree from a scan and rereads it.
void RescanWindow(FileWindowData* window);
// Starts the rescan thread for the window; false (after message box msg::ThreadStartFailed) when it
// cannot.
bool StartRescanThread(FileWindowData* window);

// The model side of showing a window's tree: the selected record gets the cursor and the
// selection, its ancestors are expanded, and the view (if any) scrolls to it.
void SelectTreeRecord(FileWindowData* window, TreeRecord* record);
// Creates the window's tree model and sets it on its tree container (once).
TreeModel* AttachTreeModel(FileWindowData* window);
// "%4d Directories".
void FormatDirectoryCount(ULONG count, char* text);

// The tree follows the disk (tree_scan_watch.cpp): InstallTreeWatch sends a file window whose
// directory is removed to its nearest existing parent; FollowTreeBranches (GUI thread, once the
// window's tree model is on its view) watches the directories of the branches the view expands.
void InstallTreeWatch();
void FollowTreeBranches(FileWindowData* window);
