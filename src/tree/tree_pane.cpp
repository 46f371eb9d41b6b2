#include "tree/tree_pane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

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
