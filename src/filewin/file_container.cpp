#include "filewin/file_container.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cmath>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "core/window_ids.h"
#include "filewin/file_list_model.h"
#include "messages/messages.h"
#include "settings/settings.h"

namespace {

bool CtrlHeld() { return g_flags && g_flags->ctrlHeld; }

// Names wider than this many average characters are cut in the text and name views (the
// whole name shows as tooltip); the icon view's cells take less.
constexpr int kNameChars = 40;
constexpr int kIconNameChars = 14;

// The space Qt's common style leaves on each side of an item's text. The cell and column widths
// below count on it; with less, texts would be cut.
int TextMargin(const QWidget* view) {
  return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

}  // namespace

// --- the detail columns ---

DetailModel::DetailModel(FileListModel* files, QObject* parent) : QAbstractTableModel(parent), files_(files) {
  // Rows match the list model's rows one to one, so its signals are passed on as they come. The
  // "about to" signals have to open the change here before the list model alters its rows, and the
  // later ones close it; a view told only afterwards would hold stale indexes.
  connect(files, &QAbstractItemModel::rowsAboutToBeInserted, this,
          [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
  connect(files, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
  connect(files, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
  connect(files, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
  connect(files, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(files, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
  // A sort moves every row: the views are told the rows changed, the container puts the
  // selection back from the records' marks.
  connect(files, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
  connect(files, &QAbstractItemModel::layoutChanged, this, [this] { endResetModel(); });
  connect(files, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            // The list model has a single column for what is five here, so a changed record is
            // reported across columns 0 to 4.
            emit dataChanged(index(from.row(), 0), index(to.row(), 4), roles);
          });
}

// A valid parent has no rows: the table is flat, though tree views show it.
int DetailModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : files_->rowCount(); }

int DetailModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QString DetailModel::SizeText(const FileRecord* record) {
  char text[32];
  return QString::fromLatin1(FormatThousands(record->size, text) + 1);
}

QString DetailModel::DateText(const FileRecord* record) {
  // The record counts years from 1900, so 100 means 2000. An impossible date, such as month 0,
  // makes an invalid QDate, which is shown as empty text.
  const QDate date(1900 + record->date.year, record->date.month, record->date.day);
  return QLocale().toString(date, QLocale::ShortFormat);
}

QString DetailModel::TimeText(const FileRecord* record) {
  return QTime(record->time.hours, record->time.minutes, record->time.seconds).toString("hh:mm:ss");
}

QVariant DetailModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const QModelIndex source = files_->index(index.row());
  // Column 0 and the two roles of the list model's own are answered by that model, so a delegate
  // can ask for the record or its marks from whichever column it paints. The alignment of column 0
  // is left to the view.
  if (index.column() == 0 || role == FileListModel::RecordRole || role == FileListModel::EmphasisRole)
    return role == Qt::TextAlignmentRole ? QVariant() : files_->data(source, role);
  const FileRecord* record = files_->RecordAt(static_cast<ULONG>(index.row()));
  if (!record) return {};
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(index.column() == 4 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  switch (index.column()) {
    case 1: return SizeText(record);
    case 2: return DateText(record);
    case 3: return TimeText(record);
    case 4: return QString::fromLatin1(files_->AttributeTextOf(record));
    default: return {};
  }
}

QVariant DetailModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  static const char* const kTitles[] = {"Filename", "Size", "Date", "Time", "Attr"};
  if (role == Qt::DisplayRole && section >= 0 && section < 5) return QString::fromLatin1(kTitles[section]);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
  return {};
}

// --- the container ---

FileContainer::FileContainer(FileWindowData* window, FileListModel* model, const ContainerKeys& keys, QWidget* parent)
    : QWidget(parent), window_(window), model_(model), keys_(keys), detail_(new DetailModel(model, this)) {
  const bool first = window->containerId == ID_FILE_CONTAINER1;
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);

  list_ = new FileListView(this);
  names_ = new NameDelegate(list_);
  list_->setItemDelegate(names_);
  list_->setAccessibleName(first ? "Files of window 1" : "Files of window 2");
  list_->setModel(model);
  list_->setUniformItemSizes(true);
  list_->setLayoutMode(QListView::Batched);
  list_->setBatchSize(2000);
  list_->setMovement(QListView::Static);
  stack_->addWidget(list_);

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  splitter_->setAccessibleName(first ? "Details of window 1" : "Details of window 2");
  left_ = new DetailPane(splitter_);
  right_ = new DetailPane(splitter_);
  left_->setAccessibleName(first ? "File names of window 1" : "File names of window 2");
  right_->setAccessibleName(first ? "File details of window 1" : "File details of window 2");
  for (QTreeView* tree : {left_, right_}) {
    tree->setModel(detail_);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->header()->setSectionsMovable(false);
    tree->header()->setDefaultAlignment(Qt::AlignCenter);
    tree->setItemDelegate(new NameDelegate(tree));
    // Both panes keep a horizontal scroll bar, so that their rows stand at the same heights.
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Titles only once the detail view is chosen: a shown header measures every title whenever
    // a column changes, also while another view is in front.
    tree->setHeaderHidden(true);
  }
  QItemSelectionModel* unused = right_->selectionModel();
  right_->setSelectionModel(left_->selectionModel());
  delete unused;
  left_->header()->setStretchLastSection(true);
  right_->header()->setStretchLastSection(false);
  right_->header()->setSectionResizeMode(QHeaderView::Interactive);
  // Hidden only now: a change of the resize modes would give a hidden column room again.
  for (int column = 1; column < 5; ++column) left_->setColumnHidden(column, true);
  right_->setColumnHidden(0, true);
  // One vertical position for both panes: the right pane's scroll bar, mirrored on the left.
  left_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QScrollBar* leftBar = left_->verticalScrollBar();
  QScrollBar* rightBar = right_->verticalScrollBar();
  connect(rightBar, &QScrollBar::valueChanged, this, [this, leftBar, rightBar] { Mirror(rightBar, leftBar); });
  connect(leftBar, &QScrollBar::valueChanged, this, [this, leftBar, rightBar] { Mirror(leftBar, rightBar); });
  connect(rightBar, &QScrollBar::rangeChanged, this, [this, leftBar, rightBar] { Mirror(rightBar, leftBar); });
  connect(leftBar, &QScrollBar::rangeChanged, this, [this, leftBar, rightBar] { Mirror(rightBar, leftBar); });
  connect(splitter_, &QSplitter::splitterMoved, this, [this](int position) { splitBar_ = position; });
  stack_->addWidget(splitter_);
  WinSetWindowId(left_, 0x7FF7);
  WinSetWindowId(right_, 0x7FF8);
  window->leftPane = left_;
  window->rightPane = right_;

  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(left_),
                                  static_cast<QAbstractItemView*>(right_)})
    WireView(view);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileContainer::ViewSelectionChanged);
  // Only the view shown moves the cursor: the hidden one's current row also moves when rows
  // before it go, and must not take the cursor along.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (ActiveSelection() == list_->selectionModel()) ViewCurrentChanged(current);
  });
  connect(left_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileContainer::ViewSelectionChanged);
  connect(left_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (ActiveSelection() == left_->selectionModel()) ViewCurrentChanged(current);
  });
  connect(model, &QAbstractItemModel::dataChanged, this, &FileContainer::RecordsChanged);
  connect(model, &QAbstractItemModel::layoutChanged, this, [this] { SyncFromRecords(); });
  connect(model, &FileListModel::MarksReset, this, [this] { SyncFromRecords(); });
  connect(detail_, &QAbstractItemModel::modelReset, this, [this] {
    if (view_ == CV_DETAIL) SyncFromRecords();
  });
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { RecordsInserted(first, last); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { RecordsReset(); });

  setFocusProxy(list_);
  SetView(CV_TEXT | CV_FLOW);
  SetSelectionType(1);
}

void FileContainer::WireView(QAbstractItemView* view) {
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);  // names are not edited in place
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  view->setTabKeyNavigation(false);
  // Both are watched because Qt delivers keys to the view but mouse clicks to its viewport.
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
  connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
    if (at.isValid()) emit Entered();
  });
  // For scroll areas Qt gives this position in viewport coordinates, so it is mapped from the
  // viewport and not from the view.
  connect(view, &QWidget::customContextMenuRequested, this,
          [this, view](const QPoint& at) { emit ContextMenuAt(view->viewport()->mapToGlobal(at)); });
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit Scrolled(); });
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit Scrolled(); });
}

QAbstractItemView* FileContainer::CurrentView() const {
  return view_ == CV_DETAIL ? static_cast<QAbstractItemView*>(right_) : static_cast<QAbstractItemView*>(list_);
}

// The list and the detail panes show different models, and an index is valid only for the model
// that made it. Callers therefore build their indexes from the model of the selection returned
// here.
QItemSelectionModel* FileContainer::ActiveSelection() const {
  return view_ == CV_DETAIL ? left_->selectionModel() : list_->selectionModel();
}

void FileContainer::SetView(ULONG flags) {
  const ULONG view = flags & 0xF;
  // Noted before the switch: changing the stacked page hides the widget that holds the focus.
  // FocusView gives it to the new view at the end.
  const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
  // The view is chosen by the low four bits alone; a value that is not the detail, icon or name
  // view falls back to text.
  view_ = view == CV_DETAIL ? CV_DETAIL : view == CV_ICON ? CV_ICON : view == CV_NAME ? CV_NAME : CV_TEXT;
  model_->SetIconsWanted(view_ == CV_NAME || view_ == CV_ICON);
  // The new view's selection first: a view that takes the focus without a current file would
  // put the cursor on the first.
  SyncFromRecords();
  if (view_ == CV_DETAIL) {
    const bool titles = flags & CA_DETAILSVIEWTITLES;
    left_->setHeaderHidden(!titles);
    right_->setHeaderHidden(!titles);
    stack_->setCurrentWidget(splitter_);
    setFocusProxy(right_);
    SetSplitBarPosition(splitBar_);
  } else {
    // setViewMode adapts list properties that were not set explicitly, so the ones this container
    // relies on are set after it.
    list_->setViewMode(view_ == CV_ICON ? QListView::IconMode : QListView::ListMode);
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(true);
    if (view_ == CV_ICON) {
      list_->setFlow(QListView::LeftToRight);
      list_->setIconSize(QSize(32, 32));
      list_->setWordWrap(true);
    } else {
      list_->setFlow(QListView::TopToBottom);
      list_->setIconSize(QSize(16, 16));
      // An empty size takes back the icon view's grid, which would otherwise override the
      // delegate's cell size.
      list_->setGridSize(QSize());
      list_->setWordWrap(false);
    }
    list_->setWrapping(true);
    stack_->setCurrentWidget(list_);
    setFocusProxy(list_);
  }
  UpdateCellSize();
  UpdateDetailColumns();
  SyncFromRecords();
  model_->InvalidateAll();
  // The cursored file stays in sight in the new view, once that is laid out; a list view
  // lays itself out once more a tenth of a second after its viewport changed size. Without
  // one (a window still empty) no timer wakes the program.
  for (int delay : {0, 150}) {
    if (!model_->Cursored()) break;
    // The cursored record is looked up again when the timer fires, since it may have moved or gone
    // by then. The container is the timer's context, so the call is dropped if the container is
    // deleted first.
    QTimer::singleShot(delay, this, [this] {
      const FileRecord* cursored = model_->Cursored();
      if (!cursored) return;
      if (view_ == CV_DETAIL)
        right_->scrollTo(detail_->index(static_cast<int>(cursored->row), 1));
      else
        ScrollWhenLaidOut(static_cast<int>(cursored->row), 1000);
    });
  }
  if (hadFocus) FocusView();
}

void FileContainer::SetSelectionType(ULONG type) {
  // Type 2 is the multiple selection and other values give the extended one. MoveCursorTo reads
  // the mode back from list_, so the three views have to stay alike.
  const auto mode = type == 2 ? QAbstractItemView::MultiSelection : QAbstractItemView::ExtendedSelection;
  list_->setSelectionMode(mode);
  left_->setSelectionMode(mode);
  right_->setSelectionMode(mode);
}

void FileContainer::SetBackground(const QColor& colour) {
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(left_),
                                  static_cast<QAbstractItemView*>(right_)}) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::AlternateBase, colour);
    view->setPalette(palette);
  }
}

int FileContainer::SplitBarPosition() const {
  // The splitter's own sizes count while it is on show; otherwise the remembered position stands
  // in for them.
  if (view_ == CV_DETAIL && splitter_->isVisible()) return splitter_->sizes().value(0, splitBar_);
  return splitBar_;
}

void FileContainer::SetSplitBarPosition(int position) {
  // Zero or a negative position gives 128. The right pane is allowed at least 64: at position 300
  // in a splitter 200 wide the total is taken as 364, and Qt fits the ratio 300 to 64 into the
  // real width.
  splitBar_ = position > 0 ? position : 128;
  const int total = std::max(splitter_->width(), splitBar_ + 64);
  splitter_->setSizes({splitBar_, total - splitBar_});
}

void FileContainer::FocusView() {
  QAbstractItemView* view = CurrentView();
  view->setFocus(Qt::OtherFocusReason);
}

// The user's selection goes into the records' marks; the records need no redraw for it.
void FileContainer::ViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (syncing_) return;
  FileSelection& selection = model_->Selection();
  for (const QItemSelectionRange& range : deselected) selection.SetRows(range.top(), range.bottom(), false);
  for (const QItemSelectionRange& range : selected) selection.SetRows(range.top(), range.bottom(), true);
  emit EmphasisChanged();
}

void FileContainer::ViewCurrentChanged(const QModelIndex& current) {
  if (syncing_ || !current.isValid()) return;
  FileRecord* record = model_->RecordAt(static_cast<ULONG>(current.row()));
  if (!record) return;
  syncing_ = true;
  model_->SetEmphasis(record, CRA_CURSORED, true);
  syncing_ = false;
  if (!extending_) model_->Selection().SetAnchor(record);
  emit EmphasisChanged();
}

// Marks set by the program (a read, the select workers) show in the view.
void FileContainer::RecordsChanged(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
  // A record that took a new name (a rename in place) may need wider cells to show whole.
  if (roles.contains(Qt::DisplayRole) && from.isValid() && to.isValid() && to.row() - from.row() <= 64)
    RecordsInserted(from.row(), to.row());
  if (syncing_ || (!roles.isEmpty() && !roles.contains(FileListModel::EmphasisRole))) return;
  if (!from.isValid() || !to.isValid()) return;
  if (to.row() - from.row() > 64) {
    SyncFromRecords();
    return;
  }
  syncing_ = true;
  QItemSelectionModel* selection = ActiveSelection();
  const QAbstractItemModel* m = selection->model();
  for (int row = from.row(); row <= to.row(); ++row) {
    const FileRecord* record = model_->RecordAt(static_cast<ULONG>(row));
    if (!record) continue;
    const QModelIndex at = m->index(row, 0);
    const bool shown = selection->isSelected(at);
    const bool marked = record->emphasis & CRA_SELECTED;
    if (shown != marked)
      selection->select(at, (marked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                QItemSelectionModel::Rows);
    if ((record->emphasis & CRA_CURSORED) && selection->currentIndex().row() != row) {
      selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
      model_->Selection().SetAnchor(const_cast<FileRecord*>(record));
    }
  }
  syncing_ = false;
}

void FileContainer::SyncFromRecords() {
  syncing_ = true;
  QItemSelectionModel* selection = ActiveSelection();
  const QAbstractItemModel* m = selection->model();
  QItemSelection ranges;
  const int rows = model_->rowCount();
  int start = -1;
  for (int row = 0; row <= rows; ++row) {
    const FileRecord* record = row < rows ? model_->RecordAt(static_cast<ULONG>(row)) : nullptr;
    const bool marked = record && (record->emphasis & CRA_SELECTED);
    if (marked && start < 0) start = row;
    if (!marked && start >= 0) {
      ranges.select(m->index(start, 0), m->index(row - 1, 0));
      start = -1;
    }
  }
  selection->select(ranges, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (FileRecord* cursored = model_->Cursored()) {
    selection->setCurrentIndex(m->index(static_cast<int>(cursored->row), 0), QItemSelectionModel::NoUpdate);
    model_->Selection().SetAnchor(cursored);
  }
  syncing_ = false;
}

// --- cursor keys ---

// One page of a list view: the cells of the columns (or rows, in the icon view) that show
// whole; at least one column or row.
int FileContainer::PageOfList() const {
  const int rows = model_->rowCount();
  if (rows == 0) return 1;
  const QRect first = list_->visualRect(model_->index(0));
  const bool columns = list_->flow() == QListView::TopToBottom;
  // Counts the cells that share the first one's column, or its row in the icon view, by asking for
  // their places until one differs. If they all stand in one line, the count ends at the number of
  // rows.
  int perLine = 1;
  while (perLine < rows) {
    const QRect next = list_->visualRect(model_->index(perLine));
    if (columns ? next.left() != first.left() : next.top() != first.top()) break;
    ++perLine;
  }
  // With 20 files to a column, columns 200 wide and a viewport of 500, two columns show whole and
  // a page is 40 files.
  const QSize viewport = list_->viewport()->size();
  const int line = columns ? first.width() : first.height();
  const int lines = line > 0 ? std::max(1, (columns ? viewport.width() : viewport.height()) / line) : 1;
  return perLine * lines;
}

// A plain move selects the new file alone, Shift reaches from the anchor to it, Ctrl and the
// multiple type move the cursor only.
void FileContainer::MoveCursorTo(int row, Qt::KeyboardModifiers modifiers) {
  QItemSelectionModel* selection = ActiveSelection();
  const QModelIndex at = selection->model()->index(row, 0);
  if (!at.isValid()) return;
  const bool extended = list_->selectionMode() == QAbstractItemView::ExtendedSelection;
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  FileRecord* held = model_->Selection().Anchor();
  FileRecord* anchor = model_->IndexOf(held).isValid() ? held : model_->Cursored();
  if (extended && shift && !ctrl && anchor) {
    extending_ = true;
    model_->Selection().SetAnchor(anchor);
    model_->Selection().SelectRangeTo(model_->RecordAt(static_cast<ULONG>(row)));
    selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    extending_ = false;
    model_->Selection().SetAnchor(anchor);
    emit EmphasisChanged();
  } else if (!extended || ctrl) {
    selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
  } else {
    selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
}

// A large list is laid out in batches, and after a view switch anew: the cursor is scrolled
// to once its cell is in place.
void FileContainer::ScrollWhenLaidOut(int row, int tries) {
  // Ends the retries once the user has moved on to another file or to the detail view, so that a
  // late scroll does not pull the list back.
  if (view_ == CV_DETAIL || list_->currentIndex().row() != row) return;
  list_->LayOutNow();
  const QModelIndex at = model_->index(row);
  if (list_->visualRect(at).isValid()) {
    list_->scrollTo(at);
    // A layout still on its way may move the cells again.
    if (list_->viewport()->rect().intersects(list_->visualRect(at))) return;
  }
  // Each retry waits at least a millisecond, so a caller passing 1000 gives the layout about a
  // second or more. The wait runs through the event loop, which lets the batches go on.
  if (tries > 0) {
    QTimer::singleShot(1, this, [this, row, tries] { ScrollWhenLaidOut(row, tries - 1); });
  }
}

bool FileContainer::Navigate(QObject* watched, QKeyEvent* event) {
  const bool list = watched == list_;
  if (!list && watched != left_ && watched != right_) return false;
  CursorMove move;
  Qt::KeyboardModifiers modifiers;
  if (!ViewCursorMove(*event, list, move, modifiers)) return false;
  const int rows = model_->rowCount();
  if (rows == 0) return true;
  const FileRecord* cursored = model_->Cursored();
  int target = 0;
  if (cursored && list && (move == CursorMove::PageUp || move == CursorMove::PageDown)) {
    // The list's own page moves stop at the end of a column.
    const int page = PageOfList();
    const int row = static_cast<int>(cursored->row);
    target = std::clamp(move == CursorMove::PageDown ? row + page : row - page, 0, rows - 1);
  } else if (cursored) {
    const QModelIndex next = list ? list_->MoveCursor(move) : static_cast<DetailPane*>(watched)->MoveCursor(move);
    if (!next.isValid()) return true;
    target = next.row();
  }
  MoveCursorTo(target, modifiers);
  if (list) ScrollWhenLaidOut(target, 1000);
  return true;
}

// --- cell sizes ---

// A name of printable ASCII is measured from the advances of its characters (kept per font):
// a string of 100,000 names is not laid out. Other names are measured whole.
int FileContainer::NameWidth(const FileRecord* record) {
  const QFont font = list_->font();
  // The table belongs to one font and is rebuilt when the list's font differs. An advance of -1
  // marks the control characters, which send a name to the full measurement below.
  if (!advancesValid_ || advancesFont_ != font) {
    const QFontMetricsF metrics(font);
    for (int c = 0; c < 128; ++c) advances_[c] = c < 32 || c == 127 ? -1 : metrics.horizontalAdvance(QChar(c));
    advancesFont_ = font;
    advancesValid_ = true;
  }
  const bool lower = model_->LowerCaseDisplay();
  qreal width = 0;
  for (USHORT i = 0; i < record->nameLength; ++i) {
    auto c = static_cast<unsigned char>(record->name[i]);
    if (c >= 128 || advances_[c] < 0) return QFontMetrics(font).horizontalAdvance(model_->DisplayName(record));
    // Measured as shown: with lower-case display on, "A" counts with the width of "a".
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    width += advances_[c];
  }
  // Fractions are summed first and rounded up once, with one pixel to spare: 24.3 becomes 26.
  return static_cast<int>(std::ceil(width)) + 1;
}

void FileContainer::RecordsInserted(int first, int last) {
  const int limit = kNameChars * QFontMetrics(list_->font()).averageCharWidth();
  // Both maxima only grow here. Removing a record does not narrow the cells; that waits for
  // RecordsReset.
  const int widest = widestName_;
  const std::uint64_t largest = largest_;
  for (int row = first; row <= last; ++row) {
    const FileRecord* record = model_->RecordAt(static_cast<ULONG>(row));
    if (!record) continue;
    largest_ = std::max(largest_, record->size);
    // Once a name reaches the limit no other can widen the cells.
    if (widestName_ < limit) widestName_ = std::max(widestName_, NameWidth(record));
  }
  // Batches that change neither leave the cells as they are.
  if (widestName_ != widest || first == 0) UpdateCellSize();
  // Row 0 forces a measurement because a new listing may leave the maximum as it was: if all its
  // files are empty, largest_ stays 0, yet the columns still need their widths.
  if (largest_ != largest || first == 0) UpdateDetailColumns();
}

void FileContainer::RecordsReset() {
  // Both start again from zero, so a listing of shorter names or a smaller font gets narrower
  // cells.
  widestName_ = 0;
  largest_ = 0;
  if (model_->rowCount() > 0) {
    RecordsInserted(0, model_->rowCount() - 1);
  } else {
    UpdateCellSize();
    UpdateDetailColumns();
  }
}

void FileContainer::UpdateCellSize() {
  if (view_ == CV_DETAIL || view_ == 0) return;
  // There is no row to take a sample from, so the delegate's fixed size is cleared until files
  // arrive.
  if (model_->rowCount() == 0) {
    names_->SetCellSize({});
    return;
  }
  const QFontMetrics metrics(list_->font());
  const int average = metrics.averageCharWidth();
  const int margin = TextMargin(list_);
  QStyleOptionViewItem option = list_->ItemOption();
  const QModelIndex sample = model_->index(0);
  // The qualified call asks Qt's own delegate code for the size of row 0, so a cell size set on
  // names_ earlier does not feed back into the new one.
  const QSize natural = names_->QStyledItemDelegate::sizeHint(option, sample);
  QSize cell;
  if (view_ == CV_ICON) {
    // With an average character of 7, a margin of 3 and a widest name of 150, the name is held at
    // 14 * 7 = 98 and the cell is 104 wide. The grid adds two characters between cells and makes
    // it 118.
    const int width = std::min(widestName_, kIconNameChars * average) + 2 * margin;
    // Room for two lines of a name under the icon.
    cell = QSize(std::max(width, list_->iconSize().width() + 4 * margin), natural.height() + metrics.lineSpacing());
    list_->setGridSize(cell + QSize(2 * average, 4));
  } else {
    // The sample's own text tells what the style adds around a name (margins, icon).
    const int padding = natural.width() - metrics.horizontalAdvance(sample.data().toString());
    // If row 0 measures 90 in all and its text 60, the padding is 30; a widest name of 200 with an
    // average character of 7 then gives cells of 237.
    cell = QSize(std::min(widestName_, kNameChars * average) + padding + average, natural.height());
  }
  names_->SetCellSize(cell);
}

void FileContainer::UpdateDetailColumns() {
  // Measuring the headers is the dearest part of a listing's start; the detail view measures
  // again when it is chosen.
  if (view_ != CV_DETAIL) return;
  QHeaderView* header = right_->header();
  const QFontMetrics metrics(right_->font());
  const int padding = 2 * TextMargin(right_) + metrics.averageCharWidth();
  // One made-up record stands for all of them: the largest size seen, and a date and time with two
  // digits in each of day, month, hour, minute and second. Measuring it spares a pass over the
  // whole listing.
  FileRecord sample{};
  sample.size = largest_;
  sample.date = {28, 12, 2000 - 1900};
  sample.time = {23, 58, 58, 0};
  const QString texts[] = {DetailModel::SizeText(&sample), DetailModel::DateText(&sample),
                           DetailModel::TimeText(&sample), QStringLiteral("r-h-s-a")};
  for (int column = 1; column < 5; ++column) {
    // The header's own hint keeps the title whole where it is wider than the values. A column that
    // already has its width is not resized, which saves a new layout.
    const int width = std::max(header->sectionSizeHint(column), metrics.horizontalAdvance(texts[column - 1]) + padding);
    if (header->sectionSize(column) != width) header->resizeSection(column, width);
  }
}

void FileContainer::Mirror(QScrollBar* from, QScrollBar* to) { to->setValue(from->value()); }

bool FileContainer::FilterKey(QObject* watched, QKeyEvent* event) {
  if (event->type() == QEvent::KeyRelease) {
    if (g_flags) g_flags->ctrlHeld = 0;
    return false;
  }
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (ctrl && g_flags) g_flags->ctrlHeld = 1;
  if (ctrl && (event->key() == Qt::Key_Slash || event->key() == Qt::Key_Backslash)) {
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    if (keys_.selectKey) keys_.selectKey(window_, event->key() == Qt::Key_Slash);
    return true;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    if (keys_.isWindowKey && keys_.isWindowKey(event)) {
      event->accept();
      return true;
    }
    return false;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
    emit Entered();
    return true;
  }
  if (keys_.windowKey && keys_.windowKey(window_, event)) return true;
  return Navigate(watched, event);
}

bool FileContainer::FilterMouse(QObject* watched, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  const USHORT busy = BusyMark(*window_);
  // While an operation runs on the window its selection stays as the operation took it.
  const bool ctrl = CtrlHeld() || (event->modifiers() & Qt::ControlModifier);
  if (busy && busy != OP_DRIVE && !ctrl) return true;
  // Shift-click reaches from the anchor as Shift with a key does.
  const auto* viewport = qobject_cast<QWidget*>(watched);
  auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
  if (view && !ctrl && (event->modifiers() & Qt::ShiftModifier) && event->type() == QEvent::MouseButtonPress) {
    const QModelIndex at = view->indexAt(event->position().toPoint());
    if (at.isValid()) {
      MoveCursorTo(at.row(), Qt::ShiftModifier);
      return true;
    }
  }
  // A Ctrl-click changes the list of an open Copy, Move or Delete dialog: once the view has
  // taken the click, the dialog's summary follows and its edited target stays.
  if (ctrl && OperationDialogFor(window_) && !(g_windows && g_windows->viewerZipDialog)) {
    if (g_flags) g_flags->ctrlHeld = 1;
    FileWindowData* window = window_;
    QTimer::singleShot(0, this, [window] {
      const auto dialog = OperationDialogFor(window);
      if ((!dialog || !dialog->refresh || dialog->refresh()) && g_flags) g_flags->ctrlHeld = 0;
    });
  }
  return false;
}

bool FileContainer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      return FilterKey(watched, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return FilterMouse(watched, static_cast<QMouseEvent*>(event));
    case QEvent::FontChange:
      // The filter sees the event before the view has dealt with its new font, so the measuring
      // waits a turn. The list's font sets the cell sizes and the right pane's the detail columns.
      if (watched == list_ || watched == right_) QTimer::singleShot(0, this, [this] { RecordsReset(); });
      return false;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

FileContainer* ContainerOf(const FileWindowData* window) {
  // Gives null without a window, and also when its container is not a FileContainer.
  return window ? qobject_cast<FileContainer*>(window->container) : nullptr;
}
