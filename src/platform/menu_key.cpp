#include "platform/menu_key.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QShortcut>
#include <QWidget>

// A shortcut, not an event filter on the application: a filter there would read every event,
// those that workers post among them.
void WinInstallMenuKeyAlias(HWND frame) {
  if (!frame || frame->findChild<QShortcut*>("menuKeyAlias", Qt::FindDirectChildrenOnly)) return;
  auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), frame);
  shortcut->setObjectName("menuKeyAlias");
  shortcut->setContext(Qt::ApplicationShortcut);
  shortcut->setAutoRepeat(false);
  QObject::connect(shortcut, &QShortcut::activated, frame, [] {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->isEnabled() || QApplication::activePopupWidget()) return;
    // The place the Menu key gives: the control's cursor (an item view's current item).
    const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), Qt::ShiftModifier);
    QApplication::sendEvent(focus, &request);
  });
}
