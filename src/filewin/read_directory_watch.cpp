// Following the directory a file window shows.
#include "filewin/read_directory.h"

#include <QAbstractItemView>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/file_job.h"
#include "core/worker.h"
#include "filewin/drive_space.h"
#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/panel_fields.h"
#include "messages/messages.h"
#include "platform/directory_watch.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/find_match.h"
#include "platform/pm.h"
#include "resources/message_ids.h"

namespace {

// What one report comes to, made off the GUI thread: the names that are no longer shown as
// they were, with what each is now (present) or that it is gone.
struct Update {
  ULONG generation = 0;
  std::vector<FileRecord> present;  // names point into nameStore
  std::vector<std::unique_ptr<char[]>> nameStore;
  std::vector<std::string> gone;
  std::vector<std::pair<std::string, std::string>> renames;
};

// The listing's rules of the window's last read: what a reported name is asked with. Each change
// of the filter comes with a read, so they follow it; the reader thread never reads the records.
struct ListingRules {
  ULONG mask = 0;
  bool deferred = false;
  std::string pattern = "*";
};

// What outlives the window's part for the reports posted to the GUI thread.
struct Life {
  std::mutex rulesMutex;
  ListingRules rules;
  std::atomic<bool> alive{true};
  std::atomic<ULONG> generation{0};
  std::atomic<bool> reading{false};
  std::vector<std::shared_ptr<Update>> waiting;  // GUI thread
  // Reports on their way to the GUI thread: however many pile up while it is busy, they are
  // applied as one.
  std::mutex queueMutex;
  std::vector<std::shared_ptr<Update>> queue;
  bool drainPosted = false;
  bool retryPending = false;  // GUI thread: a look again once the window is free
};

struct WindowWatch : WindowPart {
  std::mutex mutex;
  ULONG watch = 0;
  std::string directory;  // drive form, of the watch
  std::shared_ptr<Life> life = std::make_shared<Life>();
  ~WindowWatch() override {
    life->alive = false;
    platform::StopWatch(watch);
  }
};

WindowWatch& WatchOf(FileWindowData* window) {
  if (WindowPart* part = window->watchPart.Get()) return static_cast<WindowWatch&>(*part);
  return static_cast<WindowWatch&>(*window->watchPart.Fill(std::make_unique<WindowWatch>()));
}

std::atomic<WatchedDirectoryGone> g_gone{nullptr};
constexpr int kRetryInterval = static_cast<int>(platform::kWatchReportInterval);
// The drives (bit 0 = A:) that have said their watches ran out.
std::atomic<ULONG> g_limitTold{0};

// The rules as ReadDirectory lists with them.
ListingRules CurrentRules() {
  ListingRules rules;
  if (!g_globals) return rules;
  const ULONG attributes = std::atomic_ref<ULONG>(g_globals->searchAttributes).load();
  rules.deferred = (attributes & (FILE_HIDDEN | FILE_SYSTEM)) == (FILE_HIDDEN | FILE_SYSTEM) &&
                   (attributes & (MUST_HAVE_HIDDEN | MUST_HAVE_SYSTEM | (FILE_ARCHIVED << 8))) == 0;
  rules.mask = (attributes & ~ULONG(FILE_DIRECTORY)) | FIND_DIRECTORY_LINKS | (rules.deferred ? FIND_STAT_ATTRIBUTES_ONLY : 0);
  rules.pattern = g_globals->filterPattern;
  return rules;
}

void RecordFromEntry(const FILEFINDBUF3& entry, bool deferred, FileRecord& record) {
  record = FileRecord{};
  SetRecordFromEntry(entry, deferred, record);
}

// Reader thread: each touched name asked of the file system as the window's listing would see it.
std::shared_ptr<Update> Examine(const std::string& directory, ULONG generation, const ListingRules& rules,
                                platform::DirectoryChanges& changes) {
  auto update = std::make_shared<Update>();
  update->generation = generation;
  update->renames = std::move(changes.renames);
  const bool deferred = rules.deferred;
  const ULONG mask = rules.mask;
  const std::string& pattern = rules.pattern;
  const bool matchAll = pattern == "*" || pattern == "*.*";
  std::vector<FILEFINDBUF3> entries;
  std::size_t nameBytes = 0;
  for (const std::string& name : changes.names) {
    FILEFINDBUF3 entry;
    if ((matchAll || platform::MatchWildcard(pattern, name)) &&
        DosFindEntry(directory.c_str(), name, mask, &entry) == NO_ERROR) {
      entries.push_back(entry);
      nameBytes += entry.cchName + 1u;
    } else {
      update->gone.push_back(name);
    }
  }
  update->present.resize(entries.size());
  update->nameStore.emplace_back(new char[nameBytes ? nameBytes : 1]);
  char* at = update->nameStore.back().get();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FileRecord& record = update->present[i];
    RecordFromEntry(entries[i], deferred, record);
    std::memcpy(at, entries[i].achName, entries[i].cchName);
    at[entries[i].cchName] = '\0';
    record.name = at;
    record.nameLength = entries[i].cchName;
    at += entries[i].cchName + 1u;
  }
  return update;
}

bool ShowsPanel(const FileWindowData* window) {
  return !g_windows || !g_windows->activeFileWindow || g_windows->activeFileWindow == window->dialog;
}

// GUI thread: the update into the window's records.
void Apply(FileWindowData* window, Update& update) {
  FileListModel* model = window->model;
  if (!model) return;
  const FileRecord* cursoredBefore = model->Cursored();
  const std::uint64_t selectedBefore = model->Selection().Bytes();
  bool cursoredChanged = false;
  std::uint64_t bytes = window->totalBytes;
  const USHORT sortKey = window->sortKey;
  const FileComparator compare = ComparatorForKey(sortKey);
  const bool keyOfFields = compare == CompareBySize || compare == CompareByDate;
  std::vector<FileRecord*> resorted;

  // A rename keeps its record, and with it the cursor and the selection.
  for (const auto& [from, to] : update.renames) {
    FileRecord* record = model->RecordNamed(from);
    if (!record || model->RecordNamed(to)) continue;
    bool arrived = false;
    for (const FileRecord& now : update.present)
      if (std::string_view(now.name, now.nameLength) == to) arrived = true;
    if (!arrived) continue;
    model->RenameRecord(record, to);
    resorted.push_back(record);
    if (record == cursoredBefore) cursoredChanged = true;
  }

  std::vector<const FileRecord*> added;
  for (const FileRecord& now : update.present) {
    const std::string_view name(now.name, now.nameLength);
    if (FileRecord* record = model->RecordNamed(name)) {
      const std::uint64_t old = record->size;
      if (model->UpdateRecordFields(record, now)) {
        bytes = bytes - old + record->size;
        if (keyOfFields) resorted.push_back(record);
        if (record == cursoredBefore) cursoredChanged = true;
      }
      continue;
    }
    added.push_back(&now);
    bytes += now.size;
  }
  std::vector<FileRecord*> gone;
  for (const std::string& name : update.gone)
    if (FileRecord* record = model->RecordNamed(name)) {
      gone.push_back(record);
      bytes -= record->size;
    }
  if (gone.empty() && added.empty() && resorted.empty() && !cursoredChanged) return;

  FileRecordBatch batch;
  if (!added.empty()) batch = CopyIntoBatch(added);
  const bool wasEmpty = model->Count() == 0;
  // The record at the top of the view stays there: what came or went above it does not move
  // what the user looks at.
  QAbstractItemView* view = nullptr;
  if (FileContainer* container = ContainerOf(window)) view = container->CurrentView();
  const FileRecord* top = nullptr;
  int column = 0;
  if (view && view->model()) {
    const QModelIndex at = view->indexAt(QPoint(1, 1));
    if (at.isValid()) top = model->RecordAt(static_cast<ULONG>(at.row())), column = at.column();
  }
  const ULONG topRow = top ? top->row : 0;
  model->ApplyDiskChanges(std::move(gone), std::move(resorted), std::move(batch), compare);

  if (top && model->IndexOf(top).isValid() && top->row != topRow)
    view->scrollTo(view->model()->index(static_cast<int>(top->row), column), QAbstractItemView::PositionAtTop);
  const ULONG count = model->Count();
  // An empty window that gets files begins as a read does: the first one selected and cursored.
  if (wasEmpty && count != 0 && !model->Cursored()) model->SetEmphasis(model->First(), CRA_SELECTED | CRA_CURSORED, true);
  window->currentRecord = model->Cursored();
  window->fileCount = count;
  window->totalBytes = bytes;
  if (window->dialog) WinSetDlgItemText(window->dialog, window->statusLineId, TotalsLine(count, bytes).c_str());
  if (!ShowsPanel(window)) return;
  if (model->Cursored() != cursoredBefore) cursoredChanged = true;
  if (model->Selection().Bytes() != selectedBefore || cursoredChanged) ShowWindowFields(window);
}

// A later update over an earlier one: for a name in both, the later state counts.
void Merge(Update& into, Update& later) {
  std::unordered_set<std::string_view> touched;
  for (const FileRecord& now : later.present) touched.insert(std::string_view(now.name, now.nameLength));
  for (const std::string& name : later.gone) touched.insert(name);
  std::erase_if(into.present, [&](const FileRecord& r) { return touched.count(std::string_view(r.name, r.nameLength)) != 0; });
  std::erase_if(into.gone, [&](const std::string& name) { return touched.count(name) != 0; });
  into.present.insert(into.present.end(), later.present.begin(), later.present.end());
  for (std::string& name : later.gone) into.gone.push_back(std::move(name));
  for (auto& rename : later.renames) into.renames.push_back(std::move(rename));
  for (auto& store : later.nameStore) into.nameStore.push_back(std::move(store));
}

// GUI thread: the updates of the window's current watch, as one.
void ApplyAll(FileWindowData* window, Life& life, std::vector<std::shared_ptr<Update>>& updates) {
  std::shared_ptr<Update> all;
  for (auto& update : updates) {
    if (update->generation != life.generation) continue;
    if (!all)
      all = update;
    else
      Merge(*all, *update);
  }
  updates.clear();
  if (all) Apply(window, *all);
}

void Drain(FileWindowData* window, const std::shared_ptr<Life>& life);

// While an operation runs on the window it holds records of the window (its files); they are
// changed once it is done.
void RetryWhenFree(FileWindowData* window, const std::shared_ptr<Life>& life) {
  if (life->retryPending) return;
  life->retryPending = true;
  QTimer::singleShot(kRetryInterval, [window, life] {
    life->retryPending = false;
    if (life->alive) Drain(window, life);
  });
}

void Drain(FileWindowData* window, const std::shared_ptr<Life>& life) {
  std::vector<std::shared_ptr<Update>> updates;
  {
    std::lock_guard lock(life->queueMutex);
    updates.swap(life->queue);
    life->drainPosted = false;
  }
  if (!life->alive) return;
  const bool busy = BusyMark(*window) != 0;
  if (life->reading || busy) {
    if (busy && !life->reading) RetryWhenFree(window, life);
    // However long the window waits, what waits stays one update.
    for (auto& update : updates) life->waiting.push_back(std::move(update));
    std::vector<std::shared_ptr<Update>> held = std::move(life->waiting);
    life->waiting.clear();
    std::shared_ptr<Update> all;
    for (auto& update : held) {
      if (update->generation != life->generation) continue;
      if (!all)
        all = update;
      else
        Merge(*all, *update);
    }
    if (all) life->waiting.push_back(all);
    return;
  }
  for (auto& update : updates) life->waiting.push_back(std::move(update));
  std::vector<std::shared_ptr<Update>> all = std::move(life->waiting);
  life->waiting.clear();
  ApplyAll(window, *life, all);
}

void Reread(FileWindowData* window) {
  StartWorker(
      [window] {
        const ActivityHold hold(window->activity.BeginWhenIdle(OP_DRIVE));
        ReadDirectory(window);
      },
      kReadStack);
}

}  // namespace

void SayWatchLimitOnce(const char* path) {
  const ULONG drive = DriveNumberOfPath(path);
  const ULONG bit = drive >= 1 && drive <= 26 ? 1u << (drive - 1) : 0;
  if (bit && (g_limitTold.fetch_or(bit) & bit)) return;
  char format[160];
  char text[200];
  WinLoadMessage(0, nullptr, msg::WatchLimitReached, sizeof format, format);
  const char letter[2] = {drive >= 1 && drive <= 26 ? char('A' + drive - 1) : '?', '\0'};
  std::snprintf(text, sizeof text, format, letter);
  ReportWarningText(text);
}

void SetWatchedDirectoryGone(WatchedDirectoryGone handler) { g_gone = handler; }

void FollowWindowDirectory(FileWindowData* window) {
  WindowWatch& part = WatchOf(window);
  std::shared_ptr<Life> life = part.life;
  life->reading = true;
  {
    std::lock_guard lock(life->rulesMutex);
    life->rules = CurrentRules();
  }
  const std::string directory = window->directory;
  std::lock_guard lock(part.mutex);
  if (part.watch && part.directory == directory) return;
  platform::StopWatch(part.watch);
  part.watch = 0;
  part.directory = directory;
  const ULONG generation = ++life->generation;
  std::string native;
  if (directory.empty() || platform::ToNativePath(directory, native) != NO_ERROR) return;
  auto report = [window, life, directory, generation](platform::DirectoryChanges&& changes) {
    if (!life->alive || life->generation != generation) return;
    if (changes.gone || changes.overflowed) {
      const bool gone = changes.gone;
      WinPostToGui([window, life, generation, gone] {
        if (!life->alive || life->generation != generation) return;
        if (gone) {
          // Nothing more comes of this watch; the next read watches afresh.
          WindowWatch& part = WatchOf(window);
          {
            std::lock_guard lock(part.mutex);
            if (life->generation == generation) part.watch = 0;
          }
          if (WatchedDirectoryGone handler = g_gone) handler(window);
        } else {
          Reread(window);
        }
      });
      if (gone) return;
    }
    ListingRules rules;
    {
      std::lock_guard lock(life->rulesMutex);
      rules = life->rules;
    }
    std::shared_ptr<Update> update = Examine(directory, generation, rules, changes);
    {
      std::lock_guard lock(life->queueMutex);
      life->queue.push_back(std::move(update));
      if (life->drainPosted) return;
      life->drainPosted = true;
    }
    WinPostToGui([window, life] { Drain(window, life); });
  };
  switch (platform::WatchDirectory(native, std::move(report), &part.watch)) {
    case platform::WatchStart::Watching: break;
    case platform::WatchStart::LimitReached: SayWatchLimitOnce(directory.c_str()); break;
    case platform::WatchStart::Failed: break;
  }
}

void EndWindowRead(FileWindowData* window) {
  WindowWatch& part = WatchOf(window);
  std::shared_ptr<Life> life = part.life;
  life->reading = false;
  std::vector<std::shared_ptr<Update>> waiting = std::move(life->waiting);
  life->waiting.clear();
  ApplyAll(window, *life, waiting);
}

void HoldWindowUpdates(FileWindowData* window) { WatchOf(window).life->reading = true; }

void StopFollowingWindow(FileWindowData* window) {
  WindowWatch& part = WatchOf(window);
  std::lock_guard lock(part.mutex);
  ++part.life->generation;
  platform::StopWatch(part.watch);
  part.watch = 0;
  part.directory.clear();
}
