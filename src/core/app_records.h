#pragma once
// The global records every subsystem reads: window handles, shared flags and the program's
// paths and text buffers. Created once at start-up in the program's heap.
#include <atomic>

#include "platform/os2types.h"
#include "platform/pm.h"

struct Settings;
struct FileWindowData;
namespace platform {
class AppHeap;
}

// Flags shared between threads: whole 32-bit words holding 0 or 1.
using Flag = std::atomic<ULONG>;

struct AppWindows {
  USHORT cb;
  HWND frame, client, menu;
  HWND drivePane, driveList;
  HWND treePane, treeContainer1, treeContainer2;
  HWND fileWindow1, fileContainer1, fileWindow2, fileContainer2;
  HWND statusPanel, buttonBar, helpBar;
  std::atomic<HWND> activeFileWindow;  // set by the GUI thread and the start-up window thread
  HWND driveMenu, treeMenu, setupMenu;
  HWND renameDialog, executeDialog, copyDialog, moveDialog, deleteDialog, attributesDialog,
      dateTimeDialog, zipDialog, unzipDialog, zipViewer, viewerZipDialog, directoryDialog,
      findDialog, informationDialog, filterDialog, settingsNotebook;
  HWND notebookControl;
  HWND notebookPages[8];
  void* helpInstance;
  HWND aboutWindow, coverWindow;
};

struct AppFlags {
  USHORT cb;
  Flag initDone, closing, appActive;
  Flag errorShowing, warningShowing, infoShowing, statusShowing;
  Flag helpAvailable;
  Flag ctrlHeld;        // Ctrl held in a file window or an operation dialog's list
  Flag operationAbort;  // a running drop copy or move stops after the current item
  Flag forceDelete;     // the delete worker removes files for good instead of into the Trash
};

// Window modes of the main frame.
enum : ULONG { WindowModeMinimized = 0, WindowModeCompact = 1, WindowModeNormal = 2, WindowModeMaximized = 4 };

struct AppGlobals {
  USHORT cb;
  HAB hab;
  char className[24];
  char filterList[20][40];
  char filterPattern[40];
  ULONG searchAttributes;
  char statusText[128];
  char infoText[128];
  char warningText[128];
  char errorText[128];
  char boxText[128];
  char systemDirectory[CCHMAXPATH];
  char programDirectory[CCHMAXPATH];
  char windowsLoader[CCHMAXPATH];
  char workDirectory[CCHMAXPATH];
  char swapFile[CCHMAXPATH];
  char commandProcessor[64];
  char shell[64];
  char versionText[15];
  ULONG bootDrive;
  ULONG swapDrive;
  std::atomic<ULONG> messagePersistence;
  USHORT boxStyle;
  ULONG clockThread;
  ULONG systemInfoThread;
  char windowNames[20][9];
  ULONG windowMode;
  // Where the help library and the icon are read from: the program's own directory, which
  // differs from the program directory when that had to move to the per-user config directory.
  char installDirectory[CCHMAXPATH];
  // Waits for the showing error or warning to have had its time, then takes the line.
  char lineWhenFree[128];
};

// Indices into windowNames.
enum WindowName {
  WN_Corvalin, WN_Frame, WN_Drive, WN_DrList, WN_Dir, WN_DirCnr1, WN_DirCnr2, WN_DirData1,
  WN_DirData2, WN_LWPB, WN_RWPB, WN_Win1, WN_WinCnr1, WN_WinData1, WN_Win2, WN_WinCnr2,
  WN_Spare, WN_Button, WN_Help, WN_Panel
};

// The process's records (the same values as client slots 1 and 2 and the heap of slot 16).
extern AppWindows* g_windows;
extern AppFlags* g_flags;
extern AppGlobals* g_globals;
extern Settings* g_settings;
extern FileWindowData* g_fileWindow1;
extern FileWindowData* g_fileWindow2;

// The active file window (file window 1 until the other one is made active), and the other one.
FileWindowData* ActiveFileWindowData();
FileWindowData* OtherFileWindowData(const FileWindowData* window);

// Client window slots.
enum ClientSlot {
  SlotSettings = 1, SlotGlobals = 2, SlotFileWindow1Proc = 3, SlotFileWindow2Proc = 4,
  SlotFrameProc = 5, SlotOperation1 = 6, SlotOperation2 = 7, SlotNotebook = 8, SlotExecute = 9,
  SlotZipViewer = 15, SlotHeapBase = 16
};

// Start-up steps 2 and 3: the four records in the heap, cleared, sized and given their
// first values. Answers false (and allocates nothing lasting) when the heap is too small.
bool CreateGlobalRecords(platform::AppHeap& heap);
void InitGlobalValues(AppGlobals& globals, AppFlags& flags);
void FreeGlobalRecords(platform::AppHeap& heap);
