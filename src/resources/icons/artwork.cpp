// Draws the program's artwork at build time: the program icon (pointer 10000) and the pictures
// of the cover and about windows (bitmaps 10003, 10005, 10006) and the tree's collapsed and
// expanded buttons (10007, 10008). Run as
//   corvalin_artwork OUTPUT_DIRECTORY [THEME_DIRECTORY]
// It writes program_icon_16/32/48/256.img and bitmap_10003/10005/10006/10007/10008.img: the
// pixels as they are shown (see the reader in artwork.cpp), so that a start decodes nothing.
// For the desktop's icon theme it writes, under THEME_DIRECTORY (else beside them), hicolor/<n>x<n>/apps/corvalin.png and
// hicolor/scalable/apps/corvalin.svg: the same icon as PNG files and as vector drawing.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "resources/artwork_format.h"

namespace {

// Shared by the painted icon and its SVG twin, so a colour changed here changes in both.
const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);
const QColor kPaleGrey(204, 204, 204);
const QColor kDarkGrey(128, 128, 128);
const QColor kAmber(255, 190, 40);

// A new QImage holds undefined pixels, so the fill is what makes the parts left unpainted
// transparent.
QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// One file panel: a white sheet with a navy heading strip and rows of "names"; the row at
// highlight is selected.
void DrawPanel(QPainter& p, const QRectF& r, int rows, int highlight, bool active) {
  // The outline grows with the panel: 24 units wide gives a pen of 0.6.
  p.setPen(QPen(QColor(40, 40, 40), r.width() / 40.0));
  p.setBrush(Qt::white);
  p.drawRect(r);
  const qreal head = r.height() * 0.16;
  p.fillRect(QRectF(r.left(), r.top(), r.width(), head), active ? kNavy : kDarkGrey);
  // Divides by one more than the rows, which leaves free space at the bottom. A panel 40 high has
  // a heading of 6.4, so 4 rows get 33.6 / 5 = 6.72 each, and the last bar ends at about 34.3.
  const qreal rowHeight = (r.height() - head) / (rows + 1);
  for (int i = 0; i < rows; ++i) {
    const qreal y = r.top() + head + rowHeight * (i + 0.6);
    QRectF row(r.left() + r.width() * 0.08, y, r.width() * 0.84, rowHeight * 0.55);
    // A highlight of -1 matches no row, which is how the inactive panel is drawn without a
    // selection.
    if (i == highlight) {
      // The selection reaches 4% of the panel's width beyond the row on both sides. As the row is
      // inset by 8%, the bar stays inside the sheet.
      p.fillRect(row.adjusted(-r.width() * 0.04, -rowHeight * 0.2, r.width() * 0.04, rowHeight * 0.2), kTeal);
      p.fillRect(QRectF(row.left(), row.top() + row.height() * 0.2, row.width() * (0.55 + 0.1 * (i % 3)),
                        row.height() * 0.6),
                 Qt::white);
    } else {
      // Varies the bar lengths by a fixed pattern, so that each build draws the same picture: rows
      // 0 to 3 give 0, 3, 2, 1 and so 45, 60, 55 and 50% of the row.
      p.fillRect(QRectF(row.left(), row.top(), row.width() * (0.45 + 0.15 * ((i * 7) % 4) / 3.0), row.height()),
                 QColor(90, 90, 110));
    }
  }
}

// The copy arrow from the left panel into the right one.
void DrawArrow(QPainter& p, const QPointF& from, const QPointF& to, qreal thickness) {
  QPainterPath path;
  // Draws a level arrow pointing right: the height comes from from.y() alone, and to.y() is not
  // used. With thickness 6 the head is 13.2 long, so an arrow from 20 to 46 has its shaft end at
  // 32.8.
  const qreal head = thickness * 2.2;
  path.moveTo(from.x(), from.y() - thickness / 2);
  path.lineTo(to.x() - head, from.y() - thickness / 2);
  path.lineTo(to.x() - head, from.y() - thickness * 1.4);
  path.lineTo(to.x(), from.y());
  path.lineTo(to.x() - head, from.y() + thickness * 1.4);
  path.lineTo(to.x() - head, from.y() + thickness / 2);
  path.lineTo(from.x(), from.y() + thickness / 2);
  path.closeSubpath();
  p.setPen(QPen(QColor(120, 70, 0), thickness / 5));
  p.setBrush(kAmber);
  p.drawPath(path);
}

// The program icon: a small window frame holding two file panels with a copy arrow between.
QImage ProgramIcon(int size) {
  QImage image = Canvas(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // From here on coordinates are in a square of 64 units, whatever the size in pixels. The SVG
  // uses the same units, so geometry changed below must be changed in ProgramIconSvg too.
  p.scale(size / 64.0, size / 64.0);
  QLinearGradient frame(0, 2, 0, 62);
  frame.setColorAt(0, QColor(230, 230, 230));
  frame.setColorAt(1, QColor(165, 165, 165));
  p.setPen(QPen(QColor(30, 30, 30), 1.5));
  p.setBrush(frame);
  p.drawRoundedRect(QRectF(2, 4, 60, 56), 4, 4);
  p.fillRect(QRectF(3, 5, 58, 8), kNavy);
  p.fillRect(QRectF(5, 7, 4, 4), kPaleGrey);
  // Below 32 pixels four rows would blur together: at 16 a row would be 6.72 / 4 = 1.68 pixels
  // high, while two rows get 2.8 each. The arrow is made thicker for the same reason.
  const int rows = size >= 32 ? 4 : 2;
  DrawPanel(p, QRectF(6, 16, 24, 40), rows, 1, true);
  DrawPanel(p, QRectF(34, 16, 24, 40), rows, -1, false);
  // Drawn last, because it overlaps both panels.
  DrawArrow(p, QPointF(20, 38), QPointF(46, 38), size >= 32 ? 6 : 8);
  return image;
}

// Draws the name twice: first the shadow, moved right and down by a fourteenth of the letter size
// (about 3 pixels at 44), then the face over it. In the other order the shadow would cover the
// letters.
void DrawWordmark(QPainter& p, const QRectF& r, qreal pixelSize, const QColor& face, const QColor& shadow) {
  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(static_cast<int>(pixelSize));
  p.setFont(font);
  p.setPen(shadow);
  p.drawText(r.translated(pixelSize / 14, pixelSize / 14), Qt::AlignCenter, "Corvalin/2");
  p.setPen(face);
  p.drawText(r, Qt::AlignCenter, "Corvalin/2");
}

// Bitmap 10005, the cover picture: a night-blue plate with the two-panel window and the name.
QImage CoverPicture() {
  const int w = 420, h = 240;
  QImage image = Canvas(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(10, 20, 90));
  sky.setColorAt(0.7, QColor(20, 70, 140));
  sky.setColorAt(1, QColor(0, 120, 130));
  p.setPen(QPen(QColor(0, 0, 40), 2));
  p.setBrush(sky);
  // Inset by 1, so that the 2 pixel outline, centred on the edge, stays whole within the canvas.
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 10, 10);
  // A faint grid: directories below directories.
  p.setPen(QPen(QColor(255, 255, 255, 28), 1));
  for (int x = 20; x < w; x += 20) p.drawLine(x, 8, x, h - 8);
  for (int y = 20; y < h; y += 20) p.drawLine(8, y, w - 8, y);
  // The window, centred in the upper part.
  p.save();
  // Half the width less half the window: 210 - 64 = 146, so the window covers 146 to 274 of 420.
  p.translate(w / 2.0 - 64, 14);
  // Takes the 256 pixel icon at half size, which shows the detailed drawing with four rows.
  p.drawImage(QRectF(0, 0, 128, 128), ProgramIcon(256));
  // Without this the texts below would be shifted by the window's offset as well.
  p.restore();
  DrawWordmark(p, QRectF(0, 138, w, 56), 44, Qt::white, QColor(0, 0, 40, 180));
  QFont small("DejaVu Sans");
  small.setPixelSize(15);
  p.setFont(small);
  p.setPen(QColor(210, 230, 255));
  p.drawText(QRectF(0, 190, w, 22), Qt::AlignCenter, "Two windows on every drive");
  return image;
}

// Bitmap 10006, above the cover picture: a band of folders and documents on their way.
QImage CoverBand() {
  const int w = 300, h = 44;
  QImage image = Canvas(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Seven places 42 pixels apart, folders at the even ones and documents at the odd ones. The last
  // starts at 262 and its folder ends at 292, within the 300 of the canvas; more places need a
  // wider one.
  for (int i = 0; i < 7; ++i) {
    const qreal x = 10 + i * 42;
    if (i % 2 == 0) {
      // A folder.
      QPainterPath folder;
      folder.moveTo(x, 12);
      folder.lineTo(x + 10, 12);
      folder.lineTo(x + 14, 16);
      folder.lineTo(x + 30, 16);
      folder.lineTo(x + 30, 38);
      folder.lineTo(x, 38);
      folder.closeSubpath();
      QLinearGradient fill(0, 12, 0, 38);
      fill.setColorAt(0, QColor(255, 220, 110));
      fill.setColorAt(1, QColor(215, 150, 20));
      p.setPen(QPen(QColor(110, 70, 0), 1.2));
      p.setBrush(fill);
      p.drawPath(folder);
    } else {
      // A document with a folded corner.
      QPainterPath sheet;
      sheet.moveTo(x + 4, 6);
      sheet.lineTo(x + 20, 6);
      sheet.lineTo(x + 26, 12);
      sheet.lineTo(x + 26, 40);
      sheet.lineTo(x + 4, 40);
      sheet.closeSubpath();
      p.setPen(QPen(QColor(40, 40, 60), 1.2));
      p.setBrush(Qt::white);
      p.drawPath(sheet);
      p.setPen(QPen(kNavy, 1.5));
      // Text lines at 17, 23, 29 and 35, above the sheet's lower edge at 40.
      for (int line = 0; line < 4; ++line) p.drawLine(QPointF(x + 8, 17 + line * 6), QPointF(x + 22, 17 + line * 6));
    }
    // A dot in the gap before the next place. After the last place it would be centred at 298 with
    // a radius of 2.5 and be cut off by the edge.
    if (i < 6) {
      // Stays in force for the next round, so both shapes set their own pen before drawing.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 128, 128));
      p.drawEllipse(QPointF(x + 36, 26), 2.5, 2.5);
    }
  }
  return image;
}

// Bitmap 10003: the emblem on the cover picture and the about window's button.
QImage Emblem() {
  const int w = 156, h = 40;
  QImage image = Canvas(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient plate(0, 0, 0, h);
  plate.setColorAt(0, QColor(250, 250, 250));
  plate.setColorAt(1, QColor(175, 175, 175));
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.setBrush(plate);
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 8, 8);
  // 32 pixels in a plate of 40 leave 4 above and below; the text starts at 42, clear of the icon's
  // right edge at 38.
  p.drawImage(QRectF(6, 4, 32, 32), ProgramIcon(64));
  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(17);
  p.setFont(font);
  p.setPen(kNavy);
  p.drawText(QRectF(42, 0, w - 46, h), Qt::AlignVCenter | Qt::AlignLeft, "Corvalin/2");
  return image;
}

// Bitmaps 10007 (collapsed: a plus) and 10008 (expanded: a minus): the tree's 15 by 15 buttons,
// a raised grey square so that they read on any container colour.
QImage TreeButton(bool expanded) {
  const int n = 15;
  QImage image = Canvas(n, n);
  // Antialiasing stays off here, unlike in the other pictures, so that lines one pixel wide keep
  // sharp edges.
  QPainter p(&image);
  p.fillRect(QRect(2, 2, 11, 11), QColor(236, 236, 236));
  p.setPen(Qt::white);
  p.drawLine(2, 2, 12, 2);
  p.drawLine(2, 2, 2, 12);
  p.setPen(kDarkGrey);
  // Starts at 3, not 2, so that the light left edge keeps its lowest pixel.
  p.drawLine(3, 12, 12, 12);
  p.drawLine(12, 3, 12, 12);
  p.setPen(QColor(40, 40, 40));
  p.setBrush(Qt::NoBrush);
  // A one pixel outline of this size covers 1 to 13, just around the face at 2 to 12, and leaves a
  // transparent margin of one pixel.
  p.drawRect(1, 1, 12, 12);
  p.setPen(QPen(kNavy, 1));
  // The minus belongs to both states; the upright bar makes it a plus. Both run from 4 to 10 and
  // cross at 7, the middle of 15 pixels.
  p.drawLine(4, 7, 10, 7);
  if (!expanded) p.drawLine(7, 4, 7, 10);
  return image;
}

// The program icon once more as SVG, drawn from the same 64-unit geometry as ProgramIcon at the
// sizes of 32 pixels and up, so that the scalable theme icon matches the PNG ones.
QString SvgColor(const QColor& c) { return c.name(QColor::HexRgb); }
// QString::number ignores the user's locale, so the decimal sign is the point SVG demands. Six
// digits also hide rounding noise from the sums.
QString Num(qreal v) { return QString::number(v, 'g', 6); }
// Without a stroke colour no stroke is written, and strokeWidth is then ignored. Later elements
// cover earlier ones in SVG, so callers append in painting order.
QString SvgRect(const QRectF& r, const QString& fill, const QString& stroke = {}, qreal strokeWidth = 0) {
  QString out = QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"")
                    .arg(Num(r.x()), Num(r.y()), Num(r.width()), Num(r.height()), fill);
  if (!stroke.isEmpty()) out += QString(" stroke=\"%1\" stroke-width=\"%2\"").arg(stroke, Num(strokeWidth));
  return out + "/>\n";
}

// Repeats DrawPanel's proportions and order as text. The two must be changed together, or the
// scalable icon will differ from the PNG files.
QString SvgPanel(const QRectF& r, int rows, int highlight, bool active) {
  QString out = SvgRect(r, "#ffffff", SvgColor(QColor(40, 40, 40)), r.width() / 40.0);
  const qreal head = r.height() * 0.16;
  out += SvgRect(QRectF(r.left(), r.top(), r.width(), head), SvgColor(active ? kNavy : kDarkGrey));
  const qreal rowHeight = (r.height() - head) / (rows + 1);
  for (int i = 0; i < rows; ++i) {
    const qreal y = r.top() + head + rowHeight * (i + 0.6);
    QRectF row(r.left() + r.width() * 0.08, y, r.width() * 0.84, rowHeight * 0.55);
    if (i == highlight) {
      out += SvgRect(row.adjusted(-r.width() * 0.04, -rowHeight * 0.2, r.width() * 0.04, rowHeight * 0.2),
                     SvgColor(kTeal));
      out += SvgRect(QRectF(row.left(), row.top() + row.height() * 0.2, row.width() * (0.55 + 0.1 * (i % 3)),
                            row.height() * 0.6),
                     "#ffffff");
    } else {
      out += SvgRect(QRectF(row.left(), row.top(), row.width() * (0.45 + 0.15 * ((i * 7) % 4) / 3.0), row.height()),
                     SvgColor(QColor(90, 90, 110)));
    }
  }
  return out;
}

QString SvgArrow(const QPointF& from, const QPointF& to, qreal thickness) {
  const qreal head = thickness * 2.2;
  // The same seven corners, in the same order, as in DrawArrow; a polygon closes itself, so the
  // first is not repeated.
  const QPointF points[] = {{from.x(), from.y() - thickness / 2},      {to.x() - head, from.y() - thickness / 2},
                            {to.x() - head, from.y() - thickness * 1.4}, {to.x(), from.y()},
                            {to.x() - head, from.y() + thickness * 1.4}, {to.x() - head, from.y() + thickness / 2},
                            {from.x(), from.y() + thickness / 2}};
  QString list;
  for (const QPointF& pt : points) list += Num(pt.x()) + "," + Num(pt.y()) + " ";
  return QString("<polygon points=\"%1\" fill=\"%2\" stroke=\"%3\" stroke-width=\"%4\"/>\n")
      .arg(list.trimmed(), SvgColor(kAmber), SvgColor(QColor(120, 70, 0)), Num(thickness / 5));
}

QString ProgramIconSvg() {
  // The gradient is given in drawing units (userSpaceOnUse), so that its 2 to 62 means the same as
  // in ProgramIcon and not fractions of the frame.
  QString out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
      "<defs><linearGradient id=\"frame\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"2\" x2=\"0\" y2=\"62\">"
      "<stop offset=\"0\" stop-color=\"" + SvgColor(QColor(230, 230, 230)) + "\"/>"
      "<stop offset=\"1\" stop-color=\"" + SvgColor(QColor(165, 165, 165)) + "\"/>"
      "</linearGradient></defs>\n"
      "<rect x=\"2\" y=\"4\" width=\"60\" height=\"56\" rx=\"4\" ry=\"4\" fill=\"url(#frame)\" stroke=\"" +
      SvgColor(QColor(30, 30, 30)) + "\" stroke-width=\"1.5\"/>\n";
  out += SvgRect(QRectF(3, 5, 58, 8), SvgColor(kNavy));
  out += SvgRect(QRectF(5, 7, 4, 4), SvgColor(kPaleGrey));
  // Four rows, and an arrow of 6 below: the values for 32 pixels and up, as the SVG has no coarse
  // form for small sizes.
  out += SvgPanel(QRectF(6, 16, 24, 40), 4, 1, true);
  out += SvgPanel(QRectF(34, 16, 24, 40), 4, -1, false);
  out += SvgArrow(QPointF(20, 38), QPointF(46, 38), 6);
  return out + "</svg>\n";
}

// The icon theme's files: PNG at each size and the scalable SVG.
bool SaveThemeIcons(const QDir& dir) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString sub = QString("hicolor/%1x%1/apps").arg(size);
    // The directory comes first, since saving an image creates none. The first failure ends the
    // run, and icons already written stay.
    if (!dir.mkpath(sub) || !ProgramIcon(size).save(dir.filePath(sub + "/corvalin.png"), "PNG")) {
      std::fprintf(stderr, "corvalin_artwork: cannot write the %dx%d theme icon\n", size, size);
      return false;
    }
  }
  QFile svg(dir.filePath("hicolor/scalable/apps/corvalin.svg"));
  // Converted beforehand, so that the count write returns is compared with bytes and not with
  // characters.
  const QByteArray text = ProgramIconSvg().toUtf8();
  // The order matters: the file can be opened once its directory exists. flush is checked because
  // buffered data may fail only when it reaches the disk.
  if (dir.mkpath("hicolor/scalable/apps") && svg.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      svg.write(text) == text.size() && svg.flush())
    return true;
  std::fprintf(stderr, "corvalin_artwork: cannot write the scalable theme icon\n");
  return false;
}

bool Save(const QImage& picture, const QDir& dir, const char* name) {
  const QString path = dir.filePath(name);
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QFile file(path);
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  const ArtworkHeader header{kArtworkMagic, std::uint32_t(image.width()), std::uint32_t(image.height())};
  ok = ok && file.write(reinterpret_cast<const char*>(&header), sizeof header) == qint64(sizeof header);
  // Writes width * 4 bytes a row and nothing between rows, because the program accepts a picture
  // only if its size is the header's 12 bytes plus width * height * 4. A tree button of 15 by 15
  // makes 912 bytes.
  for (int y = 0; ok && y < image.height(); ++y)
    ok = file.write(reinterpret_cast<const char*>(image.constScanLine(y)), qint64(image.width()) * 4) ==
         qint64(image.width()) * 4;
  if (ok && file.flush()) return true;
  std::fprintf(stderr, "corvalin_artwork: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: corvalin_artwork OUTPUT_DIRECTORY [THEME_DIRECTORY]\n");
    return 2;
  }
  // Must come before the application object, which picks its platform when created. With
  // "offscreen" the tool runs on a build machine without a display; the object itself is needed
  // for drawing text.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  QDir dir(QString::fromLocal8Bit(argv[1]));
  // The last argument: the theme directory when two are given, otherwise the output directory
  // again.
  QDir themeDir(QString::fromLocal8Bit(argv[argc - 1]));
  if (!dir.mkpath(".") || !themeDir.mkpath(".")) return 1;
  // Stops at the first failure, and the exit code 1 tells the build. The file names and icon sizes
  // must match those ProgramIcon and LoadBitmap ask for in the program, where a picture that is
  // not found comes out as a null pixmap.
  bool ok = Save(ProgramIcon(16), dir, "program_icon_16.img") && Save(ProgramIcon(32), dir, "program_icon_32.img") &&
            Save(ProgramIcon(48), dir, "program_icon_48.img") && Save(ProgramIcon(256), dir, "program_icon_256.img") &&
            Save(Emblem(), dir, "bitmap_10003.img") && Save(CoverPicture(), dir, "bitmap_10005.img") &&
            Save(CoverBand(), dir, "bitmap_10006.img") &&
            Save(TreeButton(false), dir, "bitmap_10007.img") && Save(TreeButton(true), dir, "bitmap_10008.img") &&
            SaveThemeIcons(themeDir);
  return ok ? 0 : 1;
}
