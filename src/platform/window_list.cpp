#include "platform/window_list.h"

#include <map>
#include <mutex>

namespace {
// Never destroyed: the watchers of sessions still running remove their entries while the
// process exits.
std::mutex& g_mutex = *new std::mutex;
std::map<HSWITCH, SWCNTRL>& g_entries = *new std::map<HSWITCH, SWCNTRL>;
HSWITCH g_next = 1;
}  // namespace

HSWITCH WinAddSwitchEntry(const SWCNTRL& entry) {
  std::lock_guard lock(g_mutex);
  g_entries[g_next] = entry;
  return g_next++;
}

ULONG WinRemoveSwitchEntry(HSWITCH handle) {
  std::lock_guard lock(g_mutex);
  return g_entries.erase(handle) ? 0 : 1;
}

std::vector<std::string> WindowListTitles() {
  std::lock_guard lock(g_mutex);
  std::vector<std::string> titles;
  for (auto& [handle, entry] : g_entries) titles.push_back(entry.title);
  return titles;
}
