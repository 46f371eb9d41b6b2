/*
 * Builds the start-up cover as a child of the client window and keeps its controls placed around a
 * centred picture. LoadCoverWindow creates it at the client's size; the constructor makes the
 * controls and gives them window ids, and ArrangeControls finds them again by those ids, at
 * loading and on every resize. The picture is placed first because the emblem, band and progress
 * line take their positions from it. A click on the picture clears the shared
 * g_windows->coverWindow entry and then deletes the cover.
 */
#include "shell/cover_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "core/app_records.h"
#include "platform/fixed_text.h"
#include "resources/artwork.h"
#include "shell/about_window.h"
#include "shell/pane_layout.h"

namespace {

SWP PosOf(HWND window) {
  SWP swp{};
  WinQueryWindowPos(window, &swp);
  return swp;
}

// WA_Resized marks a widget that was given an explicit size; without one its size hint is used.
QSize SizeOf(QWidget* w) { return w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint(); }

// Coordinates count upwards from the parent's lower edge, so a larger y is higher on the cover.
// The widget must exist, as SizeOf reads it.
void PlaceAt(QWidget* w, int x, int y) {
  const QSize s = SizeOf(w);
  WinSetWindowPos(w, nullptr, x, y, s.width(), s.height(), SWP_MOVE | SWP_SIZE | SWP_ZORDER);
}

QLabel* PictureLabel(QWidget* parent, USHORT id, const char* name) {
  auto* label = new QLabel(parent);
  WinSetWindowId(label, id);
  label->setPixmap(LoadBitmap(id));
  label->setAccessibleName(name);
  label->resize(label->sizeHint());
  return label;
}

}  // namespace

CoverWindow::CoverWindow(QWidget* client) : QFrame(client) {
  WinSetWindowId(this, ID_COVER_WINDOW);
  setAccessibleName("Corvalin/2 is starting");
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(204, 204, 204));
  setPalette(p);

  QPushButton* picture = PictureButton(this, ID_BITMAP_COVER, "Corvalin/2", "Click to go on");
  picture->setFlat(true);
  picture->resize(picture->iconSize() + QSize(8, 8));
  connect(picture, &QPushButton::clicked, this, [this] {
    // The cover is forgotten at once: later progress texts and the destroy request find no window.
    if (g_windows && g_windows->coverWindow == this) g_windows->coverWindow = nullptr;
    // Deferred, because the button is still delivering its click; deleting the cover here would
    // destroy the button under its own signal.
    deleteLater();
  });

  PictureLabel(this, ID_BITMAP_BAND, "Folders and files");
  // The emblem lies on the picture; clicks go through to it.
  PictureLabel(this, ID_BITMAP_EMBLEM, "Corvalin/2 emblem")->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* version = new QLabel(g_globals ? DisplayText(FieldText(g_globals->versionText)) : QString(), this);
  WinSetWindowId(version, DID_COVER_VERSION);
  version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  WinAnnounceText(version, "Version");
  version->resize(version->sizeHint());

  // The literal is split after \x9f because a hex escape takes every hex digit that follows, and
  // the "e" of "eta" is one. The two bytes are the UTF-8 form of the sharp s.
  auto* note = new QLabel(QString::fromUtf8("This is a \xc3\x9f" "eta Version"), this);
  WinSetWindowId(note, DID_COVER_NOTE);
  note->setAlignment(Qt::AlignCenter);
  note->resize(note->sizeHint());

  auto* progress = new QLabel(this);
  WinSetWindowId(progress, DID_COVER_PROGRESS);
  WinAnnounceText(progress, "Start-up progress");
  progress->setAlignment(Qt::AlignCenter);
  progress->setTextFormat(Qt::PlainText);
  // Opaque, so that a new progress text repaints the line alone and not the cover beneath it.
  progress->setAutoFillBackground(true);
  // The label is empty now, so its width is set by hand with room for later texts: a picture 400
  // wide gives max(420, 520) = 520, one 200 wide gives 420.
  progress->resize(std::max(420, picture->iconSize().width() + 120), progress->sizeHint().height());
}

void CoverWindow::ArrangeControls() {
  const int w = width(), h = height();
  QWidget* picture = WinWindowFromID(this, ID_BITMAP_COVER);
  QWidget* band = WinWindowFromID(this, ID_BITMAP_BAND);
  QWidget* emblem = WinWindowFromID(this, ID_BITMAP_EMBLEM);
  QWidget* version = WinWindowFromID(this, DID_COVER_VERSION);
  QWidget* note = WinWindowFromID(this, DID_COVER_NOTE);
  QWidget* progress = WinWindowFromID(this, DID_COVER_PROGRESS);
  if (!picture) return;  // the cover is going
  const QSize button = SizeOf(picture);
  // In a cover 640 wide, a button of 308 starts at 320 - 154 = 166, which leaves 166 on both
  // sides.
  PlaceAt(picture, w / 2 - button.width() / 2, h / 2 - button.height() / 2);
  // Read back after the move; the positions below are wrong if this is taken earlier.
  const SWP pic = PosOf(picture);
  PlaceAt(version, w - SizeOf(version).width() - 3 * g_layout.border, 1);
  PlaceAt(note, w / 2 - SizeOf(note).width() / 2, 1);
  // 20 above the picture's lower edge, so the emblem lies inside it, while the progress line
  // starts 24 below that edge.
  PlaceAt(emblem, pic.x + pic.cx / 2 - SizeOf(emblem).width() / 2, pic.y + 20);
  PlaceAt(progress, pic.x + pic.cx / 2 - SizeOf(progress).width() / 2, pic.y - 24);
  // Above the picture, centred on it: a place taken from the frame's screen position could
  // fall outside the cover.
  PlaceAt(band, pic.x + pic.cx / 2 - SizeOf(band).width() / 2, pic.y + pic.cy + 3);
}

void CoverWindow::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  ArrangeControls();
}

void CoverWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();  // Esc does not remove the cover
    return;
  }
  QFrame::keyPressEvent(event);
}

HWND LoadCoverWindow(HWND client) {
  auto* cover = new CoverWindow(client);
  // Without a client there is no size to fill, so a fixed one is used.
  const QSize size = client ? client->size() : QSize(640, 480);
  WinSetWindowPos(cover, nullptr, 0, 0, size.width(), size.height(), SWP_MOVE | SWP_SIZE | SWP_ZORDER);
  // Qt holds back the resize event of a widget that is not yet shown, so the controls are placed
  // here without waiting for it.
  cover->ArrangeControls();
  return cover;
}
