// The desktop entry and the theme icons: valid for the desktop's own checker, installed by
// `cmake --install`, and usable from the build's share/ tree without an install.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

const int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The test binaries are built beside the program.
QString BuildDirectory() {
  const QByteArray program = qgetenv("CORVALIN_PROGRAM");
  return program.isEmpty() ? QCoreApplication::applicationDirPath()
                           : QFileInfo(QString::fromLocal8Bit(program)).absolutePath();
}

// Runs a program to its end; answers its exit code (-1 when it did not start) and its output.
int RunTool(const QString& program, const QStringList& args, QString* output) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  if (!process.waitForStarted() || !process.waitForFinished(120000)) return -1;
  *output = QString::fromLocal8Bit(process.readAll());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The value of a key in the [Desktop Entry] group.
QString EntryValue(const QString& path, const QString& key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : file.readAll().split('\n'))
    if (line.startsWith(key.toUtf8() + "=")) return QString::fromUtf8(line.mid(key.size() + 1));
  return {};
}

// The entry passes the desktop's checker, names the program it starts with %U, and every
// icon file of the theme tree under icons/ is there at its size.
void CheckShareTree(const QString& share, const QString& expectedExec) {
  SCOPED_TRACE(share.toStdString());
  const QString entry = share + "/applications/corvalin.desktop";
  ASSERT_TRUE(QFileInfo::exists(entry));
  QString output;
  EXPECT_EQ(RunTool("desktop-file-validate", {entry}, &output), 0) << output.toStdString();
  EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();  // hints are printed too
  EXPECT_EQ(EntryValue(entry, "Exec"), expectedExec + " %U");
  EXPECT_EQ(EntryValue(entry, "Icon"), "corvalin");
  for (int size : kSizes) {
    const QImage icon(QString("%1/icons/hicolor/%2x%2/apps/corvalin.png").arg(share).arg(size));
    EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    // Drawn, not blank: the centre of the icon is opaque.
    if (!icon.isNull()) {
      EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << size;
    }
  }
  QFile svg(share + "/icons/hicolor/scalable/apps/corvalin.svg");
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&svg);
  int shapes = 0;
  QString viewBox;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"svg") viewBox = xml.attributes().value("viewBox").toString();
    if (xml.name() == u"rect" || xml.name() == u"polygon") ++shapes;
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(viewBox, "0 0 64 64");
  EXPECT_GT(shapes, 10);
}

}  // namespace

TEST(DesktopEntry, TheBuildsShareTreeStartsThisBuildsProgram) {
  const QString build = BuildDirectory();
  CheckShareTree(build + "/share", build + "/corvalin");
}

TEST(DesktopEntry, InstallPutsTheEntryAndTheThemeIconsUnderThePrefix) {
  const QString build = BuildDirectory();
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  QString output;
  ASSERT_EQ(RunTool("cmake", {"--install", build, "--prefix", prefix.path()}, &output), 0) << output.toStdString();
  // Installed, the entry starts the program by name from the PATH, where the install put it.
  EXPECT_TRUE(QFileInfo(prefix.path() + "/bin/corvalin").isExecutable());
  CheckShareTree(prefix.path() + "/share", "corvalin");
}
