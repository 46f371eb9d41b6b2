#pragma once
// The item views a file window's container is made of, with what they need beyond Qt's own:
// Qt's cursor moves open to the container's key handling, one cell size for all names, and
// the whole name as tooltip where a cell cuts it.
#include <QListView>
#include <QStyledItemDelegate>
#include <QKeyEvent>
#include <QTreeView>

// The cursor moves of Qt's views, in their order.
enum class CursorMove { Up, Down, Left, Right, Home, End, PageUp, PageDown };
// The move a key asks of a container's view, plain or with Shift or Ctrl (kept in modifiers);
// false for any other key, and for Left and Right in a detail half, which scroll it sideways.
bool ViewCursorMove(const QKeyEvent& event, bool list, CursorMove& move, Qt::KeyboardModifiers& modifiers);

class FileListView : public QListView {
  Q_OBJECT
 public:
  using QListView::QListView;
  // Where the move takes the view's current index.
  QModelIndex MoveCursor(CursorMove move);
  QStyleOptionViewItem ItemOption() const;
  // Runs a layout that is still pending, so that the cells stand where they will be drawn.
  void LayOutNow() { executeDelayedItemsLayout(); }
};

class DetailPane : public QTreeView {
  Q_OBJECT
 public:
  using QTreeView::QTreeView;
  QModelIndex MoveCursor(CursorMove move);
  QStyleOptionViewItem ItemOption() const;
};

class NameDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Every cell takes this size; an empty size leaves each cell the size Qt gives it.
  void SetCellSize(QSize size);
  QSize CellSize() const { return cell_; }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // Whether the cell's text does not fit the room the style gives it in option.rect.
  bool IsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

 private:
  QSize cell_;
};
