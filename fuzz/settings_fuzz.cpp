// The settings load over any CORVALIN.INI: it ends with every text field terminated within its
// width, and a damaged file is set aside with the keys that read kept.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "core/app_records.h"
#include "platform/app_heap.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"

namespace {

std::string g_dir;
platform::AppHeap* g_heap;

template <std::size_t N>
void ExpectTerminated(const char (&field)[N]) {
  if (!std::memchr(field, '\0', N)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = fuzz_support::ScratchDirectory();
  setenv("CORVALIN_DRIVES", ("P=" + g_dir).c_str(), 1);
  platform::ReloadDriveMap();
  g_heap = new platform::AppHeap;
  platform::SetProgramHeap(g_heap);
  if (!CreateGlobalRecords(*g_heap)) std::abort();
  CopyText(g_globals->programDirectory, "P:\\");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Start from an empty directory: no kept files of earlier inputs.
  std::system(("rm -f '" + g_dir + "'/CORVALIN.INI*").c_str());
  if (FILE* f = std::fopen((g_dir + "/CORVALIN.INI").c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::memset(g_settings->editor, 'x', sizeof g_settings->editor);
  LoadSettings(*g_settings, *g_globals);
  const Settings& s = *g_settings;
  ExpectTerminated(s.editor);
  ExpectTerminated(s.viewer);
  ExpectTerminated(s.printer);
  ExpectTerminated(s.zipSwitches);
  ExpectTerminated(s.windowFont);
  for (const auto& f : s.filterList) ExpectTerminated(f);
  for (const auto& e : s.execList) ExpectTerminated(e);
  const SettingsLoadNote note = LastSettingsLoadNote();
  if (note.kind == SettingsLoadNote::DamagedKeptAside && note.lostKeys == 0) __builtin_trap();
  struct stat st;
  if (note.kind == SettingsLoadNote::DamagedKeptAside && stat((g_dir + "/CORVALIN.INI.damaged").c_str(), &st) != 0)
    __builtin_trap();
  return 0;
}
