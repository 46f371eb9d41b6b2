// The entry points that find the records through the process's globals.
#include "settings/settings.h"
#include "core/app_records.h"

bool SaveSettings() {
  if (!g_settings || !g_globals) return false;
  return SaveSettings(*g_settings, *g_globals);
}

bool StoreWindowLayout(Settings& settings, AppGlobals& globals) {
  return g_windows && StoreWindowLayout(settings, globals, *g_windows);
}

bool RestoreWindowLayout(Settings& settings, AppGlobals& globals) {
  return g_windows && RestoreWindowLayout(settings, globals, *g_windows);
}
