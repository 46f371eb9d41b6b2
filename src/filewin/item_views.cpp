/*
 * Opens Qt's protected cursor moves and item options to the container's key handling, and gives
 * names a common cell size and a tooltip when cut. ViewCursorMove turns a key into a CursorMove,
 * which a view's MoveCursor passes to Qt to find the target index. NameDelegate measures text
 * against the style's own text rectangle to decide on the tooltip.
 */
#include "filewin/item_views.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

bool ViewCursorMove(const QKeyEvent& event, bool list, CursorMove& move, Qt::KeyboardModifiers& modifiers) {
  // Arrow keys on the number pad carry KeypadModifier and must count as plain ones; Alt or Meta
  // still makes the key no cursor move.
  modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier)) return false;
  switch (event.key()) {
    case Qt::Key_Up: move = CursorMove::Up; return true;
    case Qt::Key_Down: move = CursorMove::Down; return true;
    case Qt::Key_Home: move = CursorMove::Home; return true;
    case Qt::Key_End: move = CursorMove::End; return true;
    case Qt::Key_PageUp: move = CursorMove::PageUp; return true;
    case Qt::Key_PageDown: move = CursorMove::PageDown; return true;
    case Qt::Key_Left: move = CursorMove::Left; return list;
    case Qt::Key_Right: move = CursorMove::Right; return list;
    default: return false;
  }
}

QModelIndex FileListView::MoveCursor(CursorMove move) {
  // The casts in both MoveCursor methods pass the number straight to Qt, so the two enums must
  // keep the same order.
  static_assert(MovePageDown == static_cast<int>(CursorMove::PageDown));
  return moveCursor(static_cast<CursorAction>(move), Qt::NoModifier);
}

QModelIndex DetailPane::MoveCursor(CursorMove move) {
  return moveCursor(static_cast<CursorAction>(move), Qt::NoModifier);
}

QStyleOptionViewItem FileListView::ItemOption() const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  return option;
}

QStyleOptionViewItem DetailPane::ItemOption() const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  return option;
}

void NameDelegate::SetCellSize(QSize size) {
  if (size == cell_) return;
  cell_ = size;
  emit sizeHintChanged(QModelIndex());
}

QSize NameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Only an invalid size, such as a default QSize of -1 by -1, falls back to Qt's; QSize(0, 0)
  // counts as valid and is used.
  return cell_.isValid() ? cell_ : QStyledItemDelegate::sizeHint(option, index);
}

bool NameDelegate::IsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  if (item.text.isEmpty()) return false;
  const QWidget* widget = item.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  // The room the style's painter leaves the text: its rectangle less the text margins.
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const int room = text.width() - 2 * margin;
  const int needed = item.fontMetrics.horizontalAdvance(item.text);
  if (!(item.features & QStyleOptionViewItem::WrapText)) return needed > room;
  const int lines = std::max(1, text.height() / std::max(1, item.fontMetrics.lineSpacing()));
  // An estimate for wrapped text that ignores space lost at line breaks. With room 94, text height
  // 32 and line spacing 15 there are 2 lines, so a text 190 wide is cut and one 180 wide is not.
  return needed > room * lines;
}

bool NameDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
  if (event && event->type() == QEvent::ToolTip && index.isValid()) {
    if (IsCut(option, index))
      QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view, option.rect);
    else
      QToolTip::hideText();
    // Handled in both cases, so the base class never shows a tooltip of its own here.
    return true;
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}
