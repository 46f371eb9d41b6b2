/*
 * Checks how dragged and pasted files travel as data and what a drop may do with them. The first
 * tests turn native paths into file URIs and back; the rest share a fixture that lays out small
 * drives A:, C: and D: before each test. From there data runs one way: a URI list or a drag of
 * this program is read into an offer, which holds either files in drive form or a refusal, and the
 * decision step weighs that offer against a target, the keys and the default. The clipboard tests
 * send the same files through the forms other desktops use. The drive map is process-wide state,
 * so a test that changes it has to put it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMimeData>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/file_window_data.h"
#include "dragdrop/drag_data.h"
#include "platform/drive_map.h"
#include "resources/message_ids.h"
#include "support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

// The byte \xef opens a three-byte sequence that "ve" does not continue, and \xff occurs nowhere
// in UTF-8. A detour through a decoded QString would therefore change this name, which makes it a
// probe for code that must keep paths as bytes.
const std::string kOdd = "na\xef" "ve\xff.bin";  // not UTF-8

// The process number that marks a drag as this program's own. Own() + 1 plays another process.
std::int64_t Own() { return QCoreApplication::applicationPid(); }

// Each path must become pure ASCII without blanks and decode to the identical bytes. The round
// trip alone would also pass with an unusual but consistent spelling, so the last line fixes one
// literally: \xef becomes %EF in capitals, while letters, slashes and the dot stay as they are.
TEST(FileUri, EveryByteComesBack) {
  for (const std::string& path : {std::string("/tmp/plain.txt"), std::string("/tmp/a b/c%d.txt"), "/x/" + kOdd,
                                 std::string("/q/#?&;=+,\\\"'"), std::string("/\x01\x7f/\xc3\xa9")}) {
    const std::string uri = FileUriOf(path);
    // Reading as unsigned char matters: where char is signed, a raw \xff would be -1 and slip
    // under the 0x80 limit.
    for (unsigned char c : uri) {
      EXPECT_LT(c, 0x80) << uri;
      EXPECT_NE(c, ' ') << uri;
    }
    std::string back;
    ASSERT_TRUE(NativePathOfUri(uri, back)) << uri;
    EXPECT_EQ(back, path);
  }
  EXPECT_EQ(FileUriOf("/x/" + kOdd), "file:///x/na%EFve%FF.bin");
}

// Scheme and host compare without regard to case, and the host must be empty or exactly localhost,
// so localhost.example is refused although it starts the same. Also refused are a relative path, a
// cut-off escape (%2), one that is not hex (%zz), a bare question mark and %00, which would end
// the path early in any C call.
TEST(FileUri, OnlyLocalFilesAreRead) {
  struct Case {
    const char* uri;
    const char* path;  // nullptr: refused
  } cases[] = {
      {"file:///a/b", "/a/b"},         {"file://localhost/a%20b", "/a b"},
      {"FILE://LOCALHOST/x", "/x"},    {"file:/short", "/short"},
      {"http://host/x", nullptr},      {"file://otherhost/x", nullptr},
      {"file://localhost.example/x", nullptr},
      {"file:relative", nullptr},      {"file:///x%2", nullptr},
      {"file:///x%zz", nullptr},       {"file:///x?y", nullptr},
      {"file:///a%00b", nullptr},      {"smb://server/share/x", nullptr},
  };
  for (const Case& c : cases) {
    std::string path;
    const bool read = NativePathOfUri(c.uri, path);
    EXPECT_EQ(read, c.path != nullptr) << c.uri;
    // Both conditions are needed: if a URI due for refusal were read after all, c.path would be
    // null, and comparing a std::string with a null pointer is undefined.
    if (read && c.path) {
      EXPECT_EQ(path, c.path) << c.uri;
    }
  }
}

class OfferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.WriteFile('C', "src/a.txt", "a");
    // The length is given because the content has a zero byte in it: r, a, w, \0 and \xff make 5,
    // where a plain literal would stop at 3.
    drives_.WriteFile('C', "src/" + kOdd, std::string("raw\0\xff", 5));
    drives_.MakeDir('C', "src/sub");
    drives_.MakeDir('C', "dst");
    drives_.MakeDir('D', "dst");
    drives_.MakeDir('A', "dst");
  }
  // A drag from window 1 showing C:\src. The names are taken as given; a caller that wants the
  // list read back must name files that SetUp wrote.
  static DragSource Source(std::int64_t process, std::vector<std::string> names) {
    DragSource source;
    source.process = process;
    source.window = 1;
    source.directory = "C:\\src";
    source.names = std::move(names);
    return source;
  }
  // A text/uri-list as another program offers it.
  static std::unique_ptr<QMimeData> UriList(const std::vector<std::string>& natives) {
    auto data = std::make_unique<QMimeData>();
    QByteArray list;
    // Each entry ends in CRLF, the last one too. With no paths the format is still set but empty,
    // which is the case expected to give NoFiles.
    for (const std::string& native : natives) list += QByteArray::fromStdString(FileUriOf(native)) + "\r\n";
    data->setData(kUriListType, list);
    return data;
  }
  testing_support::TempDrives drives_{"ACD"};
};

TEST_F(OfferTest, OwnDragCarriesWindowAndNamesAndOtherProgramsReadTheList) {
  std::unique_ptr<QMimeData> data(MakeDragMimeData(Source(Own(), {"a.txt", kOdd})));
  const DragOffer own = ReadDragOffer(*data, Own());
  EXPECT_EQ(own.refusal, OfferRefusal::None);
  EXPECT_TRUE(own.own);
  EXPECT_EQ(own.window, 1);
  EXPECT_EQ(own.directory, "C:\\src");
  ASSERT_EQ(own.files.size(), 2u);
  EXPECT_EQ(own.files[1].name, kOdd);
  EXPECT_EQ(own.files[1].path, "C:\\src\\" + kOdd);

  // Another process's offer of the same bytes: the list decides, to the same drive-form paths.
  const DragOffer other = ReadDragOffer(*data, Own() + 1);
  EXPECT_EQ(other.refusal, OfferRefusal::None);
  EXPECT_FALSE(other.own);
  ASSERT_EQ(other.files.size(), 2u);
  EXPECT_EQ(other.files[0].path, "C:\\src\\a.txt");
  EXPECT_EQ(other.files[1].path, "C:\\src\\" + kOdd);
  EXPECT_EQ(other.files[1].directory, "C:\\src");
  // The list holds native paths in the order of the names, not drive-form ones, since another
  // program knows nothing of the drive letters.
  EXPECT_EQ(data->data(kUriListType).toStdString(),
            FileUriOf(drives_.Native('C', "src/a.txt")) + "\r\n" + FileUriOf(drives_.Native('C', "src/" + kOdd)) + "\r\n");
}

// One bad entry refuses the whole offer, even behind a good file: a.txt followed by a directory
// gives NotAFile and no shortened list.
TEST_F(OfferTest, WhatIsNotAFileInADriveIsRefused) {
  const std::string fifo = drives_.Native('C', "src/pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Nothing here creates this path, yet OutsideDrives is expected and not Unreadable: where a path
  // lies counts before whether it exists.
  const std::string outside = fs::temp_directory_path() / ("corvalin-outside-" + std::to_string(getpid()));
  struct Case {
    std::vector<std::string> natives;
    OfferRefusal refusal;
  } cases[] = {
      {{drives_.Native('C', "src/a.txt"), drives_.Native('C', "src/sub")}, OfferRefusal::NotAFile},
      {{fifo}, OfferRefusal::NotAFile},
      {{drives_.Native('C', "src/a.txt"), outside}, OfferRefusal::OutsideDrives},
      {{drives_.Native('C', "src/gone.txt")}, OfferRefusal::Unreadable},
      {{}, OfferRefusal::NoFiles},
  };
  for (const Case& c : cases) {
    const DragOffer offer = ReadDragOffer(*UriList(c.natives), Own());
    // The last path labels a failure because it is the offending one in the mixed rows; back() on
    // the empty row would be undefined.
    EXPECT_EQ(offer.refusal, c.refusal) << (c.natives.empty() ? "" : c.natives.back());
  }
  QMimeData remote;
  // A single http line makes the offer Remote, though a local file stands first.
  remote.setData(kUriListType, "file:///" + QByteArray::fromStdString(drives_.Native('C', "src/a.txt")) + "\r\nhttp://h/x\r\n");
  EXPECT_EQ(ReadDragOffer(remote, Own()).refusal, OfferRefusal::Remote);
  QMimeData comments;
  // The # line is skipped, and the file after it counts although no CRLF closes it.
  comments.setData(kUriListType, "# a comment\r\n" + QByteArray::fromStdString(FileUriOf(drives_.Native('C', "src/a.txt"))));
  EXPECT_EQ(ReadDragOffer(comments, Own()).files.size(), 1u);

  // The target C:\dst is a good one, so the refusal carried by the offer alone must yield
  // NeverDrop and the message that explains it.
  const DropDecision notFile = DecideDrop(ReadDragOffer(*UriList({fifo}), Own()), {"C:\\dst", "", false},
                                          DragRequest::Default, true);
  EXPECT_EQ(notFile.answer, DropAnswer::NeverDrop);
  EXPECT_EQ(notFile.message, msg::DropNotAFile);
  EXPECT_EQ(DecideDrop(ReadDragOffer(*UriList({outside}), Own()), {"C:\\dst", "", false}, DragRequest::Copy, true).message,
            msg::DropOutsideDrives);
}

TEST_F(OfferTest, OperationByKeysDrivesAndDragDefault) {
  // Writes the file, reads it back as another program's offer, then overwrites both flags. The
  // rows from A: thus run with removable false and still copy by default, so that result cannot
  // come from the flag.
  auto offerFrom = [&](char letter, bool removable = false, bool copyOnly = false) {
    std::string native = drives_.WriteFile(letter, "src/f.txt", "f");
    DragOffer offer = ReadDragOffer(*UriList({native}), Own());
    offer.removable = removable;
    offer.copyOnly = copyOnly;
    return offer;
  };
  // An explicit Copy or Move beats dragDefault, which only settles Default: C: to D: moves with
  // true and copies with false. A removable or copy-only source turns that default move into a
  // copy, but an explicit Move from a copy-only source gives NoDropOp with operation 0. The
  // trailing fields have defaults, so a short row also asserts that no message comes.
  struct Case {
    char from;
    const char* to;
    DragRequest request;
    bool dragDefault;
    DropAnswer answer;
    USHORT operation;
    bool removable = false;
    bool copyOnly = false;
    const char* fileSystem = "";
    USHORT message = 0;
  } cases[] = {
      {'C', "C:\\dst", DragRequest::Default, true, DropAnswer::Drop, OP_MOVE},
      {'C', "C:\\dst", DragRequest::Default, false, DropAnswer::Drop, OP_COPY},
      {'C', "C:\\dst", DragRequest::Copy, true, DropAnswer::Drop, OP_COPY},
      {'C', "C:\\dst", DragRequest::Move, false, DropAnswer::Drop, OP_MOVE},
      {'C', "D:\\dst", DragRequest::Default, true, DropAnswer::Drop, OP_MOVE},
      {'C', "D:\\dst", DragRequest::Default, false, DropAnswer::Drop, OP_COPY},
      {'C', "A:\\dst", DragRequest::Default, true, DropAnswer::Drop, OP_COPY},
      {'A', "C:\\dst", DragRequest::Default, true, DropAnswer::Drop, OP_COPY},
      {'A', "C:\\dst", DragRequest::Move, true, DropAnswer::Drop, OP_MOVE},  // a diskette moves when asked
      {'C', "D:\\dst", DragRequest::Default, true, DropAnswer::Drop, OP_COPY, true},
      {'C', "C:\\dst", DragRequest::Default, true, DropAnswer::Drop, OP_COPY, false, true},
      {'C', "C:\\dst", DragRequest::Move, true, DropAnswer::NoDropOp, 0, false, true},
      {'C', "C:\\dst", DragRequest::Unknown, true, DropAnswer::NoDropOp, 0, false, false, "", 7208},
      {'C', "C:\\dst", DragRequest::Copy, true, DropAnswer::NoDrop, 0, false, false, "CDFS"},
      {'C', "", DragRequest::Copy, true, DropAnswer::NoDrop, 0},
      {'C', "C:\\gone", DragRequest::Copy, true, DropAnswer::NoDrop, 0},
  };
  for (const Case& c : cases) {
    const DropDecision decision = DecideDrop(offerFrom(c.from, c.removable, c.copyOnly), {c.to, c.fileSystem, false},
                                             c.request, c.dragDefault);
    const std::string what = std::string(1, c.from) + " to " + c.to + " request " + std::to_string(int(c.request)) +
                             " default " + std::to_string(c.dragDefault);
    EXPECT_EQ(decision.answer, c.answer) << what;
    EXPECT_EQ(decision.operation, c.operation) << what;
    EXPECT_EQ(decision.message, c.message) << what;
  }
}

// The files' own directory is refused under any name: itself, a link to it, a second drive
// letter over it; the list the drag came from says nothing.
TEST_F(OfferTest, NoDropWhereTheFilesAreUnderAnyName) {
  // The link and the extra letter spell the directory differently, so comparing path strings would
  // not recognise it.
  fs::create_symlink(drives_.Native('C', "src"), drives_.Native('C', "link"));
  // Copied into a string because setenv may invalidate the pointer getenv returned, and the old
  // value is needed again at the end.
  const std::string old = std::getenv("CORVALIN_DRIVES");
  setenv("CORVALIN_DRIVES", (old + ";E=" + drives_.Native('C', "src")).c_str(), 1);
  // The new E: counts only after a reload, here and again when the old value is restored.
  platform::ReloadDriveMap();
  std::unique_ptr<QMimeData> data(MakeDragMimeData(Source(Own(), {"a.txt"})));
  const DragOffer offer = ReadDragOffer(*data, Own());
  for (const char* place : {"C:\\src", "C:\\src\\", "C:\\link", "E:\\"}) {
    const DropDecision decision = DecideDrop(offer, {place, "", false}, DragRequest::Move, true);
    EXPECT_EQ(decision.answer, DropAnswer::NoDrop) << place;
    EXPECT_EQ(decision.message, 7136) << place;
  }
  // The last field of the target set to true leaves the same drop without a message.
  EXPECT_EQ(DecideDrop(offer, {"C:\\src", "", true}, DragRequest::Move, true).message, 0);
  // The same offer is accepted elsewhere, so the refusals above come from the place and not from
  // the files.
  EXPECT_EQ(DecideDrop(offer, {"C:\\dst", "", false}, DragRequest::Move, true).answer, DropAnswer::Drop);
  // The environment outlives the test; without this, later tests in the process would still see
  // E:. The checks above are EXPECTs, which do not return early, so a failed one still gets here.
  setenv("CORVALIN_DRIVES", old.c_str(), 1);
  platform::ReloadDriveMap();
}

}  // namespace

namespace {

// The clipboard's forms, as GNOME's, KDE's and a text editor's paste read them, and back.
TEST_F(OfferTest, ClipboardFilesSpeakEveryFileManagersForm) {
  const std::string a = drives_.Native('C', "src/a.txt"), odd = drives_.Native('C', "src/" + kOdd);
  for (bool cut : {false, true}) {
    std::unique_ptr<QMimeData> data(MakeClipboardFiles({"C:\\src\\a.txt", "C:\\src\\" + kOdd}, cut));
    EXPECT_EQ(data->data(kUriListType).toStdString(), FileUriOf(a) + "\r\n" + FileUriOf(odd) + "\r\n");
    // The first line is the verb, then one URI per line, parted by a bare LF with none at the end,
    // unlike the CRLF list.
    EXPECT_EQ(data->data(kGnomeCopiedFilesType).toStdString(),
              std::string(cut ? "cut" : "copy") + "\n" + FileUriOf(a) + "\n" + FileUriOf(odd));
    EXPECT_EQ(data->data(kKdeCutSelectionType).toStdString(), cut ? "1" : "0");
    // Text cannot hold the odd name: decoding replaces its invalid bytes, so the expected value
    // takes the same lossy route. Only the URI forms bring the name back whole.
    EXPECT_EQ(data->text().toStdString(), a + "\n" + QString::fromUtf8(odd.data(), qsizetype(odd.size())).toStdString());
    EXPECT_EQ(ClipboardFilesCut(*data), cut);
    const DragOffer offer = ReadClipboardOffer(*data);
    EXPECT_EQ(offer.refusal, OfferRefusal::None);
    ASSERT_EQ(offer.files.size(), 2u);
    EXPECT_EQ(offer.files[1].path, "C:\\src\\" + kOdd);
  }

  // What other programs put there: GNOME's list alone, KDE's mark beside a list, no files.
  QMimeData gnome;
  gnome.setData(kGnomeCopiedFilesType, "cut\n" + QByteArray::fromStdString(FileUriOf(odd)));
  EXPECT_TRUE(ClipboardFilesCut(gnome));
  const DragOffer fromGnome = ReadClipboardOffer(gnome);
  EXPECT_EQ(fromGnome.refusal, OfferRefusal::None);
  ASSERT_EQ(fromGnome.files.size(), 1u);
  EXPECT_EQ(fromGnome.files[0].name, kOdd);
  QMimeData kde;
  kde.setData(kUriListType, QByteArray::fromStdString(FileUriOf(a)) + "\r\n");
  // A plain list without a mark counts as copied; adding KDE's "1" beside the same list turns it
  // into a cut.
  EXPECT_FALSE(ClipboardFilesCut(kde));
  kde.setData(kKdeCutSelectionType, "1");
  EXPECT_TRUE(ClipboardFilesCut(kde));
  EXPECT_EQ(ReadClipboardOffer(kde).files.size(), 1u);
  QMimeData text;
  text.setText(QString::fromStdString(a));
  EXPECT_EQ(ReadClipboardOffer(text).refusal, OfferRefusal::NoFiles) << "a path typed as text is no file list";
  QMimeData directory;
  directory.setData(kGnomeCopiedFilesType, "copy\n" + QByteArray::fromStdString(FileUriOf(drives_.Native('C', "src/sub"))));
  EXPECT_EQ(ReadClipboardOffer(directory).refusal, OfferRefusal::NotAFile);

  // A directory is accepted here, while the file offers above refuse one, because only path text
  // is made. The absent URI list keeps a paste from treating it as files.
  std::unique_ptr<QMimeData> paths(MakeClipboardPaths({"C:\\src\\a.txt", "C:\\src\\sub"}));
  EXPECT_EQ(paths->text().toStdString(), a + "\n" + drives_.Native('C', "src/sub"));
  EXPECT_FALSE(paths->hasFormat(kUriListType));
}

}  // namespace
