/*
 * Holds the open dialogs in one list ordered by kind and mirrors each into its pointer in
 * g_windows when the kind has one. Registering and unregistering change both under a single lock.
 * The lookups take the same lock and hand out copies, so a caller may keep an entry while the list
 * changes, but the copy does not show that the dialog has since closed.
 */
#include "core/dialog_registry.h"

#include <QWidget>
#include <algorithm>
#include <mutex>

#include "core/app_records.h"

namespace {

// Not recursive: a function that holds it must not call another one here that takes it, so SlotOf
// leaves the locking to its callers.
std::mutex g_lock;
std::vector<DialogEntry> g_open;  // sorted by kind

// The slot of AppWindows that names the dialog of a kind, where the records keep one.
HWND* SlotOf(DialogKind kind) {
  if (!g_windows) return nullptr;
  switch (kind) {
    case DialogKind::Copy: return &g_windows->copyDialog;
    case DialogKind::Move: return &g_windows->moveDialog;
    case DialogKind::Delete: return &g_windows->deleteDialog;
    case DialogKind::Zip: return &g_windows->zipDialog;
    case DialogKind::Unzip: return &g_windows->unzipDialog;
    case DialogKind::Directory: return &g_windows->directoryDialog;
    case DialogKind::Execute: return &g_windows->executeDialog;
    case DialogKind::Attributes: return &g_windows->attributesDialog;
    case DialogKind::DateTime: return &g_windows->dateTimeDialog;
    case DialogKind::Find: return &g_windows->findDialog;
    case DialogKind::Filter: return &g_windows->filterDialog;
    case DialogKind::Information: return &g_windows->informationDialog;
    case DialogKind::ZipViewer: return &g_windows->zipViewer;
    case DialogKind::ViewerZip: return &g_windows->viewerZipDialog;
    case DialogKind::SettingsNotebook: return &g_windows->settingsNotebook;
    case DialogKind::Rename: return &g_windows->renameDialog;
    case DialogKind::OpenWith: break;  // no slot: only the registry names it
    case DialogKind::Synchronize: break;  // no slot: only the registry names it
  }
  return nullptr;
}

}  // namespace

void RegisterDialog(DialogEntry entry) {
  std::lock_guard lock(g_lock);
  // Entries of the same kind and of the same window both go, so each kind and each window is
  // listed at most once and a lookup has one answer.
  std::erase_if(g_open, [&](const DialogEntry& e) { return e.kind == entry.kind || e.dialog == entry.dialog; });
  if (HWND* slot = SlotOf(entry.kind)) *slot = entry.dialog;
  // Keeps the list in kind order: with Copy (0) and Find (9) open, Delete (2) goes between them.
  auto at = std::upper_bound(g_open.begin(), g_open.end(), entry,
                             [](const DialogEntry& a, const DialogEntry& b) { return a.kind < b.kind; });
  g_open.insert(at, std::move(entry));
}

void RegisterDialog(DialogKind kind, HWND dialog, USHORT firstFocusId, unsigned roles) {
  DialogEntry entry;
  entry.kind = kind;
  entry.dialog = dialog;
  entry.firstFocusId = firstFocusId;
  entry.roles = roles;
  RegisterDialog(std::move(entry));
}

void UnregisterDialog(HWND dialog) {
  if (!dialog) return;
  std::lock_guard lock(g_lock);
  // The slots are cleared before the erase, because the kind is read from the entry. A slot that
  // names another dialog by now is left alone.
  for (const DialogEntry& e : g_open) {
    HWND* slot = e.dialog == dialog ? SlotOf(e.kind) : nullptr;
    if (slot && *slot == dialog) *slot = nullptr;
  }
  std::erase_if(g_open, [&](const DialogEntry& e) { return e.dialog == dialog; });
}

std::vector<DialogEntry> OpenDialogs(unsigned roles) {
  std::lock_guard lock(g_lock);
  std::vector<DialogEntry> found;
  // Every requested bit must be set: a request for 3 finds roles 7 but not 1, and 0 finds every
  // entry.
  for (const DialogEntry& e : g_open)
    if ((e.roles & roles) == roles) found.push_back(e);
  return found;
}

std::optional<DialogEntry> OpenDialogOfKind(DialogKind kind) {
  std::lock_guard lock(g_lock);
  for (const DialogEntry& e : g_open)
    if (e.kind == kind) return e;
  return std::nullopt;
}

HWND RaiseDialogOfKind(DialogKind kind) {
  const auto open = OpenDialogOfKind(kind);
  if (!open || !open->dialog) return nullptr;
  open->dialog->activateWindow();
  return open->dialog;
}

std::optional<DialogEntry> RegisteredDialog(HWND dialog) {
  std::lock_guard lock(g_lock);
  for (const DialogEntry& e : g_open)
    if (dialog && e.dialog == dialog) return e;
  return std::nullopt;
}

std::optional<DialogEntry> OperationDialogFor(const FileWindowData* window) {
  std::lock_guard lock(g_lock);
  for (const DialogEntry& e : g_open)
    if (window && (e.roles & DialogRoleOperation) && e.source == window) return e;
  return std::nullopt;
}

HWND FirstFocusControl(const DialogEntry& entry) {
  if (!entry.dialog) return nullptr;
  // An id of 0, or one that no control of the dialog has, falls back to the dialog itself.
  if (entry.firstFocusId)
    if (HWND control = WinWindowFromID(entry.dialog, entry.firstFocusId)) return control;
  return entry.dialog;
}
