#include "zip/zip_viewer.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QStyle>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_job.h"
#include "core/pause_strip.h"
#include "core/file_window_data.h"
#include "core/menu_items.h"
#include "core/system_menu.h"
#include "core/worker.h"
#include "filewin/file_window.h"
#include "filewin/item_views.h"
#include "filewin/read_directory.h"
#include "filewin/status_panel.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/dos.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"
#include "platform/pres_font.h"
#include "resources/command_ids.h"
#include "resources/message_ids.h"
#include "settings/settings.h"
#include "platform/drive_map.h"
#include "zip/archive_actions.h"
#include "zip/archive_formats.h"
#include "zip/archive_listing.h"
#include "zip/archiver.h"
#include "zip/list_archive.h"

namespace {

constexpr USHORT kAdd = cmd::ViewerAdd, kExtract = cmd::ViewerExtract, kDelete = cmd::ViewerDelete,
                 kEdit = cmd::ViewerEdit, kBrowse = cmd::ViewerBrowse, kWorkDir = cmd::ViewerWorkDir;
constexpr USHORT kHelp = 2622, kSelect = 2628;
constexpr USHORT kButtonFrame = 2602, kContainerFrame = 2604;
constexpr USHORT kText = cmd::ViewerText, kDetail = cmd::ViewerDetail;
constexpr ULONG kTextView = 0x100011;
constexpr int kSplitBar = 170;
// These commands need a member to work on, so EnableViewerControls switches them off for an empty
// list. kAdd is missing here because an empty archive can still be added to.
constexpr USHORT kEntryCommands[] = {kWorkDir, kBrowse, kExtract, kEdit, kDelete};

ViewerAction g_actions[16];  // by (command - 2610) / 2 for 2610 ... 2620
// Maps the even ids to neighbouring slots: kBrowse gives (2618 - 2610) / 2 = 4. The mask keeps the
// index inside the 16 slots for an id outside the archive commands too.
ViewerAction& ActionSlot(USHORT command) { return g_actions[((command - kAdd) / 2) & 15]; }
// The ids run in steps of two, so odd numbers are refused; kHelp (2622) and kSelect (2628) lie
// above the range.
bool IsArchiveCommand(USHORT command) { return command >= kAdd && command <= kWorkDir && command % 2 == 0; }

std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for the negative values that a plain
  // char can hold.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
// Only the text is upper-cased, so part must be given in capitals already.
bool Contains(const std::string& text, const char* part) { return Upper(text).find(part) != std::string::npos; }

std::string Loaded(USHORT id) {
  char text[128] = "";
  WinLoadMessage(0, nullptr, id, sizeof text, text);
  return text;
}

}  // namespace

// The records of the viewer, in display order.
class ArchiveModel : public QAbstractTableModel {
 public:
  static constexpr std::size_t kRunsOneByOne = 8;
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 7; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ArchiveEntry& e = entries_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole)
      return index.column() == 1 || index.column() == 5 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
      case 0: return DisplayText(e.name);
      case 1: return QString::number(e.extractedSize);
      case 2: return QString::fromLatin1(e.date);
      case 3: return QString::fromLatin1(e.time);
      case 4: return QString::fromLatin1(e.ratio);
      case 5: return e.ratio[0] || e.archivedSize ? QString::number(e.archivedSize) : QString();
      default: return QString::fromLatin1(e.method);
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const char* const kTitles[] = {"Filename", "Size", "Date", "Time", "Ratio", "ArcSize", "Method"};
    if (orientation != Qt::Horizontal || section < 0 || section > 6) return {};
    if (role == Qt::TextAlignmentRole) return Qt::AlignCenter;
    return role == Qt::DisplayRole ? QVariant(QString::fromLatin1(kTitles[section])) : QVariant();
  }

  void Append(std::vector<ArchiveEntry>& batch) {
    if (batch.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
    for (ArchiveEntry& e : batch) entries_.push_back(std::move(e));
    endInsertRows();
  }
  void Clear() {
    beginResetModel();
    entries_.clear();
    endResetModel();
  }
  // Reorders with the comparison; the rows marked in selected (by listing order) are handed back.
  // Reorders with the comparison (ties keep the listing's order). The records are compared
  // through their places and moved once.
  // Orders by a key made once per record (the names upper-cased), compared as bytes.
  template <class Key>
  void SortByKey(Key key) {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const ArchiveEntry& e : entries_) keys.push_back(key(e));
    std::vector<std::uint32_t> places(entries_.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    Reorder(places);
  }
  template <class Less>
  void Sort(Less less) {
    std::vector<std::uint32_t> places(entries_.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(places.begin(), places.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return less(entries_[a], entries_[b]); });
    Reorder(places);
  }
  void Reorder(const std::vector<std::uint32_t>& places) {
    std::vector<ArchiveEntry> sorted;
    sorted.reserve(entries_.size());
    for (std::uint32_t place : places) sorted.push_back(std::move(entries_[place]));
    beginResetModel();
    entries_.swap(sorted);
    endResetModel();
  }
  // Rows in ascending order. A few runs of rows go one run at a time, from the bottom; many go
  // in one pass and one reset, so that no removal costs more than one walk of the records.
  void RemoveRows(const std::vector<int>& rows) {
    std::vector<std::pair<int, int>> runs;  // first, last
    for (int row : rows) {
      if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) continue;
      if (!runs.empty() && runs.back().second + 1 == row)
        runs.back().second = row;
      else if (runs.empty() || row > runs.back().second)
        runs.emplace_back(row, row);
    }
    if (runs.empty()) return;
    if (runs.size() <= kRunsOneByOne) {
      for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        beginRemoveRows({}, it->first, it->second);
        entries_.erase(entries_.begin() + it->first, entries_.begin() + it->second + 1);
        endRemoveRows();
      }
      return;
    }
    beginResetModel();
    std::size_t kept = 0, run = 0;
    for (std::size_t row = 0; row < entries_.size(); ++row) {
      while (run < runs.size() && static_cast<std::size_t>(runs[run].second) < row) ++run;
      if (run < runs.size() && static_cast<std::size_t>(runs[run].first) <= row) continue;
      if (kept != row) entries_[kept] = std::move(entries_[row]);
      ++kept;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
    endResetModel();
  }
  const ArchiveEntry* At(std::size_t row) const { return row < entries_.size() ? &entries_[row] : nullptr; }
  // The length of a column's text without making it.
  int TextLength(std::size_t row, int column) const {
    const ArchiveEntry& e = entries_[row];
    auto digits = [](std::uint64_t v) {
      int n = 1;
      while (v >= 10) v /= 10, ++n;
      return n;
    };
    switch (column) {
      case 1: return digits(e.extractedSize);
      case 2: return static_cast<int>(std::strlen(e.date));
      case 3: return static_cast<int>(std::strlen(e.time));
      case 4: return static_cast<int>(std::strlen(e.ratio));
      case 5: return digits(e.archivedSize);
      case 6: return static_cast<int>(std::strlen(e.method));
      default: return static_cast<int>(e.name.size());
    }
  }
  std::size_t Size() const { return entries_.size(); }

 private:
  std::vector<ArchiveEntry> entries_;
};

namespace {

// The one viewer, or null. Queued calls and menu items compare their own pointer with it before
// they touch the record, so it must change on the GUI thread and before a record is freed.
ZipViewData* g_viewer = nullptr;

// Names and extensions compare byte by byte after upper-casing.
inline unsigned char UpperByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Only a to z are changed, whatever the locale: b (98) becomes B (66), and bytes from 128 up
  // stay as they are.
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
}
// The key of the name and extension orders: compared as unsigned bytes after upper-casing.
std::string UpperKey(std::string_view text) {
  std::string key(text);
  for (char& c : key) c = static_cast<char>(UpperByte(c));
  return key;
}
// The dot belongs to the result: a.tar.gz gives .gz. A name without a dot gives an empty text,
// which sorts before the others. The view points into name and must not outlive it; UpperKey makes
// a copy of it.
std::string_view Extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
}

class ZipViewerDialog;

// Container 2606: a flowed list for the text view, two panes with a split bar for the detail
// view (the names, then the other columns), over one model and one selection.
class ArchiveContainer : public QWidget {
 public:
  ArchiveContainer(ArchiveModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    WinSetWindowId(this, ID_ZIP_CONTAINER);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    list_ = new FileListView(this);
    list_->setAccessibleName("Archive members");
    list_->setModel(model);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(true);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setAccessibleName("Archive member details");
    left_ = new DetailPane(splitter_);
    left_->setAccessibleName("Member names");
    right_ = new DetailPane(splitter_);
    right_->setAccessibleName("Member details");
    for (QTreeView* pane : {left_, right_}) {
      pane->setModel(model);
      pane->setRootIsDecorated(false);
      pane->setUniformRowHeights(true);
      pane->setItemsExpandable(false);
      pane->setAllColumnsShowFocus(true);
      pane->header()->setStretchLastSection(false);
      pane->header()->setSectionsMovable(false);
      // Both keep a horizontal scroll bar, so that their rows stand at the same heights.
      pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    selection_ = left_->selectionModel();
    right_->setSelectionModel(selection_);
    list_->setSelectionModel(selection_);
    for (int c = 1; c < 7; ++c) left_->setColumnHidden(c, true);
    right_->setColumnHidden(0, true);
    left_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    left_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The two panes scroll as one: the right pane's position, mirrored on the left.
    QScrollBar* leftBar = left_->verticalScrollBar();
    QScrollBar* rightBar = right_->verticalScrollBar();
    connect(rightBar, &QScrollBar::valueChanged, leftBar, &QScrollBar::setValue);
    connect(leftBar, &QScrollBar::valueChanged, rightBar, &QScrollBar::setValue);
    connect(rightBar, &QScrollBar::rangeChanged, this, [leftBar, rightBar] { leftBar->setValue(rightBar->value()); });
    connect(leftBar, &QScrollBar::rangeChanged, this, [leftBar, rightBar] { leftBar->setValue(rightBar->value()); });
    // One cursor: always in the names' column, which both halves show as the row's cursor.
    connect(selection_, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
      if (current.isValid() && current.column() != 0) {
        selection_->setCurrentIndex(current.sibling(current.row(), 0), QItemSelectionModel::NoUpdate);
        return;
      }
      if (!extending_) anchor_ = current;
    });
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    stack_->addWidget(list_);
    stack_->addWidget(splitter_);
    for (QAbstractItemView* view : Views()) {
      view->setSelectionBehavior(QAbstractItemView::SelectRows);
      view->setEditTriggers(QAbstractItemView::NoEditTriggers);  // names are not edited in place
      view->setContextMenuPolicy(Qt::CustomContextMenu);
      view->installEventFilter(this);
      view->viewport()->installEventFilter(this);
    }
    SetSelectionType(1);
  }

  std::vector<QAbstractItemView*> Views() const { return {list_, left_, right_}; }
  QItemSelectionModel* Selection() const { return selection_; }
  // In the detail view the right pane stands for both, so it takes the focus and the scrolling.
  QAbstractItemView* CurrentView() const {
    return stack_->currentWidget() == list_ ? static_cast<QAbstractItemView*>(list_) : right_;
  }
  QTreeView* DetailRight() const { return right_; }

  // Any flags without CV_DETAIL select the flowed list.
  void SetView(ULONG flags) {
    view_ = flags;
    if (flags & CV_DETAIL) {
      // Both headers are shown or hidden together; with only one of them the rows of the two panes
      // would not line up.
      for (QTreeView* pane : {left_, right_}) pane->setHeaderHidden(!(flags & CA_DETAILSVIEWTITLES));
      stack_->setCurrentWidget(splitter_);
      PlaceSplitBar();
    } else {
      stack_->setCurrentWidget(list_);
    }
  }
  ULONG View() const { return view_; }
  // The names' pane keeps its width; the other columns take what the window gives.
  void PlaceSplitBar() {
    // The width counts as at least 340, so the right pane gets no less than 170: a splitter 900
    // wide is split into 170 and 730, one still 100 wide into 170 and 170.
    const int width = std::max(splitter_->width(), kSplitBar * 2);
    splitter_->setSizes({kSplitBar, width - kSplitBar});
  }
  // Type 2 lets a plain click switch single rows on and off; other values give the usual selection
  // with Shift and Ctrl.
  void SetSelectionType(ULONG type) {
    for (QAbstractItemView* view : Views())
      view->setSelectionMode(type == 2 ? QAbstractItemView::MultiSelection : QAbstractItemView::ExtendedSelection);
  }
  void SetBackground(const RGBColor& colour) {
    for (QAbstractItemView* view : Views()) {
      QPalette palette = view->palette();
      palette.setColor(QPalette::Base, QColor(int(colour.red & 255), int(colour.green & 255), int(colour.blue & 255)));
      view->setPalette(palette);
    }
  }
  // Each column as wide as its longest text (by its characters; the digits, dates and methods
  // are of one width), so that no size hint of every record is asked for.
  void FitColumns() {
    // Column 0 is left out, as it stretches with the left pane.
    const QFontMetrics metrics(right_->font());
    const int padding = 2 * right_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, right_) + 12;
    for (int c = 1; c < 7; ++c) {
      // The title is the least a column must hold. A cell's text is made only when it is longer
      // than the widest so far: under Size, with 4 characters, 12345 has 5 digits and takes its
      // place.
      QString widest = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      for (std::size_t row = 0; row < model_->Size(); ++row) {
        const int length = model_->TextLength(row, c);
        if (length > widest.size()) widest = model_->data(model_->index(static_cast<int>(row), c), Qt::DisplayRole).toString();
      }
      right_->setColumnWidth(c, metrics.horizontalAdvance(widest) + padding);
    }
  }
  void FocusView() { CurrentView()->setFocus(Qt::OtherFocusReason); }

  // The rows that are selected, in display order.
  std::vector<int> SelectedRows() const {
    // The selection is a list of ranges in no given order. Marking the rows first gives each of
    // them once and in ascending order, with a single pass over the records however many ranges
    // there are.
    std::vector<char> marked(model_->Size(), 0);
    for (const QItemSelectionRange& range : selection_->selection())
      for (int row = range.top(); row <= range.bottom(); ++row)
        if (row >= 0 && static_cast<std::size_t>(row) < marked.size()) marked[static_cast<std::size_t>(row)] = 1;
    std::vector<int> rows;
    for (std::size_t i = 0; i < marked.size(); ++i)
      if (marked[i]) rows.push_back(static_cast<int>(i));
    return rows;
  }
  // One range over the whole table is selected, which is far cheaper than one range for each row.
  // An empty model has no corner cells to build it from.
  void SelectAll() {
    if (model_->Size() == 0) return;
    const QItemSelection all(model_->index(0, 0), model_->index(static_cast<int>(model_->Size()) - 1, 6));
    selection_->select(all, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the cursor to the first row without touching the selection just made.
    selection_->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
  }
  void DeselectAll() { selection_->clearSelection(); }

  std::function<void()> entered, selectAll, deselectAll, escape, deleteKey;
  std::function<void(QPoint)> contextMenu;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (Navigate(watched, key)) return true;
      const bool ctrl = key->modifiers() & Qt::ControlModifier;
      if (ctrl && key->key() == Qt::Key_Slash) {
        if (selectAll) selectAll();
        return true;
      }
      if (ctrl && key->key() == Qt::Key_Backslash) {
        if (deselectAll) deselectAll();
        return true;
      }
      if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ShiftModifier) {
        if (deleteKey) deleteKey();
        return true;
      }
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        if (entered) entered();
        return true;
      }
      if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
        if (contextMenu) contextMenu(mapToGlobal(QPoint(width() / 3, height() / 3)));
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      if (watched != list_ && watched != left_ && watched != right_) {
        if (entered) entered();
        return true;
      }
    } else if (event->type() == QEvent::ContextMenu) {
      if (contextMenu) contextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  // The cursor keys move the one cursor, whichever view takes them: the view's own move gives
  // the row, the container sets it for all.
  bool Navigate(QObject* watched, QKeyEvent* event) {
    const bool list = watched == list_;
    if (!list && watched != left_ && watched != right_) return false;
    CursorMove move;
    Qt::KeyboardModifiers modifiers;
    if (!ViewCursorMove(*event, list, move, modifiers)) return false;
    if (model_->rowCount() == 0) return true;
    int row = 0;
    if (selection_->currentIndex().isValid()) {
      const QModelIndex next = list ? list_->MoveCursor(move) : static_cast<DetailPane*>(watched)->MoveCursor(move);
      if (!next.isValid()) return true;
      row = next.row();
    }
    MoveCursorTo(row, modifiers);
    if (list)
      list_->scrollTo(model_->index(row, 0));
    else
      right_->scrollTo(model_->index(row, 1));
    return true;
  }

  // A plain move selects the new row alone, Shift reaches from the anchor to it, Ctrl and the
  // multiple type move the cursor only.
  void MoveCursorTo(int row, Qt::KeyboardModifiers modifiers) {
    const QModelIndex at = model_->index(row, 0);
    if (!at.isValid()) return;
    const bool extended = list_->selectionMode() == QAbstractItemView::ExtendedSelection;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (extended && shift && !ctrl) {
      const int from = anchor_.isValid() ? anchor_.row() : selection_->currentIndex().isValid() ? selection_->currentIndex().row() : row;
      extending_ = true;
      selection_->select(QItemSelection(model_->index(std::min(from, row), 0), model_->index(std::max(from, row), 0)),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      selection_->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
      extending_ = false;
      if (!anchor_.isValid()) anchor_ = model_->index(from, 0);
    } else if (!extended || ctrl) {
      selection_->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    } else {
      selection_->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  }

  ArchiveModel* model_;
  QStackedLayout* stack_;
  FileListView* list_;
  QSplitter* splitter_;
  DetailPane* left_;
  DetailPane* right_;
  QItemSelectionModel* selection_;
  ULONG view_ = 0;
  QPersistentModelIndex anchor_;  // where a Shift move reaches from
  bool extending_ = false;
};

// The status line: button 1 shows the cursored member, button 2 opens the view menu.
class StatusLine : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> leftClick;
  std::function<void(QPoint)> rightClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && leftClick) leftClick();
    if (event->button() == Qt::RightButton && rightClick) rightClick(event->globalPosition().toPoint());
  }
};

struct PopupItem {
  USHORT id;
  const char* text;
  int submenu;  // 0: the menu itself; else its submenu + 1
};
constexpr PopupItem kCommandItems[] = {
    {kWorkDir, "Unzip to ~Work Dir\tAlt+W", 0}, {kBrowse, "~Browse\tAlt+B", 0}, {kAdd, "~Add...\tAlt+A", 0},
    {kExtract, "~Extract...\tAlt+X", 0},        {kEdit, "~Edit\tAlt+E", 0},     {kDelete, "~Delete\tAlt+D", 0},
    {0, nullptr, 0},                            {kSelect, "Selec~t All\tCtrl+/", 0}};
constexpr PopupItem kViewItems[] = {
    {kText, "Text", 1},                {kDetail, "Detail", 1},             {cmd::SelectExtended, "Extended", 2},
    {cmd::SelectMultiple, "Multiple", 2}, {cmd::SortName, "By File Name", 3}, {cmd::SortExt, "By File Ext", 3},
    {cmd::SortSize, "By File Size", 3}, {cmd::SortNone, "No Sort", 3}};
constexpr const char* kViewSubmenus[] = {"Select View", "Selection Type", "Sort"};

// The search goes through the submenus as well, because their actions are descendants of the menu.
// A null menu or an unknown id gives nullptr.
QAction* FindItem(HWND menu, USHORT id) {
  if (!menu) return nullptr;
  for (QAction* action : menu->findChildren<QAction*>())
    if (MenuActionId(action) == id) return action;
  return nullptr;
}

QMenu* BuildMenu(QWidget* owner, ZipViewData* viewer, std::span<const PopupItem> items,
                 std::span<const char* const> submenus) {
  auto* menu = new QMenu(owner);
  std::vector<QMenu*> subs;
  // The submenus are made before the items, which are put into them by number.
  for (const char* title : submenus) subs.push_back(menu->addMenu(MenuTextFromResource(title).label));
  for (const PopupItem& item : items) {
    QMenu* into = item.submenu ? subs[static_cast<std::size_t>(item.submenu - 1)] : menu;
    if (!item.id) {
      into->addSeparator();
      continue;
    }
    const MenuText text = MenuTextFromResource(item.text);
    QAction* action = into->addAction(text.keyText.isEmpty() ? text.label : text.label + '\t' + text.keyText);
    TagMenuAction(action, item.id, item.text);
    // The item keeps the bare viewer pointer. This holds because ViewerCommand compares it with
    // g_viewer before using it.
    QObject::connect(action, &QAction::triggered, menu, [viewer, id = item.id] { ViewerCommand(viewer, id); });
  }
  return menu;
}

class ZipViewerDialog : public QDialog {
 public:
  ZipViewerDialog(QWidget* owner, ZipViewData* viewer) : QDialog(owner), viewer_(viewer) {
    WinSetWindowId(this, ID_ZIP_VIEWER);
    auto* layout = new QVBoxLayout(this);
    auto* buttonFrame = new QFrame(this);
    WinSetWindowId(buttonFrame, kButtonFrame);
    buttonFrame->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(buttonFrame);
    const struct {
      USHORT id;
      const char* text;
    } buttons[] = {{kWorkDir, "~WorkDir"}, {kBrowse, "~Browse"}, {kAdd, "~Add"},   {kExtract, "E~xtract"},
                   {kEdit, "~Edit"},       {kDelete, "~Delete"}, {kHelp, "~Help"}, {kSelect, "Selec~t"}};
    for (const auto& b : buttons) {
      auto* button = new QPushButton(MenuTextFromResource(b.text).label, buttonFrame);
      WinSetWindowId(button, b.id);
      button->setAutoDefault(false);
      if (b.id == kHelp) {
        WinSetHelpButton(button);
      } else {
        connect(button, &QPushButton::clicked, this, [this, id = b.id] { ViewerCommand(viewer_, id); });
      }
      if (b.id == kSelect) button->setFixedWidth(0);  // a target for its key only
      row->addWidget(button);
    }
    layout->addWidget(buttonFrame);
    auto* containerFrame = new QFrame(this);
    WinSetWindowId(containerFrame, kContainerFrame);
    auto* inner = new QVBoxLayout(containerFrame);
    inner->setContentsMargins(0, 0, 0, 0);
    model_ = new ArchiveModel(this);
    container_ = new ArchiveContainer(model_, containerFrame);
    inner->addWidget(container_);
    layout->addWidget(containerFrame, 1);
    status_ = new StatusLine(this);
    WinSetWindowId(status_, ID_ZIP_STATUS);
    status_->setFrameShape(QFrame::Panel);
    status_->setFrameShadow(QFrame::Sunken);
    status_->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(status_);
    WinAnnounceText(status_, "Status line");
    setMinimumSize(560, 300);

    container_->entered = [this] { ViewerCommand(viewer_, 0); };
    container_->deleteKey = [this] { ViewerCommand(viewer_, kDelete); };
    container_->selectAll = [this] {
      if (!viewer_->allSelected) SelectAll();
    };
    container_->deselectAll = [this] {
      if (viewer_->allSelected || viewer_->selectedCount) DeselectAll();
    };
    container_->contextMenu = [this](QPoint at) { ShowCommandMenu(at); };
    for (QAbstractItemView* view : container_->Views())
      connect(view, &QAbstractItemView::customContextMenuRequested, this,
              [this, view](QPoint at) { ShowCommandMenu(view->viewport()->mapToGlobal(at)); });
    connect(container_->Selection(), &QItemSelectionModel::selectionChanged, this, [this] { TrackSelection(); });
    status_->leftClick = [this] { ShowCursored(); };
    status_->rightClick = [this](QPoint at) { ShowViewMenu(at); };
  }

  ArchiveModel* Model() const { return model_; }
  ArchiveContainer* Container() const { return container_; }
  QLabel* Status() const { return status_; }

  // Tracking is off while the views change, so that TrackSelection does not recount the rows and
  // write its own status text. The counters are taken from the archive's totals instead.
  void SelectAll() {
    viewer_->emphasisTracking = 0;
    viewer_->allSelected = 1;
    container_->SelectAll();
    viewer_->selectedCount = viewer_->entryCount;
    viewer_->selectedBytes = viewer_->extractedTotal;
    char text[64];
    std::snprintf(text, sizeof text, "%s%d%s", "Selected ", static_cast<int>(viewer_->selectedCount), " file(s)...");
    WinSetWindowText(status_, text);
    container_->FocusView();
    viewer_->emphasisTracking = 1;
  }
  // As in SelectAll the counters are set by hand while tracking is off. The status line goes back
  // to the archive's totals.
  void DeselectAll() {
    viewer_->emphasisTracking = 0;
    container_->DeselectAll();
    viewer_->selectedCount = 0;
    container_->FocusView();
    ShowArchiveTotals(viewer_);
    viewer_->selectedBytes = 0;
    viewer_->emphasisTracking = 1;
    viewer_->allSelected = 0;
  }

  // The record goes away: nothing may reach it through the dialog any more.
  void Detach() { viewer_ = nullptr; }

  void TrackSelection() {
    // Returns when the record is detached, or while code that sets the counters itself has
    // switched tracking off.
    if (!viewer_ || !viewer_->emphasisTracking) return;
    const std::vector<int> rows = container_->SelectedRows();
    viewer_->selectedCount = static_cast<ULONG>(rows.size());
    // The sum is made afresh from the selected rows on each change, so it cannot drift from what
    // is shown.
    viewer_->selectedBytes = 0;
    for (int row : rows) viewer_->selectedBytes += model_->At(static_cast<std::size_t>(row))->extractedSize;
    // One member deselected ends the state in which Ctrl+/ is ignored.
    if (viewer_->selectedCount < viewer_->entryCount) viewer_->allSelected = 0;
    if (viewer_->listing) return;  // the status line shows the reading
    // With none or one selected the totals are shown, but only for a complete listing; after a
    // failed one its message stays in the status line.
    if (viewer_->selectedCount <= 1) {
      if (viewer_->extractedTotal != 0 && viewer_->complete) ShowArchiveTotals(viewer_);
      return;
    }
    char bytes[32], text[128];
    FormatThousands(viewer_->selectedBytes, bytes);
    std::snprintf(text, sizeof text, "%4d%s%s%s", static_cast<int>(viewer_->selectedCount), " files  -  ", bytes,
                  " bytes selected");
    WinSetWindowText(status_, text);
  }

  void ShowCommandMenu(QPoint at) {
    auto* menu = qobject_cast<QMenu*>(viewer_->commandMenu);
    if (!menu) return;
    SetMenuItemText(menu, kSelect, viewer_->selectedCount > 1 ? "Deselec~t All\tCtrl+\\" : "Selec~t All\tCtrl+/");
    menu->popup(at);
  }
  void ShowViewMenu(QPoint at) {
    auto* menu = qobject_cast<QMenu*>(viewer_->viewMenu);
    if (!menu) return;
    for (USHORT id : {kText, kDetail, cmd::SelectExtended, cmd::SelectMultiple, cmd::SortName, cmd::SortExt,
                      cmd::SortSize, cmd::SortNone})
      SetMenuItemChecked(menu, id, false);
    const ULONG view = g_settings ? g_settings->zipView : 0;
    if (view & CV_TEXT) SetMenuItemChecked(menu, kText, true);
    if (view & CV_DETAIL) SetMenuItemChecked(menu, kDetail, true);
    SetMenuItemChecked(menu, viewer_->selectionType == 2 ? cmd::SelectMultiple : cmd::SelectExtended, true);
    SetMenuItemChecked(menu, viewer_->sortChoice, true);
    menu->popup(at);
  }
  void ShowCursored() {
    const QModelIndex current = container_->Selection()->currentIndex();
    if (current.isValid()) container_->CurrentView()->scrollTo(current);
  }

 protected:
  void reject() override {  // Esc
    // While an action's job runs, Esc pauses it, as in the file windows.
    for (QObject* child : children()) {
      auto* strip = dynamic_cast<PauseStrip*>(child);
      if (strip && strip->isVisible() && strip->PauseButton()->isVisible()) {
        strip->Pause();
        return;
      }
    }
    CloseZipViewer();
  }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();  // the viewer closes only through CloseZipViewer, which may refuse
    CloseZipViewer();
  }
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    // Only now has the splitter its width.
    if (!placed_) container_->PlaceSplitBar();
    placed_ = true;
  }

 private:
  ZipViewData* viewer_;
  ArchiveModel* model_;
  ArchiveContainer* container_;
  StatusLine* status_;
  bool placed_ = false;
};

ZipViewerDialog* DialogOf(const ZipViewData* viewer) {
  return viewer ? static_cast<ZipViewerDialog*>(viewer->dialog) : nullptr;
}

void SetStatus(ZipViewData* viewer, const std::string& text) {
  if (ZipViewerDialog* dialog = DialogOf(viewer)) WinSetWindowText(dialog->Status(), text.c_str());
}

// The titles setting is read at each call, so a change to it shows the next time the detail view
// is chosen.
ULONG DetailView() {
  return g_settings && (g_settings->detailTitles & CA_DETAILSVIEWTITLES) ? 0x108008 : 0x100008;
}

void PlaceViewer(QDialog* dialog) {
  const ZipPlace* place = g_settings ? &g_settings->zipPlace : nullptr;
  // An x of 0 counts as no stored place, as does a width or height that is not positive. Settings
  // filled with zeros therefore lead to the default below.
  if (place && place->x != 0 && place->cx > 0 && place->cy > 0) {
    WinSetWindowPos(dialog, nullptr, place->x, place->y, place->cx, place->cy, SWP_MOVE | SWP_SIZE);
    return;
  }
  // Over the main window, a little in from its upper left corner.
  SWP frame{};
  if (g_windows && g_windows->frame && WinQueryWindowPos(g_windows->frame, &frame) && frame.cx > 0) {
    // Two thirds of the main window's width and half its height, but at least 640 by 360: a frame
    // of 1200 by 900 gives 800 by 450.
    const LONG cx = std::max<LONG>(640, frame.cx * 2 / 3), cy = std::max<LONG>(360, frame.cy / 2);
    // y counts upwards from the lower edge. For that frame at y 0 it is 900 - 450 - 80 = 370,
    // which puts the viewer's top edge 80 below the frame's.
    WinSetWindowPos(dialog, nullptr, frame.x + 40, frame.y + frame.cy - cy - 80, cx, cy, SWP_MOVE | SWP_SIZE);
  }
}

// When the position cannot be read, the place stored earlier is kept.
void StoreViewerPlace(QDialog* dialog) {
  SWP swp{};
  if (!g_settings || !WinQueryWindowPos(dialog, &swp)) return;
  g_settings->zipPlace.x = swp.x;
  g_settings->zipPlace.y = swp.y;
  g_settings->zipPlace.cx = swp.cx;
  g_settings->zipPlace.cy = swp.cy;
}

FileWindowData* ActiveWindow() { return ActiveFileWindowData(); }

void FocusActiveFileWindow() {
  if (FileWindowData* active = ActiveWindow()) SetFocusIfAllowed(active->container ? active->container : active->dialog);
}

ZipViewData* CreateViewer() {
  platform::AppHeap* heap = platform::ProgramHeap();
  ZipViewData* viewer = heap ? platform::NewRecord<ZipViewData>(*heap) : nullptr;
  if (!viewer) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    return nullptr;
  }
  auto* dialog = new ZipViewerDialog(g_windows ? g_windows->client : nullptr, viewer);
  dialog->setWindowFlag(Qt::Window);
  dialog->resize(640, 400);
  if (g_settings && g_settings->windowFont[0]) dialog->setFont(FontFromPresParam(g_settings->windowFont, dialog->font()));
  viewer->dialog = dialog;
  viewer->container = dialog->Container();
  viewer->model = dialog->Model();
  viewer->sortChoice = g_settings && g_settings->sort ? g_settings->sort : SORT_NAME;
  viewer->selectionType = 1;
  viewer->emphasisTracking = 1;
  if (FileWindowData* active = ActiveWindow()) viewer->background = active->background;
  else viewer->background = {255, 255, 255};
  dialog->Container()->SetBackground(viewer->background);
  dialog->Container()->SetView(DetailView());
  viewer->commandMenu = BuildMenu(dialog, viewer, kCommandItems, {});
  viewer->viewMenu = BuildMenu(dialog, viewer, kViewItems, kViewSubmenus);
  if (g_settings && g_settings->windowFont[0])
    viewer->viewMenu->setFont(FontFromPresParam(g_settings->windowFont, viewer->viewMenu->font()));
  SetupDialogFrame(dialog);
  g_viewer = viewer;
  if (g_windows && g_windows->client) WinSetWindowPtr(g_windows->client, SlotZipViewer, viewer);
  DialogEntry entry;
  entry.kind = DialogKind::ZipViewer;
  entry.dialog = dialog;
  entry.firstFocusId = ID_ZIP_CONTAINER;
  entry.roles = DialogRoleFileKeys | DialogRoleFirstFocus;
  RegisterDialog(entry);
  if (g_windows && g_windows->frame) DisableCloseItem(g_windows->frame);
  return viewer;
}

// Clears what belongs to the listing. The path, the sort choice and the selection type stay, so
// that the same viewer can list again with them.
void RemoveRecords(ZipViewData* viewer) {
  if (!viewer || !viewer->model) return;
  viewer->model->Clear();
  viewer->entryCount = 0;
  viewer->extractedTotal = viewer->archivedTotal = 0;
  viewer->selectedCount = 0;
  viewer->selectedBytes = 0;
  viewer->allSelected = 0;
  viewer->complete = 0;
}

std::string OutcomeText(ListingOutcome outcome, const ArchiveListingResult& result, const std::string& path,
                        bool libarchive) {
  char text[160] = "";
  switch (outcome) {
    case ListingOutcome::Empty: return Loaded(msg::ArchiveEmpty);
    case ListingOutcome::Damaged:
      std::snprintf(text, sizeof text, Loaded(msg::ArchiveDamaged).c_str(), static_cast<int>(result.entries));
      return text;
    case ListingOutcome::NotArchive:
      if (libarchive && !result.errorLine.empty()) {
        std::snprintf(text, sizeof text, Loaded(msg::ArchiveUnreadable).c_str(), result.errorLine.c_str());
        return text;
      }
      return Loaded(msg::NotZipFile);
    case ListingOutcome::Missing:
      std::snprintf(text, sizeof text, Loaded(msg::ArchiveNotFound).c_str(), path.c_str());
      return text;
    case ListingOutcome::NoArchiver: return Loaded(msg::ZipNotFound);
    case ListingOutcome::Failed:
      std::snprintf(text, sizeof text, Loaded(msg::UnzipExitStatus).c_str(), result.exitCode,
                    result.errorLine.empty() ? "" : result.errorLine.c_str());
      return text;
    default: return "";
  }
}

// The listing has ended (GUI thread): the records are in; order, totals, what went wrong.
void FinishListing(ZipViewData* viewer, const ArchiveListingResult& result) {
  ZipViewerDialog* dialog = DialogOf(viewer);
  viewer->entryCount = static_cast<ULONG>(viewer->model->Size());
  viewer->extractedTotal = result.extracted;
  viewer->archivedTotal = result.archived;
  viewer->complete = result.outcome == ListingOutcome::Complete || result.outcome == ListingOutcome::Empty;
  SortArchiveList(viewer, viewer->sortChoice);
  dialog->Container()->FitColumns();
  dialog->Container()->setUpdatesEnabled(true);
  const std::string path = UnquotedPath(viewer->archivePath);
  if (viewer->complete) {
    ShowArchiveTotals(viewer);
  } else {
    // What was read stays in view, but the status line never claims it is the whole archive.
    SetStatus(viewer, OutcomeText(result.outcome, result, path, ViewerReadsThroughLibarchive(viewer)));
  }
  std::string text = OutcomeText(result.outcome, result, path, ViewerReadsThroughLibarchive(viewer));
  switch (result.outcome) {
    case ListingOutcome::Complete:
    case ListingOutcome::Cancelled: break;
    case ListingOutcome::Empty: ReportInfoText(text.c_str()); break;
    case ListingOutcome::Damaged:
    case ListingOutcome::NotArchive: ReportWarningText(text.c_str()); break;
    case ListingOutcome::NoArchiver: ReportError(msg::ZipNotFound, ERROR_BEEP, ERROR_HOLD); break;
    default: ReportErrorText(text.c_str(), ERROR_BEEP, ERROR_HOLD); break;
  }
  if (viewer->entryCount) {
    const QModelIndex first = viewer->model->index(0, 0);
    dialog->Container()->Selection()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  }
}

void StartArchiveListing(ZipViewData* viewer) {
  ZipViewerDialog* dialog = DialogOf(viewer);
  RemoveRecords(viewer);
  viewer->listing = 1;
  const unsigned generation = ++viewer->generation;
  EnableViewerControls(viewer, false);
  if (FileWindowData* active = ActiveWindow()) {
    viewer->background = active->background;
    dialog->Container()->SetBackground(viewer->background);
  }
  SetStatus(viewer, " Reading file...");
  auto listing = std::make_shared<ArchiveListing>();
  listing->archivePath = viewer->archivePath;
  if (g_globals && g_globals->workDirectory[0]) listing->workDirectory = g_globals->workDirectory;
  // The settings are read here, on the GUI thread, where the notebook writes them.
  listing->program = ArchiverProgram(kUnzipProgram);
  auto live = [viewer, generation] { return g_viewer == viewer && viewer->generation == generation; };
  // Batches are queued, so that the reading goes on while the GUI thread inserts; the end comes
  // after every batch in the same queue.
  listing->batch = [viewer, live](std::vector<ArchiveEntry>&& batch, ULONG read) {
    auto records = std::make_shared<std::vector<ArchiveEntry>>(std::move(batch));
    WinPostToGui([viewer, live, records, read] {
      if (!live()) return;
      viewer->model->Append(*records);
      char text[32];
      std::snprintf(text, sizeof text, "%4d  Files", static_cast<int>(read));
      SetStatus(viewer, text);
    });
  };
  listing->cancelled = [] { return g_flags && g_flags->closing.load(); };
  const bool started = StartWorker(
      [viewer, listing, live] {
        const ArchiveKind kind = DetectArchiveKind(listing->archivePath);
        const ArchiveListingResult result =
            ReadThroughLibarchive(kind) ? ListArchiveMembers(*listing) : ListArchive(*listing);
        WinPostToGui([viewer, live, result] {
          if (!live()) return;
          FinishListing(viewer, result);
          viewer->listing = 0;
          if (viewer->relistWhenFree && !ViewerActionRunning(viewer)) {
            RelistWhenFree(viewer);
            return;
          }
          EnableViewerControls(viewer, !ViewerActionRunning(viewer));
        });
      },
      kWorkStack);
  if (!started) {
    viewer->listing = 0;
    dialog->Container()->setUpdatesEnabled(true);
    EnableViewerControls(viewer, true);
  }
}

void EnterMember(ZipViewData* viewer) {
  ZipViewerDialog* dialog = DialogOf(viewer);
  const std::vector<int> rows = dialog->Container()->SelectedRows();
  int row = rows.empty() ? -1 : rows.front();
  if (row < 0) {
    const QModelIndex current = dialog->Container()->Selection()->currentIndex();
    row = current.isValid() ? current.row() : -1;
  }
  const ArchiveEntry* entry = row >= 0 ? viewer->model->At(static_cast<std::size_t>(row)) : nullptr;
  if (!entry) return;
  if (Contains(entry->name, ".EXE") || Contains(entry->name, ".COM")) {
    ReportWarning(msg::MemberNotExecutable);
    return;
  }
  ViewerCommand(viewer, kBrowse);
}

bool OpenFromFileWindow(FileWindowData*, const char* path) { return OpenZipViewer(path); }

}  // namespace

ZipViewData* OpenViewer() { return g_viewer; }

bool ViewerActionRunning(const ZipViewData* viewer) { return viewer && viewer->action != nullptr; }

bool ZipViewerBusy(const ZipViewData* viewer) { return viewer && (viewer->listing || ViewerActionRunning(viewer)); }

std::shared_ptr<JobControl> HoldViewer(ZipViewData* viewer) {
  viewer->action = std::make_shared<JobControl>();
  EnableViewerControls(viewer, false);
  return viewer->action;
}

void ReleaseViewer(ZipViewData* viewer) {
  if (!viewer) return;
  viewer->action.reset();
  if (viewer->relistWhenFree && !viewer->listing) {
    RelistWhenFree(viewer);
    return;
  }
  if (!viewer->listing) {
    EnableViewerControls(viewer, true);
    ShowArchiveTotals(viewer);
  }
}

void RelistWhenFree(ZipViewData* viewer) {
  if (ZipViewerBusy(viewer)) {
    viewer->relistWhenFree = 1;
    return;
  }
  viewer->relistWhenFree = 0;
  RelistArchive(viewer);
}

bool OpenZipViewer(const char* archivePath) {
  if (g_flags) g_flags->operationAbort = 0;
  if (ZipViewerBusy(g_viewer)) {
    ReportWarning(msg::ViewerBusy);
    return false;
  }
  const std::string path = archivePath ? archivePath : "";
  const bool create = path.empty();
  const ArchiveKind kind = create ? ArchiveKind{} : DetectArchiveKind(path);
  const bool libarchive = ReadThroughLibarchive(kind);
  if (!create) {
    if (!libarchive && !LocateArchiver(kUnzipProgram)) {
      ReportError(msg::ZipNotFound, ERROR_BEEP, ERROR_HOLD);
      FocusActiveFileWindow();
      return false;
    }
    FILESTATUS3 status{};
    if (g_globals && g_globals->workDirectory[0] &&
        DosQueryPathInfo(g_globals->workDirectory, FIL_STANDARD, &status, sizeof status) != NO_ERROR &&
        DosCreateDir(g_globals->workDirectory, nullptr) != NO_ERROR) {
      ReportError(msg::TempDirectoryFailed, ERROR_BEEP, ERROR_HOLD);
      return false;
    }
  }
  ZipViewData* viewer = g_viewer;
  if (viewer)
    RemoveRecords(viewer);
  else if (!(viewer = CreateViewer()))
    return false;
  ZipViewerDialog* dialog = DialogOf(viewer);
  viewer->createMode = create ? 1 : 0;
  viewer->workDirectoryShown = 0;
  viewer->format = static_cast<ULONG>(libarchive ? kind.format : create ? ArchiveFormat::Unknown : ArchiveFormat::Zip);
  viewer->readOnly = libarchive && !ArchiveKindWritable(kind);
  if (create) {
    viewer->archivePath[0] = '\0';
    dialog->setWindowTitle("Create Zip File");
    SetMenuItemText(viewer->commandMenu, kAdd, "~Create...\tAlt+A");
    if (QWidget* add = WinWindowFromID(dialog, kAdd)) static_cast<QPushButton*>(add)->setText(MenuTextFromResource("~Create").label);
    SetStatus(viewer, ArchiveTotalsText(0, 0, 0));
    viewer->complete = 1;
  } else {
    CopyText(viewer->archivePath, path);
    // The kind and whether it can be changed, where it is no zip.
    std::string title = UnquotedPath(path);
    if (libarchive) title += "  (" + ArchiveKindText(kind) + (viewer->readOnly ? ", read-only)" : ")");
    dialog->setWindowTitle(DisplayText(title));
    char reason[160] = "";
    if (viewer->readOnly)
      std::snprintf(reason, sizeof reason, Loaded(msg::ArchiveReadOnly).c_str(), ArchiveKindText(kind).c_str());
    for (USHORT id : {kAdd, kDelete, kEdit})
      if (QWidget* button = WinWindowFromID(dialog, id)) {
        button->setToolTip(QString::fromUtf8(reason));
        button->setAccessibleDescription(QString::fromUtf8(reason));
      }
    SetMenuItemText(viewer->commandMenu, kAdd, "~Add...\tAlt+A");
    if (QWidget* add = WinWindowFromID(dialog, kAdd)) static_cast<QPushButton*>(add)->setText(MenuTextFromResource("~Add").label);
  }
  const bool first = !dialog->isVisible();
  dialog->show();
  // A place given before the window manager framed the window comes back shifted by its title.
  if (first) PlaceViewer(dialog);
  dialog->raise();
  dialog->activateWindow();
  dialog->Container()->FocusView();
  if (create)
    EnableViewerControls(viewer, true);
  else
    StartArchiveListing(viewer);
  return true;
}

void ZipViewCommand(FileWindowData* window) {
  if (!window) return;
  const std::string path = window->cursoredPath;
  if (Contains(path, ".ZIP") || ReadThroughLibarchive(DetectArchiveKind(path)))
    OpenZipViewer(path.c_str());
  else if (!g_viewer)
    OpenZipViewer(nullptr);
}

bool CloseZipViewer() {
  ZipViewData* viewer = g_viewer;
  if (!viewer) return true;
  if (ZipViewerBusy(viewer)) {
    ReportWarning(msg::ViewerBusy);
    return false;
  }
  if (viewer->edits) {
    ReportWarning(msg::EditorStillOpen);
    return false;
  }
  ZipViewerDialog* dialog = DialogOf(viewer);
  if (!viewer->workDirectoryShown && g_globals && g_globals->workDirectory[0]) {
    CleanWorkDirectory(g_globals->workDirectory);
    if (FileWindowData* active = ActiveWindow();
        active && platform::SameDirectoryPath(active->directory, g_globals->workDirectory))
      ReadDirectory(active);
  }
  RemoveRecords(viewer);
  StoreViewerPlace(dialog);
  UnregisterDialog(dialog);
  g_viewer = nullptr;
  if (g_windows && g_windows->client) WinSetWindowPtr(g_windows->client, SlotZipViewer, nullptr);
  if (g_windows && g_windows->frame && !FileOperationRunning()) EnableCloseItem(g_windows->frame);
  dialog->Detach();
  dialog->hide();
  dialog->deleteLater();
  if (platform::AppHeap* heap = platform::ProgramHeap()) platform::DeleteRecord(*heap, viewer);
  if (g_windows && g_windows->frame) g_windows->frame->activateWindow();
  FocusActiveFileWindow();
  return true;
}

// Ids outside the archive commands are ignored. The buttons follow only at the next
// EnableViewerControls.
void SetViewerAction(USHORT command, ViewerAction action) {
  if (IsArchiveCommand(command)) ActionSlot(command) = action;
}

void EnableViewerControls(ZipViewData* viewer, bool enable) {
  ZipViewerDialog* dialog = DialogOf(viewer);
  if (!dialog) return;
  auto set = [&](USHORT id, bool on) {
    on = on && ActionSlot(id) != nullptr;
    if (QWidget* button = WinWindowFromID(dialog, id)) button->setEnabled(on);
    if (QAction* item = FindItem(viewer->commandMenu, id)) item->setEnabled(on);
  };
  const bool writable = !viewer->readOnly;
  set(kAdd, enable && writable);
  SetSystemMenuItemEnabled(dialog, SC_CLOSE, enable);
  if (viewer->entryCount == 0) enable = false;
  for (USHORT id : kEntryCommands) set(id, enable && (writable || (id != kEdit && id != kDelete)));
}

void ShowArchiveTotals(ZipViewData* viewer) {
  if (viewer) SetStatus(viewer, ArchiveTotalsText(viewer->entryCount, viewer->extractedTotal, viewer->archivedTotal));
}

// Sorts the rows and puts the selection back on the same members. A member listed as number 7 and
// selected at row 2 is found again by its 7, wherever the sort has put it.
void SortArchiveList(ZipViewData* viewer, USHORT sortCommand) {
  if (!viewer || !viewer->model) return;
  ZipViewerDialog* dialog = DialogOf(viewer);
  // The selection is kept by the members' listing order across the new order.
  std::vector<char> selected(viewer->model->Size(), 0);
  for (int row : dialog->Container()->SelectedRows())
    if (const ArchiveEntry* e = viewer->model->At(static_cast<std::size_t>(row)); e && e->order < selected.size())
      selected[e->order] = 1;
  switch (sortCommand) {
    case SORT_NAME: viewer->model->SortByKey([](const ArchiveEntry& e) { return UpperKey(e.name); }); break;
    // Rows with equal keys keep their present order, so sorting by name and then by extension
    // leaves the names in order within each extension.
    case SORT_EXT: viewer->model->SortByKey([](const ArchiveEntry& e) { return UpperKey(Extension(e.name)); }); break;
    case SORT_SIZE:
      viewer->model->Sort([](const ArchiveEntry& a, const ArchiveEntry& b) { return a.extractedSize < b.extractedSize; });
      break;
    // No sort: the rows stay as they stand, the selection with them, and only a repaint is asked
    // for.
    default:
      dialog->Container()->CurrentView()->viewport()->update();
      return;
  }
  const bool tracking = viewer->emphasisTracking;
  // The same members are selected again, so the counters are still right and need no recount.
  viewer->emphasisTracking = 0;
  QItemSelection keep;
  for (std::size_t row = 0; row < viewer->model->Size(); ++row)
    if (const ArchiveEntry* e = viewer->model->At(row); e->order < selected.size() && selected[e->order])
      keep.select(viewer->model->index(int(row), 0), viewer->model->index(int(row), 6));
  dialog->Container()->Selection()->select(keep, QItemSelectionModel::ClearAndSelect);
  // The former value comes back, not simply 1, in case the caller had tracking switched off.
  viewer->emphasisTracking = tracking;
}

void ViewerCommand(ZipViewData* viewer, USHORT command) {
  if (!viewer || viewer != g_viewer) return;
  ZipViewerDialog* dialog = DialogOf(viewer);
  if (command == 0) {  // Enter or a double click on a member
    if (!ZipViewerBusy(viewer)) EnterMember(viewer);
    return;
  }
  if (IsArchiveCommand(command)) {
    if (ZipViewerBusy(viewer)) return;
    if (ViewerAction action = ActionSlot(command)) action(viewer, command);
    return;
  }
  switch (command) {
    case kSelect:
      if (viewer->selectedCount > 1)
        dialog->DeselectAll();
      else
        dialog->SelectAll();
      break;
    case cmd::SelectExtended:
    case cmd::SelectMultiple:
      viewer->selectionType = command == cmd::SelectExtended ? 1 : 2;
      dialog->Container()->SetSelectionType(viewer->selectionType);
      break;
    case SORT_NAME:
    case SORT_EXT:
    case SORT_SIZE:
      if (ZipViewerBusy(viewer)) return;
      SortArchiveList(viewer, command);
      viewer->sortChoice = command;
      break;
    case SORT_NONE:
      // The archive's own order: list it again.
      if (ZipViewerBusy(viewer) || viewer->createMode) return;
      viewer->sortChoice = command;
      OpenZipViewer(std::string(viewer->archivePath).c_str());
      break;
    case kText:
      dialog->Container()->SetView(kTextView);
      if (g_settings) g_settings->zipView = kTextView;
      break;
    case kDetail:
      dialog->Container()->SetView(DetailView());
      if (g_settings) g_settings->zipView = DetailView();
      break;
    case 2:
      CloseZipViewer();
      break;
    default: break;
  }
}

std::vector<std::string> SelectedMembers(const ZipViewData* viewer) {
  std::vector<std::string> names;
  ZipViewerDialog* dialog = DialogOf(viewer);
  if (!dialog) return names;
  for (int row : dialog->Container()->SelectedRows())
    if (const ArchiveEntry* e = viewer->model->At(static_cast<std::size_t>(row))) names.push_back(e->name);
  return names;
}

void RemoveSelectedRecords(ZipViewData* viewer) {
  ZipViewerDialog* dialog = DialogOf(viewer);
  if (!dialog) return;
  const std::vector<int> rows = dialog->Container()->SelectedRows();
  viewer->emphasisTracking = 0;
  viewer->model->RemoveRows(rows);
  viewer->entryCount = static_cast<ULONG>(viewer->model->Size());
  viewer->selectedCount = 0;
  viewer->selectedBytes = 0;
  viewer->emphasisTracking = 1;
}

void SetViewerStatus(ZipViewData* viewer, const std::string& text) { SetStatus(viewer, text); }

void RelistArchive(ZipViewData* viewer) {
  if (viewer && viewer == g_viewer && !viewer->createMode && !viewer->listing) StartArchiveListing(viewer);
}

ULONG ViewerRecordCount(const ZipViewData* viewer) {
  return viewer && viewer->model ? static_cast<ULONG>(viewer->model->Size()) : 0;
}

// Gives nullptr without a viewer or past the last row. The row is the displayed one and the record
// stays the model's, so the pointer must not be kept over a sort or a new listing.
const ArchiveEntry* ViewerRecord(const ZipViewData* viewer, ULONG row) {
  return viewer && viewer->model ? viewer->model->At(row) : nullptr;
}

bool ViewerReadsThroughLibarchive(const ZipViewData* viewer) {
  if (!viewer) return false;
  const auto format = static_cast<ArchiveFormat>(viewer->format);
  return format != ArchiveFormat::Unknown && format != ArchiveFormat::Zip;
}

void InstallZipViewer() {
  SetFileOpener(FileOpener::ZipViewer, OpenFromFileWindow);
  SetArchiveProbe([](const char* path) { return path && ReadThroughLibarchive(DetectArchiveKind(path)); });
}
