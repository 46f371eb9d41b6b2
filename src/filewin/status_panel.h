#pragma once
// The status panel (dialog 1000): column buttons that double as commands, the active window's
// values, the message line and the clock, and the Setup pop-up menu 3170.
#include <QFont>
#include <QFrame>
#include <QLabel>

#include "platform/pm.h"

class QMenu;
class QPainter;

class StatusPanel : public QFrame {
  Q_OBJECT
 public:
  explicit StatusPanel(QWidget* parent);
  // The panel was activated last: its outer border is raised, otherwise sunken.
  bool Active() const { return active_; }
  QMenu* SetupMenu() const { return setupMenu_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetActive(bool active);
  bool PaneKey(QKeyEvent* event);
  QMenu* setupMenu_;
  bool active_ = false;
};

// The Name field (1044): a name longer than the field shows cut with an ellipsis, and the whole
// name as its tooltip; its text (what a screen reader hears) stays the whole name.
class NameField : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  // The text as painted: the name, or its cut form when the field is too narrow.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

HWND LoadStatusPanel(HWND client);

// Shows the Setup menu at the screen point (x, y, top-left form), owned by the panel; item
// 3152 names the arrangement it switches to.
void ShowSetupMenu(HWND owner, int x, int y);
// Sets the text of the menu item with the id (in the menu or its submenus).
bool SetMenuItemText(QMenu* menu, USHORT id, const char* text);
QAction* MenuItem(QMenu* menu, USHORT id);
// Draws a one-unit sunken border just outside the panel's control.
void DrawFieldFrame(HWND panel, QPainter& painter, USHORT id);
