#pragma once
// Closing the main window and tearing the program down after the message loop.

// The close message: closes the first open operation dialog, stores the layout and the split
// bars, saves the settings, empties the containers, sets Closing and ends the message loop.
void CloseMainWindow();
// Sends Close to the first open dialog of the close order, and only to that one; answers
// whether one was open.
bool CloseOpenDialogs();
// Deletes every file in the work directory (read-only ones too) and leaves its subdirectories.
// Nothing is deleted when the directory cannot be made current.
bool EmptyWorkDirectory(const char* workDirectory);
// After the message loop: work directory, window list, records, heap.
void ShutDown();
