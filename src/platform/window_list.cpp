/*
 * Keeps the window list in a map from handle to entry, guarded by one mutex. Each removal wakes
 * the threads waiting for a title to disappear.
 */
#include "platform/window_list.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {
// Never destroyed: the watchers of sessions still running remove their entries while the
// process exits.
std::mutex& g_mutex = *new std::mutex;
std::map<HSWITCH, SWCNTRL>& g_entries = *new std::map<HSWITCH, SWCNTRL>;
std::condition_variable& g_removed = *new std::condition_variable;
HSWITCH g_next = 1;
}  // namespace

HSWITCH WinAddSwitchEntry(const SWCNTRL& entry) {
  std::lock_guard lock(g_mutex);
  g_entries[g_next] = entry;
  return g_next++;
}

ULONG WinRemoveSwitchEntry(HSWITCH handle) {
  ULONG rc;
  {
    std::lock_guard lock(g_mutex);
    // Answers 0 when the entry existed and 1 for an unknown handle.
    rc = g_entries.erase(handle) ? 0 : 1;
  }
  // Notified after the lock is released, so a woken waiter need not block on it.
  g_removed.notify_all();
  return rc;
}

std::vector<std::string> WindowListTitles() {
  std::lock_guard lock(g_mutex);
  std::vector<std::string> titles;
  for (auto& [handle, entry] : g_entries) titles.push_back(entry.title);
  return titles;
}

void WaitForTitleGone(const std::string& title) {
  std::unique_lock lock(g_mutex);
  // wait gives up the mutex while sleeping, which lets removals proceed, and tests the titles
  // again on each wake-up.
  g_removed.wait(lock, [&] {
    return std::none_of(g_entries.begin(), g_entries.end(), [&](const auto& e) { return e.second.title == title; });
  });
}
