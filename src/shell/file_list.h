#pragma once
// Save List and Print List: the selected files of the active file window written one line each
// to FILELIST.SAV in the window's directory, and that file printed. GUI thread.
#include <string>

#include "platform/os2types.h"

struct FileRecord;

// One name for saving and printing (the file systems here keep case).
constexpr const char* kFileListName = "FILELIST.SAV";

// "<directory>\FILELIST.SAV", the "\" only after a path longer than 3 characters.
std::string FileListPath(const char* directory);
// The heading and rule lines, each ended by CR LF.
std::string FileListHeading();
// The line of one file: full path (the name as the window shows it), size, date, time.
std::string FileListLine(const char* directory, const std::string& shownName, const FileRecord& record);
// The error text of a list file that could not be written (the caller's buffer; holds at least
// 128 bytes).
void FileListErrorText(APIRET rc, const std::string& path, char* text, ULONG size);

// Writes the list and deselects what it listed; reports the outcome. True when it was saved.
bool SaveFileList();
// Saves the list and, once it is saved, prints it with the Printer setting.
bool PrintFileList();
