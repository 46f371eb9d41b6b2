#include "filewin/file_window.h"

#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include "filewin/file_list_model.h"
#include "filewin/file_window_data.h"
#include "platform/app_heap.h"
#include "settings/settings.h"
#include "shell/app_records.h"

namespace {
constexpr int kDataSlot = 1;  // the dialog's window word that holds its FileWindowData
}

HWND LoadFileWindow(HWND client, int windowNumber, FileWindowData** data) {
  platform::AppHeap* heap = platform::ProgramHeap();
  auto* record = heap ? platform::NewRecord<FileWindowData>(*heap) : nullptr;
  if (!record) return nullptr;
  const bool first = windowNumber == 1;
  auto* dialog = new QFrame(client);
  dialog->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  dialog->setAccessibleName(first ? "File window 1" : "File window 2");
  record->dialogId = first ? 1400 : 1500;
  record->containerId = first ? 1410 : 1510;
  record->statusLineId = first ? 1420 : 1520;
  WinSetWindowId(dialog, record->dialogId);

  auto* model = new FileListModel(dialog);
  auto* container = new QListView(dialog);
  WinSetWindowId(container, record->containerId);
  container->setAccessibleName(first ? "Files of window 1" : "Files of window 2");
  container->setModel(model);
  container->setUniformItemSizes(true);
  container->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* totals = new QLabel(dialog);
  WinSetWindowId(totals, record->statusLineId);
  totals->setAccessibleName(first ? "Totals of window 1" : "Totals of window 2");
  totals->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(1);
  layout->addWidget(container);
  layout->addWidget(totals);

  record->dialog = dialog;
  record->container = container;
  record->model = model;
  if (g_settings) {
    record->sortKey = g_settings->sort;
    record->viewFlags = first ? g_settings->window1View : g_settings->window2View;
    record->selectionType = first ? g_settings->selMode1 : g_settings->selMode2;
    record->background = first ? g_settings->window1Color : g_settings->window2Color;
    QPalette palette = container->palette();
    palette.setColor(QPalette::Base, QColor(static_cast<int>(record->background.red & 0xFF),
                                            static_cast<int>(record->background.green & 0xFF),
                                            static_cast<int>(record->background.blue & 0xFF)));
    container->setPalette(palette);
  }
  WinSetWindowPtr(dialog, kDataSlot, record);
  dialog->hide();
  *data = record;
  return dialog;
}

FileWindowData* FileWindowDataOf(HWND dialog) {
  return static_cast<FileWindowData*>(WinQueryWindowPtr(dialog, kDataSlot));
}
