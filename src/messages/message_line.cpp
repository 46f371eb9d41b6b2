#include "messages/message_line.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/app_records.h"

namespace messages {

std::mutex& ReportLock() {
  static std::mutex lock;
  return lock;
}

void CentreOverClient(QWidget* window) {
  if (!window) return;
  window->adjustSize();
  const QSize size = window->frameGeometry().size().expandedTo(window->size());
  QPoint centre;
  HWND client = g_windows ? g_windows->client : nullptr;
  if (client && client->isVisible()) {
    centre = client->mapToGlobal(client->rect().center());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    centre = screen->availableGeometry().center();
  }
  window->move(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
  window->raise();
}

}  // namespace messages
