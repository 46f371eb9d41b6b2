#pragma once
// The real main window (offscreen) on drive C: over a temporary root, as start-up leaves it, for
// the benchmarks that run the program's own workers; C:\PROG is the program directory.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/worker.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "platform/app_heap.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "settings/settings.h"
#include "shell/main_frame.h"
#include "shell/pane_layout.h"
#include "shell/startup.h"
#include "tree/tree_pane.h"
#include "zip/zip_viewer.h"

namespace bench_support {

// settings runs between loading the settings and building the window.
inline bool LoadBenchWindow(platform::AppHeap& heap, const std::string& root,
                            const std::function<void()>& settings = {}) {
  setenv("CORVALIN_DRIVES", ("C=" + root).c_str(), 1);
  platform::ReloadDriveMap();
  platform::SetProgramHeap(&heap);
  // The tree's lower units reach the pane and the cache through what start-up hands them.
  InstallTreeServices();
  if (!CreateGlobalRecords(heap)) return false;
  CopyText(g_globals->programDirectory, "C:\\PROG");
  platform::SetUserProfilePath(root + "/PROG/OS2.INI");
  LoadSettings(*g_settings, *g_globals);
  if (settings) settings();
  if (!LoadMainWindow(heap)) return false;
  g_flags->initDone = 1;
  for (HWND pane : {g_windows->buttonBar, g_windows->statusPanel, g_windows->drivePane, g_windows->treePane,
                    g_windows->fileWindow1, g_windows->fileWindow2})
    pane->show();
  g_windows->frame->show();
  LayoutPanes(g_windows->activeFileWindow);
  for (FileWindowData* window : {g_fileWindow1, g_fileWindow2}) {
    CopyText(window->driveRoot, "C:\\");
    window->driveNumber = 3;
  }
  return true;
}

// A fresh root "/tmp/<prefix>-XXXXXX" (into root) with C:\PROG\WORKDIR, what make() puts there,
// and the window over it with that directory as the work directory the archive runs use.
inline bool LoadArchiveBenchWindow(platform::AppHeap& heap, const char* prefix, std::string& root,
                                   const std::function<bool()>& make) {
  std::string templ = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(templ.data())) return false;
  root = templ;
  std::filesystem::create_directories(root + "/PROG/WORKDIR");
  if (!make()) return false;
  if (!LoadBenchWindow(heap, root)) return false;
  CopyText(g_globals->workDirectory, "C:\\PROG\\WORKDIR");
  return true;
}

// Every record of the window selected, as a user's selection leaves them.
inline void SelectAllRecords(FileWindowData* window) {
  WinSendToGui([window] {
    std::vector<FileRecord*> records;
    for (ULONG row = 0; row < window->model->Count(); ++row) records.push_back(window->model->RecordAt(row));
    window->model->SetEmphasisOf(records.data(), static_cast<ULONG>(records.size()), CRA_SELECTED, true);
  });
}

inline void CloseBenchWindow(platform::AppHeap& heap) {
  delete g_windows->frame;
  FreeGlobalRecords(heap);
}

// The end of an archive benchmark: the viewer closed once its workers are done, the window
// gone and the root removed.
inline void CloseArchiveBenchWindow(platform::AppHeap& heap, const std::string& root) {
  CloseZipViewer();
  ServeGuiUntil([] { return WaitForWorkers(0); });
  CloseBenchWindow(heap);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

}  // namespace bench_support
