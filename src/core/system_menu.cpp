/*
 * Gives a window its system menu and keeps the Close item in step with running work.
 * CreateSystemMenu builds the menu and stores it in a property of the window, through which the
 * other functions find it again. Each item carries its command id as action data, and a triggered
 * item sends that id to SendSystemCommand. SetCloseItemByBusy works out from both file windows,
 * the zip viewer and the settings notebook whether Close may be used. The functions that change or
 * query a single item's state do so through WinSendToGui.
 */
#include "core/system_menu.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/file_job.h"
#include "resources/command_ids.h"

namespace {

constexpr const char* kSystemMenuProperty = "pmSystemMenu";

}  // namespace

namespace {

void SendSystemCommand(HWND window, USHORT id) {
  // A window that implements SystemCommandTarget decides for itself; an id its SystemCommand does
  // not accept, such as About, goes on to ClientCommand. Other windows get the Qt actions below.
  if (auto* target = dynamic_cast<SystemCommandTarget*>(window)) {
    if (!target->SystemCommand(id)) target->ClientCommand(id);
    return;
  }
  switch (id) {
    case SC_CLOSE: window->close(); break;
    case SC_MOVE:
      // windowHandle() is null until the widget has a native window of its own; then there is
      // nothing to move.
      if (QWindow* w = window->windowHandle()) w->startSystemMove();
      break;
    case SC_SIZE:
      // Dragging the right and bottom edges leaves the top left corner where it is.
      if (QWindow* w = window->windowHandle()) w->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
      break;
    case SC_MINIMIZE: window->showMinimized(); break;
    case SC_MAXIMIZE: window->showMaximized(); break;
    case SC_RESTORE: window->showNormal(); break;
    default: break;
  }
}

QAction* AddItem(QMenu* menu, HWND window, USHORT id, const char* text) {
  MenuText t = MenuTextFromResource(text);
  // The key text is shown in the menu's key column; the keys themselves are the accelerators'.
  QAction* action = menu->addAction(t.keyText.isEmpty() ? t.label : t.label + '\t' + t.keyText);
  // SystemMenuItem and SystemMenuIds recognise the item by this number.
  action->setData(static_cast<uint>(id));
  // The window is the connection's context, so the connection ends with it and the captured
  // pointer is not used afterwards.
  QObject::connect(action, &QAction::triggered, window, [window, id] { SendSystemCommand(window, id); });
  return action;
}

}  // namespace

QMenu* CreateSystemMenu(HWND window) {
  if (!window) return nullptr;
  // A second call answers the menu already there, so a window does not get two menus or two
  // Alt+Space shortcuts, which Qt would treat as ambiguous.
  if (QMenu* existing = SystemMenuOf(window)) return existing;
  auto* menu = new QMenu(window);
  // FID_SYSMENU has the same value as SC_MINIMIZE. They do not collide: this is the menu widget's
  // id, while item lookups compare action data.
  WinSetWindowId(menu, FID_SYSMENU);
  menu->setAccessibleName("System menu");
  AddItem(menu, window, SC_RESTORE, "~Restore");
  AddItem(menu, window, SC_MOVE, "~Move");
  AddItem(menu, window, SC_SIZE, "~Size");
  AddItem(menu, window, SC_MINIMIZE, "Mi~nimize");
  AddItem(menu, window, SC_MAXIMIZE, "Ma~ximize");
  AddItem(menu, window, SC_HIDE, "~Hide");
  menu->addSeparator();
  AddItem(menu, window, SC_CLOSE, "~Close");
  menu->addSeparator();
  // The window list belongs to the desktop; there is none to switch to here.
  AddItem(menu, window, SC_TASKMANAGER, "~Window List")->setEnabled(false);
  // Stored as a plain QObject pointer, the type SystemMenuOf must ask for. The menu is a child of
  // the window and goes with it.
  window->setProperty(kSystemMenuProperty, QVariant::fromValue(static_cast<QObject*>(menu)));
  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);
  shortcut->setContext(Qt::WindowShortcut);
  // popup() returns at once, unlike exec(), and opens the menu at the window's top left corner.
  QObject::connect(shortcut, &QShortcut::activated, menu,
                   [menu, window] { menu->popup(window->mapToGlobal(QPoint(0, 0))); });
  return menu;
}

QMenu* SystemMenuOf(HWND window) {
  if (!window) return nullptr;
  // A window without the property yields a null pointer, so callers get nullptr rather than an
  // error.
  return qobject_cast<QMenu*>(window->property(kSystemMenuProperty).value<QObject*>());
}

QAction* SystemMenuItem(HWND window, USHORT id) {
  QMenu* menu = SystemMenuOf(window);
  if (!menu) return nullptr;
  // Separators are skipped because their empty data converts to 0 and would match an id of 0.
  for (QAction* action : menu->actions())
    if (!action->isSeparator() && action->data().toUInt() == id) return action;
  return nullptr;
}

std::vector<USHORT> SystemMenuIds(HWND window) {
  std::vector<USHORT> ids;
  if (QMenu* menu = SystemMenuOf(window))
    for (QAction* action : menu->actions()) ids.push_back(action->isSeparator() ? 0 : static_cast<USHORT>(action->data().toUInt()));
  // The freshly built menu starts 0x8008, 0x8001, 0x8000; its first 0 comes seventh, before Close.
  return ids;
}

void SetSystemMenuItemEnabled(HWND window, USHORT id, bool enabled) {
  WinSendToGui([&] {
    if (QAction* action = SystemMenuItem(window, id)) action->setEnabled(enabled);
  });
}

bool SystemMenuItemEnabled(HWND window, USHORT id) {
  // Stays false when the window has no menu or the menu lacks the item.
  bool enabled = false;
  WinSendToGui([&] {
    QAction* action = SystemMenuItem(window, id);
    enabled = action && action->isEnabled();
  });
  return enabled;
}

void AppendAboutItem(HWND frame) {
  WinSendToGui([frame] {
    QMenu* menu = SystemMenuOf(frame);
    // The check for an existing item keeps a repeated call from adding a second separator and
    // About.
    if (!menu || SystemMenuItem(frame, cmd::About)) return;
    menu->addSeparator();
    AddItem(menu, frame, cmd::About, "About...");
  });
}

void DisableCloseItem(HWND frame) { SetSystemMenuItemEnabled(frame, SC_CLOSE, false); }
void EnableCloseItem(HWND frame) { SetSystemMenuItemEnabled(frame, SC_CLOSE, true); }

void SetCloseItemByBusy(HWND fileWindow) {
  auto shows = [fileWindow](const FileWindowData* window) { return window && window->dialog == fileWindow; };
  // The argument only decides whether anything happens: it must be one of the two file windows.
  // The state is then worked out for both and set on the main frame.
  if (!fileWindow || !g_windows || !(shows(g_fileWindow1) || shows(g_fileWindow2))) return;
  // Both windows count: the end of one window's operation must not let the program close under
  // the other's. Drive and tree workers never set the item, so they do not hold it either.
  // The zip viewer holds it too while it is open, and the settings notebook until it is closed.
  HWND notebook = g_windows->settingsNotebook;
  if (FileOperationRunning() || g_windows->zipViewer || (notebook && notebook->isVisible()))
    DisableCloseItem(g_windows->frame);
  else
    EnableCloseItem(g_windows->frame);
}

bool FileOperationRunning() {
  auto operating = [](const FileWindowData* window) {
    // A missing window counts as idle. Drive changes are left out, so they do not hold Close
    // disabled.
    const USHORT code = window ? window->activity.Kind() : USHORT(OP_IDLE);
    return code != OP_IDLE && code != OP_DRIVE;
  };
  return operating(g_fileWindow1) || operating(g_fileWindow2);
}

