#include "platform/menu_key.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

class MenuKeyAlias : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier) return false;
    // An unanswered press goes on to each parent: answer it once, at the focused control.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || watched != focus || !focus->isEnabled() || QApplication::activePopupWidget()) return false;
    // The place the Menu key gives: the control's cursor (an item view's current item).
    const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), key->modifiers());
    QApplication::sendEvent(focus, &request);
    return request.isAccepted();
  }
};

}  // namespace

void WinInstallMenuKeyAlias() {
  static MenuKeyAlias* alias = nullptr;
  if (alias || !qApp) return;
  alias = new MenuKeyAlias;
  alias->setParent(qApp);
  qApp->installEventFilter(alias);
}
