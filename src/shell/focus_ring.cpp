/*
 * Frames whichever control has the keyboard focus, from inside its own edge. InstallFocusRing
 * connects to the application's focusChanged signal, and each change goes through FollowFocus,
 * which leaves out text controls and top-level windows. The one shared ring becomes a child of its
 * target, so it moves and dies with it; g_ring then reads null and the next change makes a new
 * ring.
 */
#include "shell/focus_ring.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace {

// The colour of the active file window's title strip: dark blue on the panes' cyan, yellow and
// grey, and on the style's buttons.
const QColor kRingColour(0, 0, 128);

class FocusRing : public QWidget {
 public:
  FocusRing() {
    setObjectName("focusRing");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  void Follow(QWidget* target) {
    if (target_) target_->removeEventFilter(this);
    target_ = target;
    if (!target) {
      hide();
      // Without a parent the ring is not deleted along with the control it last stood in.
      setParent(nullptr);
      return;
    }
    // Changing the parent hides a widget, so show() has to follow.
    setParent(target);
    setGeometry(target->rect());
    target->installEventFilter(this);
    raise();
    show();
  }
  QWidget* Target() const { return isVisible() ? target_.data() : nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target_ && event->type() == QEvent::Resize) setGeometry(target_->rect());
    // Controls made after the ring (a view's scroll bars) would cover it.
    if (watched == target_ && event->type() == QEvent::ChildAdded) raise();
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(kRingColour, kFocusRingWidth));
    // The pen straddles its line: at width 2 an inset of 1 keeps both pixels inside the widget.
    const int inset = kFocusRingWidth / 2;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
  }

 private:
  QPointer<QWidget> target_;
};

QPointer<FocusRing> g_ring;

bool ShowsItsOwnCaret(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         (qobject_cast<const QComboBox*>(w) && static_cast<const QComboBox*>(w)->isEditable());
}

void FollowFocus(QWidget* now) {
  if (!g_ring) g_ring = new FocusRing;  // deleted with a control it stood in
  // A window that has the focus itself gets no ring.
  g_ring->Follow(now && !ShowsItsOwnCaret(now) && !now->isWindow() ? now : nullptr);
}

}  // namespace

void InstallFocusRing() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { FollowFocus(now); });
}

QWidget* FocusRingTarget() { return g_ring ? g_ring->Target() : nullptr; }
