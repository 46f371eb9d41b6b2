#include "core/dialog_frame.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "core/pane_geometry.h"
#include "core/system_menu.h"

namespace {

constexpr const char* kFitScrollName = "screenFitScroll";
constexpr const char* kFitFilterName = "screenFit";

// Fits the dialog each time it is shown: the screen, the scale or the font may have changed.
class ScreenFit : public QObject {
 public:
  explicit ScreenFit(QObject* parent) : QObject(parent) { setObjectName(kFitFilterName); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    FitWindowToScreen(window);
    // Once more after the code that showed it has placed it (beside a file window, centred).
    QTimer::singleShot(0, window, [window] { FitWindowToScreen(window); });
    return false;
  }
};

QRect AvailableArea(const QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// The dialog's layout moves into a scroll area that takes the dialog's place.
void MoveIntoScrollArea(QWidget* window) {
  QLayout* layout = window->layout();
  if (!layout || window->findChild<QScrollArea*>(kFitScrollName, Qt::FindDirectChildrenOnly)) return;
  auto* inner = new QWidget;
  inner->setLayout(layout);  // takes the layout and its controls from the dialog
  auto* scroll = new QScrollArea(window);
  scroll->setObjectName(kFitScrollName);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(inner);
  // The scroll area follows the focus, so Tab never leaves a control out of sight.
  QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll, inner](QWidget*, QWidget* now) {
    if (now && inner->isAncestorOf(now)) scroll->ensureWidgetVisible(now);
  });
  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  scroll->show();
}

}  // namespace

QMargins WindowFrameMargins(const QWidget* window) {
  if (!window) return {};
  const QRect outer = window->frameGeometry(), inner = window->geometry();
  if (window->isVisible() && outer != inner)
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  const int border = std::max(4, window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
  const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return {border, border + title, border, border};
}

void FitWindowToScreen(QWidget* window) {
  if (!window || !window->isWindow()) return;
  const QRect area = AvailableArea(window);
  if (area.isEmpty()) return;
  const QMargins m = WindowFrameMargins(window);
  const QSize room(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
  const QSize needed = window->minimumSizeHint().expandedTo(window->minimumSize());
  if (needed.width() > room.width() || needed.height() > room.height()) {
    MoveIntoScrollArea(window);
    if (auto* scroll = window->findChild<QScrollArea*>(kFitScrollName, Qt::FindDirectChildrenOnly)) {
      // As large as the controls want, within the room, with space for the scroll bars it needs.
      window->setMinimumSize(0, 0);
      QSize want = scroll->widget()->sizeHint();
      const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
      if (want.height() > room.height()) want.rwidth() += bar;
      if (want.width() > room.width()) want.rheight() += bar;
      window->resize(want.boundedTo(room));
    }
  }
  const QSize size = window->size().boundedTo(room);
  if (size != window->size()) {
    window->setMinimumSize(window->minimumSize().boundedTo(room));
    window->resize(size);
  }
  const QPoint now = window->geometry().topLeft();
  const ScreenRect place = FitInside({now.x() - m.left(), now.y() - m.top(), size.width() + m.left() + m.right(),
                                      size.height() + m.top() + m.bottom()},
                                     {area.x(), area.y(), area.width(), area.height()});
  const QPoint at(place.x + m.left(), place.y + m.top());
  if (at != now) window->setGeometry(QRect(at, window->size()));
}

QPushButton* AddDialogButton(HWND dialog, QBoxLayout* row, USHORT id, const char* text) {
  auto* button = new QPushButton(MenuTextFromResource(text).label, dialog);
  WinSetWindowId(button, id);
  row->addWidget(button);
  return button;
}

void EndModelessDialog(HWND dialog) {
  UnregisterDialog(dialog);
  dialog->hide();
  dialog->deleteLater();
  if (FileWindowData* active = ActiveFileWindowData()) SetFocusIfAllowed(active->container ? active->container : active->dialog);
}

void SetupDialogFrame(HWND dialog) {
  if (!dialog) return;
  QWidget* frame = dialog->window();
  // The standard dialog system menu less Restore, Minimize, Maximize, Hide, the second
  // separator and Window List, taken from the end so that the positions stay valid.
  QMenu* menu = CreateSystemMenu(frame);
  if (menu && menu->actions().size() == 10) {
    for (int position : {9, 8, 5, 4, 3, 0}) {
      const QList<QAction*> items = menu->actions();
      if (position < items.size()) {
        menu->removeAction(items[position]);
        delete items[position];
      }
    }
  }
  // Title bar with a close button; no minimise, maximise or context help. The border stays
  // sizable unless the dialog fixes its own size.
  const Qt::WindowFlags flags = (frame->windowFlags() & Qt::WindowType_Mask) |
                                Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (frame->windowFlags() != flags) {
    const bool visible = frame->isVisible();
    frame->setWindowFlags(flags);
    if (visible) frame->show();
  }
  frame->setWindowIcon(QApplication::windowIcon());
  // A pane's frame is the main window's, which places itself.
  if (frame == dialog && !frame->findChild<QObject*>(kFitFilterName, Qt::FindDirectChildrenOnly)) {
    frame->installEventFilter(new ScreenFit(frame));
    if (frame->isVisible()) FitWindowToScreen(frame);
  }
}
