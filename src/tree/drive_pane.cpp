#include "tree/drive_pane.h"

#include <QFrame>
#include <QListWidget>
#include <QVBoxLayout>

HWND LoadDrivePane(HWND client) {
  auto* pane = new QFrame(client);
  WinSetWindowId(pane, 1200);
  pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pane->setAccessibleName("Drives");
  auto* list = new QListWidget(pane);
  WinSetWindowId(list, 1204);
  list->setAccessibleName("Drive list");
  list->setUniformItemSizes(true);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(list);
  pane->hide();
  return pane;
}
