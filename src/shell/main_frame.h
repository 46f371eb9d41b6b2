#pragma once
// The main frame "Corvalin/2" and its client window, which holds the seven panes; the window
// modes and compact mode; the system menu that frames and dialogs carry.
#include <QMainWindow>
#include <functional>

#include "platform/pm.h"

class QMenu;
class QAction;

// System commands of the system menu.
constexpr USHORT SC_SIZE = 0x8000;
constexpr USHORT SC_MOVE = 0x8001;
constexpr USHORT SC_MINIMIZE = 0x8002;
constexpr USHORT SC_MAXIMIZE = 0x8003;
constexpr USHORT SC_CLOSE = 0x8004;
constexpr USHORT SC_RESTORE = 0x8008;
constexpr USHORT SC_TASKMANAGER = 0x8011;
constexpr USHORT SC_HIDE = 0x8012;
constexpr USHORT FID_SYSMENU = 0x8002;
constexpr USHORT FID_MENU = 0x8005;
constexpr USHORT ABOUT_COMMAND = 3200;

// The program's own message WM_USER + 2: destroy the cover window.
constexpr ULONG WM_DESTROY_COVER = 0x1000 + 2;

// Window modes of the main frame (AppGlobals.windowMode).
enum class FrameEvent { Minimize, Maximize, Restore, MessageLineDoubleClick };
ULONG NextWindowMode(ULONG mode, FrameEvent event);

// A frame's size as the layout sees it: the outer size with border and title bar.
struct PmSize {
  int cx = 0, cy = 0;
};
PmSize FrameSizeOf(HWND frame);
// The widget size that gives a frame of the outer size cx x cy.
QSize QtFrameSize(int cx, int cy);

// The sizing limits of the frame for its window mode (as lower-left frame sizes).
struct TrackingLimits {
  PmSize minimum, maximum;  // 0 means the system's own limit
};
TrackingLimits TrackingLimitsFor(ULONG mode, int standardWidth, int minimumHeight, int compactWidth,
                                 int compactHeight);
void ApplyTrackingLimits(HWND frame);

class ClientWindow : public QWidget {
  Q_OBJECT
 public:
  explicit ClientWindow(QWidget* parent);
  // The client's command handling: the dispatcher first, then nothing.
  bool Command(USHORT command);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  MainFrame();
  ClientWindow* Client() const { return client_; }
  bool CloseEnabled() const;
  // The frame procedure for a system command; answers whether it was a system command.
  bool SystemCommand(USHORT command);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void LoadMenuBarAgain();
  void DestroyMenuBar();
  ClientWindow* client_;
  bool ownStateChange_ = false;
};

// --- the system menu: one pull-down of items with ids, shown by Alt+Space ---
// Builds the standard pull-down: Restore, Move, Size, Minimize, Maximize, Hide, separator,
// Close, separator, Window List. Its items send their ids as system commands to the window.
QMenu* CreateSystemMenu(HWND window);
QMenu* SystemMenuOf(HWND window);
QAction* SystemMenuItem(HWND window, USHORT id);
// The ids of the pull-down's items in order; separators are 0.
std::vector<USHORT> SystemMenuIds(HWND window);
void SetSystemMenuItemEnabled(HWND window, USHORT id, bool enabled);
bool SystemMenuItemEnabled(HWND window, USHORT id);
// Appends a separator and "About..." (3200).
void AppendAboutItem(HWND frame);

// Close in the system menu, off during start-up and while windows are busy.
void DisableCloseItem(HWND frame);
void EnableCloseItem(HWND frame);
// Close is disabled while the file window's busy-operation value is not 0.
void SetCloseItemByBusy(HWND fileWindow);

// Enters or leaves compact mode.
void ToggleCompactMode();

// Who loads menu 10000 as the frame's menu bar; without one the frame has no menu bar.
void SetMenuBarLoader(std::function<QWidget*(HWND frame)> loader);

// WM_USER + 2: destroys the cover window.
void PostDestroyCover();
