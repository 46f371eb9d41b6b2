/*
 * Provides a bar of help buttons that takes the place of the main button bar. ShowHelpBar creates
 * it on first use, lays it over the button bar's area, hides that bar and focuses the Help Index
 * button; HideHelpBar and the Up and Down keys bring the button bar back. Clicks and plain letters
 * both end in RunButton, which tries the bar's own commands before the general help commands. The
 * buttons hold the keyboard focus, so an event filter on them hands their unused keys to the bar.
 */
#include "messages/help_bar.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <array>

#include "core/app_records.h"
#include "messages/help.h"
#include "platform/help_manager.h"
#include "resources/command_ids.h"

namespace {

struct BarButton {
  USHORT id;
  const char* text;
  char letter;    // the mnemonic letter
  bool ownAltKey; // false: Alt+letter is an accelerator of the main window, so only the plain
                  // letter leads here (Qt would refuse both keys if both were registered)
};
// The order here is the order on the bar from left to right. The letters must be capitals, because
// they are compared with Qt key codes, which are the capitals' codes with or without Shift.
constexpr std::array<BarButton, 6> kButtons = {{{cmd::HelpIndex, "Help ~Index", 'I', true},
                                                {cmd::GeneralHelp, "~General Help", 'G', true},
                                                {cmd::UsingHelp, "~Using Help", 'U', false},
                                                {cmd::KeysHelp, "~Key Help", 'K', false},
                                                {cmd::ProductInfoButton, "~Product Info", 'P', false},
                                                {cmd::ExitHelp, "Exit ~Help", 'H', false}}};
// Button 3156's place in the bar template, from the bar's lower edge.
constexpr LONG kButtonY = 3;
// With the bar 30 high and the buttons starting 3 above its lower edge, 24 leaves 3 above them as
// well.
constexpr LONG kButtonHeight = 24;
constexpr int kBarHeight = 30;

// Exit Help is the bar's own command, the others are help commands.
void RunButton(USHORT id) {
  if (!HelpBarCommand(id)) HelpCommand(id);
}

// Does nothing while the application is inactive, so changing the bar does not move the focus
// then.
void FocusIfAllowed(HWND window) {
  if (window && g_flags && g_flags->appActive) WinSetFocus(HWND_DESKTOP, window);
}

class HelpBar : public QFrame {
 public:
  explicit HelpBar(QWidget* client) : QFrame(client) {
    WinSetWindowId(this, HELP_BAR_ID);
    setAccessibleName("Help bar");
    setFocusPolicy(Qt::NoFocus);
    WinSetKeysHelpPanel(this, PANEL_KEYS_HELP);
    for (const BarButton& b : kButtons) {
      QString label = MenuTextFromResource(b.text).label;
      // Without the '&' Qt registers no Alt+letter for the button: "&Key Help" becomes "Key Help".
      // The plain letter still works through HandleKey.
      if (!b.ownAltKey) label.remove('&');
      auto* button = new QPushButton(label, this);
      WinSetWindowId(button, b.id);
      button->setAccessibleName(MenuTextFromResource(b.text).label.remove('&'));
      button->setAutoDefault(false);
      connect(button, &QPushButton::clicked, this, [id = b.id] { RunButton(id); });
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      const bool active = now && isAncestorOf(now);
      // Repaints only when the focus enters or leaves the bar; moving from one button to another
      // changes nothing in the border.
      if (active != active_) {
        active_ = active;
        update();
      }
    });
    resize(792, kBarHeight);
    hide();
  }

  bool Active() const { return active_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!g_flags || !g_flags->initDone) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(204, 204, 204));
    // A 3-pixel border: raised while the bar is active, sunken otherwise; then the outline.
    const QColor light = active_ ? Qt::white : Qt::black;
    const QColor dark = active_ ? Qt::black : Qt::white;
    for (int i = 0; i < 3; ++i) {
      const QRect r = rect().adjusted(i, i, -i - 1, -i - 1);
      p.setPen(light);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(dark);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
    }
    p.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // the rectangle is reduced by 1 to keep them inside the bar.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

  void keyPressEvent(QKeyEvent* e) override { HandleKey(e); }

 public:
  // Also called directly by the buttons' event filter, hence public.
  void HandleKey(QKeyEvent* e) {
    switch (e->key()) {
      case Qt::Key_Up:
        Leave(g_windows ? g_windows->statusPanel : nullptr);
        return;
      case Qt::Key_Down:
        Leave(g_windows ? g_windows->activeFileWindow.load() : nullptr);
        return;
      case Qt::Key_Escape: return;  // Esc does not close the bar
      default: break;
    }
    // Shift is accepted so that a capital letter works like a small one; combinations with Ctrl or
    // Alt go on to the base class.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::ShiftModifier)
      for (const BarButton& b : kButtons)
        if (e->key() == b.letter) {
          RunButton(b.id);
          return;
        }
    QFrame::keyPressEvent(e);
  }

 private:
  void Leave(HWND focus) {
    if (g_windows && g_windows->buttonBar) WinShowWindow(g_windows->buttonBar, 1);
    // The focus moves before the bar is hidden; otherwise Qt would pick another widget when the
    // focused button disappears. A null target leaves the choice to Qt.
    FocusIfAllowed(focus);
    hide();
  }

  // Follows the focus through the focusChanged connection; paintEvent and HelpBarActive read it.
  bool active_ = false;
};

// The buttons pass the keys they do not use on to the bar.
class ButtonKeys : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyRelease) return true;  // key-up is swallowed
    if (e->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    // The keys listed stay with the button and Qt. Up and Down are deliberately not among them,
    // since a Qt button would use them to move the focus to a neighbour instead of leaving the
    // bar.
    switch (key->key()) {
      case Qt::Key_Space:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_F1: return false;
      default: break;
    }
    // The unchecked cast holds only while the filter is installed on direct children of a HelpBar,
    // as LoadHelpBar does.
    auto* bar = static_cast<HelpBar*>(static_cast<QWidget*>(watched)->parentWidget());
    bar->HandleKey(key);
    return true;
  }
};

}  // namespace

HWND LoadHelpBar(HWND client) {
  if (!client) return nullptr;
  auto* bar = new HelpBar(client);
  // The bar is the filter's parent, so both are destroyed together.
  auto* keys = new ButtonKeys(bar);
  for (QPushButton* b : bar->findChildren<QPushButton*>()) b->installEventFilter(keys);
  return bar;
}

void PlaceHelpBar(HWND bar) {
  if (!bar) return;
  if (HWND buttonBar = g_windows ? g_windows->buttonBar : nullptr)
    bar->setGeometry(buttonBar->geometry());
  const LONG w = bar->width();
  const LONG n = static_cast<LONG>(kButtons.size());
  // Integer division leaves a remainder, which the next line splits between both ends. A width of
  // 792 gives a step of 130 and a start of 6, so the six buttons cover 6 to 786.
  const LONG step = (w - 8) / n;
  const LONG start = (w - n * step) / 2;
  for (LONG i = 0; i < n; ++i) {
    HWND button = WinWindowFromID(bar, kButtons[i].id);
    // The position depends on i and not on the buttons found, so a skipped one leaves a gap.
    if (!button) continue;
    const QtRect r = PmToQtRect(bar->height(), start + i * step, kButtonY, step, kButtonHeight);
    button->setGeometry(r.x, r.y, r.width, r.height);
  }
}

void ShowHelpBar() {
  if (!g_windows || !g_windows->client) return;
  if (!g_windows->helpBar) g_windows->helpBar = LoadHelpBar(g_windows->client);
  HWND bar = g_windows->helpBar;
  if (!bar) return;
  // Placed at each showing, so the bar picks up any change in the button bar's size since the last
  // time.
  PlaceHelpBar(bar);
  if (g_windows->buttonBar) WinShowWindow(g_windows->buttonBar, 0);
  bar->show();
  bar->raise();
  // Comes after show(), because a hidden button cannot take the focus.
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(bar, cmd::HelpIndex));
}

void HideHelpBar() {
  if (!g_windows) return;
  if (g_windows->buttonBar) WinShowWindow(g_windows->buttonBar, 1);
  // Hidden and not deleted: Exit Help arrives here from a click on one of the bar's own buttons,
  // and ShowHelpBar uses the same bar again.
  if (g_windows->helpBar) WinShowWindow(g_windows->helpBar, 0);
  FocusIfAllowed(g_windows->activeFileWindow);
}

bool HelpBarCommand(USHORT command) {
  switch (command) {
    case cmd::HelpButton: ShowHelpBar(); return true;
    case cmd::ExitHelp: HideHelpBar(); return true;
    default: return false;
  }
}

bool HelpBarActive(HWND bar) {
  // The checked cast makes a null handle or another kind of window answer false.
  auto* b = dynamic_cast<HelpBar*>(bar);
  return b && b->Active();
}
