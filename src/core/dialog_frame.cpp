#include "core/dialog_frame.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include "core/system_menu.h"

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
}
