/*
 * Runs ReadDirectory on real files in a temporary drive C and checks what it leaves in the window
 * record, the model, the totals line and the status panel. The fixture builds a bare window by
 * hand from two plain widgets, a model and the global records, so a test sets the directory, the
 * filter and the sort key, reads, and then looks at the results. ShowCursoredFile is called
 * separately where the panel's fields or the cursored path are wanted. The global records must
 * exist before anything else is set up, and they are freed before the heap they came from is let
 * go.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QLabel>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/app_records.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "filewin/file_window.h"
#include "filewin/file_window_hooks.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/dos_errors.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"
#include "support/temp_drives.h"
#include "support/wait.h"

using testing_support::TempDrives;
using testing_support::WaitUntil;

namespace {

// The totals line is a child of the window's dialog and the message line a child of the status
// panel, so the two ids are looked up under different parents.
constexpr USHORT kStatusLine = 1420;
constexpr USHORT kMessageLine = 1064;

// A file window and a status panel with the controls the read and the cursored file write.
class ReadDirectoryTest : public ::testing::Test {
 protected:
  // The order matters: the heap is made the program's heap, the global records are created on it,
  // and only then can g_settings and g_windows be written to.
  void SetUp() override {
    platform::SetProgramHeap(&heap_);
    ASSERT_TRUE(CreateGlobalRecords(heap_));
    g_settings->mixedCase = 1;

    for (USHORT id : {ID_SELECTED_BYTES, ID_CURSORED_NAME, ID_CURSORED_SIZE, ID_CURSORED_DATE,
                      ID_CURSORED_TIME, ID_CURSORED_ATTRIBUTES}) {
      // The labels belong to the panel as their Qt parent, which deletes them, so no pointer is
      // kept; they are found again by id.
      auto* label = new QLabel(&panel_);
      WinSetWindowId(label, id);
    }
    auto* messageLine = new QLabel(&panel_);
    WinSetWindowId(messageLine, kMessageLine);
    auto* line = new QLabel(&dialog_);
    WinSetWindowId(line, kStatusLine);
    g_windows->statusPanel = &panel_;

    // The record is filled in by hand with pointers to the fixture's own members, so nothing here
    // has to be closed or freed through it.
    window_.cb = sizeof(FileWindowData);
    window_.dialog = &dialog_;
    window_.statusLineId = kStatusLine;
    window_.model = &model_;
    window_.sortKey = SORT_NAME;
    window_.viewFlags = CV_DETAIL;
    SetDirectory("C:\\");
  }
  void TearDown() override {
    // The records go back to the heap first. The program's heap pointer is cleared afterwards,
    // because heap_ is destroyed with the fixture and would leave it dangling.
    FreeGlobalRecords(heap_);
    platform::SetProgramHeap(nullptr);
  }

  void SetDirectory(const char* path) { CopyText(window_.directory, path); }
  std::string Field(USHORT id) { return WinQueryWindowText(WinWindowFromID(&panel_, id)); }
  std::string TotalsText() { return WinQueryWindowText(WinWindowFromID(&dialog_, kStatusLine)); }
  // Follows the records in the model's order and takes each name by its stored length, so the
  // result shows both the sort order and the exact bytes of the names.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (FileRecord* r = model_.First(); r; r = model_.Next(r)) names.emplace_back(r->name, r->nameLength);
    return names;
  }

  // Members are destroyed in reverse order: the window record and the model go first, then the
  // widgets, then the heap, and the temporary drive last.
  TempDrives drives_{"C"};
  platform::AppHeap heap_;
  QWidget panel_;
  QWidget dialog_;
  FileListModel model_;
  FileWindowData window_{};
};

// Stores the attribute value as text, such as "0x2", by its string length and so without the
// terminating null.
void SetDosAttributes(const std::string& path, const char* value) {
  if (setxattr(path.c_str(), "user.DOSATTRIB", value, std::strlen(value), 0) != 0)
    GTEST_SKIP() << "this file system keeps no user extended attributes";
}

}  // namespace

TEST_F(ReadDirectoryTest, EmptyDirectoryOrNoMatchShowsZeroTotals) {
  drives_.MakeDir('C', "EMPTY");
  drives_.WriteFile('C', "FULL/a.txt", "abc");
  // The figures are right-aligned: the count in four places, the bytes in a column that 1,234,573
  // just fills. That is where the runs of blanks come from.
  const std::string zero = "   0  Files   -           0  Bytes";

  SetDirectory("C:\\EMPTY");
  ReadDirectory(&window_);
  EXPECT_EQ(model_.Count(), 0u);
  EXPECT_EQ(window_.fileCount, 0u);
  EXPECT_EQ(window_.totalBytes, 0u);
  // With no record to point to, the current record must be null and not a leftover of an earlier
  // read.
  EXPECT_EQ(window_.currentRecord, nullptr);
  EXPECT_EQ(TotalsText(), zero);
  EXPECT_EQ(WinQueryWindowText(&dialog_), "C:\\EMPTY");

  // There is a file here, but the filter drops it. The outcome must be the same as for a directory
  // with nothing in it.
  SetDirectory("C:\\FULL");
  CopyText(g_globals->filterPattern, "*.doc");
  ReadDirectory(&window_);
  EXPECT_EQ(model_.Count(), 0u);
  EXPECT_EQ(window_.currentRecord, nullptr);
  EXPECT_EQ(TotalsText(), zero);

  // A directory that is not there reads as empty, without a message.
  SetDirectory("C:\\MISSING");
  CopyText(g_globals->filterPattern, "*.*");
  ReadDirectory(&window_);
  EXPECT_EQ(model_.Count(), 0u);
  EXPECT_EQ(TotalsText(), zero);
}

// A directory whose entries cannot be listed says so; it does not pass for an empty one.
TEST_F(ReadDirectoryTest, AnUnreadableDirectorySaysSo) {
  // Only root may change the file-system identity of a thread, so the test is skipped for other
  // users.
  if (geteuid() != 0) GTEST_SKIP() << "taking another user's identity on one thread needs root";
  drives_.WriteFile('C', "LOCKED/secret", "s");
  // Mode 0700 leaves the directory to its owner, so the other user cannot list it.
  chmod(drives_.Native('C', "LOCKED").c_str(), 0700);
  drives_.MakeDir('C', "OPEN");
  // The drive itself stays reachable for the other user.
  const std::string root = drives_.Root('C');
  chmod(root.c_str(), 0755);
  // Reaching C also needs search permission on the directory above the drive's root, so that one
  // is opened up too. Otherwise OPEN would fail as well and prove nothing.
  chmod(root.substr(0, root.rfind('/')).c_str(), 0755);
  g_flags->initDone = 1;
  char before[10][128];
  // Entry 0 of the history is the newest. Its text is kept from before the reads, so a new warning
  // shows up as a difference there.
  CopyMessageHistory(MessageHistory::Warning, before);
  // The read runs as another user (the file-system identity of one thread), so that root's
  // right to read everything does not hide the fault.
  auto readAsNobody = [&](const char* directory) {
    // Each call uses a new thread, so the changed identity ends with it and the main thread keeps
    // its own rights for the clean-up. Waiting with WaitUntil before the join lets the GUI thread
    // go on serving the reader; a bare join would hold it up.
    SetDirectory(directory);
    std::atomic<bool> done{false};
    std::thread reader([&] {
      syscall(SYS_setfsuid, 65534);
      ReadDirectory(&window_);
      done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    reader.join();
  };
  // The harmless case comes first: the same user reads an empty directory and no warning may
  // appear. The warning that follows can then only be due to the locked one.
  readAsNobody("C:\\OPEN");
  char warnings[10][128];
  CopyMessageHistory(MessageHistory::Warning, warnings);
  EXPECT_STREQ(warnings[0], before[0]) << "an empty directory is no fault";
  readAsNobody("C:\\LOCKED");
  EXPECT_EQ(window_.readError, ERROR_ACCESS_DENIED);
  EXPECT_EQ(model_.Count(), 0u);
  CopyMessageHistory(MessageHistory::Warning, warnings);
  EXPECT_STREQ(warnings[0], "Directory cannot be read.");
  g_flags->initDone = 0;
}

TEST_F(ReadDirectoryTest, RootListsPlainFilesSortedWithTheFirstMarked) {
  // A root already ends in a backslash and must not get a second one; other directories need one
  // added before the pattern.
  EXPECT_EQ(BuildSearchSpec("C:\\", "*.*"), "C:\\*.*");
  EXPECT_EQ(BuildSearchSpec("C:\\DIR", "*.txt"), "C:\\DIR\\*.txt");
  drives_.WriteFile('C', "b.txt", "12345");
  drives_.WriteFile('C', "a.txt", "1");
  drives_.WriteFile('C', "c.log", std::string(1234567, 'x'));
  drives_.MakeDir('C', "SUB");
  SetDirectory("C:\\");
  ReadDirectory(&window_);
  // Selects everything between two reads of the same directory. The second read must drop that
  // state and come back with its first file alone selected.
  WinSendToGui([&] { model_.Selection().SelectAll(); });
  ASSERT_TRUE(model_.Selection().AllSelected());
  ReadDirectory(&window_);

  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.log"}));
  EXPECT_EQ(window_.fileCount, 3u);
  // 1 + 5 + 1234567 = 1234573. SUB is a directory and adds neither to the count nor to the names.
  EXPECT_EQ(window_.totalBytes, 1234573u);
  EXPECT_EQ(TotalsText(), "   3  Files   -   1,234,573  Bytes");
  EXPECT_EQ(WinQueryWindowText(&dialog_), "C:\\");
  EXPECT_FALSE(model_.Selection().AllSelected());
  FileRecord* first = model_.First();
  EXPECT_EQ(window_.currentRecord, first);
  // Compared for equality, so the first record carries these two marks and no other. The line
  // after it makes sure that no later record is selected.
  EXPECT_EQ(first->emphasis, CRA_SELECTED | CRA_CURSORED);
  EXPECT_EQ(model_.FirstWithEmphasis(CRA_SELECTED, first), nullptr);

  ShowCursoredFile(&window_);
  EXPECT_STREQ(window_.cursoredPath, "C:\\a.txt");  // one backslash after a root

  // Another key, another order; the first after sorting is the one marked.
  window_.sortKey = SORT_SIZE;
  ReadDirectory(&window_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.log"}));
  window_.sortKey = SORT_EXT;
  ReadDirectory(&window_);
  EXPECT_EQ(Names().front(), "c.log");
  EXPECT_EQ(model_.First()->emphasis, CRA_SELECTED | CRA_CURSORED);
  EXPECT_EQ(window_.currentRecord, model_.First());
}

TEST_F(ReadDirectoryTest, CaseOffShowsLowerCaseButKeepsTheRealName) {
  drives_.WriteFile('C', "DOCS/README.TXT", "hello");
  SetDirectory("C:\\DOCS");
  // The setting affects only what is displayed. The record and the path keep README.TXT, since a
  // path in lower case would not find the file on a drive that tells the cases apart.
  g_settings->mixedCase = 0;
  ReadDirectory(&window_);
  ASSERT_EQ(model_.Count(), 1u);
  EXPECT_EQ(model_.data(model_.index(0)).toString(), QString("readme.txt"));
  EXPECT_STREQ(model_.First()->name, "README.TXT");
  ShowCursoredFile(&window_);
  EXPECT_EQ(Field(ID_CURSORED_NAME), "readme.txt");
  EXPECT_STREQ(window_.cursoredPath, "C:\\DOCS\\README.TXT");  // a file that exists

  g_settings->mixedCase = 1;
  ReadDirectory(&window_);
  EXPECT_EQ(model_.data(model_.index(0)).toString(), QString("README.TXT"));
}

// Two ways for a file to be hidden: a leading dot in the name, or the hidden bit in the stored
// attributes. Both are listed while the search includes hidden files and both go once the bit is
// cleared.
TEST_F(ReadDirectoryTest, HiddenBitClearedHidesDotAndMarkedFiles) {
  drives_.WriteFile('C', "H/plain.txt", "1234");
  drives_.WriteFile('C', "H/.profile", "123456789");
  std::string marked = drives_.WriteFile('C', "H/marked.txt", "12345678");
  SetDosAttributes(marked, "0x2");
  SetDirectory("C:\\H");

  ReadDirectory(&window_);
  EXPECT_EQ(Names(), (std::vector<std::string>{".profile", "marked.txt", "plain.txt"}));
  // 9 + 8 + 4 = 21 bytes: hidden files that are listed count towards the totals.
  EXPECT_EQ(window_.totalBytes, 21u);
  // Listed with hidden files, the marks of the extended attribute still show where the text is used.
  const char* const texts[] = {" -h- - ", " -h- - ", " - - - "};
  for (ULONG row = 0; row < 3; ++row)
    EXPECT_STREQ(model_.AttributeTextOf(model_.RecordAt(row)), texts[row]) << model_.RecordAt(row)->name;
  window_.currentRecord = model_.RecordAt(1);
  ShowCursoredFile(&window_);
  EXPECT_STREQ(model_.RecordAt(1)->attributeText, " -h- - ");

  // Takes out just the hidden bit and keeps the rest of the mask. Only plain.txt remains, so the
  // totals fall to one file and 4 bytes.
  g_globals->searchAttributes = 0x27 & ~FILE_HIDDEN;
  ReadDirectory(&window_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"plain.txt"}));
  EXPECT_EQ(window_.fileCount, 1u);
  EXPECT_EQ(window_.totalBytes, 4u);
  EXPECT_EQ(TotalsText(), "   1  Files   -           4  Bytes");
}

// One file more than a batch holds. The records go into the model 80 at a time, and the last one
// must still arrive in a batch of its own.
TEST_F(ReadDirectoryTest, EightyOneFilesComeInTwoBatches) {
  for (int i = 0; i < 81; ++i) drives_.WriteFile('C', "MANY/f" + std::to_string(i), "x");
  SetDirectory("C:\\MANY");
  QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
  ReadDirectory(&window_);
  ASSERT_EQ(inserted.count(), 2);
  // The signal's arguments are the parent, the first row and the last row, both rows inclusive.
  // Rows 0 to 79 are therefore 79 - 0 + 1 = 80, and the second batch is row 80 alone.
  EXPECT_EQ(inserted[0][2].toInt() - inserted[0][1].toInt() + 1, 80);
  EXPECT_EQ(inserted[1][1].toInt(), 80);
  EXPECT_EQ(inserted[1][2].toInt(), 80);
  EXPECT_EQ(window_.fileCount, 81u);
  EXPECT_EQ(TotalsText(), "  81  Files   -          81  Bytes");
}

TEST_F(ReadDirectoryTest, FiveGigabyteFileShowsItsTrueSize) {
  std::string path = drives_.WriteFile('C', "BIG/disk.img");
  // Extends the file to 5 GiB without writing data, so it takes up hardly any disk space. The
  // length does not fit in 32 bits; cut to that width it would come out as 1,073,741,824.
  ASSERT_EQ(truncate(path.c_str(), 5368709120LL), 0);
  drives_.WriteFile('C', "BIG/small.txt", "12");
  SetDirectory("C:\\BIG");
  window_.sortKey = SORT_SIZE;
  ReadDirectory(&window_);
  ASSERT_EQ(Names(), (std::vector<std::string>{"small.txt", "disk.img"}));
  EXPECT_EQ(model_.RecordAt(1)->size, 5368709120ull);
  EXPECT_LT(model_.RecordAt(1)->allocatedSize, 5368709120ull);  // sparse
  // The totals add up the lengths, 5368709120 + 2, and not the much smaller allocated size.
  EXPECT_EQ(window_.totalBytes, 5368709122ull);
  // The figure is wider than its column. The line grows to hold it and no digit is cut.
  EXPECT_EQ(TotalsText(), "   2  Files   -   5,368,709,122  Bytes");

  window_.currentRecord = model_.RecordAt(1);
  ShowCursoredFile(&window_);
  EXPECT_EQ(Field(ID_CURSORED_SIZE), " 5,368,709,120");
}

TEST_F(ReadDirectoryTest, NamesThatAreNotUtf8OrHoldABackslash) {
  // The byte E9 would begin a longer UTF-8 sequence, but a full stop follows it, so the name is
  // not valid UTF-8.
  drives_.WriteFile('C', "ODD/caf\xE9.txt", "1");
  drives_.WriteFile('C', "ODD/a\\b.txt", "22");
  SetDirectory("C:\\ODD");
  ReadDirectory(&window_);
  ASSERT_EQ(Names(), (std::vector<std::string>{"a\\b.txt", "caf\xE9.txt"}));

  // Listed with a visible replacement; the record keeps the exact bytes for the path.
  FileRecord* latin1 = model_.RecordAt(1);
  QString shown = model_.data(model_.index(1)).toString();
  EXPECT_TRUE(shown.contains(QChar(0xFFFD))) << shown.toStdString();
  window_.currentRecord = latin1;
  ShowCursoredFile(&window_);
  EXPECT_STREQ(window_.cursoredPath, "C:\\ODD\\caf\xE9.txt");
  std::string native;
  // Turns the DOS path back into a native one and looks for the file. This works only if the byte
  // E9 has come through the record and the path unchanged.
  ASSERT_EQ(platform::ToNativePath(window_.cursoredPath, native), 0u);
  EXPECT_EQ(access(native.c_str(), F_OK), 0) << native;

  // A backslash would turn the name into a path to another file: shown, but no path.
  window_.currentRecord = model_.RecordAt(0);
  ShowCursoredFile(&window_);
  EXPECT_EQ(Field(ID_CURSORED_NAME), "a\\b.txt");
  EXPECT_EQ(Field(ID_CURSORED_SIZE), " 2");
  EXPECT_STREQ(window_.cursoredPath, "");
}

TEST_F(ReadDirectoryTest, CursoredFileFieldsAndQuotedPath) {
  std::string path = drives_.WriteFile('C', "My Dir/notes.txt", "123456");
  // The month counts from 0, so 2 is March: the time is 4 March 2001, 05:06:09 local time. The -1
  // lets mktime find out by itself whether summer time applies.
  std::tm when{};
  when.tm_year = 101;  // 2001
  when.tm_mon = 2;
  when.tm_mday = 4;
  when.tm_hour = 5;
  when.tm_min = 6;
  when.tm_sec = 9;
  when.tm_isdst = -1;
  const time_t t = mktime(&when);
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // Set after the time stamps. A change of mode leaves the modification time alone, so both can be
  // checked on the one file.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);

  SetDirectory("C:\\My Dir");
  ReadDirectory(&window_);
  ASSERT_EQ(model_.Count(), 1u);
  const FileRecord* r = model_.First();
  // The record counts years from 1900, so 2001 is 101. Seconds are kept in steps of two, so 9 is
  // rounded down to 8.
  EXPECT_EQ(r->date.year, 101);
  EXPECT_EQ(r->time.seconds, 8);  // two-second steps
  ShowCursoredFile(&window_);
  // The blank in the directory name is what brings the quotes; paths without one are stored bare,
  // as in the other tests.
  EXPECT_STREQ(window_.cursoredPath, "\"C:\\My Dir\\notes.txt\"");
  EXPECT_EQ(Field(ID_CURSORED_NAME), "notes.txt");
  EXPECT_EQ(Field(ID_CURSORED_SIZE), " 6");
  EXPECT_EQ(Field(ID_CURSORED_DATE), "03-04-01");  // two digits of 2001
  EXPECT_EQ(r->date.year, 101);                     // the record keeps the full year
  EXPECT_EQ(Field(ID_CURSORED_TIME), "05:06");
  EXPECT_EQ(Field(ID_CURSORED_ATTRIBUTES).substr(0, 2), "r-");

  // A window with no current record has no cursored path.
  ClearFileWindow(&window_);
  EXPECT_EQ(window_.currentRecord, nullptr);
  ShowCursoredFile(&window_);
  EXPECT_STREQ(window_.cursoredPath, "");
}

// After a selection in one directory, reading another shows only the new content.
TEST_F(ReadDirectoryTest, NewDirectoryResetsSelectionCountBytesAndFileFields) {
  drives_.WriteFile('C', "OLD/one.txt", std::string(5000, 'x'));
  drives_.WriteFile('C', "OLD/one.txt", "1");
  drives_.WriteFile('C', "OLD/two.txt", "12");
  drives_.WriteFile('C', "NEW/b.txt", "abc");
  drives_.MakeDir('C', "EMPTY");
  g_settings->delay = 5;
  SetDirectory("C:\\OLD");
  ReadDirectory(&window_);
  // The read has already marked row 0, so marking row 1 as well makes two.
  model_.SetEmphasis(model_.RecordAt(1), CRA_SELECTED, true);
  ASSERT_EQ(model_.Selection().Count(), 2u);
  char count[64];
  // The message line is given exactly the text the program shows for two selected files. The next
  // read can then tell it for an outdated count and replace it with a blank.
  SelectedCountText(2, count, sizeof count);
  SetMessageLineText(count);
  ASSERT_EQ(Field(kMessageLine), count);

  SetDirectory("C:\\NEW");
  ReadDirectory(&window_);
  const FileRecord* b = model_.First();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SelectedCount(&window_), 1u);
  EXPECT_EQ(SelectedBytes(&window_), b->allocatedSize);
  char bytes[32];
  EXPECT_EQ(Field(ID_SELECTED_BYTES), FormatThousands(b->allocatedSize, bytes));
  EXPECT_EQ(Field(ID_CURSORED_NAME), "b.txt");
  EXPECT_EQ(Field(ID_CURSORED_SIZE), " 3");
  EXPECT_EQ(Field(kMessageLine), " ");

  // Another message stays; an empty directory leaves no file fields.
  SetMessageLineText("Copied 2 of 2 selected file(s)");
  SetDirectory("C:\\EMPTY");
  ReadDirectory(&window_);
  EXPECT_EQ(SelectedCount(&window_), 0u);
  EXPECT_EQ(SelectedBytes(&window_), 0u);
  // With no file there is nothing to describe, so the fields are emptied and do not show zeros or
  // the last file's values.
  for (USHORT id : {ID_SELECTED_BYTES, ID_CURSORED_NAME, ID_CURSORED_SIZE, ID_CURSORED_DATE}) EXPECT_EQ(Field(id), "");
  EXPECT_EQ(Field(kMessageLine), "Copied 2 of 2 selected file(s)");

  // A window read while the other is active leaves the panel to the active one.
  QWidget other;
  // With another window active the read still sets up its own selection, hence the count of 1, but
  // it must not write to the shared panel. The name field stays empty from the read before.
  g_windows->activeFileWindow = &other;
  SetDirectory("C:\\NEW");
  ReadDirectory(&window_);
  EXPECT_EQ(SelectedCount(&window_), 1u);
  EXPECT_EQ(Field(ID_CURSORED_NAME), "");
  // The widget is local to the test, so the global pointer to it is cleared before it goes out of
  // scope.
  g_windows->activeFileWindow = nullptr;
}

// Links to directories stand among the files; Enter goes where they lead or says where that is.
TEST_F(ReadDirectoryTest, LinksToDirectoriesAreListedAndEnterFollowsThem) {
  drives_.MakeDir('C', "DATA/inner");
  drives_.WriteFile('C', "DATA/a.txt", "a");
  const std::string outside = ::testing::TempDir() + "corvalin_read_outside";
  std::filesystem::create_directories(outside);
  // A relative target is resolved from the directory the link is in, so "in" leads to DATA/inner.
  // The second link has an absolute target outside the drive.
  ASSERT_EQ(symlink("inner", drives_.Native('C', "DATA/in").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), drives_.Native('C', "DATA/out").c_str()), 0);
  SetDirectory("C:\\DATA");
  ReadDirectory(&window_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "in", "out"})) << "the directory itself stays out";
  FileRecord* a = model_.First();
  FileRecord* in = model_.Next(a);
  FileRecord* out = model_.Next(in);
  EXPECT_FALSE(a->directoryLink);
  EXPECT_TRUE(in->directoryLink);
  EXPECT_STREQ(in->attributeText, "<DIR>");

  static std::string entered;
  entered.clear();
  // The hooks are shared by the program, so one copy is changed and installed while the other is
  // kept to put back at the end.
  FileWindowHooks hooks = CurrentFileWindowHooks();
  FileWindowHooks saved = hooks;
  hooks.enterDirectory = [](FileWindowData*, const char* path) { entered = path; };
  SetFileWindowHooks(hooks);
  g_settings->delay = 5;
  EnterDirectoryLink(&window_, in);
  // The window enters the directory the link leads to and not the link's own path, which would be
  // C:\DATA\in.
  EXPECT_EQ(entered, "C:\\DATA\\inner");
  entered.clear();
  EnterDirectoryLink(&window_, out);
  EXPECT_EQ(entered, "");
  // The message shows the resolved target. The expected path is made canonical too, since the
  // temporary directory may itself be reached through a link.
  EXPECT_EQ(std::string(g_globals->infoText),
            "The link points to " + std::filesystem::canonical(outside).string() + ", outside the drives.");
  SetFileWindowHooks(saved);
  std::filesystem::remove_all(outside);
}

TEST_F(ReadDirectoryTest, WorkerThreadReadsWhileTheGuiThreadOwnsTheModel) {
  // Numbering from 1000 gives all names the same length, so their text order is also their numeric
  // order, from n1000 to n1199.
  for (int i = 0; i < 200; ++i) drives_.WriteFile('C', "W/n" + std::to_string(1000 + i), "ab");
  SetDirectory("C:\\W");
  QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    ReadDirectory(&window_);
    done = true;
  });
  bool finished = WaitUntil([&] { return done.load(); }, 20000);
  // The thread is joined before the assertion, because a failed ASSERT returns at once and
  // destroying a thread that is still joinable ends the program.
  worker.join();
  ASSERT_TRUE(finished);
  // 200 records in batches of 80 make three insertions: 80, 80 and 40.
  EXPECT_EQ(inserted.count(), 3);
  EXPECT_EQ(model_.Count(), 200u);
  EXPECT_EQ(window_.totalBytes, 400u);
  EXPECT_EQ(Names().front(), "n1000");
  EXPECT_EQ(Names().back(), "n1199");
  EXPECT_EQ(window_.currentRecord, model_.First());
  EXPECT_EQ(TotalsText(), " 200  Files   -         400  Bytes");
}

TEST_F(ReadDirectoryTest, ScrollToCursoredBringsTheRecordIntoView) {
  for (int i = 0; i < 300; ++i) drives_.WriteFile('C', "S/n" + std::to_string(1000 + i), "");
  SetDirectory("C:\\S");
  QListView view;
  view.setUniformItemSizes(true);
  view.setModel(&model_);
  view.resize(200, 120);
  view.show();
  ReadDirectory(&window_);
  ASSERT_EQ(model_.Count(), 300u);
  QModelIndex last = model_.index(299);
  // Makes sure the last row starts out of sight; otherwise the check after the scroll would hold
  // without any scrolling.
  EXPECT_FALSE(view.viewport()->rect().intersects(view.visualRect(last)));
  // The current record is set by hand to the last row. Scrolling must go by this field and not by
  // the view's own current index.
  window_.currentRecord = model_.RecordAt(299);
  ScrollToCursored(&window_, &view);
  EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(last)));
}

// A read that cannot get its search buffer must leave the window as it was. It has to fail before
// the old records are dropped, which shows in the unchanged list and in the same current record.
TEST_F(ReadDirectoryTest, NoMemoryForTheSearchShowsTheBoxAndKeepsTheRecords) {
  drives_.WriteFile('C', "K/kept.txt", "1");
  SetDirectory("C:\\K");
  ReadDirectory(&window_);
  ASSERT_EQ(model_.Count(), 1u);
  FileRecord* kept = window_.currentRecord;

  // Only the failed read is asked about here: the window does not follow the directory, which
  // would show new.txt by itself.
  StopFollowingWindow(&window_);
  drives_.WriteFile('C', "K/new.txt", "1");
  platform::AppHeap tiny(4096);  // no room for the search buffer
  platform::SetProgramHeap(&tiny);
  std::string boxText;
  // The message box is modal, so ReadDirectory does not return until it is answered. The timer
  // fires inside the box's own event loop, reads the text and presses Enter; ticks that find no
  // box, or another one, do nothing and the next one tries again.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || WinQueryWindowUShortId(box) != 5300) return;
    boxText = WinQueryWindowText(WinWindowFromID(box, 5340));
    if (auto* enter = qobject_cast<QPushButton*>(WinWindowFromID(box, MBID_ENTER))) enter->click();
  });
  answer.start(20);
  ReadDirectory(&window_);
  answer.stop();
  // The normal heap goes back in before the checks and before tiny is destroyed, so the program's
  // pointer does not outlast the heap it points to.
  platform::SetProgramHeap(&heap_);

  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // these words.
  EXPECT_EQ(boxText.rfind("Memory allocation error!", 0), 0u) << boxText;
  EXPECT_EQ(Names(), (std::vector<std::string>{"kept.txt"}));
  EXPECT_EQ(window_.currentRecord, kept);
  // Whatever the failed read did obtain from the small heap must have been given back.
  EXPECT_EQ(tiny.BytesInUse(), 0u);
}
