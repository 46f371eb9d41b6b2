#pragma once
// The clipboard of the file windows: the selected files copied or cut for this or another file
// manager, their paths as text, and a paste of another program's files (or our own) into the
// active window's directory as a copy or move operation.
struct FileWindowData;

// The selected files of window to the clipboard, to be copied or (cut) moved by the paste.
// GUI thread; answers whether anything went.
bool CopyFilesToClipboard(FileWindowData* window, bool cut);
// The selected files' full native paths, one a line, to the clipboard as text. GUI thread.
bool CopyPathsToClipboard(FileWindowData* window);
// The clipboard's files into window's directory: moved when they were cut, else copied, as an
// operation of window. GUI thread; answers whether the operation runs.
bool PasteFromClipboard(FileWindowData* window);
