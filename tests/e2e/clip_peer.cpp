// The other program of the clipboard test: it owns the clipboard with files it cut or copied
// (GNOME's list and text/uri-list, as a GNOME file manager offers them), or it reads what the
// program put there, every form, into a file.
//   clip_peer offer OUT cut|copy PATH...   takes the clipboard, writes OUT.ready, stays
//   clip_peer read OUT                     waits for a uri-list, writes each form to OUT
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

void WriteFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(data);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) return 2;
  const QString out = args[2];
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (args[1] == "offer" && args.size() >= 5) {
    QByteArray uris, gnome = args[3].toUtf8();
    for (int i = 4; i < args.size(); ++i) {
      // The bytes of the name as the file system has them, percent-encoded.
      const QByteArray uri = "file://" + QByteArray(argv[i]).toPercentEncoding("/");
      uris += uri + "\r\n";
      gnome += "\n" + uri;
    }
    auto* data = new QMimeData;
    data->setData("x-special/gnome-copied-files", gnome);
    data->setData("text/uri-list", uris);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    QTimer::singleShot(300, [out] { WriteFile(out + ".ready", "1"); });
    return app.exec();
  }
  if (args[1] == "read") {
    auto* poll = new QTimer(&app);
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, [&] {
      const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
      if (data && data->hasFormat("text/uri-list")) {
        QByteArray all;
        for (const char* type : {"text/uri-list", "x-special/gnome-copied-files", "application/x-kde-cutselection"})
          all += QByteArray("== ") + type + "\n" + data->data(type) + "\n";
        all += "== text\n" + data->text().toUtf8() + "\n";
        WriteFile(out, all);
        app.quit();
      } else if (++tries > 300) {
        WriteFile(out, "none\n");
        app.quit();
      }
    });
    poll->start(100);
    return app.exec();
  }
  return 2;
}
