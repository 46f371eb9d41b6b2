#pragma once
// The tree-enter thread: Enter or a double click on a directory in the tree makes it the
// window's directory; the thread shows the window's tree and refills its file list.
#include "core/file_window_data.h"

// Starts the thread for the window (whose directory path is set); false after message box
// msg::ThreadStartFailed when it cannot be started.
bool StartTreeEnterThread(FileWindowData* window);
void TreeEnterThread(FileWindowData* window);
// Enter on a link to a directory in a file window: the window goes to the directory (drive
// form), through the tree-enter thread on its own drive and the drive thread on another.
void EnterLinkedDirectory(FileWindowData* window, const char* path);
