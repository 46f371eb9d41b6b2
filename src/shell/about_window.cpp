/*
 * Builds and runs a frameless dialog that paints its own border and holds the program's name, its
 * version and one picture button. ShowAboutWindow creates the window on demand inside WinSendToGui
 * and records it in g_windows->aboutWindow, so a second request raises the open window instead of
 * making another. The button and Esc both end in Dismiss, which clears that pointer, schedules the
 * deletion and hands the focus back to the active file window.
 */
#include "shell/about_window.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_records.h"
#include "core/commands.h"
#include "platform/fixed_text.h"
#include "resources/artwork.h"
#include "shell/pane_layout.h"

namespace {

constexpr USHORT kAboutWindow = 3200, kVersion = 810;
constexpr int kDialogFrame = 3;  // the dialog border's width and height

QFrame* ShadedFrame(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setLineWidth(2);
  return frame;
}

QLabel* Centred(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// The one id selects the bitmap and also becomes the window id, which is how ShowAboutWindow finds
// the button again. The icon size is set to the bitmap's own, because Qt would otherwise fit the
// picture to the style's default icon size.
QPushButton* PictureButton(QWidget* parent, USHORT id, const char* accessibleName, const char* toolTip) {
  auto* button = new QPushButton(parent);
  WinSetWindowId(button, id);
  const QPixmap art = LoadBitmap(id);
  button->setIcon(art);
  button->setIconSize(art.size());
  button->setAccessibleName(accessibleName);
  button->setToolTip(toolTip);
  return button;
}

AboutWindow::AboutWindow(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  WinSetWindowId(this, kAboutWindow);
  setAccessibleName("About Corvalin/2");
  setWindowTitle("About Corvalin/2");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  // The dialog has no system frame, so the layout must leave room for the painted border: 3 + 8 =
  // 11 pixels on each side.
  layout->setContentsMargins(kDialogFrame + 8, kDialogFrame + 8, kDialogFrame + 8, kDialogFrame + 8);
  layout->setSpacing(8);

  QFrame* texts = ShadedFrame(this);
  auto* textLayout = new QVBoxLayout(texts);
  QLabel* name = Centred(texts, "Corvalin/2");
  QFont big = name->font();
  big.setPointSizeF(big.pointSizeF() * 1.8);
  big.setBold(true);
  name->setFont(big);
  textLayout->addWidget(name);
  textLayout->addWidget(Centred(texts, "File Management for Linux"));
  QLabel* version = Centred(texts, g_globals ? DisplayText(FieldText(g_globals->versionText)) : QString());
  WinSetWindowId(version, kVersion);
  WinAnnounceText(version, "Version");
  textLayout->addWidget(version);
  layout->addWidget(texts);

  QFrame* buttonFrame = ShadedFrame(this);
  auto* buttonLayout = new QVBoxLayout(buttonFrame);
  QPushButton* button = PictureButton(buttonFrame, ID_BITMAP_EMBLEM, "OK", "Close");
  button->setDefault(true);
  button->setAutoDefault(true);
  connect(button, &QPushButton::clicked, this, &AboutWindow::Dismiss);
  buttonLayout->addWidget(button, 0, Qt::AlignCenter);
  layout->addWidget(buttonFrame);
}

void AboutWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, QColor(204, 204, 204));
  // The raised dialog border: white along the top and left, dark grey along the bottom and right.
  for (int i = 0; i < kDialogFrame; ++i) {
    // Each pass draws one ring, i pixels in from the edge. Grey comes after white and so takes the
    // two shared corners. The black outline below covers ring 0, which leaves rings 1 and 2
    // visible as the bevel.
    const QRect edge = r.adjusted(i, i, -i, -i);
    p.setPen(Qt::white);
    p.drawLine(edge.topLeft(), edge.topRight());
    p.drawLine(edge.topLeft(), edge.bottomLeft());
    p.setPen(QColor(128, 128, 128));
    p.drawLine(edge.bottomLeft(), edge.bottomRight());
    p.drawLine(edge.topRight(), edge.bottomRight());
  }
  p.setPen(Qt::black);
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

void AboutWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) update();
}

// QDialog calls this for Esc. Going through Dismiss rather than the base class keeps the shared
// pointer in step.
void AboutWindow::reject() { Dismiss(); }

void AboutWindow::Dismiss() {
  // Cleared before the deletion is scheduled, so that the next ShowAboutWindow builds a new
  // window. The deletion itself must wait for the event loop, since the button's click may still
  // be running.
  if (g_windows && g_windows->aboutWindow == this) g_windows->aboutWindow = nullptr;
  hide();
  deleteLater();
  if (g_windows) SetFocusIfAllowed(g_windows->activeFileWindow);
}

HWND ShowAboutWindow() {
  HWND about = nullptr;
  WinSendToGui([&about] {
    if (!g_windows) return;
    if (!g_windows->aboutWindow) {
      auto* window = new AboutWindow(g_windows->client);
      window->adjustSize();
      // Centred over the client area, in screen coordinates from the frame's lower left corner.
      const QSize client = g_windows->client ? g_windows->client->size() : QSize();
      // With frameX 100, a client 800 wide and a window 300 wide, x is 100 + 400 - 150 = 350. The
      // size must be settled by adjustSize first.
      const int x = g_layout.frameX + client.width() / 2 - window->width() / 2;
      const int y = g_layout.frameY + client.height() / 2 - window->height() / 2;
      WinSetWindowPos(window, nullptr, x, y, window->width(), window->height(), SWP_MOVE | SWP_SIZE | SWP_ZORDER);
      g_windows->aboutWindow = window;
    }
    about = g_windows->aboutWindow;
    about->show();
    about->raise();
    about->activateWindow();
    if (QWidget* button = WinWindowFromID(about, ID_BITMAP_EMBLEM)) button->setFocus(Qt::OtherFocusReason);
  });
  return about;
}
