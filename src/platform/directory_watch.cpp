/*
 * Turns inotify events into batched change reports, with one detached thread serving all watches
 * over a single inotify descriptor. WatchDirectory sets up descriptor and thread when needed and
 * registers a watch; ReadLoop passes events to Handle, which collects them in the affected
 * watches, and then calls the reports that are due. The mutex guards the shared Watcher state but
 * is released during a report, so that the callback can start or stop watches. StopWatch uses the
 * reporting id and the condition variable to wait out a report already running.
 */
#include "platform/directory_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A first event waits this long for its neighbours, so that a burst does not start with a
// report of one name.
constexpr auto kGatherTime = std::chrono::milliseconds(20);
constexpr auto kReportInterval = std::chrono::milliseconds(kWatchReportInterval);
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// Unpaired moves are forgotten beyond this many (their other half left the watched directories).
constexpr std::size_t kMostOpenMoves = 4096;

struct Watch {
  int wd = -1;  // -1 once the directory went
  std::shared_ptr<DirectoryChangeReport> report;
  DirectoryChanges changes;
  // The names already in changes, so that Touch adds each once and keeps the order of first
  // arrival; cleared when a report is taken out.
  std::unordered_set<std::string> seen;
  bool pending = false;
  Clock::time_point first;
  Clock::time_point last;  // of the last report
};

struct Watcher {
  std::mutex mutex;
  std::condition_variable reported;
  int fd = -1;
  bool reading = false;  // the reader thread runs
  std::thread::id reader;
  std::unordered_map<ULONG, Watch> watches;
  // inotify answers the same descriptor for the same directory, so several watches can share one
  // wd.
  std::unordered_map<int, std::vector<ULONG>> byWd;
  std::unordered_map<uint32_t, std::pair<int, std::string>> moves;  // cookie: the from half
  ULONG nextId = 1;
  // The id whose report is running, 0 between reports; nextId starts at 1 because 0 means no
  // watch.
  ULONG reporting = 0;
};

Watcher& TheWatcher() {
  static Watcher* watcher = new Watcher;  // lives as long as its detached reader
  return *watcher;
}

void Touch(Watch& watch, const std::string& name) {
  if (watch.seen.insert(name).second) watch.changes.names.push_back(name);
  // Later events do not move first, so a steady stream cannot keep putting the report off.
  if (!watch.pending) {
    watch.pending = true;
    watch.first = Clock::now();
  }
}

void MarkGone(Watcher& w, int wd, bool removeWatch) {
  auto found = w.byWd.find(wd);
  if (found == w.byWd.end()) return;
  for (ULONG id : found->second) {
    auto at = w.watches.find(id);
    if (at == w.watches.end()) continue;
    at->second.wd = -1;
    at->second.changes.gone = true;
    if (!at->second.pending) at->second.first = Clock::now();
    at->second.pending = true;
  }
  // A moved directory keeps its kernel watch, which has to be removed here; for a deleted or
  // unmounted one the kernel does that itself. The IN_IGNORED that follows finds no wd in byWd and
  // does nothing.
  if (removeWatch) inotify_rm_watch(w.fd, wd);
  w.byWd.erase(found);
}

void Handle(Watcher& w, const inotify_event& event, const std::string& name) {
  // An overflow belongs to no single directory (its wd is -1), so each watch is told.
  if (event.mask & IN_Q_OVERFLOW) {
    for (auto& [id, watch] : w.watches) {
      watch.changes.overflowed = true;
      if (!watch.pending) watch.first = Clock::now();
      watch.pending = true;
    }
    return;
  }
  if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
    MarkGone(w, event.wd, (event.mask & IN_MOVE_SELF) != 0);
    return;
  }
  auto found = w.byWd.find(event.wd);
  if (found == w.byWd.end() || name.empty()) return;
  for (ULONG id : found->second)
    if (auto at = w.watches.find(id); at != w.watches.end()) Touch(at->second, name);
  if (event.mask & IN_MOVED_FROM) {
    // Dropping the open halves costs only the pairing: their names were touched already.
    if (w.moves.size() >= kMostOpenMoves) w.moves.clear();
    w.moves[event.cookie] = {event.wd, name};
  } else if (event.mask & IN_MOVED_TO) {
    auto from = w.moves.find(event.cookie);
    if (from == w.moves.end()) return;
    // Only a move within one directory is a rename; between two watched ones, each just sees its
    // name touched.
    if (from->second.first == event.wd)
      for (ULONG id : found->second)
        if (auto at = w.watches.find(id); at != w.watches.end())
          at->second.changes.renames.emplace_back(from->second.second, name);
    w.moves.erase(from);
  }
}

Clock::time_point DueAt(const Watch& watch) {
  if (watch.changes.gone) return watch.first;
  // In milliseconds: a report at 0 and an event at 50 give max(70, 200) = 200, while an event at
  // 500 gives max(520, 200) = 520.
  return std::max(watch.first + kGatherTime, watch.last + kReportInterval);
}

void ReadLoop(Watcher& w) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    int timeout = -1;
    {
      std::lock_guard lock(w.mutex);
      const auto now = Clock::now();
      for (const auto& [id, watch] : w.watches) {
        if (!watch.pending) continue;
        // The cast cuts off fractions, so 1 is added to keep poll from waking just before the due
        // time: 19.6 ms left become 20.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(DueAt(watch) - now).count() + 1;
        const int ms = wait < 0 ? 0 : static_cast<int>(wait);
        if (timeout < 0 || ms < timeout) timeout = ms;
      }
    }
    pollfd p{w.fd, POLLIN, 0};
    if (poll(&p, 1, timeout) > 0 && (p.revents & POLLIN)) {
      for (;;) {
        const ssize_t n = read(w.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        std::lock_guard lock(w.mutex);
        for (ssize_t at = 0; at < n;) {
          inotify_event event;
          std::memcpy(&event, buffer + at, sizeof event);
          // The name follows the header, NUL-padded.
          const char* name = buffer + at + sizeof(inotify_event);
          Handle(w, event, std::string(name, strnlen(name, event.len)));
          at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
      }
    }
    // What is due goes out without the lock held, one report at a time.
    std::vector<std::pair<ULONG, std::pair<std::shared_ptr<DirectoryChangeReport>, DirectoryChanges>>> due;
    {
      std::lock_guard lock(w.mutex);
      const auto now = Clock::now();
      for (auto it = w.watches.begin(); it != w.watches.end();) {
        Watch& watch = it->second;
        if (watch.pending && DueAt(watch) <= now) {
          const bool gone = watch.changes.gone;
          due.push_back({it->first, {watch.report, std::move(watch.changes)}});
          watch.changes = DirectoryChanges{};
          watch.seen.clear();
          watch.pending = false;
          watch.last = now;
          // A gone watch has said its last.
          if (gone) {
            it = w.watches.erase(it);
            continue;
          }
        }
        ++it;
      }
    }
    for (auto& [id, report] : due) {
      {
        std::lock_guard lock(w.mutex);
        // Stopped meanwhile (a gone one was taken out above and still says it is gone).
        if (!report.second.gone && !w.watches.count(id)) continue;
        // For a watch still registered, the check above and this id share one lock, so StopWatch
        // either removed it in time or sees the id and waits.
        w.reporting = id;
      }
      (*report.first)(std::move(report.second));
      {
        std::lock_guard lock(w.mutex);
        w.reporting = 0;
      }
      w.reported.notify_all();
    }
  }
}

}  // namespace

WatchStart WatchDirectory(const std::string& nativeDirectory, DirectoryChangeReport report, ULONG* watch) {
  if (watch) *watch = 0;
  Watcher& w = TheWatcher();
  std::lock_guard lock(w.mutex);
  if (w.fd < 0) {
    w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.fd < 0) return errno == EMFILE || errno == ENFILE || errno == ENOMEM ? WatchStart::LimitReached : WatchStart::Failed;
  }
  if (!w.reading) {
    try {
      std::thread reader([&w] { ReadLoop(w); });
      w.reader = reader.get_id();
      reader.detach();
      w.reading = true;
    } catch (const std::system_error&) {
      return WatchStart::Failed;
    }
  }
  const int wd = inotify_add_watch(w.fd, nativeDirectory.c_str(), kEvents);
  if (wd < 0) return errno == ENOSPC ? WatchStart::LimitReached : WatchStart::Failed;
  const ULONG id = w.nextId++;
  Watch& made = w.watches[id];
  made.wd = wd;
  // Shared with the reader's list of due reports, so the callback outlives its entry in watches
  // when it stops its own watch while running.
  made.report = std::make_shared<DirectoryChangeReport>(std::move(report));
  // Backdated by a full interval so that the first report waits for the gather time only.
  made.last = Clock::now() - kReportInterval;
  w.byWd[wd].push_back(id);
  if (watch) *watch = id;
  return WatchStart::Watching;
}

void StopWatch(ULONG watch) {
  if (watch == 0) return;
  Watcher& w = TheWatcher();
  std::unique_lock lock(w.mutex);
  auto at = w.watches.find(watch);
  if (at != w.watches.end()) {
    const int wd = at->second.wd;
    w.watches.erase(at);
    if (auto ids = w.byWd.find(wd); ids != w.byWd.end()) {
      std::erase(ids->second, watch);
      // The kernel watch goes only with the last id that shares it.
      if (ids->second.empty()) {
        inotify_rm_watch(w.fd, wd);
        w.byWd.erase(ids);
      }
    }
  }
  // Called from within a report, the wait below would never end, as only this thread resets
  // reporting.
  if (std::this_thread::get_id() == w.reader) return;
  w.reported.wait(lock, [&] { return w.reporting != watch; });
}

}  // namespace platform
