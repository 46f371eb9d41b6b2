#pragma once
// The container of a file window (1410 or 1510): the window's records in one of four views.
// Text, name and icon views are one list view; the detail view is two tree views side by side
// (the name column, then size, date, time and attributes) with a split bar between them.
// The records' marks (CRA_SELECTED, CRA_CURSORED) are the truth: the views' selection follows
// them and every selection the user makes is written back into them through the model's
// FileSelection, which also holds the anchor of a range.
#include <QAbstractTableModel>
#include <QFont>
#include <QWidget>
#include <cstdint>

#include "filewin/item_views.h"
#include "platform/pm.h"

class FileListModel;
struct FileRecord;
struct FileWindowData;
class QAbstractItemView;
class QItemSelection;
class QItemSelectionModel;
class QKeyEvent;
class QListView;
class QScrollBar;
class QSplitter;
class QStackedLayout;
class QTreeView;

// The five detail columns over the file list: Filename, Size, Date, Time, Attr.
class DetailModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DetailModel(FileListModel* files, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The column texts of a record, as the detail view shows them.
  static QString SizeText(const FileRecord* record);
  static QString DateText(const FileRecord* record);
  static QString TimeText(const FileRecord* record);

 private:
  FileListModel* files_;
};

// What the window that holds a container does with the keys it does not handle itself.
struct ContainerKeys {
  bool (*isWindowKey)(const QKeyEvent* event) = nullptr;  // taken before the shortcuts
  bool (*windowKey)(FileWindowData* window, QKeyEvent* event) = nullptr;  // true: consumed
  void (*selectKey)(FileWindowData* window, bool selectAll) = nullptr;   // Ctrl+/ (true), Ctrl+Backslash
};

class FileContainer : public QWidget {
  Q_OBJECT
 public:
  FileContainer(FileWindowData* window, FileListModel* model, const ContainerKeys& keys, QWidget* parent);

  // View flags of the window-attribute word: the low four bits pick the view; in the detail
  // view CA_DETAILSVIEWTITLES shows the column titles.
  void SetView(ULONG flags);
  ULONG View() const { return view_; }
  // 1 extended, 2 multiple.
  void SetSelectionType(ULONG type);
  void SetBackground(const QColor& colour);
  // The view that shows the records now (the detail view's right pane for the detail view).
  QAbstractItemView* CurrentView() const;
  QListView* ListView() const { return list_; }
  QTreeView* DetailLeft() const { return left_; }
  QTreeView* DetailRight() const { return right_; }
  // The delegate that draws the names of the text, name and icon views.
  NameDelegate* Names() const { return names_; }
  QSplitter* Splitter() const { return splitter_; }
  int SplitBarPosition() const;
  void SetSplitBarPosition(int position);

  // Puts the focus on the view that shows the records.
  void FocusView();
  // Brings the views' selection and cursor in line with the records' marks.
  void SyncFromRecords();

 signals:
  void Entered();                  // Enter or a double click on a record
  void EmphasisChanged();          // the user changed the selection or the cursor
  void ContextMenuAt(QPoint at);   // global position
  void Scrolled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WireView(QAbstractItemView* view);
  void ViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void ViewCurrentChanged(const QModelIndex& current);
  void RecordsChanged(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles);
  QItemSelectionModel* ActiveSelection() const;
  bool FilterKey(QObject* watched, QKeyEvent* event);
  bool FilterMouse(QObject* watched, QMouseEvent* event);

  // Cursor keys: the container moves the cursor itself, so that every view pages alike and a
  // range always reaches from the anchor, which follows every cursor move but a range's own.
  bool Navigate(QObject* watched, QKeyEvent* event);
  int PageOfList() const;
  void MoveCursorTo(int row, Qt::KeyboardModifiers modifiers);
  void ScrollWhenLaidOut(int row, int tries);

  // Cell sizes: list cells as wide as the widest name (up to a limit), detail columns as wide
  // as their widest text.
  int NameWidth(const FileRecord* record);
  void RecordsInserted(int first, int last);
  void RecordsReset();
  void UpdateCellSize();
  void UpdateDetailColumns();
  void Mirror(QScrollBar* from, QScrollBar* to);

  FileWindowData* window_;
  FileListModel* model_;
  ContainerKeys keys_;
  DetailModel* detail_;
  QStackedLayout* stack_;
  FileListView* list_;
  QSplitter* splitter_;
  DetailPane* left_;
  DetailPane* right_;
  NameDelegate* names_;
  ULONG view_ = 0;
  int splitBar_ = 128;
  bool syncing_ = false;
  bool mirroring_ = false;
  bool extending_ = false;
  int widestName_ = 0;         // pixels of the widest name measured so far
  qreal advances_[128] = {};   // of the ASCII characters in advancesFont_; -1: not printable
  QFont advancesFont_;
  bool advancesValid_ = false;
  std::uint64_t largest_ = 0;  // the largest size of the records
};

// The file window's container widget, or nullptr.
FileContainer* ContainerOf(const FileWindowData* window);
