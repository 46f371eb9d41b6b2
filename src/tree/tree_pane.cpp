/*
 * Builds the pane that holds one directory tree per file window and turns keys, clicks and menu
 * requests in it into selections, dialog updates and directory changes. Moving through a tree ends
 * in TreeRecordSelected, which changes the selected record and its path in TreeState; Enter or a
 * double click ends in TreeRecordEntered, which changes the window's directory and starts a
 * thread. Both arrive by way of NotifiedWindow, which drops events from a tree that is not the
 * active window's. ShowWindowTree works the other way: it brings the pane in line with a window
 * and may be called from a worker, so its widget work goes through WinSendToGui.
 */
#include "tree/tree_pane.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <strings.h>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/menu_items.h"
#include "core/pane_geometry.h"
#include "core/window_ids.h"
#include "filewin/read_directory.h"
#include "filewin/status_panel.h"
#include "platform/fixed_text.h"
#include "platform/pres_font.h"
#include "resources/artwork.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "settings/settings.h"
#include "tree/drive_thread.h"
#include "tree/drives.h"
#include "tree/target_dialogs.h"
#include "tree/tree_cache.h"
#include "tree/tree_enter.h"
#include "tree/tree_model.h"
#include "tree/tree_scan.h"
#include "tree/tree_services.h"
#include "tree/tree_state.h"

namespace {

constexpr USHORT kDirectoryDeleteBusy = OP_DIRDELETE;  // 304: the tree is being taken apart
constexpr int kBitmapSize = 15;

// Set by every key the pane receives, cleared when the pane is activated: a selection made
// with the keys updates the dialogs without taking the focus out of the tree.
bool g_keyboard = false;

// Null when the window has no container or its container is not a QTreeView, so callers test the
// result. The window itself must not be null.
QTreeView* ViewOf(const FileWindowData* window) { return qobject_cast<QTreeView*>(window->treeContainer); }

bool IsSecond(const FileWindowData* window) { return window == g_fileWindow2; }

bool Ready() { return g_flags && g_flags->initDone; }

// Notifications count only for the active window's container, after start-up, and not while a
// directory delete takes the tree apart.
FileWindowData* NotifiedWindow(const QTreeView* view) {
  FileWindowData* active = ActiveFileWindowData();
  if (!Ready() || !active || active->treeContainer != view) return nullptr;
  if (BusyMark(*active) == kDirectoryDeleteBusy) return nullptr;
  return active;
}

bool SamePath(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The top-level window is activated first, because a widget in an inactive window gets no
// keystrokes even when it holds the focus there. A null target is ignored.
void Focus(HWND window) {
  if (!window) return;
  window->window()->activateWindow();
  WinSetFocus(HWND_DESKTOP, window);
}

// Tries the places in a fixed order: an open target dialog, then the zip viewer, then a visible
// information dialog, then the status panel. Alt+Up ends here too when there is no button bar to
// go to.
HWND AltDownTarget() {
  if (HWND control = FirstTargetDialogControl()) return control;
  if (g_windows->zipViewer) {
    HWND list = WinWindowFromID(g_windows->zipViewer, ID_ZIP_CONTAINER);
    return list ? list : g_windows->zipViewer;
  }
  if (g_windows->informationDialog && g_windows->informationDialog->isVisible()) return g_windows->informationDialog;
  return g_windows->statusPanel;
}

// Insert and Delete: an open Modify Directory dialog only takes the focus in its entry.
void DirectoryKey(USHORT command, USHORT entry) {
  // While the dialog is open the command is not sent at all. If the dialog lacks the wanted entry,
  // the dialog itself takes the focus.
  if (HWND dialog = g_windows->directoryDialog) {
    HWND control = WinWindowFromID(dialog, entry);
    Focus(control ? control : dialog);
    return;
  }
  DispatchCommand(g_windows->treePane, command);
}

// The tree view of one file window. Keys pass through HandleKey before QTreeView sees them, and a
// change of the current row is reported only while userInput_ is set, so rows chosen by the
// program do not come back as the user's choice.
class TreeContainer : public QTreeView {
 public:
  explicit TreeContainer(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    // A double click enters the directory through Enter(); left on, it would also open or close
    // the branch.
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);  // names are not edited in place
    setDragEnabled(false);                               // directories are not dragged
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // One level takes 15 + 4 = 19 pixels, the column width drawBranches reckons with.
    setIndentation(kBitmapSize + 4);
    collapsed_ = LoadBitmap(ID_BITMAP_COLLAPSED).scaled(kBitmapSize, kBitmapSize);
    expanded_ = LoadBitmap(ID_BITMAP_EXPANDED).scaled(kBitmapSize, kBitmapSize);
    connect(this, &QTreeView::doubleClicked, this, [this] { Enter(); });
  }

  void setModel(QAbstractItemModel* model) override {
    QTreeView::setModel(model);
    // QTreeView::setModel creates a new selection model, so the connection has to be made after
    // it; made before, it would hang on the old one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
      // Only the user's moves are emphasis changes; the program's own selection is not.
      if (!userInput_) return;
      if (FileWindowData* window = NotifiedWindow(this)) TreeRecordSelected(window, TreeModel::RecordAt(current), g_keyboard);
    });
  }

 protected:
  // Draws the dotted lines and the branch bitmap from the innermost column outwards. With an
  // indentation of 19 and a rect from 0 to 56, the row's own column starts at x = 38 with its
  // middle at 47, and its ancestors' columns start at 19 and 0.
  void drawBranches(QPainter* p, const QRect& rect, const QModelIndex& index) const override {
    const int indent = indentation();
    QPen pen(palette().color(QPalette::Text));
    pen.setStyle(Qt::DotLine);
    p->save();
    p->setPen(pen);
    const int midY = rect.center().y();
    int x = rect.right() + 1 - indent;
    const QModelIndex parent = index.parent();
    const bool below = index.row() + 1 < model()->rowCount(parent);
    const int midX = x + indent / 2;
    // The line runs through the row when a sibling follows and stops at the middle for the last
    // one, which gives the corner. The very first root has nothing above it, so its line starts at
    // the middle.
    if (parent.isValid() || index.row() > 0) p->drawLine(midX, rect.top(), midX, below ? rect.bottom() : midY);
    else if (below) p->drawLine(midX, midY, midX, rect.bottom());
    p->drawLine(midX, midY, x + indent - 1, midY);
    // Each step goes one level up and one column left. An ancestor's column gets a line only when
    // that ancestor has a sibling further down, as the line leads to it; the walk ends at the
    // rectangle's left edge.
    for (QModelIndex a = parent; a.isValid() && (x -= indent) >= rect.left(); a = a.parent())
      if (a.row() + 1 < model()->rowCount(a.parent())) p->drawLine(x + indent / 2, rect.top(), x + indent / 2, rect.bottom());
    // Drawn after the lines so that the bitmap covers their crossing. 15 / 2 is 7, so it reaches
    // from 7 pixels left of midX to 7 pixels right of it.
    if (model()->hasChildren(index)) {
      const QPixmap& bitmap = isExpanded(index) ? expanded_ : collapsed_;
      p->drawPixmap(midX - kBitmapSize / 2, midY - kBitmapSize / 2, bitmap);
    }
    p->restore();
  }

  void keyPressEvent(QKeyEvent* event) override {
    g_keyboard = true;
    if (Ready() && HandleKey(event)) {
      event->accept();
      return;
    }
    // The selection model signals a new current row during the base call, so the flag need only be
    // up around it. Keys taken by HandleKey return earlier and never raise it.
    userInput_ = true;
    QTreeView::keyPressEvent(event);
    userInput_ = false;
  }
  void mousePressEvent(QMouseEvent* event) override {
    g_keyboard = false;
    // The press does not reach QTreeView, so a right click leaves the current record as it is and
    // the menu applies to that record.
    if (event->button() == Qt::RightButton) {  // the pop-up comes with the context-menu request
      event->accept();
      return;
    }
    userInput_ = true;
    QTreeView::mousePressEvent(event);
    userInput_ = false;
  }
  void focusInEvent(QFocusEvent* event) override {
    // Qt::OtherFocusReason is what a plain setFocus() reports, so focus given by the program keeps
    // the flag, while a click or the activation of the window clears it.
    if (event->reason() != Qt::OtherFocusReason) g_keyboard = false;
    QTreeView::focusInEvent(event);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    event->accept();
    if (!NotifiedWindow(this) || !g_windows || !g_windows->treeMenu) return;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
      // A fixed place: below the pane's title, a little in from its left edge.
      const QPoint corner = g_windows->treePane->mapToGlobal(QPoint(0, 0));
      at = corner + QPoint(g_layout.treeWidth / 4, 2 * g_layout.titleHeight);
    }
    // The menu is built once in LoadTreePane and kept, so its items are brought up to date just
    // before it opens.
    UpdateTreeMenu(g_windows->treeMenu);
    qobject_cast<QMenu*>(g_windows->treeMenu)->popup(at);
  }
  bool focusNextPrevChild(bool) override { return false; }  // Tab and Shift+Tab are ours
  bool edit(const QModelIndex&, EditTrigger, QEvent*) override { return false; }

 private:
  // Answers true when the key is used up; false lets QTreeView have it. An arrow key without Alt
  // sets no target and so falls through to the normal cursor movement, and so does an Alt key
  // whose target does not exist.
  bool HandleKey(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    HWND target = nullptr;
    switch (event->key()) {
      case Qt::Key_Left: if (alt) target = g_windows->driveList; break;
      case Qt::Key_Up:
        if (alt)
          target = g_settings && g_settings->buttonBar && g_windows->buttonBar ? FocusChild(g_windows->buttonBar) : AltDownTarget();
        break;
      case Qt::Key_Right: if (alt) target = g_windows->fileContainer1; break;
      case Qt::Key_Down: if (alt) target = AltDownTarget(); break;
      case Qt::Key_Tab: target = g_windows->fileContainer1; break;
      case Qt::Key_Backtab: target = g_windows->driveList; break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // The key is used up even when NotifiedWindow answers null, so Enter has no second meaning
        // in the tree.
        if (FileWindowData* window = NotifiedWindow(this)) TreeRecordEntered(window);
        return true;
      case Qt::Key_Escape: return true;  // Cancel is swallowed
      case Qt::Key_Insert:
        if (ctrl || alt) return false;  // the accelerators'
        DirectoryKey(cmd::DirectoryCreate, DID_DIRECTORY_CREATE_ENTRY);
        return true;
      case Qt::Key_Delete:
        if (ctrl || alt) return false;
        // With confirmation on, an open directory dialog takes the focus in place of the command.
        // With it off the command is sent whether or not a dialog is open.
        if (g_settings && g_settings->confirmDirDelete) DirectoryKey(cmd::DirectoryDelete, DID_DIRECTORY_RENAME_ENTRY);
        else DispatchCommand(g_windows->treePane, cmd::DirectoryDelete);
        return true;
      default: break;
    }
    if (!target) return false;
    Focus(target);
    return true;
  }
  // The first press of the double click has already made the row current, and TreeRecordEntered
  // reads the record from there.
  void Enter() {
    if (FileWindowData* window = NotifiedWindow(this)) TreeRecordEntered(window);
  }

  // Up only while QTreeView handles a key or mouse press. SelectTreeRecord's setCurrentIndex,
  // called outside of that, is therefore not reported as a selection.
  bool userInput_ = false;
  QPixmap collapsed_, expanded_;
};

// Mouse button 1 on the count line brings the selected record back into view.
class CountLine : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton)
      if (FileWindowData* active = ActiveFileWindowData()) ScrollTreeToRecord(active);
    QLabel::mousePressEvent(event);
  }
};

// As narrow as its triangle, so that the count line beside it has the room.
class TreeButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // Text 12 pixels wide in a font 14 pixels high gives a button of 22 by 20. The minimum is the
  // same size, so the layout cannot cut the triangle off.
  QSize sizeHint() const override {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(text()) + 10, m.height() + 6};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

// The pane cannot be moved or sized on its own: a press on it activates it instead.
class TreePaneFrame : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (FileWindowData* active = ActiveFileWindowData(); active && active->treeContainer) Focus(active->treeContainer);
    event->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // Maximize: the pane already has the full pane height; its strip is placed again.
    if (g_windows) RequestPaneLayout(g_windows->activeFileWindow);
    event->accept();
  }
};

void ApplyBackground(QTreeView* view, const RGBColor& c) {
  QPalette palette = view->palette();
  // Only the low byte of each part is kept, since QColor takes values from 0 to 255. Base is the
  // palette role a view paints behind its rows.
  palette.setColor(QPalette::Base, QColor(int(c.red & 0xFF), int(c.green & 0xFF), int(c.blue & 0xFF)));
  view->setPalette(palette);
}

}  // namespace

// Creates both windows' widgets under one pane and returns it hidden. The first loop must finish
// before the second, which looks the count lines up by their ids to put them into the strip. The
// ids are also how ShowWindowTree finds the widgets later.
HWND LoadTreePane(HWND client) {
  auto* pane = new TreePaneFrame(client);
  WinSetWindowId(pane, ID_TREE_PANE);
  pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pane->setAccessibleName("Directory tree");
  if (g_settings) pane->setFont(FontFromPresParam(g_settings->windowFont, pane->font()));
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(1);
  const struct {
    USHORT container, count, button;
    const char* name;
    const char* countName;
    const char* buttonText;
    const char* buttonName;
  } sides[] = {{ID_TREE_CONTAINER1, ID_TREE_COUNT1, ID_TREE_BUTTON1, "Directory tree of file window 1",
                "Directories of window 1", "\u25C4", "File window 1"},
               {ID_TREE_CONTAINER2, ID_TREE_COUNT2, ID_TREE_BUTTON2, "Directory tree of file window 2",
                "Directories of window 2", "\u25BA", "File window 2"}};
  auto* strip = new QHBoxLayout;
  for (const auto& side : sides) {
    auto* tree = new TreeContainer(pane);
    WinSetWindowId(tree, side.container);
    tree->setAccessibleName(side.name);
    if (g_settings)
      ApplyBackground(tree, side.container == ID_TREE_CONTAINER1 ? g_settings->window1Color : g_settings->window2Color);
    layout->addWidget(tree);
    auto* count = new CountLine(pane);
    WinSetWindowId(count, side.count);
    count->setTextFormat(Qt::PlainText);
    WinAnnounceText(count, side.countName);
    count->setAlignment(Qt::AlignCenter);
    if (side.container == ID_TREE_CONTAINER2) {  // only the active window's tree shows
      tree->hide();
      count->hide();
    }
  }
  for (const auto& side : sides) {
    auto* button = new TreeButton(QString::fromUtf8(side.buttonText), pane);
    WinSetWindowId(button, side.button);
    button->setAccessibleName(side.buttonName);
    // The button must not take the focus itself, because TreeButtonPressed gives it to a file
    // window.
    button->setFocusPolicy(Qt::NoFocus);
    button->resize(button->sizeHint());
    // The id is copied into the lambda: sides is a local array and is gone by the time a button is
    // clicked.
    QObject::connect(button, &QPushButton::clicked, button, [id = side.button] { TreeButtonPressed(id); });
    // The strip reads button 1, count 1, count 2, button 2. The stretch of 1 gives the spare width
    // to whichever count line is visible.
    if (side.button == ID_TREE_BUTTON1) strip->addWidget(button);
    strip->addWidget(WinWindowFromID(pane, side.count), 1);
    if (side.button == ID_TREE_BUTTON2) strip->addWidget(button);
  }
  layout->addLayout(strip);
  HWND menu = BuildPopupMenu(pane, TreePopupMenu());
  WinSetWindowId(menu, menu_id::TreePopup);
  if (g_windows) g_windows->treeMenu = menu;
  pane->hide();
  return pane;
}

// Starts with everything allowed, and each rule only takes items away, so one rule cannot undo
// another. With "C:\" selected on drive C, move, rename and remove go off while rescan and create
// stay on.
TreeMenuState TreeMenuRules(const FileWindowData& active, const FileWindowData& other) {
  TreeMenuState s{true, true, true, true, true};
  if (BusyMark(active)) s = {false, false, false, false, false};
  const TreeState& state = TreeStateOf(active);
  // The directory marked in the tree counts, which may differ from the one the window shows; the
  // window's own is used while nothing is marked.
  const char* tree = state.treeDirectory[0] ? state.treeDirectory : active.directory;
  if (SamePath(tree, active.driveRoot)) s.move = s.rename = s.remove = false;
  // The other window is showing this directory, so it must not be moved, renamed or deleted from
  // under it.
  if (SamePath(tree, other.directory)) s.move = s.rename = s.remove = false;
  const char drive = state.selectedDrive[0] ? state.selectedDrive[0] : active.driveRoot[0];
  // Clearing bit 0x20 folds the case of a letter: 'c' (0x63) and 'C' (0x43) both give 0x43. The
  // test of drive keeps an empty root from matching an empty directory. Create, rename and remove
  // stay allowed while the other window is busy on the same drive.
  if (BusyMark(other) && drive && (other.directory[0] & ~0x20) == (drive & ~0x20)) s.rescan = s.move = false;
  return s;
}

void EnableTreeMenuItems(HWND menu, const TreeMenuState& s) {
  SetMenuItemEnabled(menu, cmd::TreeRescan, s.rescan);
  SetMenuItemEnabled(menu, cmd::DirectoryMove, s.move);
  SetMenuItemEnabled(menu, cmd::DirectoryRename, s.rename);
  SetMenuItemEnabled(menu, cmd::DirectoryCreate, s.create);
  SetMenuItemEnabled(menu, cmd::DirectoryDelete, s.remove);
}

void UpdateTreeMenu(HWND menu) {
  FileWindowData* active = ActiveFileWindowData();
  FileWindowData* other = active ? OtherFileWindowData(active) : nullptr;
  // The rules compare two windows, so with either one absent the menu stays as it was.
  if (!menu || !active || !other) return;
  EnableTreeMenuItems(menu, TreeMenuRules(*active, *other));
  SetMenuItemEnabled(menu, cmd::TreeExpand, true);
  SetMenuItemEnabled(menu, cmd::DirectoryQuery, true);
  SetMenuItemChecked(menu, cmd::TreeExpand, TreeStateOf(active).expandedMode != 0);
  const bool confirm = g_settings && g_settings->confirmDirDelete;
  SetMenuItemText(menu, cmd::DirectoryDelete, confirm ? "Delete...\tCtrl+Del" : "Delete\tCtrl+Del");
  // The frame appears just when confirmation is off, marking that the item then works without the
  // dots' question.
  SetMenuItemFramed(menu, cmd::DirectoryDelete, !confirm);
}

void TreeRecordSelected(FileWindowData* window, TreeRecord* record, bool keyboard) {
  if (!window || !record) return;
  TreeState& state = TreeStateOf(window);
  // The old record is cleared before the new one is marked. The other way round, choosing the
  // record that is already selected would strip its marks again. FindTreeRecord falls back on a
  // record with both marks, so no more than one should carry them.
  if (state.selectedRecord) state.selectedRecord->emphasis &= ~(CRA_CURSORED | CRA_SELECTED);
  record->emphasis |= CRA_CURSORED | CRA_SELECTED;
  state.selectedRecord = record;
  // The path is copied before the dialogs are told, because they are handed this field.
  CopyText(state.treeDirectory, record->fullPath);
  if (!AnyTargetDialogOpen()) return;
  if (keyboard) UpdateTargetDialogs(state.treeDirectory);
  else UpdateFirstTargetDialog(state.treeDirectory);
}

bool TreeRecordEntered(FileWindowData* window) {
  if (!window) return false;
  const USHORT busy = BusyMark(*window);
  if (busy && busy != DRIVE_BUSY) return false;
  TreeRecord* record = nullptr;
  // The view's current row comes first; the remembered record stands in when there is no view or
  // no current row.
  if (QTreeView* view = ViewOf(window)) record = TreeModel::RecordAt(view->currentIndex());
  if (!record) record = TreeStateOf(window).selectedRecord;
  if (!record) return false;
  // Record and path change together, because ShowWindowTree selects directoryRecord as the row
  // that belongs to the window's directory.
  TreeStateOf(window).directoryRecord = record;
  CopyText(window->directory, record->fullPath);
  if (AnyTargetDialogOpen()) UpdateTargetDialogs(window->directory);
  return StartTreeEnterThread(window);
}

void TreeButtonPressed(USHORT buttonId) {
  // Every id other than ID_TREE_BUTTON1 is taken as window 2.
  FileWindowData* window = buttonId == ID_TREE_BUTTON1 ? g_fileWindow1 : g_fileWindow2;
  if (!window) return;
  Focus(window->container ? window->container : window->dialog);
}

void ScrollTreeToRecord(FileWindowData* window) {
  WinSendToGui([window] {
    TreeState& state = TreeStateOf(window);
    QTreeView* view = ViewOf(window);
    if (!view || !state.treeModel || !state.selectedRecord) return;
    const QModelIndex index = state.treeModel->IndexOf(state.selectedRecord);
    if (!index.isValid()) return;
    const QRect r = view->visualRect(index);
    // A row inside a collapsed branch has an empty rectangle and cannot be scrolled to, so its
    // parents must be expanded first.
    if (r.isEmpty()) return;
    // The rectangle is relative to the visible area, so adding its top to the scroll value gives
    // the row's place in the whole tree. With the bar at 300 and the row at 200 the new value is
    // 440, and the row then stands at 60. This relies on the per-pixel scroll modes set in
    // TreeContainer; the scroll bar itself limits the value to its range.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + r.top() - 60);
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + r.left() - 90);
  });
}

bool ShowWindowTree(FileWindowData* window, bool readFiles) {
  if (!window) return false;
  bool moved = false;
  // Comes first because it may change the window's directory, which the title, the selection and
  // the file list below are taken from.
  if (!ShowWindowDrive(window, false, &moved)) return false;
  // Gone from outside: the window went to a parent whose files are not shown yet.
  if (moved) readFiles = true;
  WinSendToGui([window, readFiles] {
    TreeState& state = TreeStateOf(window);
    HWND pane = g_windows ? g_windows->treePane : nullptr;
    if (pane) WinSetWindowText(pane, window->directory);
    char count[32];
    FormatDirectoryCount(state.directoryCount, count);
    const bool second = IsSecond(window);
    if (pane) WinSetDlgItemText(pane, second ? ID_TREE_COUNT2 : ID_TREE_COUNT1, count);
    // Puts the selection back on the window's own directory, dropping any row the user had moved
    // to without entering it. Without a record the path still comes from the window.
    state.selectedRecord = state.directoryRecord;
    CopyText(state.treeDirectory,
             state.selectedRecord ? std::string(state.selectedRecord->fullPath) : std::string(FieldText(window->directory)));
    if (state.selectedRecord) {
      // Selecting expands the parents, which gives the row the rectangle that ScrollTreeToRecord
      // needs.
      SelectTreeRecord(window, state.selectedRecord);
      if (readFiles) ScrollTreeToRecord(window);
    }
    if (AnyTargetDialogOpen()) UpdateTargetDialogs(state.treeDirectory);
    if (pane) {
      WinShowWindow(WinWindowFromID(pane, ID_TREE_CONTAINER1), !second);
      WinShowWindow(WinWindowFromID(pane, ID_TREE_COUNT1), !second);
      WinShowWindow(WinWindowFromID(pane, ID_TREE_CONTAINER2), second);
      WinShowWindow(WinWindowFromID(pane, ID_TREE_COUNT2), second);
    }
  });
  // Runs on the caller's thread, outside the trip to the GUI thread, so the read itself is not
  // part of that trip.
  if (readFiles) ReadDirectory(window);
  WinSendToGui([] {
    if (g_windows && g_windows->treePane) g_windows->treePane->repaint();
  });
  return true;
}

void InstallTreeServices() {
  // The scanning code reaches the pane, the drive worker and the cache through these entries and
  // tests each for null before the call. Before this has run it can still build a tree, but not
  // show or cache it.
  TreeServices services;
  services.showWindowTree = ShowWindowTree;
  services.scrollTreeToRecord = ScrollTreeToRecord;
  services.startDriveThread = StartDriveThread;
  services.loadTreeFromCache = LoadTreeFromCache;
  services.saveTreeCache = [](FileWindowData* window, const TreeRecord* root) { return SaveTreeCache(window, root); };
  SetTreeServices(services);
  InstallTreeWatch();
}
