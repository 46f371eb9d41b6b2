/*
 * Turns the menu and accelerator resources into Qt menus and shortcuts, and sets the items' states
 * from the file windows' records and the settings. BuildMenuBar makes the whole bar and ties
 * InitMenu to the opening of each pull-down, so the states are worked out at that moment for the
 * window then active. Keys take a separate path: InstallAccelerators makes shortcuts on the frame
 * that send their command to the client whether or not a menu bar exists.
 */
#include "shell/menus.h"

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/file_window_data.h"
#include "core/menu_items.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "resources/accelerators.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "settings/settings.h"
#include "shell/main_frame.h"
#include "tree/drive_pane.h"
#include "tree/drives.h"
#include "tree/tree_pane.h"
#include "tree/tree_state.h"

namespace {

// Key of the accelerator table as Qt names it.
QKeyCombination QtKey(USHORT key, USHORT modifiers) {
  // Letters run in the same order in both sets, so 'C' gives Key_A + 2, which is Key_C. The last
  // branch takes the key for a function key counted from F2: VK_F2 + 3 gives F5. Another kind of
  // key in the table needs its own branch before it.
  Qt::Key qtKey;
  if (key >= 'A' && key <= 'Z')
    qtKey = static_cast<Qt::Key>(Qt::Key_A + (key - 'A'));
  else if (key == VK_INSERT)
    qtKey = Qt::Key_Insert;
  else if (key == VK_DELETE)
    qtKey = Qt::Key_Delete;
  else if (key == VK_ENTER)
    qtKey = Qt::Key_Return;
  else
    qtKey = static_cast<Qt::Key>(Qt::Key_F2 + (key - VK_F2));
  Qt::KeyboardModifiers mods;
  if (modifiers & AF_ALT) mods |= Qt::AltModifier;
  if (modifiers & AF_CTRL) mods |= Qt::ControlModifier;
  if (modifiers & AF_SHIFT) mods |= Qt::ShiftModifier;
  return QKeyCombination(mods, qtKey);
}

}  // namespace

HWND BuildMenuBar(HWND frame) {
  auto* bar = new QMenuBar(frame);
  WinSetWindowId(bar, FID_MENU);
  bar->setAccessibleName("Menu bar");
  for (const MenuEntry& pullDown : MainMenuBar()) {
    auto* menu = new QMenu(MenuTextFromResource(pullDown.text).label, bar);
    // The pull-down's own action carries an id too, which lets InitMenu enable or disable a whole
    // pull-down such as Files.
    TagMenuAction(menu->menuAction(), pullDown.id, pullDown.text);
    FillMenu(menu, pullDown.items);
    // The client's init-menu message: the states follow the active window as the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, bar, [] {
      if (g_windows && FileWindowDataOf(g_windows->activeFileWindow)) InitMenu(*FileWindowDataOf(g_windows->activeFileWindow));
    });
    bar->addMenu(menu);
  }
  // Commands that are not available are greyed once, here. Actions that open a menu are left
  // alone, or the items below them could not be reached.
  for (QAction* action : bar->findChildren<QAction*>()) {
    const USHORT id = MenuActionId(action);
    if (id && !action->menu() && !CommandAvailable(id)) action->setEnabled(false);
  }
  return bar;
}

// Unlike BuildMenuBar this also hands the bar to the frame, which must be a QMainWindow;
// g_windows->menu is left for the caller to set.
HWND LoadMenuBar(HWND frame) {
  auto* main = qobject_cast<QMainWindow*>(frame);
  if (!main) return nullptr;
  HWND bar = BuildMenuBar(frame);
  main->setMenuWidget(bar);
  bar->show();
  return bar;
}

// Works on the recorded menu bar and does nothing while there is none, as in compact mode.
void InitMenu(const FileWindowData& window) {
  if (g_windows && g_windows->menu) InitMenu(g_windows->menu, window);
}

void InitMenu(HWND menu, const FileWindowData& window) {
  if (!menu) return;
  // There may be no other window: the tree commands then keep their last state, and the drive
  // commands are judged with a null pointer.
  const FileWindowData* other = OtherFileWindowData(&window);
  auto enable = [menu](std::initializer_list<USHORT> ids, bool on) {
    for (USHORT id : ids) SetMenuItemEnabled(menu, id, on);
  };
  // The Files pull-down's Delete goes with the window's business alone: deleting files is no
  // harm at a drive's root or in the other window's directory, where deleting the directory is.
  enable({cmd::Delete, menu_id::Files}, !BusyMark(window));
  // The directory commands by the tree pop-up's one rule.
  if (other) EnableTreeMenuItems(menu, TreeMenuRules(window, *other));
  for (USHORT id : {cmd::DriveRescan, cmd::DriveQuery, cmd::DriveCheck, cmd::DriveFormat, cmd::FindFile, cmd::FindText})
    SetMenuItemEnabled(menu, id, DriveCommandEnabled(id, window, other));

  // While g_fileWindow1 is not set, the window counts as the first. Its view comes from the
  // settings, or from its own flags when there are none.
  const bool first = &window == g_fileWindow1 || !g_fileWindow1;
  const ULONG view = g_settings ? (first ? g_settings->window1View : g_settings->window2View) : window.viewFlags;
  SetMenuItemChecked(menu, cmd::ViewText, view & CV_TEXT);
  SetMenuItemChecked(menu, cmd::ViewDetail, view & CV_DETAIL);
  SetMenuItemChecked(menu, cmd::ViewName, view & CV_NAME);
  SetMenuItemChecked(menu, cmd::ViewIcon, view & CV_ICON);
  SetMenuItemChecked(menu, cmd::TreeExpand, TreeStateOf(window).expandedMode != 0);
  for (USHORT id : {cmd::SortName, cmd::SortExt, cmd::SortDate, cmd::SortSize, cmd::SortNone})
    SetMenuItemChecked(menu, id, window.sortKey == id);
  SetMenuItemChecked(menu, cmd::SelectMultiple, window.selectionType == 2);
  SetMenuItemChecked(menu, cmd::SelectExtended, window.selectionType == 1);

  const bool confirmDir = g_settings && g_settings->confirmDirDelete;
  SetMenuItemFramed(menu, cmd::DirectoryDelete, !confirmDir);
  // What follows the tab is only the key's name shown beside the item; the key itself works
  // through InstallAccelerators.
  SetMenuItemText(menu, cmd::DirectoryDelete, confirmDir ? "Delete...\tCtrl+Del" : "Delete\tCtrl+Del");
  const bool confirm = g_settings && g_settings->confirmDelete;
  SetMenuItemFramed(menu, cmd::Delete, !confirm);
  SetMenuItemText(menu, cmd::Delete, confirm ? "Delete...\tAlt+Del" : "Delete\tAlt+Del");
  // The item names the arrangement it would switch to, not the present one.
  SetMenuItemText(menu, cmd::SwitchArrangement,
                  g_settings && g_settings->horizWindows ? "Vertical\tCtrl+W" : "Horizontal\tCtrl+W");
  // One selected record still offers Select All; from two on the item offers to deselect.
  SetMenuItemText(menu, cmd::SelectAll, SelectedCount(&window) >= 2 ? "Deselec~t All\tAlt+T" : "Selec~t All\tAlt+T");
}

void InstallAccelerators(HWND frame) {
  if (!frame) return;
  auto add = [frame](QKeyCombination key, USHORT command) {
    auto* shortcut = new QShortcut(QKeySequence(key), frame);
    shortcut->setContext(Qt::WindowShortcut);
    // A key held down sends its command once.
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, frame, [command] { SendClientCommand(command); });
  };
  for (const Accelerator& a : AcceleratorTable()) {
    add(QtKey(a.key, a.modifiers), a.command);
    // Qt tells the main Enter key from the one on the keypad, so the table's single VK_ENTER needs
    // two shortcuts.
    if (a.key == VK_ENTER) add(QKeyCombination(QtKey(a.key, a.modifiers).keyboardModifiers(), Qt::Key_Enter), a.command);
    const bool letter = a.key >= 'A' && a.key <= 'Z';
    const USHORT shifted = static_cast<USHORT>(a.modifiers | AF_SHIFT);
    // For an entry such as Ctrl+W, Ctrl+Shift+W is added when the table's lookup gives it the same
    // command. If the table lists the shifted form itself, the outer loop adds it in its own turn;
    // a second shortcut for the same key would make it ambiguous, and neither would fire.
    if (letter && (a.modifiers & (AF_ALT | AF_CTRL)) && !(a.modifiers & AF_SHIFT) &&
        AcceleratorCommand(a.key, shifted) == a.command) {
      bool listed = false;
      for (const Accelerator& b : AcceleratorTable()) listed |= b.key == a.key && b.modifiers == shifted;
      if (!listed) add(QtKey(a.key, shifted), a.command);
    }
  }
}

void ReleaseMnemonicsTakenByAccelerators(HWND root) {
  if (!root) return;
  // Call this after the texts are set: setText on a button makes the mnemonic's shortcut anew. A
  // button labelled &Copy has Alt+C, so 'C' is looked up with AF_ALT, and only if that finds a
  // command is the shortcut cleared.
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
    if (mnemonic.isEmpty()) continue;
    const QKeyCombination combination = mnemonic[0];
    const int key = combination.key();
    if (key < Qt::Key_A || key > Qt::Key_Z) continue;
    if (AcceleratorCommand(static_cast<USHORT>('A' + (key - Qt::Key_A)), AF_ALT)) button->setShortcut(QKeySequence());
  }
}
