#include "tree/tree_pane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "filewin/read_directory.h"
#include "platform/fixed_text.h"
#include "shell/app_records.h"
#include "tree/drives.h"
#include "tree/target_dialogs.h"
#include "tree/tree_model.h"
#include "tree/tree_scan.h"

namespace {

QTreeView* ViewOf(const FileWindowData* window) { return qobject_cast<QTreeView*>(window->treeContainer); }

bool IsSecond(const FileWindowData* window) { return window == g_fileWindow2; }

}  // namespace

HWND LoadTreePane(HWND client) {
  auto* pane = new QFrame(client);
  WinSetWindowId(pane, 1300);
  pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pane->setAccessibleName("Directory tree");
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(1);
  const struct {
    USHORT container, count, button;
    const char* name;
  } sides[] = {{1310, 1331, 1341, "Directory tree of file window 1"},
               {1320, 1332, 1342, "Directory tree of file window 2"}};
  auto* buttons = new QHBoxLayout;
  for (const auto& side : sides) {
    auto* tree = new QTreeView(pane);
    WinSetWindowId(tree, side.container);
    tree->setAccessibleName(side.name);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    layout->addWidget(tree);
    if (side.container == 1320) tree->hide();  // only the active window's tree shows
    auto* count = new QLabel(pane);
    WinSetWindowId(count, side.count);
    count->setAccessibleName(side.container == 1310 ? "Directories of window 1" : "Directories of window 2");
    if (side.container == 1320) count->hide();
    layout->addWidget(count);
  }
  for (const auto& side : sides) {
    auto* button = new QPushButton(side.button == 1341 ? "1" : "2", pane);
    WinSetWindowId(button, side.button);
    button->setAccessibleName(side.button == 1341 ? "Tree of file window 1" : "Tree of file window 2");
    button->setEnabled(false);  // the tree commands come with the tree pane's own procedure
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  pane->hide();
  return pane;
}

void ScrollTreeToRecord(FileWindowData* window) {
  WinSendToGui([window] {
    QTreeView* view = ViewOf(window);
    if (!view || !window->treeModel || !window->selectedRecord) return;
    const QModelIndex index = window->treeModel->IndexOf(window->selectedRecord);
    if (!index.isValid()) return;
    const QRect r = view->visualRect(index);
    if (r.isEmpty()) return;
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + r.top() - 60);
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + r.left() - 90);
  });
}

bool ShowWindowTree(FileWindowData* window, bool readFiles) {
  if (!window) return false;
  if (!ShowWindowDrive(window, false)) return false;
  WinSendToGui([window, readFiles] {
    HWND pane = g_windows ? g_windows->treePane : nullptr;
    if (pane) WinSetWindowText(pane, window->directory);
    char count[32];
    FormatDirectoryCount(window->directoryCount, count);
    const USHORT countId = IsSecond(window) ? 1332 : 1331;
    if (pane) WinSetDlgItemText(pane, countId, count);
    window->selectedRecord = window->directoryRecord;
    if (window->selectedRecord) CopyText(window->treeDirectory, window->selectedRecord->fullPath);
    else CopyText(window->treeDirectory, FieldText(window->directory));
    if (window->selectedRecord) {
      SelectTreeRecord(window, window->selectedRecord);
      if (readFiles) ScrollTreeToRecord(window);
    }
    if (AnyTargetDialogOpen()) UpdateTargetDialogs(window->treeDirectory);
    if (pane) {
      const bool second = IsSecond(window);
      WinShowWindow(WinWindowFromID(pane, 1310), !second);
      WinShowWindow(WinWindowFromID(pane, 1331), !second);
      WinShowWindow(WinWindowFromID(pane, 1320), second);
      WinShowWindow(WinWindowFromID(pane, 1332), second);
    }
  });
  if (readFiles) ReadDirectory(window);
  WinSendToGui([] {
    if (g_windows && g_windows->treePane) g_windows->treePane->repaint();
  });
  return true;
}
