#pragma once
// Open With (command 3190, Shift+Enter): the desktop's programs for the cursored file's type in
// a small chooser (dialog 5200), the default first, and the chosen one started on the selected
// files as sessions with an argument vector.
#include <string>
#include <vector>

#include "platform/desktop_apps.h"
#include "platform/pm.h"

struct FileWindowData;

// The native paths of the window's selected files, and the one whose type chooses the programs:
// the cursored file when it is selected, else the first selected.
struct OpenWithFiles {
  std::vector<std::string> files;
  std::string typeFile;
};
OpenWithFiles SelectedFilesToOpen(const FileWindowData* window);

// Starts the program on the files: one session for each process its command asks for, in the
// entry's directory, else in directory (drive form or native). A command that cannot be read or
// a program that is not installed is reported. The number of sessions started.
int StartDesktopApp(const platform::DesktopApp& app, const std::vector<std::string>& files, const char* directory);

// Opens the chooser for the window's selected files (the dispatcher checked the selection); an
// open one is closed first. Without a program for the type the message line says so and no
// dialog opens (nullptr).
HWND OpenOpenWithDialog(FileWindowData* window);
