#include "shell/button_bar.h"

#include <QFrame>

HWND LoadButtonBar(HWND client) {
  auto* bar = new QFrame(client);
  WinSetWindowId(bar, 1100);
  bar->setAccessibleName("Button bar");
  bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bar->setFixedHeight(30);
  bar->resize(kButtonBarWidth, 30);
  bar->hide();
  return bar;
}
