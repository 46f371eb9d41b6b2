#pragma once
// The Copy (1900), Move (1920) and Delete (1940) dialogs over the file-window area, the fill
// and refresh of an operation dialog, and the delete started without a dialog. GUI thread.
#include <QDialog>
#include <cstdint>
#include <string>

#include "platform/os2types.h"
#include "platform/pm.h"

// The operation dialogs' templates. Fill reads the first line (the first selected file) and the
// summary (the others) of all five, the zip floor's two among them; the zip viewer's member
// delete is the Delete dialog.
constexpr USHORT DLG_COPY = 1900, DID_COPY_FIRST = 1902, DID_COPY_SUMMARY = 1904, DID_COPY_TARGET = 1906;
constexpr USHORT DID_COPY_START = 1912, DID_COPY_CANCEL = 1914, DID_COPY_HELP = 1916;
constexpr USHORT DLG_MOVE = 1920, DID_MOVE_FIRST = 1922, DID_MOVE_SUMMARY = 1924, DID_MOVE_TARGET = 1926;
constexpr USHORT DID_MOVE_START = 1932, DID_MOVE_HELP = 1934, DID_MOVE_CANCEL = 1936;
constexpr USHORT DLG_DELETE = 1940, DID_DELETE_FIRST = 1942, DID_DELETE_SUMMARY = 1944, DID_DELETE_WARNING = 1946;
constexpr USHORT DID_DELETE_START = 1955, DID_DELETE_CANCEL = 1956, DID_DELETE_HELP = 1957, DID_DELETE_FOR_GOOD = 1958;
constexpr USHORT DID_ZIP_FIRST = 2502, DID_ZIP_SUMMARY = 2504, DID_UNZIP_FIRST = 2522, DID_UNZIP_SUMMARY = 2524;
// "and" before the summary, in all five; why the Copy or Move target cannot be started on.
constexpr USHORT DID_AND_STATIC = 1951;
constexpr USHORT DID_TARGET_REASON = 1959;

struct FileWindowData;
struct OperationState;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// What the operation dialogs (copy, move, delete, zip, unzip) share: fields and buttons with
// their ids, the Ctrl-held flag followed through every control, the shared keys and the
// designed height.
class OperationDialogFrame : public QDialog {
 public:
  explicit OperationDialogFrame(QWidget* owner) : QDialog(owner) {}

  OperationState* state() const { return state_; }
  void SetState(OperationState* state) { state_ = state; }
  bool ended() const { return ended_; }
  // Takes the dialog out of the program: its slot is cleared, the window goes when Qt is done
  // with the event that ended it.
  void End();

 protected:
  QLineEdit* Field(USHORT id, int limit, bool readOnly, QLabel* label, const char* name);
  QPushButton* Button(USHORT id, const char* text);
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

  OperationState* state_ = nullptr;
  bool ended_ = false;
};

// Open the dialog for the window's selection (the dispatcher checked that one exists).
HWND OpenCopyDialog(FileWindowData* window);
HWND OpenMoveDialog(FileWindowData* window);
HWND OpenDeleteDialog(FileWindowData* window);

// Fills an operation dialog and its state; false when nothing is selected (the dialog is closed
// and msg::NoFilesSelected reported). A refresh while Ctrl is held keeps the user's target.
bool FillOperationDialog(OperationState* state);
// Ends a dialog without starting anything.
void CancelOperationDialog(HWND dialog, OperationState* state);
// Alt+Del or Delete with ConfirmDelete off.
void StartDeleteNow(FileWindowData* window);

// The open Copy, Move or Delete dialog set up on the window, or nullptr.
HWND OperationDialogOf(const FileWindowData* window);
// After a Ctrl-click in the source window: refreshes the open Copy, Move or Delete dialog of
// that window; false when the refresh found nothing selected.
bool RefreshOperationDialog(FileWindowData* window);

// One operation per window: its state slot and its code belong to the one already running
// (msg::OperationRunning when it is busy).
bool WindowFree(const FileWindowData& window);

// "n other selected file(s) (bytes)" for count selected of these bytes in all.
std::string OtherSelectedText(ULONG count, std::uint64_t bytes);

// Focuses the dialog's registered first control (the first one that can take the focus when that
// one cannot): a dialog focused itself leaves nothing for the keys or a screen reader.
void FocusFirstControl(HWND dialog);

// Over the file-window area, spanning its width, at its bottom (the zip dialogs too).
void PlaceOverFileWindows(QDialog* dialog);

// Keys shared by the operation dialogs; true when consumed.
bool OperationDialogKeys(HWND dialog, QKeyEvent* event);
