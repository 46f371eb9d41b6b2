#include "shell/main_frame.h"

#include <QApplication>
#include <QCloseEvent>

#include "shell/app_records.h"
#include "shell/shutdown.h"

ClientWindow::ClientWindow(QWidget* parent) : QWidget(parent) {
  setAccessibleName("Corvalin/2");
  setAutoFillBackground(true);
}

void ClientWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangePanes(this);
}

MainFrame::MainFrame() : client_(new ClientWindow(this)) {
  setWindowTitle("Corvalin/2");
  setCentralWidget(client_);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (!closeEnabled_) {
    event->ignore();
    return;
  }
  event->accept();
  CloseMainWindow();
}

void MainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && g_globals) {
    if (isMinimized())
      g_globals->windowMode = WindowModeMinimized;
    else if (isMaximized())
      g_globals->windowMode = WindowModeMaximized;
    else if (g_globals->windowMode != WindowModeCompact)
      g_globals->windowMode = WindowModeNormal;
  }
}

void DisableCloseItem(HWND frame) {
  WinSendToGui([frame] {
    if (auto* f = qobject_cast<MainFrame*>(frame)) f->SetCloseEnabled(false);
  });
}

void EnableCloseItem(HWND frame) {
  WinSendToGui([frame] {
    if (auto* f = qobject_cast<MainFrame*>(frame)) f->SetCloseEnabled(true);
  });
}

void ArrangePanes(HWND client) {
  if (!g_windows || !client) return;
  const int w = client->width(), h = client->height();
  int top = 0;
  if (HWND bar = g_windows->buttonBar; bar && !bar->isHidden()) {
    bar->setGeometry(0, 0, w, bar->sizeHint().height());
    top = bar->height();
  }
  int bottom = h;
  if (HWND panel = g_windows->statusPanel) {
    int ph = panel->sizeHint().height();
    panel->setGeometry(0, h - ph, w, ph);
    bottom = h - ph;
  }
  const int paneHeight = std::max(0, bottom - top);
  int x = 0;
  if (HWND drive = g_windows->drivePane) {
    drive->setGeometry(x, top, 55, paneHeight);
    x += 55;
  }
  if (HWND tree = g_windows->treePane) {
    tree->setGeometry(x, top, 198, paneHeight);
    x += 198;
  }
  const int fileWidth = std::max(0, (w - x) / 2);
  if (HWND one = g_windows->fileWindow1) one->setGeometry(x, top, fileWidth, paneHeight);
  if (HWND two = g_windows->fileWindow2) two->setGeometry(x + fileWidth, top, w - x - fileWidth, paneHeight);
  if (HWND cover = g_windows->coverWindow) {
    QSize s = cover->sizeHint();
    cover->setGeometry((w - s.width()) / 2, (h - s.height()) / 2, s.width(), s.height());
  }
}

void PostDestroyCover() {
  WinPostToGui([] {
    if (g_windows && g_windows->coverWindow) {
      WinDestroyWindow(g_windows->coverWindow);
      g_windows->coverWindow = nullptr;
    }
  });
}
