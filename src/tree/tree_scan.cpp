/*
 * Reads the directories of a drive into a tree of records and puts that tree into a window's view.
 * LoadDriveTree leads: it empties the window, fills a separate TreeRecords from the cache or by
 * ScanDrive, then moves the finished tree into the model on the GUI thread and has it shown. While
 * treeBuild points to such a tree, InsertTreeRecord appends to it; otherwise it goes through the
 * model. RescanWindow sets scanRequest, which makes the load pass over the cache and store the new
 * result. After a scan, MirrorTree copies the tree to the other window if that one is on the same
 * drive.
 */
#include "tree/tree_scan.h"

#include <QCoreApplication>
#include <QTreeView>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/app_records.h"
#include "core/window_ids.h"
#include "core/worker.h"
#include "core/file_job.h"
#include "filewin/file_record.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/threads.h"
#include "settings/settings.h"
#include "tree/drives.h"
#include "tree/tree_services.h"
#include "tree/tree_state.h"

namespace {

// Directories only (read-only, hidden, system and archived ones too, so their stored attributes
// need not be read); a link to a directory is not one, and the search stays on the drive's file
// system.
constexpr ULONG kScanAttributes = MUST_HAVE_DIRECTORY | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM |
                                  FILE_DIRECTORY | FILE_ARCHIVED | FIND_NOFOLLOW_LINKS | FIND_SAME_FILE_SYSTEM |
                                  FIND_STAT_ATTRIBUTES_ONLY;

bool IsActive(const FileWindowData* window) {
  // The dialog is tested by itself, since a window without one would otherwise equal an
  // activeFileWindow that is null.
  return g_windows && window->dialog && window->dialog == g_windows->activeFileWindow;
}

FileWindowData* OtherWindow(const FileWindowData* window) {
  if (window == g_fileWindow1) return g_fileWindow2;
  if (window == g_fileWindow2) return g_fileWindow1;
  return nullptr;
}

FileWindowData* WindowOfContainer(USHORT containerId) {
  for (FileWindowData* w : {g_fileWindow1, g_fileWindow2})
    if (w && TreeStateOf(w).treeContainerId == containerId) return w;
  return nullptr;
}

// Folds the letter's case first. LoadDriveTree reads these drives anew each time and keeps them
// out of the cache.
bool IsDiskette(const char* driveRoot) {
  char letter = char(driveRoot[0] & ~0x20);
  return letter == 'A' || letter == 'B';
}

QTreeView* ViewOf(const FileWindowData* window) { return qobject_cast<QTreeView*>(window->treeContainer); }

void WriteCount(FileWindowData* window, ULONG count) {
  TreeState& state = TreeStateOf(window);
  if (!g_windows || !g_windows->treePane || !state.treeCountId) return;
  char text[32];
  FormatDirectoryCount(count, text);
  WinSetDlgItemText(g_windows->treePane, state.treeCountId, text);
}

// The count static follows every directory found; updates that pile up while the GUI thread is
// busy fold into one showing the newest count.
void ShowCount(FileWindowData* window, ULONG count) {
  TreeState& state = TreeStateOf(window);
  // Stored before the flag is looked at, so an update already waiting shows this count. If 41, 42
  // and 43 arrive while the GUI thread is busy, one update runs and writes 43.
  state.shownCount.store(count, std::memory_order_relaxed);
  if (!g_windows || !g_windows->treePane) return;
  if (state.countPosted.exchange(1)) return;
  WinPostToGui([window, &state] {
    // Lowered before the count is read: a count that comes after the read then posts its own
    // update. Lowered afterwards, the last count could stay unshown. The state is held by
    // reference and must outlive the queued call.
    state.countPosted.store(0);
    WriteCount(window, state.shownCount.load(std::memory_order_relaxed));
  });
}

// Changes only A to Z; other bytes, accented letters among them, stay as they are.
void LowerAscii(char* text) {
  for (; *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = char(*text + 32);
}

// Shared by all levels of one scan, so the large find buffer exists once and not in every stack
// frame.
struct ScanContext {
  FileWindowData* window;
  TreeState* state;
  bool keepCase;
  FILEFINDBUF3 find;
};

// Depth-first: the children of parent, whose full path is path, each followed by its subtree.
void ScanDirectory(ScanContext& c, TreeRecord* parent, std::string& path) {
  // The path is one string extended and cut back in place; every exit restores it to base.
  // "C:\DOS" has base 6 and stem 7 and is searched as "C:\DOS\*.*", while "C:\" already ends in a
  // backslash and keeps base and stem equal. The path must not be empty.
  const std::size_t base = path.size();
  if (path.back() != '\\') path.push_back('\\');
  const std::size_t stem = path.size();
  path += "*.*";
  HDIR handle = HDIR_CREATE;
  ULONG count = 1;
  std::memset(&c.find, 0, sizeof c.find);
  APIRET rc = DosFindFirst(path.c_str(), &handle, kScanAttributes, &c.find, sizeof c.find, &count, FIL_STANDARD);
  path.resize(stem);
  if (rc != NO_ERROR) {
    path.resize(base);
    return;  // cannot be searched: stays without children
  }
  while (count == 1) {
    // Names that begin with a dot are left out, which covers "." and "..". The length test keeps
    // room for the closing null within CCHMAXPATH.
    const char* found = c.find.achName;
    // A name with a backslash would read as a path of other directories.
    if (found[0] != '.' && platform::IsNameUsable(found) && stem + c.find.cchName < CCHMAXPATH) {
      // A copy, because the shown name may be lowered while the full path keeps the case found on
      // the drive.
      char name[CCHMAXPATHCOMP];
      std::memcpy(name, found, std::size_t(c.find.cchName) + 1);
      path.append(name, c.find.cchName);
      if (!c.keepCase) LowerAscii(name);
      if (TreeRecord* record = InsertTreeRecord(c.window, parent, name, path.c_str())) {
        ShowCount(c.window, ++c.state->directoryCount);
        // The call overwrites c.find, so nothing of this entry may be read from it afterwards. The
        // search handle of this level stays open meanwhile, one for each level of depth.
        ScanDirectory(c, record, path);
      }
      path.resize(stem);
    }
    // Asks for one entry again, as the call writes the number it delivered into count.
    count = 1;
    if (DosFindNext(handle, &c.find, sizeof c.find, &count) != NO_ERROR) break;
  }
  DosFindClose(handle);
  path.resize(base);
}

void MarkExpanded(TreeRecord* root) {
  for (TreeRecord* r = root; r; r = NextInPreOrder(r))
    if (!r->children.empty()) r->expanded = true;
}

// Expands in the view every record that wants it, parents first.
void ApplyExpansion(FileWindowData* window) {
  QTreeView* view = ViewOf(window);
  TreeModel* model = TreeStateOf(window).treeModel;
  if (!view || !model || !model->Root()) return;
  for (TreeRecord* r = model->Root(); r; r = NextInPreOrder(r))
    if (r->expanded) view->expand(model->IndexOf(r));
}

bool MatchesPrefix(const char* name, const char* component, std::size_t n, bool ignoreCase) {
  return ignoreCase ? strncasecmp(name, component, n) == 0 : std::strncmp(name, component, n) == 0;
}

// Copies names and paths but not the expansion marks, which MirrorTree sets by the target's own
// mode. The caller counts the root; this adds one for each record below it.
void CopyTree(FileWindowData* target, TreeRecords& tree, TreeRecord* to, const TreeRecord* from) {
  for (const auto& child : from->children) {
    TreeRecord* copy = AppendTreeRecord(tree, to, child->name, child->fullPath);
    if (!copy) continue;
    ++TreeStateOf(target).directoryCount;
    CopyTree(target, tree, copy, child.get());
  }
}

// The active window is shown whole; the other one gets its count, its selection and its files.
void ShowLoadedTree(FileWindowData* window, bool active, bool readFiles) {
  // readFiles matters only here: the other window's files are read in every case.
  if (active) {
    if (auto show = CurrentTreeServices().showWindowTree) show(window, readFiles);
    return;
  }
  TreeState& state = TreeStateOf(window);
  WinSendToGui([&] {
    WriteCount(window, state.directoryCount);
    state.selectedRecord = state.directoryRecord;
    if (state.selectedRecord) CopyText(state.treeDirectory, state.selectedRecord->fullPath);
    SelectTreeRecord(window, state.selectedRecord);
  });
  if (auto scroll = CurrentTreeServices().scrollTreeToRecord) scroll(window);
  ReadDirectory(window);
}

}  // namespace

void RescanWindow(FileWindowData* window) {
  TreeState& state = TreeStateOf(window);
  // One drive change or rescan on a window at a time.
  const ActivityHold scan(window->activity.BeginWhenIdle(DRIVE_BUSY));
  if (state.selectedDrive[0]) CopyText(window->driveRoot, FieldText(state.selectedDrive));
  // If the drive cannot be selected, the tree already shown is left alone.
  if (SelectDrive(window) == NO_ERROR) {
    QueryWindowDirectory(window);
    // The scan runs at idle priority to leave the processor to the rest of the program. The second
    // call sets the thread back, so the two must stay a pair.
    DosSetPriority(PRTYS_THREAD, 1 /* idle time */, 31, 0);
    state.scanRequest = 1;
    LoadDriveTree(window, true);
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  }
}

// The buffer must hold 32 bytes. The number is padded to four places: 7 becomes "   7
// Directories".
void FormatDirectoryCount(ULONG count, char* text) { std::snprintf(text, 32, "%4u Directories", count); }

TreeModel* AttachTreeModel(FileWindowData* window) {
  TreeState& state = TreeStateOf(window);
  // Tested again on the GUI thread: two threads may both find no model here, but their trips run
  // one after the other, and the second then keeps the first one's model.
  if (state.treeModel) return state.treeModel;
  WinSendToGui([window, &state] {
    if (state.treeModel) return;
    QTreeView* view = ViewOf(window);
    if (view) {
      const USHORT id = WinQueryWindowUShortId(view);
      if (id == ID_TREE_CONTAINER1 || id == ID_TREE_CONTAINER2) {
        state.treeContainerId = id;
        state.treeCountId = id == ID_TREE_CONTAINER1 ? ID_TREE_COUNT1 : ID_TREE_COUNT2;
      }
    }
    // Without a tree view the window's dialog owns the model, or failing that the application.
    QObject* owner = view ? static_cast<QObject*>(view) : window->dialog ? static_cast<QObject*>(window->dialog)
                                                                         : QCoreApplication::instance();
    state.treeModel = new TreeModel(owner);
    if (view) view->setModel(state.treeModel);
    FollowTreeBranches(window);
  });
  return state.treeModel;
}

TreeRecord* InsertTreeRecord(FileWindowData* window, TreeRecord* parent, const char* name, const char* fullPath) {
  TreeState& state = TreeStateOf(window);
  TreeRecord* record = nullptr;
  // A tree under construction belongs to the worker and needs no trip to the GUI thread. The model
  // does, and takes no record without a parent, so a root can only be inserted while treeBuild is
  // set.
  if (state.treeBuild) {
    record = AppendTreeRecord(*state.treeBuild, parent, name, fullPath);
  } else if (parent && state.treeModel) {
    WinSendToGui([&] { record = state.treeModel->Insert(parent, name, fullPath); });
  }
  if (record) state.recentRecord = record;
  return record;
}

void ScanDrive(FileWindowData* window, bool keepCase) {
  TreeState& state = TreeStateOf(window);
  TreeRecords* tree = state.treeBuild;
  // The root must have been inserted beforehand; the scan only hangs children under it.
  if (!tree || !tree->root) return;
  const std::string drive(FieldText(window->driveRoot).substr(0, 2));
  // The root counts as the first directory.
  state.directoryCount = 1;
  if (g_flags) g_flags->infoShowing = 1;
  ReportStatusText(("Scanning Drive " + drive).c_str());
  auto context = std::make_unique<ScanContext>();
  context->window = window;
  context->state = &state;
  context->keepCase = keepCase;
  std::string path(tree->root->fullPath);
  ScanDirectory(*context, tree->root.get(), path);
  // On a drive without subdirectories the scan itself reports nothing, so the 1 is shown from
  // here.
  ShowCount(window, state.directoryCount);
  if (g_flags) g_flags->infoShowing = 0;
  ClearMessageLine();
}

TreeRecord* FindTreeRecord(const TreeRecord* root, const char* fullPath) {
  if (!root || !fullPath) return nullptr;
  const char* slash = std::strrchr(fullPath, '\\');
  // "C:\DOS\BIN" gives "BIN". For "C:\" nothing follows the last backslash, so the whole text is
  // used, which is also the name of the root record.
  const char* component = slash && slash[1] ? slash + 1 : fullPath;
  const std::size_t n = std::strlen(component);
  // The whole tree is searched in exact case first, so of two directories that differ only in case
  // the right one is found. Names lowered by the scan turn up in the second pass. The name test is
  // only a prefilter: "BIN" lets "BINARIES" through, and the full path then rejects it.
  for (bool ignoreCase : {false, true}) {
    for (const TreeRecord* r = root; r; r = NextInPreOrder(r)) {
      if (!MatchesPrefix(r->name, component, n, ignoreCase)) continue;
      if (ignoreCase ? strcasecmp(r->fullPath, fullPath) == 0 : std::strcmp(r->fullPath, fullPath) == 0)
        return const_cast<TreeRecord*>(r);
    }
  }
  // The last resort is the selected record, so a result need not have the path that was asked for.
  for (const TreeRecord* r = root; r; r = NextInPreOrder(r))
    if ((r->emphasis & (CRA_CURSORED | CRA_SELECTED)) == (CRA_CURSORED | CRA_SELECTED)) return const_cast<TreeRecord*>(r);
  return nullptr;
}

TreeRecord* FindTreeRecord(USHORT containerId, const char* fullPath) {
  FileWindowData* window = WindowOfContainer(containerId);
  TreeModel* model = window ? TreeStateOf(window).treeModel : nullptr;
  return model ? FindTreeRecord(model->Root(), fullPath) : nullptr;
}

void SelectTreeRecord(FileWindowData* window, TreeRecord* record) {
  TreeModel* model = TreeStateOf(window).treeModel;
  if (!model) return;
  // Clears the marks in the whole tree, not just on the record last selected, so that one record
  // at most carries them. A null record leaves the tree with none.
  for (TreeRecord* r = model->Root(); r; r = NextInPreOrder(r)) r->emphasis &= ~(CRA_CURSORED | CRA_SELECTED);
  if (!record) return;
  record->emphasis |= CRA_CURSORED | CRA_SELECTED;
  // The marks are set even without a view. The calls in this code come from within a trip to the
  // GUI thread, which the view below requires.
  for (TreeRecord* r = record; r; r = r->parent) r->expanded = true;
  if (QTreeView* view = ViewOf(window)) {
    const QModelIndex index = model->IndexOf(record);
    for (TreeRecord* r = record; r; r = r->parent) view->expand(model->IndexOf(r));
    view->setCurrentIndex(index);
    view->scrollTo(index);
  }
}

void MirrorTree(USHORT sourceContainerId) {
  FileWindowData* source = WindowOfContainer(sourceContainerId);
  FileWindowData* target = source ? OtherWindow(source) : nullptr;
  if (!target || !TreeStateOf(source).treeModel || !AttachTreeModel(target)) return;
  TreeState& to = TreeStateOf(target);
  // Reading the source and filling the target in one trip keeps the GUI thread from changing
  // either tree in between.
  WinSendToGui([&] {
    const TreeRecord* sourceRoot = TreeStateOf(source).treeModel->Root();
    if (!sourceRoot) return;
    TreeRecords tree;
    TreeRecord* root = AppendTreeRecord(tree, nullptr, sourceRoot->name, sourceRoot->name);
    to.directoryCount = 1;
    CopyTree(target, tree, root, sourceRoot);
    SortTreeRecords(root);
    root->expanded = true;
    if (to.expandedMode) MarkExpanded(root);
    // Looked up before the tree is moved and used after, so Adopt must keep the records at their
    // addresses.
    TreeRecord* found = FindTreeRecord(root, target->directory);
    to.treeModel->Adopt(std::move(tree));
    to.directoryRecord = to.selectedRecord = found;
    ApplyExpansion(target);
    SelectTreeRecord(target, found);
    WriteCount(target, to.directoryCount);
  });
}

bool LoadDriveTree(FileWindowData* window, bool readFiles) {
  if (!window) return false;
  TreeState& state = TreeStateOf(window);
  const std::string drive(FieldText(window->driveRoot).substr(0, 2));
  const bool active = IsActive(window);
  TreeModel* model = nullptr;
  // The windows emptied in one trip to the GUI thread: this worker waits for each trip.
  WinSendToGui([&] {
    if (active && g_windows && g_windows->drivePane) WinSetWindowText(g_windows->drivePane, drive.c_str());
    model = AttachTreeModel(window);
    // Dropped before the model is cleared, so that none of them points to a record that is gone.
    state.directoryRecord = state.selectedRecord = state.recentRecord = nullptr;
    if (state.treeModel) state.treeModel->Clear();
    if (!state.expandOnly) {
      ClearFileWindow(window);
      if (window->dialog) WinSetWindowText(window->dialog, "");
      if (active && g_windows && g_windows->treePane) WinSetWindowText(g_windows->treePane, "Reading...");
    }
  });

  TreeRecords tree;
  // Points to a local variable and must be null again before the tree is moved or the function
  // ends.
  state.treeBuild = &tree;
  const bool diskette = IsDiskette(window->driveRoot);
  bool mirror = false;
  const bool keepCase = g_settings ? g_settings->mixedCase != 0 : true;
  // The cache serves ordinary drives only when no scan was asked for.
  if (!state.scanRequest && !diskette) {
    if (auto load = CurrentTreeServices().loadTreeFromCache) load(window);
  } else {
    DosSetCurrentDir(window->driveRoot);
    InsertTreeRecord(window, nullptr, window->driveRoot, window->driveRoot);
    ScanDrive(window, keepCase);
    FileWindowData* other = OtherWindow(window);
    // Only a real scan is mirrored, to keep two windows on one drive from showing different trees.
    mirror = other && other->driveNumber == window->driveNumber;
  }
  if (!tree.root) {
    // Never worse than the root alone.
    InsertTreeRecord(window, nullptr, window->driveRoot, window->driveRoot);
    state.directoryCount = 1;
  }
  SortTreeRecords(tree.root.get());
  tree.root->expanded = true;
  if (state.expandedMode) MarkExpanded(tree.root.get());
  TreeRecord* found = FindTreeRecord(tree.root.get(), window->directory);
  state.treeBuild = nullptr;
  // A tree that came from the cache is not written back. Storing has to come before the tree is
  // moved into the model below.
  const bool save = state.scanRequest && !diskette;
  if (auto store = CurrentTreeServices().saveTreeCache; save && store) store(window, tree.root.get());

  WinSendToGui([&] {
    if (state.treeModel) {
      state.treeModel->Adopt(std::move(tree));
      state.directoryRecord = state.selectedRecord = found;
      ApplyExpansion(window);
    }
  });
  if (mirror) MirrorTree(state.treeContainerId);
  ShowLoadedTree(window, active, readFiles);
  if (g_windows && g_windows->activeFileWindow) {
    HWND focus = g_windows->activeFileWindow;
    WinSendToGui([focus] { WinSetFocus(HWND_DESKTOP, focus); });
  }
  ClassifyDrive(window);
  // Cleared only at the end, because the choice of source and the decision to save both read it.
  state.scanRequest = 0;
  // Tells that the window has a model, not that the drive could be read.
  return model != nullptr;
}

// ScanDirectory calls itself once per level on this worker's stack; the limit on path length also
// limits that depth.
bool StartRescanThread(FileWindowData* window) {
  return StartWorker([window] { RescanWindow(window); }, kWorkStack);
}
