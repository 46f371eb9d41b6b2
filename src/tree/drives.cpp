#include "tree/drives.h"

#include <QListWidget>

#include <cstring>
#include <mutex>
#include <strings.h>
#include <string>

#include "core/app_records.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/drive_info.h"
#include "platform/drive_map.h"
#include "platform/environment.h"
#include "platform/fixed_text.h"
#include "resources/message_ids.h"
#include "settings/settings.h"
#include "tree/tree_model.h"
#include "tree/tree_services.h"
#include "tree/tree_state.h"

namespace {

constexpr APIRET ERROR_DISK_CHANGE = 107;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Not installed: an unmapped letter here, a drive that went away on the first design.
bool NotInstalled(APIRET rc) { return rc == ERROR_DISK_CHANGE || rc == ERROR_INVALID_DRIVE; }

// The window returns to the drive of its directory path, once: while that runs, a second
// failure reports but does not fall back again.
void FallBackToDirectoryDrive(FileWindowData* window) {
  ULONG expected = 0;
  if (!TreeStateOf(window).driveRecovery.compare_exchange_strong(expected, 1)) return;
  CopyText(window->driveRoot, FieldText(window->directory).substr(0, 3));
  // When the fallback drive fails as well the window is left as it is.
  if (SelectDrive(window) == NO_ERROR && QueryWindowDirectory(window) == NO_ERROR)
    if (auto show = CurrentTreeServices().showWindowTree) show(window, false);
  TreeStateOf(window).driveRecovery = 0;
}

// "dir" with the case folded when the Case setting is off, but only where the folded path still
// names the same directory: on a case-sensitive file system it would name another one, or none.
std::string FoldedDirectory(const FileWindowData* window, const std::string& dir) {
  if (!g_settings || g_settings->mixedCase != 0 || dir.empty()) return dir;
  std::string lower = dir;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (lower == dir) return dir;
  const std::string root(FieldText(window->driveRoot));
  return platform::IsSameFile((root + dir).c_str(), (root + lower).c_str()) ? lower : dir;
}

bool Below(const TreeRecord* record, const TreeRecord* ancestor) {
  for (const TreeRecord* r = record; r; r = r->parent)
    if (r == ancestor) return true;
  return false;
}

// GUI thread: the records of directories that are gone leave the tree, the window's directory
// record becomes the one of the directory it went to.
void DropGoneRecords(FileWindowData* window, const std::string& gone, const std::string& kept) {
  TreeState& state = TreeStateOf(window);
  TreeModel* model = state.treeModel;
  if (!model || !model->Root()) return;
  if (TreeRecord* record = TreeRecordOfPath(model->Root(), gone)) {
    // Its topmost missing ancestor goes with everything below it.
    while (record->parent && record->parent->parent && !platform::IsDirectory(record->parent->fullPath)) record = record->parent;
    if (record->parent) {
      ULONG removed = 0;
      for (const TreeRecord* r = record; r && Below(r, record); r = NextInPreOrder(r)) ++removed;
      if (state.selectedRecord && Below(state.selectedRecord, record)) state.selectedRecord = nullptr;
      if (state.recentRecord && Below(state.recentRecord, record)) state.recentRecord = nullptr;
      model->Remove(record);
      state.directoryCount = state.directoryCount > removed ? state.directoryCount - removed : 1;
    }
  }
  state.directoryRecord = TreeRecordOfPath(model->Root(), kept);
}

}  // namespace

TreeRecord* TreeRecordOfPath(TreeRecord* root, const std::string& path) {
  for (TreeRecord* r = root; r; r = NextInPreOrder(r))
    if (path == r->fullPath) return r;
  return nullptr;
}

std::string NearestExistingDirectory(const std::string& path) {
  std::string at = path;
  while (at.size() > 3 && !platform::IsDirectory(at.c_str())) {
    const std::size_t slash = at.rfind('\\');
    if (slash == std::string::npos) break;
    at.resize(slash < 3 ? 3 : slash);
  }
  return at;
}

bool MoveToExistingDirectory(FileWindowData* window) {
  const std::string gone(FieldText(window->directory));
  const std::string root(FieldText(window->driveRoot));
  if (gone.size() <= 3 || root.size() < 3 || strncasecmp(gone.c_str(), root.c_str(), 2) != 0 || !platform::IsDirectory(root.c_str()))
    return false;
  const std::string kept = NearestExistingDirectory(gone);
  if (kept == gone || DosSetCurrentDir(kept.c_str()) != NO_ERROR) return false;
  CopyText(window->directory, kept);
  WinSendToGui([&] { DropGoneRecords(window, gone, kept); });
  return true;
}

APIRET SelectDrive(FileWindowData* window) {
  HardErrorsOff hardErrors;
  window->driveRoot[0] = Upper(window->driveRoot[0]);
  const char letter = window->driveRoot[0];
  APIRET rc = IsLetter(letter) && window->driveRoot[1] == ':' ? DosSetDefaultDisk(ULONG(letter - 'A' + 1))
                                                               : ERROR_INVALID_DRIVE;
  if (rc == NO_ERROR) {
    rc = DosQueryCurrentDisk(&window->driveNumber, &window->driveMap);
    if (rc) ReportWarning(msg::DriveSelectError);
    return rc;
  }
  if (rc == ERROR_NOT_READY) ReportError(msg::DriveNotReady, ERROR_BEEP, ERROR_HOLD);
  else if (NotInstalled(rc)) ReportWarning(msg::DriveNotInstalled);
  FallBackToDirectoryDrive(window);
  return rc;
}

APIRET QueryWindowDirectory(FileWindowData* window) {
  HardErrorsOff hardErrors;
  // The window's own drive, not whichever drive another thread made current meanwhile.
  const ULONG drive = DriveNumberOfPath(window->driveRoot);
  char dir[CCHMAXPATH] = "";
  ULONG length = sizeof dir;
  APIRET rc = drive ? DosQueryCurrentDir(drive, dir, &length) : ERROR_INVALID_DRIVE;
  if (rc == NO_ERROR && std::strlen(window->driveRoot) + std::strlen(dir) > CCHMAXPATH - 1)
    rc = ERROR_FILENAME_EXCED_RANGE;
  if (rc) {
    if (rc == ERROR_NOT_READY) ReportWarning(msg::DriveNotReady);
    else if (NotInstalled(rc)) ReportWarning(msg::DriveNotInstalled);
    FallBackToDirectoryDrive(window);
    if (window->container) WinSetFocus(HWND_DESKTOP, window->container);
    return rc;
  }
  const std::string text = FoldedDirectory(window, dir);
  CopyText(window->directory, std::string(FieldText(window->driveRoot)) + text);
  // The drive remembers a directory that may have been removed since: the window goes to
  // what is left of it, and so does the drive.
  MoveToExistingDirectory(window);
  return NO_ERROR;
}

bool EnterWindowDirectory(const char* path) {
  HardErrorsOff hardErrors;
  const APIRET rc = DosSetCurrentDir(path);
  if (rc == NO_ERROR) return true;
  if (rc == ERROR_NOT_READY) ReportWarning(msg::DriveNotReady);
  else if (rc == ERROR_PATH_NOT_FOUND) ReportWarning(msg::PathNotFound);
  return false;
}

namespace {

// The drive thread classifies while the GUI thread reads (a drop asks for the file system).
std::mutex g_driveClassLock;
DriveClass g_driveClasses[26];

DriveClass* ClassSlot(char letter) {
  const char upper = Upper(letter);
  return upper >= 'A' && upper <= 'Z' ? &g_driveClasses[upper - 'A'] : nullptr;
}

}  // namespace

DriveClass DriveClassOf(char letter) {
  std::lock_guard lock(g_driveClassLock);
  const DriveClass* slot = ClassSlot(letter);
  return slot ? *slot : DriveClass{};
}

void SetDriveClass(char letter, const DriveClass& drive) {
  std::lock_guard lock(g_driveClassLock);
  if (DriveClass* slot = ClassSlot(letter)) *slot = drive;
}

void ClassifyDrive(FileWindowData* window) {
  const char name[3] = {Upper(window->driveRoot[0]), ':', '\0'};
  HardErrorsOff hardErrors;
  alignas(8) char buffer[1024];
  std::memset(buffer, 0, 11);
  ULONG length = sizeof buffer;
  DriveClass drive;
  if (DosQueryFSAttach(name, 0, FSAIL_QUERYNAME, buffer, &length) == NO_ERROR) {
    const auto* answer = reinterpret_cast<const FSQBUFFER2*>(buffer);
    const char* driver = answer->szName + answer->cbName + 1;
    CopyText(drive.fileSystemName, std::string_view(driver, strnlen(driver, 15)));
  }
  BIOSPARAMETERBLOCK parameters{};
  DosQueryDeviceParameters(name, &parameters);
  drive.deviceAttributes = parameters.fsDeviceAttr;
  drive.deviceType = parameters.bDeviceType;
  drive.mediaByte = static_cast<signed char>(parameters.bMedia);
  SetDriveClass(name[0], drive);
}

void QueryVolumeLabel(ULONG driveNumber, char* buffer, ULONG length) {
  if (!buffer || length == 0) return;
  buffer[0] = '\0';
  HardErrorsOff hardErrors;
  FSINFO info{};
  if (DosQueryFSInfo(driveNumber, FSIL_VOLSER, &info, sizeof info) != NO_ERROR) return;
  const std::size_t n = std::min<std::size_t>(strnlen(info.vol.szVolLabel, sizeof info.vol.szVolLabel), length - 1);
  std::memcpy(buffer, info.vol.szVolLabel, n);
  buffer[n] = '\0';
}

void SelectDriveListItem(const char* drive) {
  if (!g_windows) return;
  const std::string text(drive, strnlen(drive, 2));
  if (g_windows->drivePane) WinSetWindowText(g_windows->drivePane, text.c_str());
  HWND list = g_windows->driveList;
  if (!list) return;
  WinSendToGui([list, text] {
    auto* box = qobject_cast<QListWidget*>(list);
    if (!box) return;
    const QList<QListWidgetItem*> found = box->findItems(QString::fromLatin1(text.c_str()), Qt::MatchFixedString);
    if (found.isEmpty()) return;
    // A selection made for a window is not a user's choice: no selection notification.
    const bool blocked = box->blockSignals(true);
    box->setCurrentItem(found.first());
    box->blockSignals(blocked);
  });
}

bool ShowWindowDrive(FileWindowData* window, bool readFiles, bool* moved) {
  if (moved) *moved = false;
  SelectDrive(window);
  if (IsLetter(Upper(window->driveRoot[0])) && window->driveRoot[1] == ':') {
    SelectDriveListItem(window->driveRoot);
    CopyText(TreeStateOf(window).selectedDrive, FieldText(window->driveRoot));
    if (!EnterWindowDirectory(window->directory)) {
      // Removed from outside: the nearest directory still there on the same drive.
      if (MoveToExistingDirectory(window)) {
        if (moved) *moved = true;
      } else {
        StartBootDriveFallback(window);
        return false;
      }
    }
  }
  if (readFiles) ReadDirectory(window);
  return true;
}

void StartBootDriveFallback(FileWindowData* window) {
  ULONG boot = g_globals ? g_globals->bootDrive : 0;
  if (boot < 1 || boot > 26) boot = ULONG(platform::CurrentDriveMap().bootDrive);
  const char root[4] = {char('A' + boot - 1), ':', '\\', '\0'};
  CopyText(window->driveRoot, root);
  CopyText(TreeStateOf(window).selectedDrive, root);
  if (auto start = CurrentTreeServices().startDriveThread) start(window);
}
