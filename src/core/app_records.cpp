/*
 * Creates the four global records in one heap, publishes them through the global pointers and
 * gives them their first values. The pointers are set only once all four allocations have
 * succeeded, so a failed start leaves them untouched. The two file window pointers are only read
 * here, to tell the active window from the other one.
 */
#include "core/app_records.h"

#include "core/file_window_data.h"
#include "core/settings_record.h"
#include "platform/app_heap.h"
#include "platform/fixed_text.h"

AppWindows* g_windows = nullptr;
AppFlags* g_flags = nullptr;
AppGlobals* g_globals = nullptr;
Settings* g_settings = nullptr;
FileWindowData* g_fileWindow1 = nullptr;
FileWindowData* g_fileWindow2 = nullptr;

namespace {

// The order must match the WindowName enum, which indexes the copies. The longest names have 8
// characters and just fit the 9-byte fields with their terminator.
constexpr const char* kWindowNames[20] = {
    "Corvalin", "Frame", "Drive", "DrList", "Dir", "DirCnr1", "DirCnr2",
    "DirData1", "DirData2", "LWPB", "RWPB", "Win1", "WinCnr1", "WinData1",
    "Win2", "WinCnr2", "WinData1", "Button", "Help", "Panel"};

}  // namespace

bool CreateGlobalRecords(platform::AppHeap& heap) {
  auto* windows = platform::NewRecord<AppWindows>(heap);
  auto* flags = windows ? platform::NewRecord<AppFlags>(heap) : nullptr;
  auto* settings = flags ? platform::NewRecord<Settings>(heap) : nullptr;
  auto* globals = settings ? platform::NewRecord<AppGlobals>(heap) : nullptr;
  // Each allocation is tried only if the one before it succeeded, so a null globals covers a
  // failure at any step.
  if (!globals) {
    platform::DeleteRecord(heap, settings);
    platform::DeleteRecord(heap, flags);
    platform::DeleteRecord(heap, windows);
    return false;
  }
  g_windows = windows;
  g_flags = flags;
  g_settings = settings;
  g_globals = globals;
  InitGlobalValues(*globals, *flags);
  return true;
}

void InitGlobalValues(AppGlobals& globals, AppFlags& flags) {
  CopyText(globals.className, "Corvalin/2 File Manager");
  CopyText(globals.versionText, "Version 0.99c");
  CopyText(globals.filterPattern, "*.*");
  globals.searchAttributes = 0x27;
  globals.windowMode = WindowModeNormal;
  for (int i = 0; i < 20; ++i) CopyText(globals.windowNames[i], kWindowNames[i]);
  flags.initDone = 0;
  flags.errorShowing = 0;
  flags.warningShowing = 0;
  flags.infoShowing = 0;
  flags.statusShowing = 0;
  flags.appActive = 0;
}

void FreeGlobalRecords(platform::AppHeap& heap) {
  platform::DeleteRecord(heap, g_windows);
  platform::DeleteRecord(heap, g_flags);
  platform::DeleteRecord(heap, g_globals);
  platform::DeleteRecord(heap, g_settings);
  g_windows = nullptr;
  g_flags = nullptr;
  g_globals = nullptr;
  g_settings = nullptr;
}

// Falls back to file window 1, which may itself be null. The handle is tested for null first, so
// an unset active window cannot match a null dialog.
FileWindowData* ActiveFileWindowData() {
  if (g_windows && g_fileWindow2 && g_windows->activeFileWindow &&
      g_windows->activeFileWindow == g_fileWindow2->dialog)
    return g_fileWindow2;
  return g_fileWindow1;
}

// Any pointer other than file window 1's, null included, normally yields file window 1.
FileWindowData* OtherFileWindowData(const FileWindowData* window) {
  return window == g_fileWindow1 ? g_fileWindow2 : g_fileWindow1;
}
