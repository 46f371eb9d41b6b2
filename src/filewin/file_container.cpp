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
#include <QTime>
#include <QTimer>
#include <QTreeView>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/select_workers.h"
#include "settings/settings.h"

namespace {

bool CtrlHeld() { return g_flags && g_flags->ctrlHeld; }

}  // namespace

// --- the detail columns ---

DetailModel::DetailModel(FileListModel* files, QObject* parent) : QAbstractTableModel(parent), files_(files) {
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
            emit dataChanged(index(from.row(), 0), index(to.row(), 4), roles);
          });
}

int DetailModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : files_->rowCount(); }

int DetailModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QString DetailModel::SizeText(const FileRecord* record) { return QString::number(record->size); }

QString DetailModel::DateText(const FileRecord* record) {
  const QDate date(1900 + record->date.year, record->date.month, record->date.day);
  return QLocale().toString(date, QLocale::ShortFormat);
}

QString DetailModel::TimeText(const FileRecord* record) {
  return QTime(record->time.hours, record->time.minutes, record->time.seconds).toString("hh:mm:ss");
}

QVariant DetailModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const QModelIndex source = files_->index(index.row());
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
    case 4: return QString::fromLatin1(record->attributeText);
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

FileContainer::FileContainer(FileWindowData* window, FileListModel* model, QWidget* parent)
    : QWidget(parent), window_(window), model_(model), detail_(new DetailModel(model, this)) {
  const bool first = window->containerId == 1410;
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);

  list_ = new QListView(this);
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
  left_ = new QTreeView(splitter_);
  right_ = new QTreeView(splitter_);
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
  }
  QItemSelectionModel* unused = right_->selectionModel();
  right_->setSelectionModel(left_->selectionModel());
  delete unused;
  for (int column = 1; column < 5; ++column) left_->setColumnHidden(column, true);
  left_->header()->setStretchLastSection(true);
  right_->setColumnHidden(0, true);
  right_->header()->setStretchLastSection(false);
  right_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // One vertical scroll bar for both panes.
  left_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(right_->verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(), &QScrollBar::setValue);
  connect(left_->verticalScrollBar(), &QScrollBar::valueChanged, right_->verticalScrollBar(), &QScrollBar::setValue);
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
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ViewCurrentChanged(current); });
  connect(left_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileContainer::ViewSelectionChanged);
  connect(left_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ViewCurrentChanged(current); });
  connect(model, &QAbstractItemModel::dataChanged, this, &FileContainer::RecordsChanged);
  connect(model, &QAbstractItemModel::layoutChanged, this, [this] { SyncFromRecords(); });
  connect(detail_, &QAbstractItemModel::modelReset, this, [this] {
    if (view_ == CV_DETAIL) SyncFromRecords();
  });

  setFocusProxy(list_);
  SetView(CV_TEXT | CV_FLOW);
  SetSelectionType(1);
}

void FileContainer::WireView(QAbstractItemView* view) {
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);  // names are not edited in place
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  view->setTabKeyNavigation(false);
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
  connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
    if (at.isValid()) emit Entered();
  });
  connect(view, &QWidget::customContextMenuRequested, this,
          [this, view](const QPoint& at) { emit ContextMenuAt(view->viewport()->mapToGlobal(at)); });
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit Scrolled(); });
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit Scrolled(); });
}

QAbstractItemView* FileContainer::CurrentView() const {
  return view_ == CV_DETAIL ? static_cast<QAbstractItemView*>(right_) : static_cast<QAbstractItemView*>(list_);
}

QItemSelectionModel* FileContainer::ActiveSelection() const {
  return view_ == CV_DETAIL ? left_->selectionModel() : list_->selectionModel();
}

void FileContainer::SetView(ULONG flags) {
  const ULONG view = flags & 0xF;
  const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
  view_ = view == CV_DETAIL ? CV_DETAIL : view == CV_ICON ? CV_ICON : view == CV_NAME ? CV_NAME : CV_TEXT;
  model_->SetIconsWanted(view_ == CV_NAME || view_ == CV_ICON);
  if (view_ == CV_DETAIL) {
    const bool titles = flags & CA_DETAILSVIEWTITLES;
    left_->setHeaderHidden(!titles);
    right_->setHeaderHidden(!titles);
    stack_->setCurrentWidget(splitter_);
    setFocusProxy(right_);
    SetSplitBarPosition(splitBar_);
  } else {
    list_->setViewMode(view_ == CV_ICON ? QListView::IconMode : QListView::ListMode);
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(true);
    if (view_ == CV_ICON) {
      list_->setFlow(QListView::LeftToRight);
      list_->setIconSize(QSize(32, 32));
      list_->setGridSize(QSize(96, 64));
      list_->setWordWrap(true);
    } else {
      list_->setFlow(QListView::TopToBottom);
      list_->setIconSize(QSize(16, 16));
      list_->setGridSize(QSize());
      list_->setWordWrap(false);
    }
    list_->setWrapping(true);
    stack_->setCurrentWidget(list_);
    setFocusProxy(list_);
  }
  SyncFromRecords();
  model_->InvalidateAll();
  if (hadFocus) FocusView();
}

void FileContainer::SetSelectionType(ULONG type) {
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
  if (view_ == CV_DETAIL && splitter_->isVisible()) return splitter_->sizes().value(0, splitBar_);
  return splitBar_;
}

void FileContainer::SetSplitBarPosition(int position) {
  splitBar_ = position > 0 ? position : 128;
  const int total = std::max(splitter_->width(), splitBar_ + 64);
  splitter_->setSizes({splitBar_, total - splitBar_});
}

void FileContainer::FocusView() {
  QAbstractItemView* view = CurrentView();
  view->setFocus(Qt::OtherFocusReason);
}

void FileContainer::SelectAllRecords() {
  const int rows = model_->rowCount();
  if (rows == 0) return;
  QItemSelectionModel* selection = ActiveSelection();
  const QAbstractItemModel* m = selection->model();
  selection->select(QItemSelection(m->index(0, 0), m->index(rows - 1, 0)),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void FileContainer::DeselectAllRecords() { ActiveSelection()->clearSelection(); }

// The user's selection goes into the records' marks; the records need no redraw for it.
void FileContainer::ViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (syncing_) return;
  auto mark = [this](const QItemSelection& ranges, bool on) {
    for (const QItemSelectionRange& range : ranges) {
      for (int row = range.top(); row <= range.bottom(); ++row) {
        FileRecord* record = model_->RecordAt(static_cast<ULONG>(row));
        if (!record) continue;
        if (on)
          record->emphasis |= CRA_SELECTED;
        else
          record->emphasis &= ~CRA_SELECTED;
      }
    }
  };
  mark(deselected, false);
  mark(selected, true);
  emit EmphasisChanged();
}

void FileContainer::ViewCurrentChanged(const QModelIndex& current) {
  if (syncing_ || !current.isValid()) return;
  FileRecord* record = model_->RecordAt(static_cast<ULONG>(current.row()));
  if (!record) return;
  syncing_ = true;
  model_->SetEmphasis(record, CRA_CURSORED, true);
  syncing_ = false;
  emit EmphasisChanged();
}

// Marks set by the program (a read, the select workers) show in the view.
void FileContainer::RecordsChanged(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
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
    if ((record->emphasis & CRA_CURSORED) && selection->currentIndex().row() != row)
      selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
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
  if (const FileRecord* cursored = model_->Cursored())
    selection->setCurrentIndex(m->index(static_cast<int>(cursored->row), 0), QItemSelectionModel::NoUpdate);
  syncing_ = false;
}

bool FileContainer::FilterKey(QKeyEvent* event) {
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
    ContainerSelectKey(window_, event->key() == Qt::Key_Slash);
    return true;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    if (IsFileWindowKey(event)) {
      event->accept();
      return true;
    }
    return false;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
    emit Entered();
    return true;
  }
  return HandleFileWindowKey(window_, event);
}

bool FileContainer::FilterMouse(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  const USHORT busy = BusyMark(*window_);
  // While an operation runs on the window its selection stays as the operation took it.
  const bool ctrl = CtrlHeld() || (event->modifiers() & Qt::ControlModifier);
  if (busy && busy != OP_DRIVE && !ctrl) return true;
  window_->selectionTracking = 1;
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
      return FilterKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return FilterMouse(static_cast<QMouseEvent*>(event));
    default:
      return QWidget::eventFilter(watched, event);
  }
}

FileContainer* ContainerOf(const FileWindowData* window) {
  return window ? qobject_cast<FileContainer*>(window->container) : nullptr;
}
