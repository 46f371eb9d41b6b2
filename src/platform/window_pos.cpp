#include "platform/window_pos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/profile.h"

namespace {

int ParentHeight(const QWidget* w) {
  if (QWidget* parent = w->parentWidget(); parent && !w->isWindow()) return parent->height();
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

bool Store(const char* app, const char* key, QWidget* w) {
  platform::StoredWindowPos pos{};
  pos.version = platform::kStoredWindowPosVersion;
  // A window's own shown state, not whether its parent shows it at the moment: the layout is
  // stored after the frame has been hidden.
  if (!w->isHidden()) pos.state |= platform::StoredShown;
  if (w->isMinimized()) pos.state |= platform::StoredMinimized;
  if (w->isMaximized()) pos.state |= platform::StoredMaximized;
  // A minimised or maximised top-level window keeps the place it goes back to.
  QRect g = (w->isWindow() && (w->isMinimized() || w->isMaximized())) ? w->normalGeometry() : w->geometry();
  if (!g.isValid()) g = w->geometry();
  QtToPmRect(ParentHeight(w), QtRect{g.x(), g.y(), g.width(), g.height()}, &pos.x, &pos.y);
  pos.cx = g.width();
  pos.cy = g.height();
  return PrfWriteProfileData(HINI_USERPROFILE, app, key, &pos, sizeof pos) != 0;
}

bool Restore(const char* app, const char* key, QWidget* w) {
  platform::StoredWindowPos pos{};
  ULONG size = 0;
  if (!PrfQueryProfileSize(HINI_USERPROFILE, app, key, &size) || size != sizeof pos) return false;
  if (!PrfQueryProfileData(HINI_USERPROFILE, app, key, &pos, &size) || size != sizeof pos) return false;
  // A place no screen has (a damaged or foreign value) is not taken: its sums would overflow.
  constexpr LONG kFar = 1 << 20;
  auto within = [](LONG v) { return v >= -kFar && v <= kFar; };
  if (pos.cx < 0 || pos.cy < 0 || !within(pos.x) || !within(pos.y) || !within(pos.cx) || !within(pos.cy)) return false;
  QtRect r = PmToQtRect(ParentHeight(w), pos.x, pos.y, pos.cx, pos.cy);
  bool shown = pos.state & platform::StoredShown;
  if (w->isWindow()) {
    w->setWindowState(Qt::WindowNoState);
    w->setGeometry(r.x, r.y, r.width, r.height);
    Qt::WindowStates state = Qt::WindowNoState;
    if (pos.state & platform::StoredMinimized) state = Qt::WindowMinimized;
    else if (pos.state & platform::StoredMaximized) state = Qt::WindowMaximized;
    // Shown at its normal place first, so that leaving the maximised state goes back there.
    if (shown) w->show();
    w->setWindowState(state);
    if (!shown) w->hide();
    return true;
  }
  w->setGeometry(r.x, r.y, r.width, r.height);
  w->setVisible(shown);
  return true;
}

}  // namespace

BOOL WinStoreWindowPos(const char* app, const char* key, HWND window) {
  if (!app || !key || !window) return 0;
  bool ok = false;
  WinSendToGui([&] { ok = Store(app, key, window); });
  return ok ? 1 : 0;
}

BOOL WinRestoreWindowPos(const char* app, const char* key, HWND window) {
  if (!app || !key || !window) return 0;
  bool ok = false;
  WinSendToGui([&] { ok = Restore(app, key, window); });
  return ok ? 1 : 0;
}
