#include "core/dialog_frame.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "core/system_menu.h"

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
}
