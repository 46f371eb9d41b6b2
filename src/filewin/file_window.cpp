/*
 * Builds the two file windows and carries what the user does in them to the rest of the program.
 * LoadFileWindow makes the window's data, model, container, totals line and menus, and connects
 * the container's signals to the functions below. Selection and cursor changes run through
 * TrackSelection to the status panel, Enter runs through OpenCursoredFile to an opener, and menu
 * choices run through FileWindowCommand to the dispatcher. Which window is active is kept in
 * g_windows->activeFileWindow, and the panel and the drive list follow it. Other modules plug in
 * through hooks, openers and function pointers, which may be unset and are tested before use.
 */
#include "filewin/file_window.h"

#include <atomic>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "core/menu_items.h"
#include "core/window_ids.h"
#include "filewin/drive_space.h"
#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window_hooks.h"
#include "filewin/read_directory.h"
#include "filewin/select_workers.h"
#include "messages/message_log.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/pres_font.h"
#include "platform/session.h"
#include "platform/threads.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "resources/message_ids.h"
#include "settings/settings.h"

namespace {

constexpr int kDataSlot = 1;  // the dialog's window word that holds its FileWindowData
constexpr USHORT kFileFieldIds[] = {ID_CURSORED_NAME, ID_CURSORED_SIZE, ID_CURSORED_DATE, ID_CURSORED_TIME,
                                    ID_CURSORED_ATTRIBUTES};
// FilesArrived compares the status text with this constant, leading blank included, so the text
// must be reported from here and not retyped.
constexpr char kNoFiles[] = " No files.";

// Indexed by the FileOpener value. A slot stays null until SetFileOpener fills it.
FileOpenFunction g_openers[3] = {nullptr, nullptr, nullptr};

bool IsFirst(const FileWindowData* window) { return window && window->dialogId == ID_FILE_WINDOW1; }

HWND Panel() { return g_windows ? g_windows->statusPanel : nullptr; }

// Does nothing while there is no status panel, so callers need not test for one.
void SetField(USHORT id, const char* text) {
  if (HWND panel = Panel()) WinSetDlgItemText(panel, id, text);
}

QColor Colour(const RGBColor& c) {
  return QColor(static_cast<int>(c.red & 0xFF), static_cast<int>(c.green & 0xFF), static_cast<int>(c.blue & 0xFF));
}

// Notifications of the container are dropped while an operation other than a drive rescan
// runs on the window, unless Ctrl is held.
bool NotificationsAllowed(const FileWindowData& window) {
  // Read once, so that both tests below judge the same mark even if it changes in between.
  const USHORT busy = BusyMark(window);
  return !busy || busy == OP_DRIVE || (g_flags && g_flags->ctrlHeld);
}

// --- pop-up menus ---

struct PopupItem {
  USHORT id;
  const char* text;
  int submenu;  // 0: an item of the menu itself; otherwise the index of its submenu + 1
};

// The order here is the order in the menu. BuildMenu ties separators and the place of the submenu
// to the ids DateTime, Execute, Print and SelectAll, so moving one of those rows moves them too.
constexpr PopupItem kFileMenuItems[] = {
    {cmd::Copy, "~Copy...\tAlt+C", 0},     {cmd::Move, "~Move...\tAlt+M", 0},
    {cmd::Delete, "Delete\tAlt+Del", 0},   {cmd::Zip, "~Zip...\tAlt+Z", 0},
    {cmd::Unzip, "~Unzip...\tAlt+U", 0},   {cmd::Attributes, "~Attributes...\tAlt+A", 0},
    {cmd::DateTime, "Date/Time...", 0},    {cmd::SaveList, "Save List\tAlt+Y", 1},
    {cmd::PrintList, "Print List", 1},     {cmd::Execute, "E~xecute...\tAlt+X", 0},
    {cmd::Rename, "Re~name...\tAlt+N", 0}, {cmd::Edit, "~Edit\tAlt+E", 0},
    {cmd::Browse, "~Browse\tAlt+B", 0},    {cmd::OpenWith, "Open ~With...\tShift+Enter", 0},
    {cmd::ZipView, "~ZipView...\tAlt+V", 0},
    {cmd::Print, "Print\tAlt+P", 0},       {cmd::SelectAll, "Selec~t All\tAlt+T", 0},
    {cmd::Cut, "Cut\tCtrl+X", 0},          {cmd::CopyToClipboard, "Copy to Clipboard\tCtrl+C", 0},
    {cmd::Paste, "Paste\tCtrl+V", 0},      {cmd::CopyPath, "Copy Path\tCtrl+Shift+C", 0}};
constexpr const char* kFileSubmenus[] = {"File List"};

constexpr PopupItem kOptionsItems[] = {
    {cmd::ViewText, "Text", 1},           {cmd::ViewDetail, "Detail", 1},       {cmd::ViewName, "Name", 1},
    {cmd::ViewIcon, "Icon", 1},           {cmd::SelectExtended, "Extended", 2}, {cmd::SelectMultiple, "Multiple", 2},
    {cmd::SortName, "Name", 3},           {cmd::SortExt, "Ext", 3},             {cmd::SortSize, "Size", 3},
    {cmd::SortDate, "Date", 3},           {cmd::SortNone, "None", 3}};
constexpr const char* kOptionsSubmenus[] = {"Select View", "Selection Type", "Sort by"};
// Runs parallel to kOptionsSubmenus: entry i is the id of submenu i, by which PopUp can preselect
// it.
constexpr USHORT kOptionsSubmenuIds[] = {menu_id::SelectView, menu_id::SelectionType, menu_id::SortBy};

// The action carries its command id as a property, which PopUp searches for. The lambda holds the
// bare window pointer, so the window's data has to outlive the menu.
QAction* AddItem(QMenu* menu, FileWindowData* window, const PopupItem& item) {
  const MenuText text = MenuTextFromResource(item.text);
  // QMenu draws what follows the tab in its shortcut column. That is display only; no shortcut is
  // registered by it.
  auto* action = menu->addAction(text.keyText.isEmpty() ? text.label : text.label + '\t' + text.keyText);
  action->setProperty("corvalinCommand", static_cast<int>(item.id));
  action->setProperty("corvalinText", QString::fromUtf8(item.text));
  QObject::connect(action, &QAction::triggered, menu, [window, id = item.id] { FileWindowCommand(window, id); });
  return action;
}

// Makes the submenus before the items, because an item of submenu n is put into subs[n - 1]. In
// the file menu the submenus are inserted after Date/Time; in a menu without that item they follow
// at the end.
QMenu* BuildMenu(FileWindowData* window, QWidget* owner, const char* title, USHORT id,
                 std::span<const PopupItem> items, std::span<const char* const> submenuTitles,
                 std::span<const USHORT> submenuIds) {
  auto* menu = new QMenu(owner);
  menu->setTitle(title);
  menu->setAccessibleName(title);
  WinSetWindowId(menu, id);
  std::vector<QMenu*> subs;
  for (std::size_t i = 0; i < submenuTitles.size(); ++i) {
    auto* sub = new QMenu(submenuTitles[i], menu);
    sub->setAccessibleName(submenuTitles[i]);
    // The id list may be shorter than the title list; the file menu passes an empty one.
    if (i < submenuIds.size()) sub->menuAction()->setProperty("corvalinCommand", static_cast<int>(submenuIds[i]));
    subs.push_back(sub);
  }
  bool subsAdded = false;
  for (const PopupItem& item : items) {
    if (item.submenu == 0) {
      if (subsAdded && id == menu_id::FilePopup && item.id == cmd::Execute) menu->addSeparator();
      AddItem(menu, window, item);
      if (id == menu_id::FilePopup && item.id == cmd::DateTime) {
        for (QMenu* sub : subs) menu->addMenu(sub);
        subsAdded = true;
        menu->addSeparator();
      }
      if (id == menu_id::FilePopup && (item.id == cmd::Print || item.id == cmd::SelectAll)) menu->addSeparator();
    } else {
      // Submenu numbers start at 1 because 0 means the menu itself: 3 lands in subs[2], "Sort by"
      // in the options menu.
      AddItem(subs[item.submenu - 1], window, item);
    }
  }
  if (!subsAdded)
    for (QMenu* sub : subs) menu->addMenu(sub);
  return menu;
}

// Built on the first call and kept in the window's data, so later calls update and show the same
// menu. The dialog is its parent and frees it.
QMenu* FileMenu(FileWindowData* window) {
  if (!window->fileMenu)
    window->fileMenu = BuildMenu(window, window->dialog, IsFirst(window) ? "Selected Files" : "Selected Files",
                                 menu_id::FilePopup, kFileMenuItems, kFileSubmenus, {});
  return qobject_cast<QMenu*>(window->fileMenu);
}

QMenu* OptionsMenu(FileWindowData* window) {
  if (!window->optionsMenu) {
    QMenu* menu = BuildMenu(window, window->dialog, "Window Options", menu_id::OptionsPopup, kOptionsItems,
                            kOptionsSubmenus, kOptionsSubmenuIds);
    if (g_settings && g_settings->windowFont[0]) menu->setFont(FontFromPresParam(g_settings->windowFont, menu->font()));
    window->optionsMenu = menu;
  }
  return qobject_cast<QMenu*>(window->optionsMenu);
}

// Given an action, QMenu places itself so that this action lies at the point; without a match the
// menu's corner does. An action without the property reads as 0, so preselect has to be a real,
// nonzero id.
void PopUp(QMenu* menu, int x, int y, USHORT preselect) {
  if (!menu) return;
  QAction* active = nullptr;
  for (QAction* action : menu->actions())
    if (action->property("corvalinCommand").toInt() == preselect) active = action;
  menu->popup(QPoint(x, y), active);
  if (active) menu->setActiveAction(active);
}

// --- the dialog ---

class FileWindowDialog : public QFrame {
 public:
  explicit FileWindowDialog(QWidget* parent) : QFrame(parent) {}

 protected:
  // The shared handler sees the key first. What it refuses goes to the base class, which lets it
  // travel on to the parent widget.
  void keyPressEvent(QKeyEvent* event) override {
    if (HandleFileWindowKey(FileWindowDataOf(this), event)) return;
    QFrame::keyPressEvent(event);
  }
  // The window is never dragged; a press on its frame only activates it.
  void mousePressEvent(QMouseEvent* event) override {
    if (FileContainer* container = ContainerOf(FileWindowDataOf(this))) container->FocusView();
    event->accept();
  }
  void focusInEvent(QFocusEvent*) override {
    if (FileContainer* container = ContainerOf(FileWindowDataOf(this))) container->FocusView();
  }
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    if (auto resized = CurrentFileWindowHooks().resized) resized(FileWindowDataOf(this));
  }
};

// The totals line: button 1 scrolls to the cursored file, button 2 opens the options menu.
class TotalsLabel : public QLabel {
 public:
  TotalsLabel(FileWindowData* window, QWidget* parent) : QLabel(parent), window_(window) {}

 protected:
  // Logging from the paint event means a text is written only once it has been drawn, and logged_
  // keeps repaints of the same text out of the log.
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (text() == logged_) return;
    logged_ = text();
    LogMessageLine(IsFirst(window_) ? "totals1" : "totals2", logged_.toUtf8().constData());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      // currentRecord is brought up to the cursor before the scroll; with no cursored record it
      // becomes null.
      if (window_->model) window_->currentRecord = window_->model->Cursored();
      if (FileContainer* container = ContainerOf(window_)) ScrollToCursored(window_, container->CurrentView());
    } else if (event->button() == Qt::RightButton) {
      const QPoint at = event->globalPosition().toPoint();
      ShowWindowOptionsMenu(window_, at.x(), at.y());
    }
    event->accept();
  }

 private:
  FileWindowData* window_;
  QString logged_;
};

// " No files." said of the active window while it was empty (or still being read) goes once
// its files show.
void FilesArrived(const FileWindowData* window) {
  if (!g_windows || !g_globals || !g_flags || g_windows->activeFileWindow != window->dialog) return;
  // The text is compared so that a different message shown since then stays on the line.
  if (g_flags->statusShowing && std::strcmp(g_globals->statusText, kNoFiles) == 0) ClearMessageLine();
}

// Connects once for the whole program although LoadFileWindow calls it for each window; one
// handler serves both.
void WatchActivation() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
    // now is null when no widget of the program has the focus any more. The active window is then
    // left as it is.
    if (!now || !g_windows) return;
    for (HWND dialog : {g_windows->fileWindow1, g_windows->fileWindow2}) {
      if (!dialog || !(dialog == now || dialog->isAncestorOf(now))) continue;
      // The focus moved within the same window, so it is active already and its panel fields need
      // no rewriting.
      if (old && (old == dialog || dialog->isAncestorOf(old))) return;
      if (FileWindowData* window = FileWindowDataOf(dialog)) ActivateFileWindow(window);
      return;
    }
  });
}

}  // namespace

// Without memory for the window's data it shows a message, returns nullptr and leaves *data
// untouched. Otherwise the dialog is returned hidden, with its children, connections and menus in
// place.
HWND LoadFileWindow(HWND client, int windowNumber, FileWindowData** data) {
  platform::AppHeap* heap = platform::ProgramHeap();
  auto* record = heap ? platform::NewRecord<FileWindowData>(*heap) : nullptr;
  if (!record) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    return nullptr;
  }
  const bool first = windowNumber == 1;
  record->cb = sizeof(FileWindowData);
  auto* dialog = new FileWindowDialog(client);
  dialog->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  dialog->setAccessibleName(first ? "File window 1" : "File window 2");
  record->dialogId = first ? ID_FILE_WINDOW1 : ID_FILE_WINDOW2;
  record->containerId = first ? ID_FILE_CONTAINER1 : ID_FILE_CONTAINER2;
  record->statusLineId = first ? ID_FILE_TOTALS1 : ID_FILE_TOTALS2;
  WinSetWindowId(dialog, record->dialogId);
  record->dialog = dialog;
  // FileWindowDataOf reads this slot, so it is filled before the children are made.
  WinSetWindowPtr(dialog, kDataSlot, record);

  if (g_settings && g_settings->windowFont[0]) dialog->setFont(FontFromPresParam(g_settings->windowFont, dialog->font()));

  // The dialog owns the model and deletes it; the window's data holds a plain pointer.
  auto* model = new FileListModel(dialog);
  record->model = model;
  ContainerKeys keys;
  // The handler that the dialog's keyPressEvent calls is handed to the container as well, so a key
  // works the same wherever in the window the focus is.
  keys.isWindowKey = IsFileWindowKey;
  keys.windowKey = HandleFileWindowKey;
  keys.selectKey = ContainerSelectKey;
  auto* container = new FileContainer(record, model, keys, dialog);
  WinSetWindowId(container, record->containerId);
  container->setAccessibleName(first ? "Files of window 1" : "Files of window 2");
  record->container = container;
  auto* totals = new TotalsLabel(record, dialog);
  WinSetWindowId(totals, record->statusLineId);
  // QLabel otherwise guesses the format and could take text with angle brackets for markup.
  totals->setTextFormat(Qt::PlainText);
  WinAnnounceText(totals, first ? "Totals of window 1" : "Totals of window 2");
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(1);
  layout->addWidget(container);
  layout->addWidget(totals);

  if (g_settings) {
    record->sortKey = g_settings->sort;
    record->selectionType = first ? g_settings->selMode1 : g_settings->selMode2;
    // Only 1 (extended) and 2 (multiple) are used, so any other stored value falls back to 1.
    if (record->selectionType != 2) record->selectionType = 1;
    record->background = first ? g_settings->window1Color : g_settings->window2Color;
    container->SetBackground(Colour(record->background));
    container->SetSplitBarPosition(static_cast<int>(first ? g_settings->splitBar1 : g_settings->splitBar2));
    record->viewFlags = first ? g_settings->window1View : g_settings->window2View;
  } else {
    record->selectionType = 1;
    record->viewFlags = 0x100011;
  }
  container->SetSelectionType(record->selectionType);
  container->SetView(record->viewFlags);

  // The container is the context object of this connection and those below, so Qt drops them when
  // it goes and the lambdas do not run after that.
  QObject::connect(container, &FileContainer::EmphasisChanged, container, [record] { TrackSelection(record); });
  // The panel's bytes follow every change of the selection, whoever made it; a window in the
  // background leaves the panel to the active one.
  QObject::connect(&model->Selection(), &FileSelection::Changed, container, [record] {
    if (!g_windows || !g_windows->activeFileWindow || g_windows->activeFileWindow == record->dialog)
      ShowSelectionBytes(record);
  });
  QObject::connect(container, &FileContainer::Entered, container, [record] {
    if (NotificationsAllowed(*record)) OpenCursoredFile(record);
  });
  QObject::connect(container, &FileContainer::ContextMenuAt, container, [record](QPoint at) {
    if (NotificationsAllowed(*record)) ShowFileMenu(record, at.x(), at.y());
  });
  QObject::connect(container, &FileContainer::Scrolled, container, [record] { FileWindowScrolled(record); });
  // Runs at each insertion. After the first one has cleared the line, the text no longer matches
  // and the later ones change nothing.
  QObject::connect(model, &QAbstractItemModel::rowsInserted, container, [record] { FilesArrived(record); });

  // The results are not needed here: these calls fill the window's two menu pointers, and later
  // calls return what they hold.
  FileMenu(record);
  OptionsMenu(record);
  WatchActivation();
  // Focus given to the dialog goes to the container, so callers need to know only the dialog.
  dialog->setFocusProxy(container);
  dialog->hide();
  *data = record;
  return dialog;
}

// The slot is untyped and the cast checks nothing, so dialog has to be one that LoadFileWindow
// made.
FileWindowData* FileWindowDataOf(HWND dialog) {
  return static_cast<FileWindowData*>(WinQueryWindowPtr(dialog, kDataSlot));
}

// --- views and selection types ---

void SetFileWindowView(FileWindowData* window, ULONG flags) {
  if (!window) return;
  window->viewFlags = flags;
  // The conditional picks the setting itself, not a copy of its value, so the assignment lands in
  // g_settings. UpdateWindowOptionsMenu reads its check mark from there, so this must change along
  // with viewFlags.
  if (g_settings) (IsFirst(window) ? g_settings->window1View : g_settings->window2View) = flags;
  if (FileContainer* container = ContainerOf(window)) container->SetView(flags);
}

void SetFileWindowSelectionType(FileWindowData* window, ULONG type) {
  if (!window) return;
  // The same rule as at loading: a type of 0 or 7 is kept as 1, in the window and in the settings.
  window->selectionType = type == 2 ? 2 : 1;
  if (g_settings) (IsFirst(window) ? g_settings->selMode1 : g_settings->selMode2) = window->selectionType;
  if (FileContainer* container = ContainerOf(window)) container->SetSelectionType(window->selectionType);
}

namespace {

// A widget's palette cannot be changed in place, so a copy gets the new base colour and is set
// back; the other colours stay.
void SetBaseColour(HWND view, const QColor& colour) {
  if (!view) return;
  QPalette palette = view->palette();
  palette.setColor(QPalette::Base, colour);
  view->setPalette(palette);
}

}  // namespace

void SetFileWindowBackground(FileWindowData* window, const RGBColor& colour) {
  if (!window) return;
  window->background = colour;
  if (FileContainer* container = ContainerOf(window)) container->SetBackground(Colour(colour));
  SetBaseColour(window->treeContainer, Colour(colour));
  if (window->dialog) window->dialog->update();
  // The drive list wears the colour of the active window. A change to the other window must not
  // touch it; ActivateFileWindow recolours it on a switch.
  if (g_windows && g_windows->activeFileWindow == window->dialog) SetBaseColour(g_windows->driveList, Colour(colour));
}

// The reverse of what LoadFileWindow does with these settings, so it has to run while the
// containers still exist. A window without one keeps its stored position.
void StoreSplitBars() {
  if (!g_settings) return;
  if (FileContainer* c = ContainerOf(g_fileWindow1)) g_settings->splitBar1 = static_cast<ULONG>(c->SplitBarPosition());
  if (FileContainer* c = ContainerOf(g_fileWindow2)) g_settings->splitBar2 = static_cast<ULONG>(c->SplitBarPosition());
}

// A window without a model counts as having no selection, and the warning is shown in that case
// too, so callers need not report anything themselves.
bool HasSelection(FileWindowData* window) {
  if (window && window->model) {
    bool any = false;
    FileListModel* model = window->model;
    // The lambda writes to a local by reference, so this relies on the call returning only after
    // the lambda has run.
    WinSendToGui([&] { any = model->Selection().Count() != 0; });
    if (any) return true;
  }
  ReportWarning(msg::NoFilesSelected);
  return false;
}

namespace {
FileWindowHooks g_hooks;
}  // namespace

// Replaces the whole set: a hook left empty in the argument is unset afterwards, even if it was
// set before.
void SetFileWindowHooks(const FileWindowHooks& hooks) { g_hooks = hooks; }
const FileWindowHooks& CurrentFileWindowHooks() { return g_hooks; }

// --- activation and tracking ---

void ActivateFileWindow(FileWindowData* window) {
  // The refusals, down to a false from showTree, come before activeFileWindow is set, so a refused
  // switch leaves the former window active and the panel as it was.
  if (!window || !g_flags || !g_flags->initDone || g_flags->closing) return;
  if (BusyMark(*window) == OP_DIRDELETE) return;
  if (!g_windows) return;
  if (auto showTree = CurrentFileWindowHooks().showTree; showTree && !showTree(window, false)) return;
  g_windows->activeFileWindow = window->dialog;
  if (auto activated = CurrentFileWindowHooks().activated) activated(window);
  SetBaseColour(g_windows->driveList, Colour(window->background));
  if (window->driveNumber) ShowDriveSpace(window->driveNumber);
  FileListModel* model = window->model;
  // An empty window has no file that would overwrite the fields, so what the other window left
  // there is blanked.
  if (!model || model->Count() == 0) {
    for (USHORT id : kFileFieldIds) SetField(id, "");
    SetField(ID_SELECTED_BYTES, "");
    ReportStatusText(kNoFiles);
  }
  ShowSelectionBytes(window);
  // The cursor may be missing even when there are files; the panel's file fields are then not
  // rewritten here.
  if (FileRecord* cursored = model ? model->Cursored() : nullptr) {
    window->currentRecord = cursored;
    ShowCursoredFile(window);
  }
  if (SelectedCount(window) == 1 && CurrentFileWindowHooks().oneSelected) CurrentFileWindowHooks().oneSelected(window);
  LogFileWindowFields();
}

// With nothing selected the field is blank rather than showing a zero.
void ShowSelectionBytes(const FileWindowData* window) {
  if (SelectedCount(window) == 0)
    SetField(ID_SELECTED_BYTES, "");
  else
    ShowSelectedBytes(SelectedBytes(window));
}

void TrackSelection(FileWindowData* window) {
  if (!window || !window->model || !NotificationsAllowed(*window)) return;
  // The raised priority is taken back on the last line. A return added in between would leave the
  // thread at time-critical, so the refusals are tested before this point.
  DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
  FileListModel* model = window->model;
  if (FileRecord* cursored = model->Cursored()) {
    window->currentRecord = cursored;
    ShowCursoredFile(window);
    // While File Find is open it takes the name under the cursor as its criteria.
    if (const auto find = OpenDialogOfKind(DialogKind::Find)) WinSetDlgItemText(find->dialog, DID_FIND_CRITERIA, cursored->name);
  }
  const ULONG count = model->Selection().Count();
  ShowSelectionBytes(window);
  if (count == 1 && CurrentFileWindowHooks().oneSelected) CurrentFileWindowHooks().oneSelected(window);
  // One selected file gets no count text; the cursored file's fields and the oneSelected hook
  // serve that case.
  if (count >= 2) {
    char text[64];
    SelectedCountText(count, text, sizeof text);
    if (IsFirst(window)) {
      SetMessageLineText(text);
    } else {
      ClearMessageLine();
      ReportStatusText(text);
    }
  }
  LogFileWindowFields();
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
}

void FileWindowScrolled(FileWindowData* window) {
  const ULONG count = SelectedCount(window);
  if (!window || count < 2 || !NotificationsAllowed(*window)) return;
  ShowSelectedBytes(SelectedBytes(window));
  // With all files selected only the bytes are written again and the status text is left alone.
  if (AllSelected(window)) return;
  char text[64];
  SelectedCountText(count, text, sizeof text);
  ReportStatusText(text);
}

// --- Enter ---

namespace {
// Atomic, so the probe can be set on one thread while another chooses an opener, without a lock.
std::atomic<ArchiveProbe> g_archiveProbe{nullptr};
}  // namespace

// The first match wins, so the order of the tests matters: "setup.exe.zip" holds ".EXE" and gives
// Execute although it also holds ".ZIP". A null path matches nothing and gives Viewer.
FileOpener OpenerForPath(const char* path) {
  std::string upper = path ? path : "";
  // toupper is defined for 0..255 and EOF only, while a plain char above 127 may be negative,
  // hence the cast.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* program : {".EXE", ".COM", ".CMD", ".BAT"})
    if (upper.find(program) != std::string::npos) return FileOpener::Execute;
  if (upper.find(".ZIP") != std::string::npos) return FileOpener::ZipViewer;
  // A program of this system runs too, whatever its name; a text file that merely has its
  // execute bit (as everything on a FAT mount) does not.
  if (path && IsSystemProgram(path)) return FileOpener::Execute;
  // The pointer is loaded into a local once, so the function tested for null is the one called.
  // EditWithEnd does the same.
  if (ArchiveProbe probe = g_archiveProbe; probe && path && probe(path)) return FileOpener::ZipViewer;
  return FileOpener::Viewer;
}

void SetArchiveProbe(ArchiveProbe probe) { g_archiveProbe = probe; }

void SetFileOpener(FileOpener opener, FileOpenFunction function) { g_openers[static_cast<int>(opener)] = function; }

// The opener is called with a null window here, whereas OpenCursoredFile passes a real one, so an
// opener has to cope with both. False also means that none is set.
bool OpenWithOpener(FileOpener opener, const char* path) {
  FileOpenFunction open = g_openers[static_cast<int>(opener)];
  return open && open(nullptr, path);
}

namespace {
std::atomic<EditWithEndFunction> g_editWithEnd{nullptr};
}

void SetEditWithEnd(EditWithEndFunction function) { g_editWithEnd = function; }

int EditWithEnd(const char* path, const char* terminationQueue, USHORT related, ULONG* sessionId) {
  // Cleared first, so the caller finds 0 and not an old value when no edit function is set; the
  // result is 0 then as well.
  if (sessionId) *sessionId = 0;
  EditWithEndFunction edit = g_editWithEnd;
  return edit ? edit(path, terminationQueue, related, sessionId) : 0;
}

// Follows the link to its target. A target with a drive path is entered through the enterDirectory
// hook; one without is only named in a message.
void EnterDirectoryLink(FileWindowData* window, const FileRecord* link) {
  std::string path, drivePath, native;
  if (platform::JoinPath(window->directory, std::string_view(link->name, link->nameLength), path) != NO_ERROR) return;
  if (platform::QueryLinkTarget(path.c_str(), drivePath, native) != NO_ERROR) {
    ReportWarning(msg::PathNotFound);
    return;
  }
  if (!drivePath.empty()) {
    if (auto enter = CurrentFileWindowHooks().enterDirectory) enter(window, drivePath.c_str());
    return;
  }
  char format[128], text[128];
  if (WinLoadMessage(0, nullptr, msg::LinkOutsideDrives, sizeof format, format) == 0) return;
  // The loaded message serves as the format and has to hold exactly one %s. A long target is cut
  // so that the text fits 127 characters and the terminator.
  std::snprintf(text, sizeof text, format, native.c_str());
  ReportInfoText(text);
}

void OpenCursoredFile(FileWindowData* window) {
  if (!window || !window->model) return;
  FileRecord* cursored = window->model->Cursored();
  if (!cursored) return;
  // The order matters: currentRecord is set before ShowCursoredFile, and cursoredPath is read only
  // after that call, so that it belongs to this record.
  window->currentRecord = cursored;
  ShowCursoredFile(window);
  if (!window->cursoredPath[0]) return;  // a name no path can be built for
  // Tested before the name is looked at, so a link called "tools.exe" is entered and not run.
  if (cursored->directoryLink) {
    EnterDirectoryLink(window, cursored);
    return;
  }
  // The launcher and the zip viewer register their openers at start-up.
  if (FileOpenFunction open = g_openers[static_cast<int>(OpenerForPath(window->cursoredPath))])
    open(window, window->cursoredPath);
}

// --- commands ---

bool CommandNeedsSelection(USHORT command) {
  // FileWindowCommand refuses these when no file is selected. Execute, ZipView, Paste and
  // SelectAll are not listed and go through without a selection.
  static constexpr USHORT kNeeding[] = {cmd::Copy,     cmd::Move,      cmd::Rename,          cmd::Delete,
                                        cmd::Print,    cmd::PrintList, cmd::Attributes,      cmd::DateTime,
                                        cmd::SaveList, cmd::Edit,      cmd::Browse,          cmd::Zip,
                                        cmd::Unzip,    cmd::Cut,       cmd::CopyToClipboard, cmd::CopyPath,
                                        cmd::OpenWith};
  return std::find(std::begin(kNeeding), std::end(kNeeding), command) != std::end(kNeeding);
}

bool FileWindowCommand(FileWindowData* window, USHORT command) {
  if (!window || !g_flags || !g_flags->initDone) return false;
  // Reported as handled without being dispatched.
  if (command == 2) return true;
  if (CommandNeedsSelection(command)) {
    // HasSelection has shown the warning by then. Its true also proves that the window has a
    // model, which the next line relies on.
    if (!HasSelection(window)) return false;
    window->currentRecord = window->model->Selection().First();
  }
  // The window becomes active before the dispatch, so a handler that works on the active window
  // gets this one. Only the pointer and the activated hook are involved; the panel is not
  // rewritten as in ActivateFileWindow.
  if (g_windows && g_windows->activeFileWindow != window->dialog) {
    g_windows->activeFileWindow = window->dialog;
    if (auto activated = CurrentFileWindowHooks().activated) activated(window);
  }
  return DispatchCommand(window->dialog, command);
}

// --- pop-up menus ---

void UpdateFileMenu(FileWindowData* window) {
  QMenu* menu = FileMenu(window);
  if (!menu) return;
  // One selected file still offers Select All; from two on the item turns round, the same limit
  // that ContainerSelectKey uses.
  SetMenuItemText(menu, cmd::SelectAll, SelectedCount(window) > 1 ? "Deselec~t All\tCtrl+\\" : "Selec~t All\tCtrl+/");
  const bool confirm = g_settings && g_settings->confirmDelete;
  // Without confirmation the item loses its dots and gets a frame, so it can be told apart from a
  // delete that asks first.
  SetMenuItemText(menu, cmd::Delete, confirm ? "Delete...\tAlt+Del" : "Delete\tAlt+Del");
  SetMenuItemFramed(menu, cmd::Delete, !confirm);
  for (const PopupItem& item : kFileMenuItems) SetMenuItemEnabled(menu, item.id, CommandAvailable(item.id));
}

void UpdateWindowOptionsMenu(FileWindowData* window) {
  QMenu* menu = OptionsMenu(window);
  if (!menu) return;
  // All marks are cleared first, then one is set for the view, one for the selection type and one
  // for the sort order, so no earlier choice stays checked.
  for (const PopupItem& item : kOptionsItems) SetMenuItemChecked(menu, item.id, false);
  const ULONG view = g_settings ? (IsFirst(window) ? g_settings->window1View : g_settings->window2View)
                                : window->viewFlags;
  // The flags may hold several view bits, so the order decides: detail before icon before name,
  // and text when none of the three is set.
  const USHORT viewItem = (view & CV_DETAIL) ? cmd::ViewDetail
                          : (view & CV_ICON) ? cmd::ViewIcon
                          : (view & CV_NAME) ? cmd::ViewName
                                             : cmd::ViewText;
  SetMenuItemChecked(menu, viewItem, true);
  SetMenuItemChecked(menu, window->selectionType == 2 ? cmd::SelectMultiple : cmd::SelectExtended, true);
  // The sort key serves directly as the item id, so the right item is marked only as long as sort
  // keys and sort commands share their values.
  SetMenuItemChecked(menu, window->sortKey, true);
}

void ShowFileMenu(FileWindowData* window, int x, int y) {
  if (!window) return;
  UpdateFileMenu(window);
  PopUp(FileMenu(window), x, y, cmd::Copy);
}

void ShowWindowOptionsMenu(FileWindowData* window, int x, int y) {
  if (!window) return;
  UpdateWindowOptionsMenu(window);
  // Sort by is a submenu; PopUp finds it through the id that BuildMenu put on the submenu's own
  // action.
  PopUp(OptionsMenu(window), x, y, menu_id::SortBy);
}

bool IsOperationDialogOpen() {
  return !OpenDialogs(DialogRoleOperation).empty();
}

// --- keys ---

HWND FileWindowKeyTarget(const FileWindowData& window, int key, Qt::KeyboardModifiers modifiers) {
  // A null result means the key moves no focus. Tab goes from window 1 to window 2 and on to the
  // drive list; Shift+Tab goes from window 2 to window 1 and from there to the drive list.
  if (!g_windows) return nullptr;
  const bool first = IsFirst(&window);
  const bool alt = modifiers & Qt::AltModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  HWND other = first ? g_windows->fileContainer2 : g_windows->fileContainer1;
  // The tree kept in the window's own data is preferred; the global one stands in when it is not
  // set.
  HWND tree = window.treeContainer ? window.treeContainer : (first ? g_windows->treeContainer1 : g_windows->treeContainer2);
  switch (key) {
    case Qt::Key_Left:
      if (alt) return first ? tree : g_windows->fileContainer1;
      return nullptr;
    case Qt::Key_Right:
      if (alt) return first ? g_windows->fileContainer2 : g_windows->driveList;
      return nullptr;
    case Qt::Key_Up:
      // The button bar is a target only when it exists and the setting shows it; otherwise the
      // focus goes to the status panel.
      if (alt) return g_settings && g_settings->buttonBar && g_windows->buttonBar ? g_windows->buttonBar : g_windows->statusPanel;
      return nullptr;
    case Qt::Key_Down: {
      if (!alt) return nullptr;
      // With a dialog of this role open, Alt+Down goes to the first control of the first one
      // listed; otherwise to the status panel.
      const std::vector<DialogEntry> open = OpenDialogs(DialogRoleFileKeys);
      return open.empty() ? g_windows->statusPanel : FirstFocusControl(open.front());
    }
    case Qt::Key_Tab:
      // Ctrl+Tab takes the same way as Alt+Left.
      if (ctrl) return first ? tree : g_windows->fileContainer1;
      return first ? other : g_windows->driveList;
    case Qt::Key_Backtab:
      // Shift+Tab goes back the way Tab came.
      return first ? g_windows->driveList : g_windows->fileContainer1;
    default:
      return nullptr;
  }
}

bool IsFileWindowKey(const QKeyEvent* event) {
  const bool alt = event->modifiers() & Qt::AltModifier;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      // Arrows without Alt are left to the view, which needs them to move its cursor.
      return alt;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return true;
    default:
      return false;
  }
}

bool HandleFileWindowKey(FileWindowData* window, QKeyEvent* event) {
  if (!window || event->type() != QEvent::KeyPress) return false;
  if (event->key() == Qt::Key_Escape) {
    // Only an operation with a pause strip can be paused: without its Continue button a paused
    // worker would wait for ever.
    if (BusyMark(*window) && window->pauseWindow && CurrentFileWindowHooks().pauseOperation)
      CurrentFileWindowHooks().pauseOperation(window);
    // Escape counts as handled even when there is nothing to pause, so it is not passed on.
    return true;
  }
  if (!IsFileWindowKey(event)) return false;
  HWND target = FileWindowKeyTarget(*window, event->key(), event->modifiers());
  if (target) {
    // The target may lie in another top-level window, such as a dialog reached with Alt+Down. That
    // window has to be activated as well, or the keyboard would stay with this one.
    if (QWidget* top = target->window(); top && top != QApplication::activeWindow()) top->activateWindow();
    WinSetFocus(HWND_DESKTOP, FocusChild(target));
  }
  // Accepted even without a target, so that Tab does not fall through to Qt's own focus order.
  event->accept();
  return true;
}

// Does nothing when the wanted state already holds. The AllSelected test on the deselect side
// matters for a window with a single file: its count is 1, yet the selection is still taken back.
void ContainerSelectKey(FileWindowData* window, bool selectAll) {
  if (!window) return;
  if (selectAll) {
    if (!AllSelected(window)) SelectAllFiles(window);
  } else if (AllSelected(window) || SelectedCount(window) > 1) {
    DeselectAllFiles(window);
  }
}

