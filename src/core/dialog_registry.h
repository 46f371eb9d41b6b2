#pragma once
// The open modeless dialogs. Each dialog registers itself while it is open, with the control that
// takes the focus first and its roles; the focus order, the file windows' keys, the tree's target
// updates and shut-down read this one list instead of keeping lists of their own.
#include <functional>
#include <optional>
#include <vector>

#include "platform/pm.h"

struct FileWindowData;

// Every modeless dialog, in the order the focus and key rules take them.
enum class DialogKind : int {
  Copy, Move, Delete, Zip, Unzip, Directory, Execute, Attributes, DateTime, Find, Filter,
  Information, ZipViewer, ViewerZip, SettingsNotebook, Rename, OpenWith, Synchronize
};

// What a dialog takes part in; each dialog names its roles once, when it registers.
enum DialogRole : unsigned {
  DialogRoleOperation = 1u << 0,   // an operation dialog: set up on a file window's selection
  DialogRoleTarget = 1u << 1,      // its target follows the directory selected in the tree
  DialogRoleFileKeys = 1u << 2,    // Alt+Down in a file window moves the focus into it
  DialogRoleFirstFocus = 1u << 3,  // the focus-dialog command moves the focus into it
  DialogRoleCloseFirst = 1u << 4,  // closing the main window closes it first
};

// How a target dialog takes the directory selected in the tree.
enum class TargetStyle { Plain, Zip, Directory };

struct DialogEntry {
  DialogKind kind = DialogKind::Copy;
  HWND dialog = nullptr;
  USHORT firstFocusId = 0;  // the control that takes the focus first; 0: the dialog's own focus
  unsigned roles = 0;
  // Target dialogs: the field that takes the directory and the button that then gets the focus.
  USHORT targetFieldId = 0, targetButtonId = 0;
  TargetStyle targetStyle = TargetStyle::Plain;
  FileWindowData* source = nullptr;  // operation dialogs: whose selection they work on
  // Operation dialogs: the source's selection changed; false when nothing is selected any more.
  std::function<bool()> refresh;
};

// The dialog is open (again): an entry of the same kind is replaced. Its window slot in
// AppWindows follows. Any thread.
void RegisterDialog(DialogEntry entry);
// The same for a dialog that needs no more than its kind, first control and roles.
void RegisterDialog(DialogKind kind, HWND dialog, USHORT firstFocusId, unsigned roles = 0);
// The dialog is closing; its slot is cleared.
void UnregisterDialog(HWND dialog);
// The open dialogs that have every role asked for, in kind order.
std::vector<DialogEntry> OpenDialogs(unsigned roles = 0);
std::optional<DialogEntry> OpenDialogOfKind(DialogKind kind);
// The open dialog of the kind, brought forward; nullptr when none is open. GUI thread.
HWND RaiseDialogOfKind(DialogKind kind);
std::optional<DialogEntry> RegisteredDialog(HWND dialog);
// The open operation dialog set up on the window.
std::optional<DialogEntry> OperationDialogFor(const FileWindowData* window);
// The control of the entry that takes the focus first.
HWND FirstFocusControl(const DialogEntry& entry);
