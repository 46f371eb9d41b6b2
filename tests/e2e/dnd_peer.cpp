// The other program of the drag and drop checks: a small window of its own that either offers
// files as a text/uri-list drag (offer OUT FILE...: the drag starts at the first press and
// move, the action the target took is written to OUT) or takes a drop (accept OUT [copy|move]:
// the raw text/uri-list bytes and the action go to OUT). It writes READY beside OUT once its
// window shows.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <string>

namespace {

std::string UriOf(const QByteArray& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// Written under a temporary name and then renamed, so a reader waiting for the path does not find
// half a record. QFile::rename will not replace an existing file, hence the remove first. If the
// open fails, nothing is written.
void Write(const QString& path, const QByteArray& data) {
  QFile file(path + ".tmp");
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(data);
  file.close();
  QFile::remove(path);
  QFile::rename(path + ".tmp", path);
}

QByteArray ActionName(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "none";
  }
}

// An empty file list makes the window a drop target, a filled one a drag source; take_ matters
// only to the target.
class Peer : public QLabel {
 public:
  Peer(QString out, QList<QByteArray> files, Qt::DropAction take)
      : out_(std::move(out)), files_(std::move(files)), take_(take) {
    // Tests files_, not the parameter, which has already been moved from.
    setAcceptDrops(files_.isEmpty());
    setText(files_.isEmpty() ? "dnd peer: drop here" : "dnd peer: drag from here");
    setAlignment(Qt::AlignCenter);
    setWindowTitle(files_.isEmpty() ? "dnd-peer-accept" : "dnd-peer-offer");
    resize(300, 200);
  }

 protected:
  void showEvent(QShowEvent*) override {
    // Qt sends the show event before the window is on screen, so READY waits another 300 ms.
    QTimer::singleShot(300, this, [this] { Write(out_ + ".ready", "READY\n"); });
  }
  void mousePressEvent(QMouseEvent* event) override { pressAt_ = event->position().toPoint(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (files_.isEmpty() || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    QByteArray uris;
    for (const QByteArray& file : files_) uris += QByteArray::fromStdString(UriOf(file)) + "\r\n";
    auto* data = new QMimeData;
    data->setData("text/uri-list", uris);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Blocks until the drag ends, so the result is known on the next line; a cancelled drag is
    // written as "none". The drag owns the MIME data, and Qt deletes the drag.
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    Write(out_, ActionName(done) + "\n");
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Without acceptance here, Qt would send neither the moves nor the drop.
    if (event->mimeData()->hasFormat("text/uri-list")) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (!event->mimeData()->hasFormat("text/uri-list")) return;
    // Replaces the action proposed from the keys with the one chosen on the command line.
    event->setDropAction(take_);
    event->accept();
  }
  void dropEvent(QDropEvent* event) override {
    event->setDropAction(take_);
    event->accept();
    // Line one is the action, line two the formats, and the rest the list's bytes unchanged.
    QByteArray record = "action " + ActionName(take_) + "\nformats";
    for (const QString& format : event->mimeData()->formats()) record += ' ' + format.toUtf8();
    record += "\n" + event->mimeData()->data("text/uri-list");
    Write(out_, record);
  }

 private:
  QString out_;
  QList<QByteArray> files_;
  Qt::DropAction take_;
  QPoint pressAt_;
};

}  // namespace

int main(int argc, char** argv) {
  // Comes before the count check because QApplication removes Qt's own options from argc and argv.
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  const QByteArray mode = argv[1];
  QList<QByteArray> files;
  Qt::DropAction take = Qt::CopyAction;
  if (mode == "offer") {
    // Kept as raw bytes, so a name in any encoding reaches UriOf intact.
    for (int i = 3; i < argc; ++i) files << QByteArray(argv[i]);
    if (files.isEmpty()) return 2;
  } else if (mode == "accept") {
    if (argc > 3 && QByteArray(argv[3]) == "move") take = Qt::MoveAction;
  } else {
    return 2;
  }
  Peer peer(QString::fromLocal8Bit(argv[2]), files, take);
  peer.move(argc > 0 ? 900 : 0, 100);
  peer.show();
  return app.exec();
}
