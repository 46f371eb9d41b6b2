#include "tree/target_dialogs.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "core/app_records.h"

namespace {

enum class Target { Plain, Zip, Directory };

struct TargetDialog {
  HWND dialog;
  USHORT field;
  USHORT focus;  // 0: the dialog itself
  Target kind;
};

bool CreatesArchive(HWND dialog) { return dialog && dialog->property(kCreatesArchiveProperty).toBool(); }

// The open target dialogs in the order the tree considers them; answers how many.
int OpenTargetDialogs(TargetDialog (&out)[7]) {
  if (!g_windows) return 0;
  const TargetDialog all[] = {
      {g_windows->copyDialog, 1906, 1912, Target::Plain},
      {g_windows->moveDialog, 1926, 1932, Target::Plain},
      {g_windows->deleteDialog, 1942, 1955, Target::Plain},
      {g_windows->zipDialog, 2506, 2514, Target::Zip},
      {CreatesArchive(g_windows->viewerZipDialog) ? g_windows->viewerZipDialog : nullptr, 2506, 2514, Target::Zip},
      {g_windows->unzipDialog, 2526, 2534, Target::Plain},
      {g_windows->directoryDialog, 0, 0, Target::Directory},
  };
  int n = 0;
  for (const TargetDialog& d : all)
    if (d.dialog) out[n++] = d;
  return n;
}

// The flag, or Ctrl on the input event being handled: a Ctrl-click that moves the focus into a
// file window activates it before any filter of the window has seen the click.
bool CtrlHeld() {
  if (g_flags && g_flags->ctrlHeld) return true;
  return IsGuiThread() && (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

void Write(const TargetDialog& d, const char* path) {
  switch (d.kind) {
    case Target::Plain: WinSetDlgItemText(d.dialog, d.field, path); break;
    case Target::Zip: {
      char name[CCHMAXPATH + 16];
      ZipTargetName(path, name, sizeof name);
      WinSetDlgItemText(d.dialog, d.field, name);
      break;
    }
    case Target::Directory: {
      char parent[CCHMAXPATH], last[CCHMAXPATH];
      SplitDirectoryTarget(path, parent, last);
      // The dialog keeps the whole path for its commands.
      WinSendToGui([&] { d.dialog->setProperty("directoryPath", QString::fromUtf8(path)); });
      WinSetDlgItemText(d.dialog, 2314, parent);
      WinSetDlgItemText(d.dialog, 2316, last);
      WinSetDlgItemText(d.dialog, 2318, "");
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

bool AnyTargetDialogOpen() {
  TargetDialog open[7];
  return OpenTargetDialogs(open) > 0;
}

void UpdateFirstTargetDialog(const char* path) {
  TargetDialog open[7];
  const int n = OpenTargetDialogs(open);
  if (n == 0) {
    FocusStatusPanel();
    return;
  }
  if (CtrlHeld() || !path) return;
  Write(open[0], path);
  HWND control = open[0].focus ? WinWindowFromID(open[0].dialog, open[0].focus) : nullptr;
  Focus(control ? control : open[0].dialog);
}

void UpdateTargetDialogs(const char* path) {
  TargetDialog open[7];
  const int n = OpenTargetDialogs(open);
  if (n == 0) {
    FocusStatusPanel();
    return;
  }
  if (CtrlHeld() || !path) return;
  for (int i = 0; i < n; ++i) Write(open[i], path);
}

HWND FirstTargetDialogControl() {
  TargetDialog open[7];
  if (OpenTargetDialogs(open) == 0) return nullptr;
  // Modify Directory takes the focus in its rename entry.
  const USHORT id = open[0].kind == Target::Directory ? 2316 : open[0].focus;
  HWND control = WinWindowFromID(open[0].dialog, id);
  return control ? control : open[0].dialog;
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
