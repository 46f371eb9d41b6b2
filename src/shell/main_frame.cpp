/*
 * Takes the main frame through its window modes and keeps the size limits, the menu bar and the
 * layout record in step. A mode change comes from a system command, from the window manager
 * through changeEvent, or from ToggleCompactMode; the first two ask NextWindowMode for the new
 * mode, and the limits are then applied from it. g_layout holds outer frame sizes, with border and
 * title bar, and FrameSizeOf and QtFrameSize convert between these and Qt's sizes. Moves and
 * resizes are recorded there only once initDone is set.
 */
#include "shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/file_window_data.h"
#include "core/pane_geometry.h"
#include "core/system_menu.h"
#include "filewin/file_window.h"
#include "messages/messages.h"
#include "platform/threads.h"
#include "resources/command_ids.h"
#include "resources/message_ids.h"
#include "settings/settings.h"

namespace {

std::function<QWidget*(HWND)> g_menuBarLoader;
void (*g_closeHandler)() = nullptr;

const QColor kPaleGrey(204, 204, 204);

int Border() { return g_layout.border; }
int Title() { return g_layout.titleHeight; }

}  // namespace

// --- window modes ---

ULONG NextWindowMode(ULONG mode, FrameEvent event) {
  // Maximize changes only compact mode and Restore only maximized mode, so compact, Maximize,
  // Restore ends in compact again. A normal window stays WindowModeNormal through both, even while
  // it fills the screen.
  switch (event) {
    case FrameEvent::Minimize: return WindowModeMinimized;
    case FrameEvent::Maximize: return mode == WindowModeCompact ? WindowModeMaximized : mode;
    case FrameEvent::Restore: return mode == WindowModeMaximized ? WindowModeCompact : mode;
    case FrameEvent::MessageLineDoubleClick: return mode == WindowModeCompact ? WindowModeNormal : WindowModeCompact;
  }
  return mode;
}

// With a border of 4 and a title of 20, a 640 x 480 frame widget whose client has the full width
// gives 648 x 508. A null frame gives 0 x 0, without any border added.
PmSize FrameSizeOf(HWND frame) {
  if (!frame) return {};
  QWidget* client = g_windows && g_windows->client && g_windows->client->window() == frame ? g_windows->client : nullptr;
  const int chrome = client ? frame->height() - client->height() : 0;  // the menu bar
  const int width = client ? client->width() : frame->width();
  const int height = client ? client->height() + chrome : frame->height();
  return {width + 2 * Border(), height + 2 * Border() + Title()};
}

// The way back from an outer size: with a border of 4 and a title of 20, 648 x 508 gives 640 x
// 480. A size smaller than the decorations comes out negative, so a caller that cannot rule this
// out has to clamp it.
QSize QtFrameSize(int cx, int cy) { return {cx - 2 * Border(), cy - 2 * Border() - Title()}; }

TrackingLimits TrackingLimitsFor(ULONG mode, int standardWidth, int minimumHeight, int compactWidth,
                                 int compactHeight) {
  // Normal mode has a lower limit only. Compact mode has the same size for both limits, which pins
  // the frame. The other modes have none, so that a maximized frame can take the whole screen.
  if (mode == WindowModeNormal) return {{standardWidth, minimumHeight}, {}};
  if (mode == WindowModeCompact) return {{compactWidth, compactHeight}, {compactWidth, compactHeight}};
  return {};
}

// Reads the mode from g_globals, so windowMode must already hold its new value when this is
// called.
void ApplyTrackingLimits(HWND frame) {
  if (!frame || !g_globals) return;
  const TrackingLimits limits = TrackingLimitsFor(g_globals->windowMode, g_layout.standardWidth, g_layout.minimumHeight,
                                                  g_layout.compactWidth, g_layout.compactHeight);
  auto qt = [](const PmSize& s, int none) {
    // 0 x 0 stands for no limit and becomes Qt's own extreme, 0 or QWIDGETSIZE_MAX. Other sizes
    // are kept at 1 or more, since Qt takes no negative limits.
    if (!s.cx && !s.cy) return QSize(none, none);
    QSize q = QtFrameSize(s.cx, s.cy);
    return QSize(std::max(q.width(), 1), std::max(q.height(), 1));
  };
  frame->setMinimumSize(qt(limits.minimum, 0));
  frame->setMaximumSize(qt(limits.maximum, QWIDGETSIZE_MAX));
}

// --- the client window ---

ClientWindow::ClientWindow(QWidget* parent) : QWidget(parent) {
  setAccessibleName("Corvalin/2");
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
    if (g_flags) g_flags->appActive = state == Qt::ApplicationActive ? 1 : 0;
  });
}

bool ClientWindow::Command(USHORT command) {
  if (!g_windows || !FileWindowDataOf(g_windows->activeFileWindow)) return false;
  return DispatchCommand(this, command);
}

void ClientWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The cover is fitted before the initDone check, so it fills the client during start-up too.
  if (g_windows && g_windows->coverWindow) g_windows->coverWindow->setGeometry(rect());
  if (!g_flags || !g_flags->initDone) return;
  // The thread runs at raised priority until the matching call at the end. A return added in
  // between would leave it there.
  DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
  const PmSize size = FrameSizeOf(window());
  g_layout.frameWidth = size.cx;
  g_layout.frameHeight = size.cy;
  RequestPaneLayout(g_windows->activeFileWindow);
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
}

void ClientWindow::moveEvent(QMoveEvent* event) { QWidget::moveEvent(event); }

void ClientWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), kPaleGrey);
}

// --- the frame ---

MainFrame::MainFrame() : client_(new ClientWindow(this)) {
  setWindowTitle("Corvalin/2");
  setAccessibleName("Corvalin/2");
  setCentralWidget(client_);
  CreateSystemMenu(this);
}

// The state of the system menu's Close item decides whether the frame may close: compact mode
// disables the item, and closeEvent then refuses.
bool MainFrame::CloseEnabled() const { return SystemMenuItemEnabled(const_cast<MainFrame*>(this), SC_CLOSE); }

void MainFrame::closeEvent(QCloseEvent* event) {
  if (!CloseEnabled()) {
    // Refused in silence the key looks broken; during start-up and in compact mode it is plain.
    if (FileOperationRunning())
      ReportWarning(msg::CloseWhileRunning);
    else if (g_windows && g_windows->zipViewer)
      ReportWarning(msg::ViewerOpen);
    event->ignore();
    return;
  }
  event->accept();
  if (g_closeHandler) g_closeHandler();
}

void MainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Until start-up is done, moves must not overwrite the position in g_layout.
  if (!g_flags || !g_flags->initDone) return;
  SWP swp{};
  WinQueryWindowPos(this, &swp);
  g_layout.frameX = swp.x;
  g_layout.frameY = swp.y;
}

void MainFrame::LoadMenuBarAgain() {
  if (!g_settings || !g_settings->standardMenu || !g_menuBarLoader) return;
  // Loading is skipped only when the frame has a bar and g_windows knows it.
  if (menuWidget() && g_windows->menu) return;
  QWidget* menu = g_menuBarLoader(this);
  if (!menu) return;
  WinSetWindowId(menu, FID_MENU);
  setMenuWidget(menu);
  menu->show();
  g_windows->menu = menu;
}

void MainFrame::DestroyMenuBar() {
  if (!g_settings || !g_settings->standardMenu) return;
  if (QWidget* menu = menuWidget()) {
    // The frame lets go of the bar before it is deleted, and g_windows->menu is cleared even if
    // there was no bar, so no stale pointer stays behind.
    setMenuWidget(nullptr);
    delete menu;
  }
  if (g_windows) g_windows->menu = nullptr;
}

void MainFrame::ClientCommand(USHORT command) { client_->Command(command); }

bool MainFrame::SystemCommand(USHORT command) {
  // The show calls below send a window state change, and changeEvent would run the transition a
  // second time. Every way out has to clear the flag again, the default case included.
  ownStateChange_ = true;
  switch (command) {
    case SC_MINIMIZE:
    case SC_HIDE:
      g_globals->windowMode = NextWindowMode(g_globals->windowMode, FrameEvent::Minimize);
      ApplyTrackingLimits(this);
      showMinimized();
      break;
    case SC_MAXIMIZE: {
      // Painting waits until the size and the menu bar are both in place.
      setUpdatesEnabled(false);
      const bool compact = g_globals->windowMode == WindowModeCompact;
      if (compact) g_globals->windowMode = NextWindowMode(g_globals->windowMode, FrameEvent::Maximize);
      // The compact limits must go before the window grows, or they would hold it at its fixed
      // size.
      ApplyTrackingLimits(this);
      showMaximized();
      // A bare X server has no window manager to grow the window: the frame takes the screen.
      if (QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
      if (compact) LoadMenuBarAgain();
      setUpdatesEnabled(true);
      show();
      break;
    }
    case SC_RESTORE: {
      hide();
      if (g_globals->windowMode == WindowModeMaximized) {
        g_globals->windowMode = NextWindowMode(g_globals->windowMode, FrameEvent::Restore);
        // Restoring a maximized frame leads to compact mode, which has no menu bar.
        DestroyMenuBar();
      }
      showNormal();
      // The limits come after showNormal, because the compact ones would pin a window that is
      // still maximized.
      ApplyTrackingLimits(this);
      if (g_globals->windowMode == WindowModeCompact) resize(QtFrameSize(g_layout.compactWidth, g_layout.compactHeight));
      show();
      break;
    }
    // This goes through closeEvent, so a disabled Close item refuses here as well.
    case SC_CLOSE: close(); break;
    case SC_MOVE:
      if (QWindow* w = windowHandle()) w->startSystemMove();
      break;
    case SC_SIZE:
      if (QWindow* w = windowHandle()) w->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
      break;
    // Nothing to do, but it is still answered as a system command.
    case SC_TASKMANAGER: break;
    default: ownStateChange_ = false; return false;
  }
  ownStateChange_ = false;
  return true;
}

void MainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !g_globals || ownStateChange_) return;
  // The window manager's own buttons: the same transitions as the system commands.
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  // The old state shows whether the window has just become maximized or was so before. Without it,
  // another state change of a maximized window would count as a new Maximize.
  if (isMinimized())
    g_globals->windowMode = NextWindowMode(g_globals->windowMode, FrameEvent::Minimize);
  else if (isMaximized() && !(change->oldState() & Qt::WindowMaximized))
    g_globals->windowMode = NextWindowMode(g_globals->windowMode, FrameEvent::Maximize);
  else if (!isMaximized() && (change->oldState() & Qt::WindowMaximized))
    g_globals->windowMode = NextWindowMode(g_globals->windowMode, FrameEvent::Restore);
  ApplyTrackingLimits(this);
}

// --- compact mode ---

void ToggleCompactMode() {
  // The work changes widgets, so it is handed to the GUI thread.
  WinSendToGui([] {
    auto* frame = qobject_cast<MainFrame*>(g_windows ? g_windows->frame : nullptr);
    if (!frame || !g_globals) return;
    frame->hide();
    const ULONG mode = g_globals->windowMode;
    const bool entering = mode != WindowModeCompact;
    if (entering) {
      if (g_settings && g_settings->standardMenu) {
        if (QWidget* menu = frame->menuWidget()) {
          frame->setMenuWidget(nullptr);
          delete menu;
        }
        g_windows->menu = nullptr;
      }
      if (mode == WindowModeMaximized) {
        // The mode is set first: showNormal sends a state change to changeEvent, whose Restore
        // transition leaves a mode that is already compact as it is.
        g_globals->windowMode = WindowModeCompact;
        frame->showNormal();
        ApplyTrackingLimits(frame);
      } else {
        g_globals->windowMode = WindowModeCompact;
        if (mode == WindowModeMinimized) frame->showNormal();
        // The place to return to is taken before the limits shrink the frame. It is stored as
        // WinQueryWindowPos gives it and handed back unconverted on leaving, unlike the compact
        // size, which goes through QtFrameSize.
        SWP swp{};
        WinQueryWindowPos(frame, &swp);
        g_layout.savedX = swp.x;
        g_layout.savedY = swp.y;
        g_layout.savedWidth = swp.cx;
        g_layout.savedHeight = swp.cy;
        ApplyTrackingLimits(frame);
        const QSize size = QtFrameSize(g_layout.compactWidth, g_layout.compactHeight);
        WinSetWindowPos(frame, nullptr, 0, 0, size.width(), size.height(), SWP_MOVE | SWP_SIZE);
      }
      SetSystemMenuItemEnabled(frame, SC_SIZE, false);
      // With this item disabled closeEvent refuses, so the frame cannot be closed until compact
      // mode is left.
      SetSystemMenuItemEnabled(frame, SC_CLOSE, false);
      SetSystemMenuItemEnabled(frame, cmd::About, false);
    } else {
      // Leaving leads to normal mode, also when the frame was maximized or minimized on entering.
      g_globals->windowMode = WindowModeNormal;
      // This must come before ApplyTrackingLimits, which takes the normal mode's minimum width
      // from it.
      g_layout.standardWidth = g_layout.savedStandardWidth;
      if (g_settings && g_settings->standardMenu && !frame->menuWidget() && g_menuBarLoader) {
        if (QWidget* menu = g_menuBarLoader(frame)) {
          WinSetWindowId(menu, FID_MENU);
          frame->setMenuWidget(menu);
          g_windows->menu = menu;
        }
      }
      // The compact maximum has to be lifted first, or the saved size could not be set.
      ApplyTrackingLimits(frame);
      WinSetWindowPos(frame, nullptr, g_layout.savedX, g_layout.savedY, g_layout.savedWidth, g_layout.savedHeight,
                      SWP_MOVE | SWP_SIZE);
      SetSystemMenuItemEnabled(frame, SC_SIZE, true);
      SetSystemMenuItemEnabled(frame, SC_CLOSE, true);
      SetSystemMenuItemEnabled(frame, cmd::About, true);
    }
    frame->show();
  });
}

void SetMenuBarLoader(std::function<QWidget*(HWND frame)> loader) { g_menuBarLoader = std::move(loader); }

void SetFrameCloseHandler(void (*handler)()) { g_closeHandler = handler; }

// The caller decides: unlike LoadMenuBarAgain this does not look at the Standard Menu setting.
// Asking for a bar that is already there, or removing one that is not, does no harm.
void ShowFrameMenuBar(bool shown) {
  auto* frame = qobject_cast<MainFrame*>(g_windows ? g_windows->frame : nullptr);
  if (!frame) return;
  if (!shown) {
    if (QWidget* menu = frame->menuWidget()) {
      frame->setMenuWidget(nullptr);
      delete menu;
    }
    g_windows->menu = nullptr;
    return;
  }
  if (frame->menuWidget() || !g_menuBarLoader) return;
  if (QWidget* menu = g_menuBarLoader(frame)) {
    WinSetWindowId(menu, FID_MENU);
    frame->setMenuWidget(menu);
    menu->show();
    g_windows->menu = menu;
  }
}

void DestroyCover() {
  if (g_windows && g_windows->coverWindow) {
    WinDestroyWindow(g_windows->coverWindow);
    // Cleared so that a second call does nothing and resizeEvent no longer reaches for the cover.
    g_windows->coverWindow = nullptr;
  }
}

void PostDestroyCover() { WinPostToGui(DestroyCover); }
