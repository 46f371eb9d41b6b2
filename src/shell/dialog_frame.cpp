#include "shell/dialog_frame.h"

#include <QApplication>
#include <QWidget>

void SetupDialogFrame(HWND dialog) {
  if (!dialog) return;
  QWidget* frame = dialog->window();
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
