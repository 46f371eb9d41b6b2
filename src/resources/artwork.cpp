#include "resources/artwork.h"

#include <QApplication>
#include <QImage>
#include <QResource>
#include <cstring>

#include "resources/artwork_format.h"

// Outside every namespace, as the resource initialiser is declared there.
static void InitArtwork() {
  static const bool done = [] {
    Q_INIT_RESOURCE(artwork);  // the resources live in a static library
    return true;
  }();
  (void)done;
}

namespace {

// A picture as the artwork tool wrote it, shown straight from the program image: nothing to
// decode at a start.
QPixmap ArtworkPicture(const QString& name) {
  InitArtwork();
  const QResource resource(":/artwork/" + name);
  const auto* data = resource.data();
  ArtworkHeader header{};
  if (!data || resource.compressionAlgorithm() != QResource::NoCompression || resource.size() < qint64(sizeof header)) return {};
  std::memcpy(&header, data, sizeof header);
  const qint64 width = header.width, height = header.height;
  if (header.magic != kArtworkMagic || width < 1 || height < 1 || width > 4096 || height > 4096 ||
      resource.size() != qint64(sizeof header) + width * height * 4)
    return {};
  const QImage image(data + sizeof header, int(width), int(height), int(width) * 4,
                     QImage::Format_ARGB32_Premultiplied);
  return QPixmap::fromImage(image);
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 256}) icon.addPixmap(ArtworkPicture(QString("program_icon_%1.img").arg(size)));
  return icon;
}

QPixmap LoadBitmap(USHORT id) {
  switch (id) {
    case ID_BITMAP_EMBLEM:
    case ID_BITMAP_COVER:
    case ID_BITMAP_BAND:
    case ID_BITMAP_COLLAPSED:
    case ID_BITMAP_EXPANDED: return ArtworkPicture(QString("bitmap_%1.img").arg(id));
    default: return {};
  }
}

void InstallProgramIcon() { QApplication::setWindowIcon(ProgramIcon()); }
