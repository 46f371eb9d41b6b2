#include "tree/target_dialogs.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "core/app_records.h"
#include "core/dialog_registry.h"

namespace {

bool CreatesArchive(HWND dialog) { return dialog && dialog->property(kCreatesArchiveProperty).toBool(); }

// The open target dialogs in the order the tree considers them. The zip viewer's Add dialog
// takes part only while it creates an archive.
std::vector<DialogEntry> OpenTargetDialogs() {
  std::vector<DialogEntry> open = OpenDialogs(DialogRoleTarget);
  std::erase_if(open, [](const DialogEntry& d) { return d.kind == DialogKind::ViewerZip && !CreatesArchive(d.dialog); });
  return open;
}

// The flag, or Ctrl on the input event being handled: a Ctrl-click that moves the focus into a
// file window activates it before any filter of the window has seen the click.
bool CtrlHeld() {
  if (g_flags && g_flags->ctrlHeld) return true;
  return IsGuiThread() && (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

void Write(const DialogEntry& d, const char* path) {
  switch (d.targetStyle) {
    case TargetStyle::Plain: WinSetDlgItemText(d.dialog, d.targetFieldId, path); break;
    case TargetStyle::Zip: {
      char name[CCHMAXPATH + 16];
      ZipTargetName(path, name, sizeof name);
      WinSetDlgItemText(d.dialog, d.targetFieldId, name);
      break;
    }
    case TargetStyle::Directory: {
      char parent[CCHMAXPATH], last[CCHMAXPATH];
      SplitDirectoryTarget(path, parent, last);
      // The dialog keeps the whole path for its commands.
      WinSendToGui([&] { d.dialog->setProperty("directoryPath", QString::fromUtf8(path)); });
      WinSetDlgItemText(d.dialog, DID_DIRECTORY_MOVE_ENTRY, parent);
      WinSetDlgItemText(d.dialog, DID_DIRECTORY_RENAME_ENTRY, last);
      WinSetDlgItemText(d.dialog, DID_DIRECTORY_CREATE_ENTRY, "");
      break;
    }
  }
}

void Focus(HWND window) {
  WinSendToGui([window] {
    if (!window) return;
    window->window()->activateWindow();
    WinSetFocus(HWND_DESKTOP, window);
  });
}

void FocusStatusPanel() {
  if (g_windows && g_windows->statusPanel) Focus(g_windows->statusPanel);
}

}  // namespace

bool AnyTargetDialogOpen() { return !OpenTargetDialogs().empty(); }

void UpdateFirstTargetDialog(const char* path) {
  const std::vector<DialogEntry> open = OpenTargetDialogs();
  if (open.empty()) {
    FocusStatusPanel();
    return;
  }
  if (CtrlHeld() || !path) return;
  Write(open.front(), path);
  HWND control = open.front().targetButtonId ? WinWindowFromID(open.front().dialog, open.front().targetButtonId) : nullptr;
  Focus(control ? control : open.front().dialog);
}

void UpdateTargetDialogs(const char* path) {
  const std::vector<DialogEntry> open = OpenTargetDialogs();
  if (open.empty()) {
    FocusStatusPanel();
    return;
  }
  if (CtrlHeld() || !path) return;
  for (const DialogEntry& d : open) Write(d, path);
}

HWND FirstTargetDialogControl() {
  const std::vector<DialogEntry> open = OpenTargetDialogs();
  return open.empty() ? nullptr : FirstFocusControl(open.front());
}

void ZipTargetName(const char* directory, char* name, ULONG length) {
  const std::size_t n = std::strlen(directory);
  const bool slash = n > 0 && directory[n - 1] == '\\';
  std::snprintf(name, length, "%s%snoname00", directory, slash ? "" : "\\");
}

void SplitDirectoryTarget(const char* path, char* parent, char* last) {
  const std::size_t n = std::strlen(path);
  if (n <= 3) {
    std::snprintf(parent, CCHMAXPATH, "%s", path);
    last[0] = '\0';
    return;
  }
  const char* slash = std::strrchr(path, '\\');
  if (!slash) {
    parent[0] = '\0';
    std::snprintf(last, CCHMAXPATH, "%s", path);
    return;
  }
  std::size_t keep = std::size_t(slash - path);
  if (keep <= 2) keep = 3;  // "C:\" keeps its backslash
  std::snprintf(parent, CCHMAXPATH, "%.*s", int(keep), path);
  std::snprintf(last, CCHMAXPATH, "%s", slash + 1);
}
