// Save List and Print List: the list file's lines, where it goes, what saving does to the
// selection, replacing an old list (or a link of its name), a directory that refuses the file,
// and printing only what was saved.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/worker.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "shell/file_list.h"
#include "support/child_recorder.h"
#include "support/fs_scratch.h"
#include "support/history.h"
#include "window_fixture.h"

namespace {

using testing_support::History;
using testing_support::Newest;
using testing_support::ReadAll;
using testing_support::WaitUntil;

// The year counts from 1900, so 94 is 1994 and 105 is 2005. The seconds are fixed at 30, which
// shows that the list drops them and does not round the minute up.
FileRecord Record(std::uint64_t size, int month, int day, int yearFrom1900, int hours, int minutes) {
  FileRecord record{};
  record.size = size;
  record.date = {static_cast<UCHAR>(day), static_cast<UCHAR>(month), static_cast<USHORT>(yearFrom1900)};
  record.time = {static_cast<UCHAR>(hours), static_cast<UCHAR>(minutes), 30, 0};
  return record;
}

TEST(FileListLines, KeepTheirColumns) {
  const std::string heading = FileListHeading();
  EXPECT_EQ(heading,
            "Full Path/Filename                           Bytes     Date     Time\r\n"
            "------------------                           -----     ----     ----\r\n");
  // The heading is one character shorter than the 69 of a file line.
  EXPECT_EQ(heading.find("\r\n"), 68u);
  // The size ends at column 50 and the date is aligned to the right, so a year of three digits
  // takes one of the blanks before it. The last path has 53 characters and is already past that
  // column: it is kept whole and pushes the rest of its line along. Its size also needs more than
  // 32 bits.
  struct Case {
    const char* directory;
    const char* name;
    FileRecord record;
    const char* line;
  } cases[] = {
      {"C:\\DATA", "REPORT.TXT", Record(12345, 12, 5, 94, 13, 5),
       "C:\\DATA\\REPORT.TXT                          12,345   12/05/94   13:05\r\n"},
      {"C:\\", "a.txt", Record(0, 1, 2, 105, 0, 0),
       "C:\\a.txt                                         0  01/02/105   00:00\r\n"},
      {"C:\\A-RATHER-LONG-DIRECTORY\\BELOW", "a-long-file-name.txt", Record(5000000000ull, 9, 30, 126, 23, 59),
       "C:\\A-RATHER-LONG-DIRECTORY\\BELOW\\a-long-file-name.txt  5,000,000,000  09/30/126   23:59\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileListLine(c.directory, c.name, c.record), c.line) << c.name;
  EXPECT_EQ(std::string(cases[0].line).size(), 71u) << "69 characters and the line end";
  // A root directory already ends in a backslash, so no second one may be added.
  EXPECT_EQ(FileListPath("C:\\"), "C:\\FILELIST.SAV");
  EXPECT_EQ(FileListPath("C:\\DATA"), "C:\\DATA\\FILELIST.SAV");
}

class FileListTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUp();
    g_windows->activeFileWindow = g_windows->fileWindow1;
  }
  void TearDown() override {
    // A print started by a test may still be running, and it has to end before the fixture is
    // taken down. EXPECT is used because ASSERT would return here and skip the base class's
    // TearDown.
    EXPECT_TRUE(WaitForWorkers(10000));
    MainWindowFixture::TearDown();
  }
  // Files of the given sizes in C:\<dir>, last written on 5 December 1994 at 13:05, shown in
  // window 1 and all selected.
  void ShowSelected(const std::string& dir, const std::vector<std::pair<std::string, std::size_t>>& files) {
    for (const auto& [name, size] : files) {
      const std::string native = drives_.WriteFile('C', dir + "/" + name, std::string(size, 'x'));
      struct tm t {};
      // tm_mon counts from 0, so 11 is December. With tm_isdst at -1 mktime() works out summer
      // time for the local zone itself.
      t.tm_year = 94, t.tm_mon = 11, t.tm_mday = 5, t.tm_hour = 13, t.tm_min = 5, t.tm_isdst = -1;
      // The first entry is the access time, left as it is; the second is the time of last writing,
      // which the list shows.
      struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&t), 0}};
      utimensat(AT_FDCWD, native.c_str(), times, 0);
    }
    // Directory, root and drive number must agree before ReadDirectory() is called; drive C is 3,
    // counted from A as 1.
    CopyText(g_fileWindow1->directory, ("C:\\" + dir).c_str());
    CopyText(g_fileWindow1->driveRoot, "C:\\");
    g_fileWindow1->driveNumber = 3;
    ReadDirectory(g_fileWindow1);
    SelectAll();
  }
  void SelectAll() {
    FileListModel* model = g_fileWindow1->model;
    for (ULONG row = 0; row < model->Count(); ++row) {
      // A list left by an earlier save may be among the records, and selecting it would add a line
      // and change the counts.
      FileRecord* record = model->RecordAt(row);
      if (std::string(record->name) != "FILELIST.SAV") model->SetEmphasis(record, CRA_SELECTED, true);
    }
    // Marks are set directly in the model here, so TrackSelection() has to follow before anything
    // is saved.
    TrackSelection(g_fileWindow1);
  }
  // Counts the marks in the records themselves. Inside the fixture this name hides the program's
  // own function, which is why a test writes ::SelectedCount to reach that one.
  static ULONG SelectedCount() {
    ULONG count = 0;
    for (ULONG row = 0; row < g_fileWindow1->model->Count(); ++row)
      count += (g_fileWindow1->model->RecordAt(row)->emphasis & CRA_SELECTED) ? 1 : 0;
    return count;
  }
};

TEST_F(FileListTest, SavingWritesOneLinePerFileAndDeselectsThem) {
  ShowSelected("DATA", {{"a.txt", 1}, {"b.txt", 12345}, {"c.txt", 0}});
  ASSERT_TRUE(DispatchCommand(g_windows->client, 3082));
  const std::string list = drives_.Native('C', "DATA/FILELIST.SAV");
  EXPECT_EQ(ReadAll(list), FileListHeading() +
                               "C:\\DATA\\a.txt                                    1   12/05/94   13:05\r\n"
                               "C:\\DATA\\b.txt                               12,345   12/05/94   13:05\r\n"
                               "C:\\DATA\\c.txt                                    0   12/05/94   13:05\r\n");
  // Each count is padded to four places.
  EXPECT_EQ(Newest(MessageHistory::Info), "Saved    3 of    3 selected files to FILELIST.SAV");
  EXPECT_EQ(SelectedCount(), 0u);
  EXPECT_EQ(::SelectedCount(g_fileWindow1), 0u);

  // An old list is replaced, not extended; a link of that name is replaced, not written through.
  const std::string outside = drives_.WriteFile('C', "elsewhere.txt", "keep");
  ASSERT_EQ(::unlink(list.c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), list.c_str()), 0);
  g_fileWindow1->model->SetEmphasis(g_fileWindow1->model->RecordAt(0), CRA_SELECTED, true);
  TrackSelection(g_fileWindow1);
  ASSERT_TRUE(SaveFileList());
  EXPECT_EQ(ReadAll(list), FileListHeading() +
                               "C:\\DATA\\a.txt                                    1   12/05/94   13:05\r\n");
  struct stat st {};
  // lstat() does not follow links, so a regular file here means the link itself is gone; stat()
  // would report the target and pass either way.
  ASSERT_EQ(lstat(list.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadAll(outside), "keep");
  EXPECT_EQ(Newest(MessageHistory::Info), "Saved    1 of    1 selected files to FILELIST.SAV");

  // Nothing selected: the warning, no list written.
  ASSERT_EQ(::unlink(list.c_str()), 0);
  // The save before this one cleared the selection, so nothing has to be deselected first.
  EXPECT_FALSE(SaveFileList());
  EXPECT_EQ(Newest(MessageHistory::Warning), "No files selected.");
  EXPECT_FALSE(testing_support::Exists(list));
}

TEST_F(FileListTest, ARefusingDirectoryIsReportedAndNothingIsPrinted) {
  // A printer that logs each file it is handed.
  const std::string log = drives_.Native('C', "printed.log");
  CopyText(g_settings->printer,
           testing_support::WriteProgram(drives_, 'C', "printer", "printf '%s\\n' \"$1\" >> '" + log + "'\n").c_str());
  ShowSelected("RO", {{"a.txt", 1}, {"b.txt", 2}});
  // The mount comes after ShowSelected(), which still has to write its files there. Permission
  // bits would not do, as root may write in spite of them.
  testing_support::ReadOnlyBind bind(drives_.Native('C', "RO"));
  if (!bind.ok()) GTEST_SKIP() << "a read-only bind mount needs root";
  const std::string before = Newest(MessageHistory::Info);
  EXPECT_FALSE(PrintFileList());
  EXPECT_EQ(Newest(MessageHistory::Error), "C:\\RO\\FILELIST.SAV - File access denied.");
  EXPECT_EQ(Newest(MessageHistory::Info), before) << "no Saved after a failure";
  EXPECT_EQ(SelectedCount(), 2u) << "the selection stays";
  EXPECT_FALSE(testing_support::Exists(drives_.Native('C', "RO/FILELIST.SAV")));

  // Where it can be saved, the saved file is printed under the same name.
  ShowSelected("DATA", {{"a.txt", 1}});
  ASSERT_TRUE(DispatchCommand(g_windows->client, 3076));
  ASSERT_TRUE(WaitUntil([&] { return !ReadAll(log).empty(); }, 20000));
  // The comparison is with the whole log, so it also proves that the refused attempt above handed
  // nothing to the printer.
  EXPECT_EQ(ReadAll(log), drives_.Native('C', "DATA/FILELIST.SAV") + "\n");
  const std::vector<std::string> info = History(MessageHistory::Info);
  ASSERT_GE(info.size(), 2u);
  // The newest message comes first, so index 1 is the one before the printer's.
  EXPECT_EQ(info[1], "Saved    1 of    1 selected files to FILELIST.SAV") << "saved, then handed to the printer";
}

// A disk that fills while the list is written keeps the old list whole and says so.
TEST_F(FileListTest, AFullDiskKeepsTheOldListAndSavesNothing) {
  testing_support::TmpfsMount disk(drives_.Native('C', "FULL"), "64k");
  if (!disk.ok()) GTEST_SKIP() << "a tmpfs mount needs root";
  ShowSelected("FULL", {{"a.txt", 1}});
  ASSERT_TRUE(SaveFileList());
  const std::string list = drives_.Native('C', "FULL/FILELIST.SAV");
  const std::string old = ReadAll(list);
  // The files are there to list; their names fill what the disk has left.
  std::vector<std::pair<std::string, std::size_t>> many;
  for (int i = 0; i < 400; ++i) many.emplace_back("file-with-a-long-name-to-fill-the-list-" + std::to_string(i), 0);
  ShowSelected("FULL", many);
  const std::string filler = drives_.Native('C', "FULL/filler");
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(4096, 'x');
    // Up to 64 blocks of 4096 bytes make 256 KiB, four times the disk, so a write fails and ends
    // the loop. The inner scope closes the file before the list is saved.
    for (int i = 0; i < 64 && out; ++i) out << block;
  }
  const std::string before = Newest(MessageHistory::Info);
  // The new list would need 401 lines of at least 71 bytes, more than 28,000 bytes, so it can't
  // fit in what is left.
  EXPECT_FALSE(SaveFileList());
  EXPECT_EQ(Newest(MessageHistory::Error), "Disk full - File not opened.");
  EXPECT_EQ(Newest(MessageHistory::Info), before);
  EXPECT_EQ(ReadAll(list), old) << "the old list stays whole";
  for (const std::string& name : testing_support::Names(drives_.Native('C', "FULL")))
    EXPECT_EQ(name.rfind("FILELIST.SAV.", 0), std::string::npos) << "a part written was left: " << name;
  // a.txt and the 400 new files make 401, all still selected after the failure.
  EXPECT_GT(SelectedCount(), 400u);
}

}  // namespace
