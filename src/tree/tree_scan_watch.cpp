// The tree follows the disk: the directories of its expanded branches are watched, and what
// another program makes, removes or renames there reaches the records in place; a file
// window whose directory goes is sent to the nearest parent still there.
#include <QTreeView>
#include <cstring>
#include <QTimer>
#include <deque>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/file_job.h"
#include "core/worker.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/directory_watch.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/environment.h"
#include "platform/fixed_text.h"
#include "platform/pm.h"
#include "resources/message_ids.h"
#include "settings/settings.h"
#include "tree/drives.h"
#include "tree/tree_scan.h"
#include "tree/tree_services.h"
#include "tree/tree_state.h"

namespace {

// What the scan would list as a directory of the tree (no links, no dot names, the same file
// system).
constexpr ULONG kBranchAttributes = MUST_HAVE_DIRECTORY | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY |
                                    FILE_ARCHIVED | FIND_NOFOLLOW_LINKS | FIND_SAME_FILE_SYSTEM |
                                    FIND_STAT_ATTRIBUTES_ONLY;

struct BranchChange {
  std::string name;
  bool directory;  // is a directory of the tree now
};

// The watches of one window's expanded branches, by full path (GUI thread).
struct BranchReport {
  std::string path;
  std::vector<BranchChange> changes;
  std::vector<std::pair<std::string, std::string>> renames;
};

struct Branches {
  std::map<std::string, ULONG> watches;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Reports in their order, held while work on the window (a directory operation, a scan)
  // holds records of its tree.
  std::deque<BranchReport> held;
  bool retryPending = false;
  ~Branches() {
    *alive = false;
    for (const auto& [path, watch] : watches) platform::StopWatch(watch);
  }
};

std::map<FileWindowData*, std::unique_ptr<Branches>>& AllBranches() {
  static auto* all = new std::map<FileWindowData*, std::unique_ptr<Branches>>;
  return *all;
}

bool Below(const TreeRecord* r, const TreeRecord* top) {
  for (; r; r = r->parent)
    if (r == top) return true;
  return false;
}

void WriteTreeCount(FileWindowData* window) {
  TreeState& state = TreeStateOf(window);
  if (!g_windows || !g_windows->treePane || !state.treeCountId) return;
  char text[32];
  FormatDirectoryCount(state.directoryCount, text);
  WinSetDlgItemText(g_windows->treePane, state.treeCountId, text);
}

void StopBranch(Branches& branches, const std::string& path) {
  auto at = branches.watches.find(path);
  if (at == branches.watches.end()) return;
  platform::StopWatch(at->second);
  branches.watches.erase(at);
}

void WatchBranch(FileWindowData* window, Branches& branches, const std::string& path);

// GUI thread: the report of one branch into the window's tree.
void ApplyBranch(FileWindowData* window, const std::string& path, const std::vector<BranchChange>& changes,
                 const std::vector<std::pair<std::string, std::string>>& renames) {
  TreeState& state = TreeStateOf(window);
  TreeModel* model = state.treeModel;
  auto& all = AllBranches();
  auto mine = all.find(window);
  if (!model || !model->Root() || mine == all.end()) return;
  TreeRecord* parent = TreeRecordOfPath(model->Root(), path);
  if (!parent) {
    StopBranch(*mine->second, path);  // the branch left the tree
    return;
  }
  std::unordered_map<std::string, bool> directoryNow;
  for (const BranchChange& c : changes) directoryNow[c.name] = c.directory;
  auto isDirectory = [&](const std::string& name) {
    auto found = directoryNow.find(name);
    return found != directoryNow.end() && found->second;
  };
  const bool keepCase = g_settings && g_settings->mixedCase != 0;
  auto shownName = [keepCase](std::string name) {
    if (!keepCase)
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return name;
  };
  // The children by their names on the disk, for lookups that do not grow with the branch.
  std::unordered_map<std::string, TreeRecord*> children;
  children.reserve(parent->children.size());
  for (auto& child : parent->children) {
    const char* slash = std::strrchr(child->fullPath, '\\');
    children.emplace(slash ? slash + 1 : child->fullPath, child.get());
  }
  auto childNamed = [&](const std::string& name) -> TreeRecord* {
    auto found = children.find(name);
    return found == children.end() ? nullptr : found->second;
  };
  bool counted = false;
  for (const auto& [from, to] : renames) {
    TreeRecord* record = childNamed(from);
    if (!record || childNamed(to) || !isDirectory(to)) continue;
    std::string full;
    if (platform::JoinPath(path.c_str(), to, full) != NO_ERROR || full.size() >= CCHMAXPATH) continue;
    const std::string old = record->fullPath;
    model->Rename(record, shownName(to).c_str(), full.c_str());
    children.erase(from);
    children[to] = record;
    if (QTreeView* view = qobject_cast<QTreeView*>(window->treeContainer))
      if (view->isExpanded(model->IndexOf(record))) WatchBranch(window, *mine->second, full);
    StopBranch(*mine->second, old);
  }
  std::vector<std::pair<std::string, std::string>> added;
  std::vector<TreeRecord*> gone;
  ULONG removed = 0;
  for (const BranchChange& c : changes) {
    TreeRecord* record = childNamed(c.name);
    if (c.directory && !record) {
      std::string full;
      if (!platform::IsNameUsable(c.name) || platform::JoinPath(path.c_str(), c.name, full) != NO_ERROR ||
          full.size() >= CCHMAXPATH)
        continue;
      added.emplace_back(shownName(c.name), full);
    } else if (!c.directory && record) {
      // The window's pointers into what goes are let go; they are compared, never followed,
      // since one may be stale already.
      for (const TreeRecord* r = record; r && Below(r, record); r = NextInPreOrder(r)) {
        ++removed;
        if (r == state.selectedRecord) state.selectedRecord = nullptr;
        if (r == state.recentRecord) state.recentRecord = nullptr;
        if (r == state.directoryRecord) state.directoryRecord = nullptr;
      }
      StopBranch(*mine->second, record->fullPath);
      gone.push_back(record);
      children.erase(c.name);
    }
  }
  if (!added.empty() || !gone.empty()) {
    const ULONG made = ULONG(model->ChangeChildren(parent, added, std::move(gone)).size());
    state.directoryCount = state.directoryCount + made > removed ? state.directoryCount + made - removed : 1;
    counted = true;
  }
  if (counted && window->dialog && g_windows && window->dialog == g_windows->activeFileWindow) WriteTreeCount(window);
}

// GUI thread: the held reports in order, once the window is free.
void ApplyHeld(FileWindowData* window, const std::shared_ptr<bool>& alive) {
  auto& all = AllBranches();
  auto mine = all.find(window);
  if (mine == all.end()) return;
  Branches& branches = *mine->second;
  if (BusyMark(*window) != 0) {
    if (branches.retryPending) return;
    branches.retryPending = true;
    QTimer::singleShot(static_cast<int>(platform::kWatchReportInterval), [window, alive] {
      if (!*alive) return;
      auto& all = AllBranches();
      if (auto mine = all.find(window); mine != all.end()) mine->second->retryPending = false;
      ApplyHeld(window, alive);
    });
    return;
  }
  while (!branches.held.empty()) {
    BranchReport report = std::move(branches.held.front());
    branches.held.pop_front();
    ApplyBranch(window, report.path, report.changes, report.renames);
    // The branches may have gone with what the report removed.
    if (!*alive || AllBranches().find(window) == AllBranches().end()) return;
  }
}

void WatchBranch(FileWindowData* window, Branches& branches, const std::string& path) {
  if (branches.watches.count(path)) return;
  std::string native;
  if (platform::ToNativePath(path, native) != NO_ERROR) return;
  std::shared_ptr<bool> alive = branches.alive;
  auto report = [window, alive, path](platform::DirectoryChanges&& changes) {
    if (changes.gone) {
      WinPostToGui([window, alive, path] {
        if (!*alive) return;
        auto& all = AllBranches();
        if (auto mine = all.find(window); mine != all.end()) mine->second->watches.erase(path);
      });
      return;
    }
    auto found = std::make_shared<std::vector<BranchChange>>();
    for (const std::string& name : changes.names) {
      FILEFINDBUF3 entry;
      const bool directory = name[0] != '.' && DosFindEntry(path.c_str(), name, kBranchAttributes, &entry) == NO_ERROR;
      found->push_back({name, directory});
    }
    auto report = std::make_shared<BranchReport>();
    report->path = path;
    report->changes = std::move(*found);
    report->renames = std::move(changes.renames);
    WinPostToGui([window, alive, report] {
      if (!*alive) return;
      auto& all = AllBranches();
      auto mine = all.find(window);
      if (mine == all.end()) return;
      mine->second->held.push_back(std::move(*report));
      ApplyHeld(window, alive);
    });
  };
  ULONG watch = 0;
  switch (platform::WatchDirectory(native, std::move(report), &watch)) {
    case platform::WatchStart::Watching: branches.watches[path] = watch; break;
    case platform::WatchStart::LimitReached: SayWatchLimitOnce(path.c_str()); break;
    case platform::WatchStart::Failed: break;
  }
}

// GUI thread: the directory the window showed is gone; the window goes to what is left of it.
void DirectoryGone(FileWindowData* window) {
  // Made again before the report came (a directory removed and made anew at once): no worker
  // takes the window for nothing, where a drop or a command may be on its way to it.
  if (platform::IsDirectory(window->directory)) return;
  StartWorker(
      [window] {
        const ActivityHold hold(window->activity.BeginWhenIdle(DRIVE_BUSY));
        if (platform::IsDirectory(window->directory)) return;  // made again meanwhile
        // As when the window is shown with its directory gone: the warning, the nearest parent.
        const bool active = !g_windows || !g_windows->activeFileWindow || window->dialog == g_windows->activeFileWindow;
        if (active && CurrentTreeServices().showWindowTree) {
          CurrentTreeServices().showWindowTree(window, false);
          return;
        }
        ReportWarning(msg::PathNotFound);
        if (!MoveToExistingDirectory(window)) return;
        WinSendToGui([window] {
          TreeState& state = TreeStateOf(window);
          state.selectedRecord = state.directoryRecord;
          if (state.selectedRecord) CopyText(state.treeDirectory, state.selectedRecord->fullPath);
        });
        ReadDirectory(window);
      },
      kWorkStack);
}

}  // namespace

void InstallTreeWatch() { SetWatchedDirectoryGone(DirectoryGone); }

void FollowTreeBranches(FileWindowData* window) {
  QTreeView* view = qobject_cast<QTreeView*>(window->treeContainer);
  TreeModel* model = TreeStateOf(window).treeModel;
  if (!view || !model) return;
  auto& all = AllBranches();
  if (all.count(window)) return;
  Branches* branches = (all[window] = std::make_unique<Branches>()).get();
  QObject::connect(view, &QTreeView::expanded, view, [window, branches](const QModelIndex& index) {
    if (TreeRecord* record = TreeModel::RecordAt(index)) WatchBranch(window, *branches, record->fullPath);
  });
  QObject::connect(view, &QTreeView::collapsed, view, [branches](const QModelIndex& index) {
    if (TreeRecord* record = TreeModel::RecordAt(index)) StopBranch(*branches, record->fullPath);
  });
  // A new tree drops every watch; its branches are watched again as the view expands them.
  QObject::connect(model, &QAbstractItemModel::modelReset, view, [branches] {
    for (const auto& [path, watch] : branches->watches) platform::StopWatch(watch);
    branches->watches.clear();
  });
  QObject::connect(view, &QObject::destroyed, [window] { AllBranches().erase(window); });
}
