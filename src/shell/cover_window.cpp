#include "shell/cover_window.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/fixed_text.h"
#include "shell/app_records.h"

HWND LoadCoverWindow(HWND client) {
  auto* cover = new QFrame(client);
  WinSetWindowId(cover, 500);
  cover->setFrameStyle(QFrame::Panel | QFrame::Raised);
  cover->setAutoFillBackground(true);
  cover->setAccessibleName("Corvalin/2 is starting");
  auto* layout = new QVBoxLayout(cover);
  auto* title = new QLabel("Corvalin/2", cover);
  QFont big = title->font();
  big.setPointSize(big.pointSize() * 2);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  auto* version = new QLabel(g_globals ? DisplayText(FieldText(g_globals->versionText)) : QString(), cover);
  version->setAlignment(Qt::AlignCenter);
  layout->addWidget(version);
  auto* progress = new QLabel(cover);
  WinSetWindowId(progress, 510);
  progress->setAccessibleName("Start-up progress");
  progress->setMinimumWidth(420);
  progress->setAlignment(Qt::AlignCenter);
  layout->addWidget(progress);
  return cover;
}
