#include "tree/tree_cache.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/app_records.h"
#include "core/worker.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/dos_delete.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "platform/threads.h"
#include "resources/message_ids.h"
#include "settings/settings.h"
#include "tree/drives.h"
#include "tree/tree_model.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"

namespace {

constexpr ULONG kLabelSize = 12;

std::string AppName(const FileWindowData* window) {
  ULONG drive = window->driveNumber;
  if (drive < 1 || drive > 26) drive = ULONG((window->driveRoot[0] & ~0x20) - 'A' + 1);
  std::string app = "Drive_";
  app += char('A' + (drive - 1) % 26);
  return app;
}

bool IsDiskette(const FileWindowData* window) {
  char letter = char(window->driveRoot[0] & ~0x20);
  return letter == 'A' || letter == 'B';
}

std::string VolumeLabel(const FileWindowData* window) {
  char label[64];
  QueryVolumeLabel(DriveNumberOfPath(window->driveRoot), label, sizeof label);
  return label;
}

// The identity of the directory the drive letter stands for, as text; empty when unreachable.
// A letter mapped to another directory keeps its label and often its first directory names.
std::string RootIdentity(const FileWindowData* window) {
  platform::FileIdentity id;
  if (platform::QueryFileIdentity(window->driveRoot, id) != NO_ERROR) return std::string();
  char text[48];
  std::snprintf(text, sizeof text, "%llx:%llx", static_cast<unsigned long long>(id.device),
                static_cast<unsigned long long>(id.inode));
  return text;
}

void KeyText(char* key, ULONG n) { std::snprintf(key, 12, "D%u", n); }

std::string QueryText(HINI ini, const char* app, const char* key, ULONG max) {
  std::vector<char> buffer(max, '\0');
  PrfQueryProfileString(ini, app, key, "", buffer.data(), max);
  return std::string(buffer.data());
}

// The directory of entry (the text before its last backslash, "C:" made "C:\") and its name.
void SplitEntry(const std::string& entry, std::string& directory, std::string& name) {
  std::size_t slash = entry.rfind('\\');
  if (slash == std::string::npos) {
    directory.clear();
    name = entry;
    return;
  }
  directory = entry.substr(0, slash);
  if (directory.size() < 3) directory += '\\';
  name = entry.substr(slash + 1);
}

void LowerAscii(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
}

// Places the entries "D1".. below the root in key order; answers the counter at the end of the
// keys, or 0 when an entry could not be placed (whatever count the file claims, the cache is stale).
ULONG Rebuild(FileWindowData* window, HINI ini, const char* app, TreeRecord* root, bool keepCase) {
  TreeState& state = TreeStateOf(window);
  const std::string driveRoot(FieldText(window->driveRoot));
  TreeRecord* parent = root;
  state.recentRecord = root;
  ULONG counter = 1;
  char key[12];
  std::string directory, name;
  for (;;) {
    KeyText(key, counter);
    const std::string entry = QueryText(ini, app, key, CCHMAXPATH);
    if (entry.size() < 2) return counter;
    if (entry.size() < 3 || strncasecmp(entry.c_str(), driveRoot.c_str(), 3) != 0) return 0;
    SplitEntry(entry, directory, name);
    if (name.empty()) return 0;
    bool movedDown = false;
    for (;;) {
      const std::size_t have = std::strlen(parent->fullPath);
      if (directory.size() == have && strcasecmp(directory.c_str(), parent->fullPath) == 0) break;
      if (directory.size() > have) {
        // Only the record placed last can be the parent of a deeper entry, and only once.
        if (movedDown || parent == state.recentRecord) return 0;
        parent = state.recentRecord;
        movedDown = true;
        if (state.expandedMode) parent->expanded = true;
      } else if (directory.size() < have) {
        if (!parent->parent) return 0;
        parent = parent->parent;
      } else {
        return 0;
      }
    }
    if (!keepCase) LowerAscii(name);
    if (!InsertTreeRecord(window, parent, name.c_str(), entry.c_str())) return 0;
    ++counter;
  }
}

// Writes the records of root under the window's drive; false when nothing could be written.
bool WriteTree(FileWindowData* window, const std::vector<std::string>& paths, const std::string& label,
               const std::string& rootId) {
  const std::string path = TreeCachePath();
  HINI ini = PrfOpenProfile(g_globals ? g_globals->hab : 0, path.c_str());
  if (!ini && platform::LastProfileOpenError() == platform::ProfileOpenError::Damaged) {
    // A cache that cannot be read holds nothing worth keeping.
    if (DosForceDelete(path.c_str()) == NO_ERROR) ini = PrfOpenProfile(g_globals ? g_globals->hab : 0, path.c_str());
  }
  if (!ini) return false;
  const std::string app = AppName(window);
  PrfWriteProfileString(ini, app.c_str(), nullptr, nullptr);
  if (paths.empty() || !PrfWriteProfileString(ini, app.c_str(), "D0", paths[0].c_str())) {
    PrfCloseProfile(ini);
    return false;
  }
  PrfWriteProfileString(ini, app.c_str(), "Volume", label.c_str());
  PrfWriteProfileString(ini, app.c_str(), "RootId", rootId.c_str());
  char key[12];
  for (ULONG i = 1; i < paths.size(); ++i) {
    KeyText(key, i);
    PrfWriteProfileString(ini, app.c_str(), key, paths[i].c_str());
  }
  ULONG count = ULONG(paths.size());
  PrfWriteProfileData(ini, app.c_str(), "NumDirs", &count, sizeof count);
  return PrfCloseProfile(ini) != 0;
}

void CacheWriterThread(FileWindowData* window) {
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 31, 0);
  SaveTreeCache(window);
}

}  // namespace

std::string TreeCachePath() {
  std::string path;
  const std::string_view dir = g_globals ? FieldText(g_globals->programDirectory) : std::string_view();
  if (platform::JoinPath(dir, "CORVALIN.DAT", path) != NO_ERROR) path.clear();
  return path;
}

bool SaveTreeCache(FileWindowData* window, const TreeRecord* root) {
  if (!window || !root || IsDiskette(window)) return false;
  std::vector<std::string> paths;
  for (const TreeRecord* r = root; r; r = NextInPreOrder(r)) paths.emplace_back(r->fullPath);
  return WriteTree(window, paths, VolumeLabel(window), RootIdentity(window));
}

void SaveTreeCache(FileWindowData* window) {
  if (!window || !TreeStateOf(window).treeModel || IsDiskette(window)) return;
  // The records belong to the GUI thread; their paths are taken there in one go.
  std::vector<std::string> paths;
  WinSendToGui([&] {
    for (const TreeRecord* r = TreeStateOf(window).treeModel->Root(); r; r = NextInPreOrder(r)) paths.emplace_back(r->fullPath);
  });
  if (paths.empty()) return;
  WriteTree(window, paths, VolumeLabel(window), RootIdentity(window));
}

bool StartCacheWriter(FileWindowData* window) {
  return StartWorker([window] { CacheWriterThread(window); }, kWorkStack);
}

void LoadTreeFromCache(FileWindowData* window) {
  TreeState& state = TreeStateOf(window);
  TreeRecords* tree = state.treeBuild;
  if (!tree) return;
  const bool keepCase = g_settings ? g_settings->mixedCase != 0 : true;
  const std::string driveRoot(FieldText(window->driveRoot));
  const std::string app = AppName(window);
  bool fits = false;
  HINI ini = PrfOpenProfile(g_globals ? g_globals->hab : 0, TreeCachePath().c_str());
  if (!ini && platform::LastProfileOpenError() == platform::ProfileOpenError::Unreadable) {
    // There, but a FIFO, a directory or a device: said once, as every drive's load comes here.
    static std::atomic<bool> told{false};
    FILESTATUS3 status{};
    if (DosQueryPathInfo(TreeCachePath().c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
        !told.exchange(true))
      ReportWarning(msg::TreeCacheUnreadable);
  }
  if (ini) {
    fits = true;
    ULONG size = 0;
    if (!PrfQueryProfileSize(ini, app.c_str(), "NumDirs", &size) || size != 4) fits = false;
    std::string first;
    if (fits) {
      first = QueryText(ini, app.c_str(), "D1", CCHMAXPATH);
      if (first.empty()) fits = false;
    }
    if (fits) {
      const std::string current = VolumeLabel(window);
      const std::string stored = QueryText(ini, app.c_str(), "Volume", kLabelSize);
      // The first directory must still be there on this drive.
      FILESTATUS3 status{};
      const std::string probe = driveRoot.substr(0, 2) + (first.size() > 2 ? first.substr(2) : std::string());
      if (DosQueryPathInfo(probe.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR ||
          !(status.attrFile & FILE_DIRECTORY))
        fits = false;
      if (fits && strcasecmp(current.c_str(), stored.c_str()) != 0) fits = false;
      // A cache written before the identity was kept cannot tell the directory either.
      const std::string rootId = RootIdentity(window);
      if (fits && (rootId.empty() || QueryText(ini, app.c_str(), "RootId", 48) != rootId)) fits = false;
    }
    ULONG stored = 0;
    if (fits) {
      ULONG n = sizeof stored;
      if (!PrfQueryProfileData(ini, app.c_str(), "NumDirs", &stored, &n) || n != 4) fits = false;
    }
    std::string rootPath;
    if (fits) {
      rootPath = QueryText(ini, app.c_str(), "D0", CCHMAXPATH);
      if (strcasecmp(rootPath.c_str(), driveRoot.c_str()) != 0) fits = false;
    }
    if (fits) {
      TreeRecord* root = InsertTreeRecord(window, nullptr, rootPath.c_str(), rootPath.c_str());
      if (state.expandedMode) root->expanded = true;
      const ULONG counter = Rebuild(window, ini, app.c_str(), root, keepCase);
      if (counter != 0 && counter == stored) state.directoryCount = stored;
      else fits = false;
    }
    PrfCloseProfile(ini);
  }
  if (fits) return;
  state.scanRequest = 1;
  *tree = TreeRecords{};
  state.recentRecord = nullptr;
  DosSetCurrentDir(window->driveRoot);
  InsertTreeRecord(window, nullptr, window->driveRoot, window->driveRoot);
  ScanDrive(window, keepCase);
}
