#include "resources/artwork.h"

#include <QApplication>

// Outside every namespace, as the resource initialiser is declared there.
static void InitArtwork() {
  static const bool done = [] {
    Q_INIT_RESOURCE(artwork);  // the resources live in a static library
    return true;
  }();
  (void)done;
}

QIcon ProgramIcon() {
  InitArtwork();
  QIcon icon;
  for (int size : {16, 32, 48, 256}) icon.addFile(QString(":/artwork/program_icon_%1.png").arg(size), QSize(size, size));
  return icon;
}

QPixmap LoadBitmap(USHORT id) {
  InitArtwork();
  switch (id) {
    case 10003:
    case 10005:
    case 10006:
    case 10007:
    case 10008: return QPixmap(QString(":/artwork/bitmap_%1.png").arg(id));
    default: return {};
  }
}

void InstallProgramIcon() { QApplication::setWindowIcon(ProgramIcon()); }
