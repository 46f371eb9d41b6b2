#pragma once
// The main frame "Corvalin/2" and its client window, which holds the seven panes; the window
// modes and compact mode; the system menu that frames and dialogs carry.
#include <QMainWindow>
#include <functional>

#include "core/system_menu.h"
#include "platform/pm.h"

class QMenu;
class QAction;

constexpr USHORT FID_MENU = 0x8005;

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

class MainFrame : public QMainWindow, public SystemCommandTarget {
  Q_OBJECT
 public:
  MainFrame();
  ClientWindow* Client() const { return client_; }
  bool CloseEnabled() const;
  // The frame procedure for a system command; answers whether it was a system command.
  bool SystemCommand(USHORT command) override;
  void ClientCommand(USHORT command) override;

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


// Enters or leaves compact mode.
void ToggleCompactMode();

// Who loads menu 10000 as the frame's menu bar; without one the frame has no menu bar.
void SetMenuBarLoader(std::function<QWidget*(HWND frame)> loader);

// What an accepted Close of the frame runs: the program's end (start-up sets it).
void SetFrameCloseHandler(void (*handler)());

// The Standard Menu option: loads menu 10000 as the frame's menu bar, or destroys it.
void ShowFrameMenuBar(bool shown);

// WM_USER + 2: destroys the cover window.
void PostDestroyCover();
// The same at once, on the GUI thread.
void DestroyCover();
