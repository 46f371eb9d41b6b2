// Drops onto the file windows and the tree as the drop target starts them: real windows, real
// files, the offers as a drag of this program or another program carries them.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "../fileops/workers_fixture.h"
#include "core/commands.h"
#include "support/busy.h"
#include "dragdrop/drag_data.h"
#include "dragdrop/clipboard.h"
#include "dragdrop/drag_drop.h"
#include "filewin/file_container.h"
#include "platform/clipboard.h"
#include "platform/drive_map.h"

namespace {

using namespace workers_test;

const std::string kOdd = "na\xef" "ve\xff.bin";  // not UTF-8

class DropTest : public WorkersFixture {
 protected:
  // The offer of a drag of names from window 1 (C:\<dir>), as a drop of this program reads it.
  static DragOffer OwnOffer(const std::string& dir, std::vector<std::string> names) {
    std::unique_ptr<QMimeData> data = OwnDragData(dir, std::move(names));
    return ReadDragOffer(*data, QCoreApplication::applicationPid());
  }
  static std::unique_ptr<QMimeData> OwnDragData(const std::string& dir, std::vector<std::string> names) {
    DragSource source;
    source.process = QCoreApplication::applicationPid();
    source.window = 1;
    source.directory = DrivePath(dir);
    source.names = std::move(names);
    return std::unique_ptr<QMimeData>(MakeDragMimeData(source));
  }
  // Another program's text/uri-list of native paths.
  static DragOffer ForeignOffer(const std::vector<std::string>& natives) {
    QMimeData data;
    QByteArray list;
    for (const std::string& native : natives) list += QByteArray::fromStdString(FileUriOf(native)) + "\r\n";
    data.setData(kUriListType, list);
    return ReadDragOffer(data, QCoreApplication::applicationPid());
  }
  void Drop(const DragOffer& offer, FileWindowData* target, const std::string& directory, USHORT operation) {
    ASSERT_EQ(offer.refusal, OfferRefusal::None);
    FileWindowData* window = DropOperationWindow(offer, target);
    ASSERT_TRUE(AcceptDrop(offer, target, directory, operation));
    ASSERT_TRUE(WaitUntil([&] { return BusyMark(*window) == OP_IDLE && !OperationOf(window); }, 30000));
  }
  static std::string LastError() {
    char entries[10][128];
    CopyMessageHistory(MessageHistory::Error, entries);
    return entries[0];
  }
  // A second letter over a directory of C:, for the life of the test.
  void MapAlias(char letter, const std::string& dir) {
    oldDrives_ = std::getenv("CORVALIN_DRIVES");
    setenv("CORVALIN_DRIVES", (oldDrives_ + ";" + letter + "=" + Dir(dir)).c_str(), 1);
    platform::ReloadDriveMap();
  }
  void TearDown() override {
    if (!oldDrives_.empty()) {
      setenv("CORVALIN_DRIVES", oldDrives_.c_str(), 1);
      platform::ReloadDriveMap();
    }
    WorkersFixture::TearDown();
  }
  std::string oldDrives_;
};

TEST_F(DropTest, FromWindowOneToWindowTwoMovesAndBothWindowsFollow) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) drives_.WriteFile('C', std::string("SRC/") + name, name);
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  Select(g_fileWindow1, {"a.txt", "b.txt"});
  Drop(OwnOffer("SRC", {"a.txt", "b.txt"}), g_fileWindow2, DrivePath("DST"), OP_MOVE);

  EXPECT_EQ(ReadAll(Dir("DST/a.txt")), "a.txt");
  EXPECT_EQ(ReadAll(Dir("DST/b.txt")), "b.txt");
  EXPECT_FALSE(fs::exists(Dir("SRC/a.txt")));
  EXPECT_EQ(Names(g_fileWindow1), std::vector<std::string>{"c.txt"});
  EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(TotalsOf(g_fileWindow1), TotalsLine(1, 5));
  EXPECT_EQ(LastInfo(), "Moved    2 of    2 selected file(s)");
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE);
}

// The cursored file dragged away: the status panel describes the file the cursor passed to.
TEST_F(DropTest, MovingTheCursoredFileAwayShowsTheNextInThePanel) {
  drives_.WriteFile('C', "SRC/a.txt", "a");
  drives_.WriteFile('C', "SRC/b.txt", "bbbbbbb");
  drives_.MakeDir('C', "DST");
  ASSERT_EQ(g_windows->activeFileWindow, g_fileWindow1->dialog);
  Show(g_fileWindow2, "DST");
  Show(g_fileWindow1, "SRC");
  auto field = [](USHORT id) { return WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, id)); };
  ASSERT_EQ(field(ID_CURSORED_NAME), "a.txt");
  // The drag starts in the window, which keeps the focus: its end refocuses nothing.
  WinSetFocus(HWND_DESKTOP, g_fileWindow1->container);
  QApplication::processEvents();
  ASSERT_TRUE(g_fileWindow1->container->hasFocus());
  Drop(OwnOffer("SRC", {"a.txt"}), g_fileWindow2, DrivePath("DST"), OP_MOVE);
  ASSERT_EQ(Names(g_fileWindow1), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(field(ID_CURSORED_NAME), "b.txt");
  EXPECT_EQ(field(ID_CURSORED_SIZE), " 7");
  EXPECT_EQ(g_fileWindow1->currentRecord, g_fileWindow1->model->Cursored());
}

// The drag holds names, not records: a read of the window in between leaves the drop the
// window's new records (or none, when it shows another directory now).
TEST_F(DropTest, AWindowReadDuringTheDragIsMetByName) {
  for (const char* name : {"a.txt", "b.txt"}) drives_.WriteFile('C', std::string("SRC/") + name, name);
  drives_.WriteFile('C', "OTHER/o.txt", "o");
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  const DragOffer offer = OwnOffer("SRC", {"a.txt"});
  ReadDirectory(g_fileWindow1);  // every record of the drag's start is freed
  Drop(offer, g_fileWindow2, DrivePath("DST"), OP_MOVE);
  EXPECT_EQ(Names(g_fileWindow1), std::vector<std::string>{"b.txt"});
  EXPECT_TRUE(fs::exists(Dir("DST/a.txt")));

  const DragOffer second = OwnOffer("SRC", {"b.txt"});
  Show(g_fileWindow1, "OTHER");
  Drop(second, g_fileWindow2, DrivePath("DST"), OP_COPY);
  EXPECT_EQ(Names(g_fileWindow1), std::vector<std::string>{"o.txt"});
  EXPECT_EQ(ReadAll(Dir("DST/b.txt")), "b.txt");
  EXPECT_EQ(LastInfo(), "Copied    1 of    1 selected file(s)");
}

// Under CopyOver an existing target is asked about like any copy's; without it, it is replaced.
// Either way the move renames and counts the file only once its source is gone.
TEST_F(DropTest, AMoveOntoAnExistingTargetFollowsCopyOver) {
  drives_.WriteFile('C', "SRC/a.txt", "new a");
  drives_.WriteFile('C', "SRC/b.txt", "new b");
  drives_.WriteFile('C', "DST/a.txt", "old a");
  drives_.WriteFile('C', "DST/b.txt", "old b");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  g_settings->copyOver = 1;
  answers_ = {DID_SKIP, DID_OVERWRITE};
  // While the dialog asks, the source window carries the drop as a move with its pause strip.
  std::vector<std::pair<USHORT, bool>> during;
  onDialog_ = [&] { during.emplace_back(BusyMark(*g_fileWindow1), g_fileWindow1->pauseWindow != nullptr); };
  Drop(OwnOffer("SRC", {"a.txt", "b.txt"}), g_fileWindow2, DrivePath("DST"), OP_MOVE);
  EXPECT_EQ(during, (std::vector<std::pair<USHORT, bool>>{{OP_MOVE, true}, {OP_MOVE, true}}));
  EXPECT_EQ(g_fileWindow1->pauseWindow, nullptr);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].title, "File Move Error");
  EXPECT_EQ(seen_[0].cause, " File exists in target directory.");
  EXPECT_EQ(seen_[0].filename, "C:\\SRC\\a.txt");
  EXPECT_EQ(ReadAll(Dir("SRC/a.txt")), "new a");
  EXPECT_EQ(ReadAll(Dir("DST/a.txt")), "old a");
  EXPECT_EQ(ReadAll(Dir("DST/b.txt")), "new b");
  EXPECT_FALSE(fs::exists(Dir("SRC/b.txt")));
  EXPECT_EQ(LastInfo(), "Moved    1 of    2 selected file(s)");

  g_settings->copyOver = 0;
  seen_.clear();
  Drop(OwnOffer("SRC", {"a.txt"}), g_fileWindow2, DrivePath("DST"), OP_MOVE);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(ReadAll(Dir("DST/a.txt")), "new a");
  EXPECT_FALSE(fs::exists(Dir("SRC/a.txt")));
  EXPECT_EQ(LastInfo(), "Moved    1 of    1 selected file(s)");
}

// Only "not same device" copies and removes; any other refusal of the rename is asked about
// and leaves no copy behind.
TEST_F(DropTest, AMoveCopiesOnlyAcrossFileSystems) {
  drives_.WriteFile('C', "SRC/a.txt", "a");
  drives_.WriteFile('C', "RO/r.txt", "r");
  drives_.MakeDir('C', "DST");
  drives_.MakeDir('C', "FAR");
  if (!MountTmpfs("FAR", "size=1m")) GTEST_SKIP() << "no tmpfs mount (needs root)";
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "FAR");
  Drop(OwnOffer("SRC", {"a.txt"}), g_fileWindow2, DrivePath("FAR"), OP_MOVE);
  EXPECT_EQ(ReadAll(Dir("FAR/a.txt")), "a");
  EXPECT_FALSE(fs::exists(Dir("SRC/a.txt")));
  EXPECT_EQ(LastInfo(), "Moved    1 of    1 selected file(s)");

  // An immutable source: its rename fails on the same file system.
  const int fd = open(Dir("RO/r.txt").c_str(), O_RDONLY);
  int flags = 0;
  const bool immutable = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!immutable) {
    if (fd >= 0) close(fd);
    GTEST_SKIP() << "the file system has no immutable files";
  }
  Show(g_fileWindow1, "RO");
  Show(g_fileWindow2, "DST");
  answers_ = {DID_SKIP};
  Drop(OwnOffer("RO", {"r.txt"}), g_fileWindow2, DrivePath("DST"), OP_MOVE);
  flags &= ~FS_IMMUTABLE_FL;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].filename, "C:\\RO\\r.txt");
  EXPECT_FALSE(fs::exists(Dir("DST/r.txt"))) << "a refused rename left a copy";
  EXPECT_EQ(ReadAll(Dir("RO/r.txt")), "r");
  EXPECT_EQ(LastInfo(), "Moved    0 of    1 selected file(s)");
}

// A second drive letter or a link over the files' own directory: nothing starts, nothing is lost.
TEST_F(DropTest, NoFileIsDroppedOntoItself) {
  drives_.WriteFile('C', "SRC/a.txt", "a");
  fs::create_symlink(Dir("SRC"), Dir("LINK"));
  MapAlias('E', "SRC");
  Show(g_fileWindow1, "SRC");
  const auto before = Tree();
  for (const char* target : {"E:\\", "C:\\LINK"})
    for (USHORT operation : {OP_MOVE, OP_COPY}) {
      EXPECT_FALSE(AcceptDrop(OwnOffer("SRC", {"a.txt"}), nullptr, target, operation)) << target;
      EXPECT_EQ(LastError(), "Source and target directories are the same!");
    }
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE);
  EXPECT_EQ(Tree(), before);
}

// Another program's files, a name that is not UTF-8 among them, run on the window dropped on
// and arrive byte for byte; a drop onto the tree reads the window that shows the directory.
TEST_F(DropTest, AnotherProgramsFilesAreCopiedByteForByte) {
  const std::string bytes("raw\0\xff\x80 bytes", 12);
  drives_.WriteFile('C', "EXT/" + kOdd, bytes);
  drives_.WriteFile('C', "EXT/plain.txt", "plain");
  drives_.MakeDir('C', "DST");
  drives_.MakeDir('C', "TREE");
  drives_.MakeDir('C', "SRC");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  const DragOffer offer = ForeignOffer({Dir("EXT/" + kOdd), Dir("EXT/plain.txt")});
  EXPECT_FALSE(offer.own);
  EXPECT_EQ(DropOperationWindow(offer, g_fileWindow2), g_fileWindow2);
  Drop(offer, g_fileWindow2, DrivePath("DST"), OP_COPY);
  EXPECT_EQ(ReadAll(Dir("DST/" + kOdd)), bytes);
  EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{kOdd, "plain.txt"}));
  EXPECT_EQ(LastInfo(), "Copied    2 of    2 selected file(s)");

  // Onto the tree of the active window: the window that shows the directory is read.
  Show(g_fileWindow2, "TREE");
  g_windows->activeFileWindow = g_fileWindow1->dialog;
  Drop(ForeignOffer({Dir("EXT/plain.txt")}), nullptr, DrivePath("TREE"), OP_MOVE);
  EXPECT_EQ(Names(g_fileWindow2), std::vector<std::string>{"plain.txt"});
  EXPECT_FALSE(fs::exists(Dir("EXT/plain.txt")));
}

// The drop does what the drag's last position was answered with: a user lets go of Ctrl right
// after the button, and a loaded program handles the drop later.
TEST_F(DropTest, TheKeysOfTheLastPositionDecideThoughLetGoBeforeTheDrop) {
  struct Case {
    Qt::KeyboardModifiers held;
    bool copied;
  };
  for (const Case& c : {Case{Qt::ControlModifier, true}, Case{Qt::NoModifier, false}}) {
    SCOPED_TRACE(c.copied ? "Ctrl" : "no key");
    fs::remove_all(Dir("SRC"));
    fs::remove_all(Dir("DST"));
    drives_.WriteFile('C', "SRC/a.txt", "a");
    drives_.MakeDir('C', "DST");
    Show(g_fileWindow1, "SRC");
    Show(g_fileWindow2, "DST");
    g_settings->dragDefault = 1;
    FileContainer* container = ContainerOf(g_fileWindow2);
    ASSERT_NE(container, nullptr);
    QWidget* viewport = container->CurrentView()->viewport();
    QWindow* window = viewport->window()->windowHandle();
    ASSERT_NE(window, nullptr);

    std::unique_ptr<QMimeData> data = OwnDragData("SRC", {"a.txt"});
    const QPoint at = viewport->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    if (c.held) QTest::keyPress(window, Qt::Key_Control, c.held);
    QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, c.held);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, c.held);
    QCoreApplication::sendEvent(viewport, &move);
    ASSERT_TRUE(move.isAccepted());
    if (c.held) QTest::keyRelease(window, Qt::Key_Control, Qt::NoModifier);
    ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
    QDropEvent drop(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(drop.dropAction(), c.copied ? Qt::CopyAction : Qt::MoveAction);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Dir("DST/a.txt")); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return BusyMark(*g_fileWindow1) == OP_IDLE && !OperationOf(g_fileWindow1); }, 30000));
    EXPECT_EQ(fs::exists(Dir("SRC/a.txt")), c.copied);
    EXPECT_EQ(ReadAll(Dir("DST/a.txt")), "a");
  }
}

TEST_F(DropTest, ABusyWindowTakesNoDrop) {
  drives_.WriteFile('C', "SRC/a.txt", "a");
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  testing_support::MarkBusy(*g_fileWindow1, OP_ZIP);
  EXPECT_FALSE(AcceptDrop(OwnOffer("SRC", {"a.txt"}), g_fileWindow2, DrivePath("DST"), OP_MOVE));
  testing_support::MarkBusy(*g_fileWindow1, OP_IDLE);
  EXPECT_TRUE(fs::exists(Dir("SRC/a.txt")));
  EXPECT_FALSE(fs::exists(Dir("DST/a.txt")));
}

}  // namespace

namespace {

// A press on a selected record waits for a drag; without one it is the plain click it was.
TEST_F(DropTest, AClickOnASelectedRecordStillSelectsOnlyIt) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) drives_.WriteFile('C', std::string("SRC/") + name, name);
  Show(g_fileWindow1, "SRC");
  Select(g_fileWindow1, {"a.txt", "b.txt"});
  FileContainer* container = ContainerOf(g_fileWindow1);
  ASSERT_NE(container, nullptr);
  QAbstractItemView* view = container->CurrentView();
  WinSendToGui([&] { container->SyncFromRecords(); });
  const QRect second = view->visualRect(view->model()->index(1, 0));
  ASSERT_TRUE(second.isValid());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  EXPECT_TRUE(WaitUntil([&] { return SelectedNames(g_fileWindow1) == std::vector<std::string>{"b.txt"}; }, 2000))
      << SelectedNames(g_fileWindow1).size() << " selected";
}

// The clipboard within the program: a cut goes by the paste into the other window, once.
TEST_F(DropTest, CutFilesArePastedAsAMoveOnce) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) drives_.WriteFile('C', std::string("SRC/") + name, name);
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  Select(g_fileWindow1, {"a.txt", "b.txt"});
  ASSERT_TRUE(CopyFilesToClipboard(g_fileWindow1, true));
  ASSERT_TRUE(PasteFromClipboard(g_fileWindow2));
  ASSERT_TRUE(WaitUntil([&] { return BusyMark(*g_fileWindow2) == OP_IDLE && !OperationOf(g_fileWindow2); }, 30000));
  EXPECT_EQ(ReadAll(Dir("DST/a.txt")), "a.txt");
  EXPECT_FALSE(fs::exists(Dir("SRC/b.txt")));
  EXPECT_EQ(Names(g_fileWindow1), std::vector<std::string>{"c.txt"});
  EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(LastInfo(), "Moved    2 of    2 selected file(s)");
  EXPECT_FALSE(PasteFromClipboard(g_fileWindow1)) << "the cut files went with the first paste";
  EXPECT_EQ(LastError(), "The clipboard holds no files.");
  EXPECT_EQ(Names(g_fileWindow1), std::vector<std::string>{"c.txt"});
}

// Another program's copied files (GNOME's list alone) are copied byte for byte; a paste into
// their own directory, or of a text that only looks like a path, changes nothing.
TEST_F(DropTest, AnotherProgramsCopiedFilesArePastedAsACopy) {
  const std::string bytes("raw\0\xff\x80 bytes", 12);
  drives_.WriteFile('C', "EXT/" + kOdd, bytes);
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "EXT");
  Show(g_fileWindow2, "DST");
  auto* list = new QMimeData;
  list->setData(kGnomeCopiedFilesType, "copy\n" + QByteArray::fromStdString(FileUriOf(Dir("EXT/" + kOdd))));
  platform::SetClipboardData(list);
  ASSERT_TRUE(PasteFromClipboard(g_fileWindow2));
  ASSERT_TRUE(WaitUntil([&] { return BusyMark(*g_fileWindow2) == OP_IDLE && !OperationOf(g_fileWindow2); }, 30000));
  EXPECT_EQ(ReadAll(Dir("DST/" + kOdd)), bytes);
  EXPECT_EQ(ReadAll(Dir("EXT/" + kOdd)), bytes);
  EXPECT_EQ(Names(g_fileWindow2), std::vector<std::string>{kOdd});
  EXPECT_EQ(LastInfo(), "Copied    1 of    1 selected file(s)");

  EXPECT_FALSE(PasteFromClipboard(g_fileWindow1));
  EXPECT_EQ(ReadAll(Dir("EXT/" + kOdd)), bytes);
  auto* text = new QMimeData;
  text->setText(QString::fromStdString(Dir("EXT/" + kOdd)));
  platform::SetClipboardData(text);
  EXPECT_FALSE(PasteFromClipboard(g_fileWindow2));
  EXPECT_EQ(LastError(), "The clipboard holds no files.");
}

// Ctrl+Shift+C: the full native paths as text, nothing a paste would take for files.
TEST_F(DropTest, PathsGoToTheClipboardAsText) {
  for (const char* name : {"a.txt", "b.txt"}) drives_.WriteFile('C', std::string("SRC/") + name, name);
  Show(g_fileWindow1, "SRC");
  Select(g_fileWindow1, {"a.txt", "b.txt"});
  ASSERT_TRUE(CopyPathsToClipboard(g_fileWindow1));
  const QMimeData* data = platform::ClipboardData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text().toStdString(), Dir("SRC/a.txt") + "\n" + Dir("SRC/b.txt"));
  EXPECT_FALSE(data->hasFormat(kUriListType));
  EXPECT_EQ(LastInfo(), "The paths of the selected files are on the clipboard.");
}

}  // namespace
