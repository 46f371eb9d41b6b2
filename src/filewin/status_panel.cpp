/*
 * Builds and paints the status panel: heading buttons, value fields, message line and setup menu.
 * The constructor creates the controls from two tables, gives them window ids, and then places
 * them by those ids from a computed layout. Button clicks and menu items both end in
 * DispatchCommand. Focus changes drive the active state, which decides whether the border is
 * painted raised or sunken. Keys reach PaneKey by two ways, the panel's own key handler and the
 * event filter on its children, so Alt+Up and Alt+Down leave the panel from either.
 */
#include "filewin/status_panel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>
#include <cstdlib>
#include <cstring>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/file_window_data.h"
#include "core/pane_geometry.h"
#include "core/window_ids.h"
#include "filewin/file_window.h"
#include "messages/messages.h"
#include "platform/pres_font.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "resources/tooltips.h"
#include "settings/settings.h"

namespace {

// The id serves twice: as the button's window id, by which the layout finds it, and as the command
// its click dispatches.
struct ButtonDef {
  USHORT id;
  const char* text;
};
constexpr ButtonDef kButtons[] = {{cmd::DriveUsedButton, "Drive Used"},
                                  {cmd::DriveFreeButton, "Drive Free"},
                                  {cmd::SelectedButton, "Selec~ted"},
                                  {cmd::NameButton, "~Name"},
                                  {cmd::SizeButton, "Size"},
                                  {cmd::DateButton, "Date"},
                                  {cmd::TimeButton, "Time"},
                                  {cmd::AttributesButton, "~Attributes"}};

// Field frames with their texts.
struct FieldDef {
  // Frame and text are separate widgets, both direct children of the panel, so each is placed by
  // its own id.
  USHORT frameId, textId;
  const char* accessibleName;
};
constexpr FieldDef kFields[] = {{ID_DRIVE_USED_FRAME, ID_DRIVE_USED, "Drive used"},
                                {ID_DRIVE_FREE_FRAME, ID_DRIVE_FREE, "Drive free"},
                                {ID_SELECTED_FRAME, ID_SELECTED_BYTES, "Selected bytes"},
                                {ID_CURSORED_NAME_FRAME, ID_CURSORED_NAME, "File name"},
                                {ID_CURSORED_SIZE_FRAME, ID_CURSORED_SIZE, "File size"},
                                {ID_CURSORED_DATE_FRAME, ID_CURSORED_DATE, "File date"},
                                {ID_CURSORED_TIME_FRAME, ID_CURSORED_TIME, "File time"},
                                {ID_CURSORED_ATTRIBUTES_FRAME, ID_CURSORED_ATTRIBUTES, "File attributes"},
                                {ID_MESSAGE_LINE_FRAME, ID_MESSAGE_LINE, "Message line"},
                                {ID_CLOCK_DATE_FRAME, ID_CLOCK_DATE, "Date"},
                                {ID_CLOCK_TIME_FRAME, ID_CLOCK_TIME, "Time"}};
// The fields whose sunken frames the panel draws.
constexpr USHORT kFramedFields[] = {ID_MESSAGE_LINE_FRAME,  ID_CLOCK_DATE_FRAME,          ID_CLOCK_TIME_FRAME,
                                    ID_SELECTED_FRAME,      ID_CURSORED_ATTRIBUTES_FRAME, ID_CURSORED_TIME_FRAME,
                                    ID_CURSORED_DATE_FRAME, ID_CURSORED_SIZE_FRAME,       ID_CURSORED_NAME_FRAME,
                                    ID_DRIVE_FREE_FRAME,    ID_DRIVE_USED_FRAME};

const QColor kPaleGrey(204, 204, 204);
const QColor kDarkGrey(128, 128, 128);
constexpr int kOuterBorder = 3;

// The walk begins at the widget itself, so the panel counts as within itself. A null widget gives
// false.
bool Within(const QWidget* widget, const QWidget* ancestor) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}

// The id is stored in the action's data, where MenuItem looks for it. The key text after the tab
// is only displayed; no shortcut is registered here.
void AddMenuItem(QMenu* menu, QWidget* owner, USHORT id, const char* text) {
  MenuText t = MenuTextFromResource(text);
  QAction* action = menu->addAction(t.keyText.isEmpty() ? t.label : t.label + '\t' + t.keyText);
  action->setData(static_cast<uint>(id));
  QObject::connect(action, &QAction::triggered, owner, [owner, id] { DispatchCommand(owner, id); });
}

QMenu* LoadSetupMenu(QWidget* owner) {
  auto* menu = new QMenu(owner);
  WinSetWindowId(menu, menu_id::StatusSetupPopup);
  menu->setTitle("Setup");
  menu->setAccessibleName("Setup");
  AddMenuItem(menu, owner, cmd::Filters, "Fi~lters...\tAlt+L");
  AddMenuItem(menu, owner, cmd::Settings, "~Settings...\tAlt+S");
  QMenu* windows = menu->addMenu("Windows");
  windows->setAccessibleName("Windows");
  AddMenuItem(windows, owner, cmd::SwitchArrangement, "Horizontal\tCtrl+W");
  AddMenuItem(windows, owner, cmd::ResetLayout, "Reset\tShift+W");
  AddMenuItem(menu, owner, cmd::Os2Window, "~OS/2\tAlt+O");
  AddMenuItem(menu, owner, cmd::DosWindow, "DOS\tCtrl+O");
  AddMenuItem(menu, owner, cmd::MessageHistory, "Message History...");
  return menu;
}

// The active window's own tree comes first if it is visible, else the shared tree pane gets the
// focus.
void FocusTreePane() {
  if (!g_windows) return;
  FileWindowData* data = FileWindowDataOf(g_windows->activeFileWindow);
  HWND tree = data && data->treeContainer && data->treeContainer->isVisible() ? data->treeContainer : g_windows->treePane;
  if (tree) tree->setFocus(Qt::OtherFocusReason);
}

}  // namespace

// Searches depth first, so items of the Windows submenu are found from the top menu. An action
// that opens a submenu is never returned itself, and separators are skipped because their empty
// data would read as id 0.
QAction* MenuItem(QMenu* menu, USHORT id) {
  if (!menu) return nullptr;
  for (QAction* action : menu->actions()) {
    if (action->menu())
      if (QAction* inner = MenuItem(action->menu(), id)) return inner;
    if (!action->isSeparator() && !action->menu() && action->data().toUInt() == id) return action;
  }
  return nullptr;
}

// Replaces label and key text together, so the caller passes both, separated by a tab. False means
// that the menu has no such item.
bool SetMenuItemText(QMenu* menu, USHORT id, const char* text) {
  QAction* action = MenuItem(menu, id);
  if (!action) return false;
  MenuText t = MenuTextFromResource(text);
  action->setText(t.keyText.isEmpty() ? t.label : t.label + '\t' + t.keyText);
  return true;
}

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {
  setAccessibleName("Status panel");
  setFocusPolicy(Qt::ClickFocus);
  // The font has to be set before the metrics are taken below, since the row heights and column
  // widths come from it.
  if (g_settings) setFont(FontFromPresParam(g_settings->panelFont, font()));
  setupMenu_ = LoadSetupMenu(this);

  // The template: three rows sized for the font, columns laid out as the layout will.
  const QFontMetrics fm = fontMetrics();
  const int border = g_layout.border > 0 ? g_layout.border : 4;
  // With a font height of 16 and a border of 4, fields are 20 high and buttons 24. That puts
  // messageY at 5, valueY at 27 and headingY at 49, and makes the panel 78 high.
  const int fieldHeight = fm.height() + 4, buttonHeight = fm.height() + 8;
  LayoutInput in;
  in.border = border;
  in.frameWidth = in.standardWidth = 792 + 2 * border + 2;
  in.messageY = border + 1;
  in.messageHeight = fieldHeight;
  in.valueY = in.messageY + fieldHeight + 2;
  in.valueHeight = fieldHeight;
  in.headingY = in.valueY + fieldHeight + 2;
  in.headingHeight = buttonHeight;
  // Gives the width of the widest text plus padding. Alternative titles are measured together, so
  // the column fits whichever is shown.
  auto wide = [&fm](std::initializer_list<const char*> texts, int pad) {
    int w = 0;
    for (const char* t : texts) w = std::max(w, fm.horizontalAdvance(QString::fromUtf8(t)));
    return w + pad;
  };
  // Wide enough for the titles and for ten-digit byte counts; the name column takes the rest.
  in.usedWidth = wide({"Drive Used", "Total Used", " 9,999,999,999", " 9,999,999MB"}, 10);
  in.selectedWidth = wide({"Selected", "9,999,999,999"}, 8);
  in.dateWidth = wide({"99-99-99"}, 14);
  in.timeWidth = wide({"Attributes", "Time", "99:99"}, 12);
  const int panelHeight = in.headingY + buttonHeight + border + 1;
  resize(792, panelHeight);

  for (const ButtonDef& def : kButtons) {
    MenuText label = MenuTextFromResource(def.text);
    auto* button = new QPushButton(label.label, this);
    WinSetWindowId(button, def.id);
    button->setFocusPolicy(Qt::ClickFocus);
    if (const char* tip = ControlTip(def.id)) button->setToolTip(QString::fromUtf8(tip));
    // Lets eventFilter see the button's keys before the button does.
    button->installEventFilter(this);
    const USHORT id = def.id;
    connect(button, &QPushButton::clicked, this, [this, id] { DispatchCommand(this, id); });
  }
  for (const FieldDef& def : kFields) {
    auto* frame = new QFrame(this);
    WinSetWindowId(frame, def.frameId);
    // Only the file name gets the eliding label; the other fields are plain labels.
    auto* text = def.textId == ID_CURSORED_NAME ? new NameField(this) : new QLabel(this);
    WinSetWindowId(text, def.textId);
    // A file name may contain characters that look like markup; plain text shows them literally.
    text->setTextFormat(Qt::PlainText);
    WinAnnounceText(text, def.accessibleName);
    text->setIndent(2);
    if (def.textId == ID_MESSAGE_LINE) text->installEventFilter(this);
  }
  // Placement comes after both loops because the controls are looked up by id. An id from the
  // layout that has no widget here is passed over.
  const PaneLayout layout = ComputePaneLayout(in);
  for (const PlacedControl& c : layout.statusControls)
    if (HWND w = WinWindowFromID(this, c.id)) WinSetWindowPos(w, nullptr, c.rect.x, c.rect.y, c.rect.cx, c.rect.cy, SWP_MOVE | SWP_SIZE);

  WinSetTimerHandler(this, [](USHORT id) {
    if (id == MESSAGE_LINE_TIMER) MessageLineTimerExpired();
  });
  // The new focus is tested first, so a move between two controls of the panel keeps it active
  // without a repaint. It turns inactive only when the focus leaves a control within it for
  // something outside.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (now && Within(now, this))
      SetActive(true);
    else if (old && Within(old, this))
      SetActive(false);
  });
}

// The indent is taken off the width: a contents width of 100 with indent 2 leaves 98 for the text.
// A negative indent counts as 0, and so does a negative room.
QString NameField::ShownText() const {
  const int room = contentsRect().width() - std::max(indent(), 0);
  return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
}

// The full name pops up only when it is shown cut. Returning true keeps the base class from
// handling the tooltip event as well.
bool NameField::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  if (ShownText() != text())
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
  else
    QToolTip::hideText();
  return true;
}

// Only the painting is shortened; text() keeps the whole name, which the tooltip and the next
// resize rely on. The left inset must match the one in ShownText, or the text would be measured
// for a different room than it is drawn in.
void NameField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect room = contentsRect().adjusted(std::max(indent(), 0), 0, 0, 0);
  style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

void StatusPanel::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  update();
}

// The rectangle grows by one pixel at the left and top only. For a control at (10,20) sized 50 by
// 16, the dark lines run along x 9 and y 19, and the white ones along x 59 and y 35, its last
// column and row.
void DrawFieldFrame(HWND panel, QPainter& painter, USHORT id) {
  HWND control = WinWindowFromID(panel, id);
  if (!control) return;
  const QRect r = control->geometry().adjusted(-1, -1, 0, 0);
  painter.setPen(kDarkGrey);
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(Qt::white);
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}

void StatusPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, kPaleGrey);
  // Raised: light along the top and left; sunken: the other way round.
  const QColor light = active_ ? Qt::white : kDarkGrey;
  const QColor shade = active_ ? kDarkGrey : Qt::white;
  // Each pass draws a ring one pixel wide, one pixel further in than the last.
  for (int i = 0; i < kOuterBorder; ++i) {
    const QRect e = r.adjusted(i, i, -i, -i);
    p.setPen(light);
    p.drawLine(e.topLeft(), e.topRight());
    p.drawLine(e.topLeft(), e.bottomLeft());
    p.setPen(shade);
    p.drawLine(e.bottomLeft(), e.bottomRight());
    p.drawLine(e.topRight(), e.bottomRight());
  }
  p.setPen(Qt::black);
  // With a one pixel pen, drawRect reaches one pixel beyond the QRect's right and bottom, hence
  // the extra 1. In a panel 100 wide the line runs from x 3 to x 96, just inside the border at 97
  // to 99.
  p.drawRect(r.adjusted(kOuterBorder, kOuterBorder, -kOuterBorder - 1, -kOuterBorder - 1));
  for (USHORT id : kFramedFields) DrawFieldFrame(this, p, id);
}

// When its window is activated or deactivated, the panel counts as active only if the window is
// active and the focus is within the panel.
void StatusPanel::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) SetActive(isActiveWindow() && Within(QApplication::focusWidget(), this));
}

// Returns true when the key was used. Alt must be the only modifier, so Ctrl+Alt+Up, for example,
// is left to others.
bool StatusPanel::PaneKey(QKeyEvent* event) {
  if (event->modifiers() != Qt::AltModifier) return false;
  if (event->key() == Qt::Key_Up) {
    FocusTreePane();
    return true;
  }
  if (event->key() == Qt::Key_Down) {
    // Without a button bar, Alt+Down goes to the tree like Alt+Up. If the bar has no button that
    // can take the focus, the focus stays put, but the key still counts as used.
    if (g_settings && g_settings->buttonBar && g_windows && g_windows->buttonBar) {
      // The first button that works; greyed ones take no focus.
      if (HWND first = FocusChild(g_windows->buttonBar)) first->setFocus(Qt::OtherFocusReason);
    } else {
      FocusTreePane();
    }
    return true;
  }
  return false;
}

void StatusPanel::keyPressEvent(QKeyEvent* event) {
  if (PaneKey(event)) return;
  // The key is still passed to the base class afterwards; only the focus moves first.
  if (event->key() == Qt::Key_F1) setFocus(Qt::OtherFocusReason);  // help asks the panel
  QFrame::keyPressEvent(event);
}

// Accepted so that key releases do not travel on to the parent widget.
void StatusPanel::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void StatusPanel::contextMenuEvent(QContextMenuEvent* event) {
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard && g_windows && g_windows->frame) {
    // Just inside the main frame's lower left corner.
    HWND frame = g_windows->frame;
    // The menu key has no pointer position to go by. With a border of 4 and a frame 600 high, the
    // menu is asked for at (4, 595) in the frame.
    at = frame->mapToGlobal(QPoint(g_layout.border, frame->height() - g_layout.border - 1));
  }
  ShowSetupMenu(this, at.x(), at.y());
  event->accept();
}

bool StatusPanel::eventFilter(QObject* watched, QEvent* event) {
  // The buttons would take the arrow keys as focus moves of their own.
  if (event->type() == QEvent::KeyPress && PaneKey(static_cast<QKeyEvent*>(event))) return true;
  if (event->type() == QEvent::KeyRelease) return true;
  // The filter is shared by the buttons and the message line, so the id is checked: only a left
  // double click on the message line toggles compact mode.
  if (event->type() == QEvent::MouseButtonDblClick &&
      WinQueryWindowUShortId(qobject_cast<QWidget*>(watched)) == ID_MESSAGE_LINE &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    RequestCompactModeToggle();
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void ShowSetupMenu(HWND owner, int x, int y) {
  auto* panel = qobject_cast<StatusPanel*>(owner);
  if (!panel) return;
  QMenu* menu = panel->SetupMenu();
  // The item names the arrangement to switch to, not the current one, so it is set afresh before
  // each popup. Without settings it reads "Horizontal".
  SetMenuItemText(menu, cmd::SwitchArrangement,
                  g_settings && g_settings->horizWindows == 1 ? "Vertical\tCtrl+W" : "Horizontal\tCtrl+W");
  // Clears the highlight that may remain from the last time the menu was open.
  menu->setActiveAction(nullptr);
  // Unlike exec, popup returns at once; the chosen command arrives later through the action's
  // triggered signal.
  menu->popup(QPoint(x, y));  // popup keeps the menu on screen
}

// The client, as Qt parent, owns the panel, and the panel owns the menu recorded in g_windows, so
// that pointer is good only as long as the panel lives. The panel starts hidden and the caller has
// to show it.
HWND LoadStatusPanel(HWND client) {
  auto* panel = new StatusPanel(client);
  WinSetWindowId(panel, ID_STATUS_PANEL);
  if (g_windows) g_windows->setupMenu = panel->SetupMenu();
  panel->hide();
  return panel;
}
