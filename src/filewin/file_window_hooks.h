#pragma once
// What a file window tells the subsystems above it (the tree, the file operations). The shell
// wires the handlers before the windows are made; one left empty does nothing.
struct FileWindowData;

struct FileWindowHooks {
  // The window is becoming the active one: the drive list and the tree show it. False when its
  // directory cannot be entered; the window then does not become active.
  bool (*showTree)(FileWindowData* window, bool readFiles) = nullptr;
  // The window is the active one now: what marks the active window follows.
  void (*activated)(FileWindowData* window) = nullptr;
  // Esc while an operation with a pause strip runs on the window.
  void (*pauseOperation)(FileWindowData* window) = nullptr;
  // Enter on a link to a directory that a drive reaches: the window goes there (path in drive
  // form).
  void (*enterDirectory)(FileWindowData* window, const char* path) = nullptr;
  // The window changed its size: what an operation shows inside it follows.
  void (*resized)(FileWindowData* window) = nullptr;
  // Exactly one file is selected after an activation or a selection change: the Execute dialog
  // follows it.
  void (*oneSelected)(FileWindowData* window) = nullptr;
};
void SetFileWindowHooks(const FileWindowHooks& hooks);
const FileWindowHooks& CurrentFileWindowHooks();
