/*
 * Builds the drive list with its pop-up menu and turns what the user does there into state on the
 * active window. Moving the selection only records a drive in that window's tree state, while
 * Enter or a double click writes driveRoot and starts the drive thread, which reads the drive from
 * there. Menu choices go to the command dispatcher instead. The list's own notifications are
 * dropped until start-up is done, and the menu's items are enabled afresh from both windows each
 * time it is shown.
 */
#include "tree/drive_pane.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include <cstring>
#include <string>

#include "core/app_records.h"
#include "core/commands.h"
#include "platform/fixed_text.h"
#include "platform/threads.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "settings/settings.h"
#include "tree/drive_thread.h"
#include "tree/drives.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"

namespace {

struct MenuItem {
  USHORT id;
  const char* text;
};
// The table's order is the order on the menu. The part after the tab is the key text, and the id
// travels as the action's data, by which UpdateDriveMenu finds the action again.
constexpr MenuItem kMenuItems[] = {{cmd::DriveRescan, "Rescan\tCtrl+R"},   {cmd::DriveQuery, "Query...\tAlt+Q"},
                                   {cmd::DriveCheck, "Check..."},          {cmd::DriveFormat, "Format..."},
                                   {cmd::FindFile, "Find File...\tAlt+F"}, {cmd::FindText, "Find Text..."}};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool SameTextIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (Upper(*a) != Upper(*b)) return false;
  // Equal only if both texts end together: "C:\A" against "C:\AB" leaves the loop at the
  // terminator and 'B', so the answer is false.
  return *a == *b;
}

// Separators and the title carry no data and read as 0, so a command id never matches them.
QAction* ActionOf(QMenu* menu, USHORT id) {
  for (QAction* action : menu->actions())
    if (action->data().toInt() == id) return action;
  return nullptr;
}

// A null item gives an empty text, which both drive list handlers reject.
std::string ItemText(QListWidgetItem* item) { return item ? TextBytes(item->text()).substr(0, 4) : std::string(); }

bool Ready() { return g_flags && g_flags->initDone; }

class DriveList : public QListWidget {
 public:
  explicit DriveList(QWidget* parent) : QListWidget(parent) {
    // Mouse presses arrive at the viewport, not at the list itself, so the filter has to sit there
    // to see them.
    viewport()->installEventFilter(this);
    connect(this, &QListWidget::currentItemChanged, this, [](QListWidgetItem* item) {
      if (Ready() && item) DriveListSelected(ItemText(item).c_str());
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
      if (Ready()) DriveListEntered(ItemText(item).c_str());
    });
    menu_ = new QMenu(this);
    WinSetWindowId(menu_, menu_id::DrivePopup);
    menu_->addSeparator();
    QAction* title = menu_->addAction("Drive");
    title->setEnabled(false);
    menu_->addSeparator();
    for (const MenuItem& item : kMenuItems) {
      const MenuText text = MenuTextFromResource(item.text);
      // Qt draws what follows the tab in the shortcut column but registers no shortcut for it.
      QAction* action = menu_->addAction(text.keyText.isEmpty() ? text.label : text.label + '\t' + text.keyText);
      action->setData(int(item.id));
      connect(action, &QAction::triggered, this, [id = item.id] { DriveMenuCommand(id); });
    }
  }
  QMenu* Menu() const { return menu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      ShowMenu(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      // Swallowing the press keeps the list from moving its selection, so the menu acts on the
      // drive that was already chosen.
      return true;
    }
    return QListWidget::eventFilter(watched, event);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    // Button 2 has shown the menu already; only the keyboard's request is left to answer.
    if (event->reason() == QContextMenuEvent::Keyboard) ShowMenu(mapToGlobal(QPoint(width(), 0)));
    event->accept();
  }
  // Picks a window to take the focus. A key that yields no target, such as Tab without an active
  // window or a plain arrow key, falls through to the list's own handling. Enter is consumed
  // whether or not a drive thread could be started.
  void keyPressEvent(QKeyEvent* event) override {
    const bool alt = event->modifiers() & Qt::AltModifier;
    FileWindowData* active = ActiveFileWindowData();
    HWND target = nullptr;
    switch (event->key()) {
      case Qt::Key_Left: if (alt) target = g_windows->fileContainer2; break;
      case Qt::Key_Right: if (alt && active) target = active->treeContainer; break;
      case Qt::Key_Up:
        // The button bar is the target only if the settings show it and it exists; otherwise
        // Alt+Up goes to the status panel, as Alt+Down does.
        if (alt) target = g_settings && g_settings->buttonBar && g_windows->buttonBar ? g_windows->buttonBar : g_windows->statusPanel;
        break;
      case Qt::Key_Down: if (alt) target = g_windows->statusPanel; break;
      case Qt::Key_Tab: if (active) target = active->treeContainer; break;
      case Qt::Key_Backtab: target = g_windows->fileContainer2; break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (Ready()) DriveListEntered(ItemText(currentItem()).c_str());
        event->accept();
        return;
      case Qt::Key_F1: setFocus(); break;
      default: break;
    }
    if (target) {
      WinSetFocus(HWND_DESKTOP, target);
      event->accept();
      return;
    }
    QListWidget::keyPressEvent(event);
  }
  // Qt asks this before it delivers Tab as a key press; answering false is what lets both keys
  // reach keyPressEvent.
  bool focusNextPrevChild(bool) override { return false; }  // Tab and Shift+Tab are ours

 private:
  void ShowMenu(QPoint at) {
    // Busy marks and directories may have changed since the last showing, so the items are set
    // before the menu appears.
    UpdateDriveMenu(menu_);
    menu_->popup(at);
  }
  QMenu* menu_;
};

}  // namespace

// The pane comes back hidden and belongs to client; showing it is left to the caller. The menu is
// published in g_windows as well, if that exists by now.
HWND LoadDrivePane(HWND client) {
  auto* pane = new QFrame(client);
  WinSetWindowId(pane, ID_DRIVE_PANE);
  pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pane->setAccessibleName("Drives");
  auto* list = new DriveList(pane);
  WinSetWindowId(list, ID_DRIVE_LIST);
  list->setAccessibleName("Drive list");
  list->setUniformItemSizes(true);
  if (g_windows) g_windows->driveMenu = list->Menu();
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(list);
  pane->hide();
  return pane;
}

void FillDriveList(HWND window, ULONG driveMap) {
  auto* list = qobject_cast<QListWidget*>(window);
  if (!list) return;
  list->setUpdatesEnabled(false);
  // With signals blocked, filling the list cannot pass for the user choosing a drive. The earlier
  // blocking state is put back afterwards, not simply switched off.
  const bool blocked = list->blockSignals(true);
  // Bit 0 stands for A:, so a map of 0x0C appends "C:" and "D:" after whatever the list already
  // holds.
  for (int drive = 0; drive < 26; ++drive)
    if (driveMap & (1u << drive)) list->addItem(QString("%1:").arg(QChar('A' + drive)));
  list->blockSignals(blocked);
  list->setUpdatesEnabled(true);
}

// Falls back from the drive chosen in the list to the window's root and then to its directory. The
// result is '\0' if all three are empty, which is why DriveMenuRules tests the letter before
// comparing it.
char SelectedDriveLetter(const FileWindowData& window) {
  if (const char drive = TreeStateOf(window).selectedDrive[0]) return drive;
  return window.driveRoot[0] ? window.driveRoot[0] : window.directory[0];
}

// Starts with everything allowed, and each rule can only take permissions away, so their order
// does not matter. With C: selected and the other window in C:\DOS, check and format go but rescan
// stays; if that other window is busy too, rescan goes as well.
DriveMenuState DriveMenuRules(const FileWindowData& active, const FileWindowData& other) {
  DriveMenuState state{true, true, true};
  if (BusyMark(active)) state = {false, false, false};
  const char drive = Upper(SelectedDriveLetter(active));
  // Before the tree has a selection it shows the window's own directory.
  const char* tree = TreeStateOf(active).treeDirectory;
  if (!tree[0]) tree = active.directory;
  if (drive && drive == Upper(other.directory[0])) state.check = state.format = false;
  // Covers a case the letter test misses: the list selection has moved to another drive while both
  // windows still show the same directory.
  if (tree[0] && SameTextIgnoringCase(tree, other.directory)) state.check = state.format = false;
  if (BusyMark(other) && drive && drive == Upper(other.directory[0])) state = {false, false, false};
  return state;
}

bool DriveCommandEnabled(USHORT command, const FileWindowData& active, const FileWindowData* other) {
  if (!CommandAvailable(command)) return false;
  // Without another window only the active one's busy mark counts. Query and the find commands
  // reach the default case, so being available is enough for them.
  DriveMenuState state{!BusyMark(active), !BusyMark(active), !BusyMark(active)};
  if (other) state = DriveMenuRules(active, *other);
  switch (command) {
    case cmd::DriveRescan: return state.rescan;
    case cmd::DriveCheck: return state.check;
    case cmd::DriveFormat: return state.format;
    default: return true;
  }
}

void UpdateDriveMenu(HWND menuWindow) {
  auto* menu = qobject_cast<QMenu*>(menuWindow);
  FileWindowData* active = ActiveFileWindowData();
  FileWindowData* other = active ? OtherFileWindowData(active) : nullptr;
  if (!menu || !active) return;
  for (const MenuItem& item : kMenuItems)
    if (QAction* action = ActionOf(menu, item.id)) action->setEnabled(DriveCommandEnabled(item.id, *active, other));
}

void DriveListSelected(const char* itemText) {
  FileWindowData* active = ActiveFileWindowData();
  if (!active || !itemText[0]) return;
  DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, 0);
  // The first two characters plus a backslash make the root: "C:" becomes "C:\".
  CopyText(TreeStateOf(active).selectedDrive, std::string(itemText, strnlen(itemText, 2)) + "\\");
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
}

bool DriveListEntered(const char* itemText) {
  FileWindowData* active = ActiveFileWindowData();
  if (!active || !itemText[0] || BusyMark(*active)) return false;
  DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, 0);
  // The root must be in place before the thread starts, because DriveThread takes its drive from
  // this field and not from the selected drive.
  CopyText(active->driveRoot, std::string(itemText, strnlen(itemText, 2)) + "\\");
  const bool started = StartDriveThread(active);
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  return started;
}

void DriveMenuCommand(USHORT command) {
  // The menu bar's Drive menu holds the same commands: one dispatcher acts on both.
  if (ActiveFileWindowData()) DispatchCommand(g_windows ? g_windows->driveList : nullptr, command);
}
