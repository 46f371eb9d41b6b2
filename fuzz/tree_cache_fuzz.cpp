// The tree cache reader over any CORVALIN.DAT: whatever the file holds, the load ends with a
// tree whose every record lies below its parent, whose count is right, and no path is too long.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "fuzz_support.h"
#include "core/app_records.h"
#include "platform/app_heap.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"
#include "tree/tree_cache.h"
#include "tree/tree_model.h"
#include "tree/tree_scan.h"

namespace {

std::string g_cacheFile;
platform::AppHeap* g_heap;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::StartOffscreenApplication(argc, argv);
  const std::string base = fuzz_support::ScratchDirectory();
  for (const char* d : {"/C", "/C/a", "/C/a/b", "/C/c", "/P"}) mkdir((base + d).c_str(), 0755);
  setenv("CORVALIN_DRIVES", ("C=" + base + "/C;P=" + base + "/P").c_str(), 1);
  platform::ReloadDriveMap();
  g_cacheFile = base + "/P/CORVALIN.DAT";
  g_heap = new platform::AppHeap;
  platform::SetProgramHeap(g_heap);
  if (!CreateGlobalRecords(*g_heap)) std::abort();
  g_settings->mixedCase = 1;
  CopyText(g_globals->programDirectory, "P:\\");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (FILE* out = std::fopen(g_cacheFile.c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  FileWindowData window{};
  window.cb = sizeof window;
  CopyText(window.driveRoot, "C:\\");
  CopyText(window.directory, "C:\\");
  window.driveNumber = 3;
  window.expandedMode = size & 1;
  TreeRecords tree;
  window.treeBuild = &tree;
  LoadTreeFromCache(&window);
  window.treeBuild = nullptr;
  if (!tree.root || strcasecmp(tree.root->fullPath, "C:\\") != 0)
    __builtin_trap();
  ULONG count = 0;
  for (const TreeRecord* r = tree.root.get(); r; r = NextInPreOrder(r)) {
    ++count;
    if (std::strlen(r->fullPath) >= CCHMAXPATH) __builtin_trap();
    if (r->parent && strncasecmp(r->fullPath, r->parent->fullPath, std::strlen(r->parent->fullPath)) != 0) __builtin_trap();
  }
  if (count != tree.count || count != window.directoryCount) __builtin_trap();
  // A scan, when the cache did not fit, finds exactly the drive's four directories.
  if (window.scanRequest && count != 4) __builtin_trap();
  return 0;
}
