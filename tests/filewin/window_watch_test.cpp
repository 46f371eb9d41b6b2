#include <QAbstractItemView>
#include <QScrollBar>
#include <QSignalSpy>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "file_window_fixture.h"
#include "filewin/panel_fields.h"
#include "messages/messages.h"
#include "platform/directory_watch.h"

namespace {

std::vector<std::string> Names(const FileWindowData* window) {
  std::vector<std::string> names;
  for (FileRecord* r = window->model->First(); r; r = window->model->Next(r)) names.emplace_back(r->name);
  return names;
}

std::string PanelField(USHORT id) { return WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, id)); }

std::string TotalsOf(const FileWindowData* window) { return WinQueryWindowText(WinWindowFromID(window->dialog, window->statusLineId)); }

void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

class WindowWatchTest : public FileWindowTest {};

}  // namespace

// Another process creates, rewrites, renames and removes files in the shown directory: the
// records follow in place and in order, the cursored file keeps the cursor and the top of the
// view stays, the selection and its bytes follow, and so do the totals and the status panel.
TEST_F(WindowWatchTest, AnotherProcessesChangesReachTheRecordsInPlace) {
  FileWindowData* window = g_fileWindow1;
  Fill(window, 200);
  SetFileWindowView(window, 0x108008);  // the detail view, whose rows scroll up and down
  FileListModel* model = window->model;
  FileRecord* cursored = model->RecordNamed("f30.txt");
  FileRecord* selected = model->RecordNamed("f40.txt");
  FileRecord* renamed = model->RecordNamed("f45.txt");
  ASSERT_TRUE(cursored && selected && renamed);
  // As the user marks them: the last click leaves the cursor on f30.
  Click(window, static_cast<int>(selected->row));
  Click(window, static_cast<int>(renamed->row), Qt::ControlModifier);
  Click(window, static_cast<int>(cursored->row), Qt::ControlModifier);
  ASSERT_EQ(model->Cursored(), cursored);
  ASSERT_EQ(PanelField(ID_CURSORED_NAME), "f30.txt");
  QAbstractItemView* view = Container(window)->CurrentView();
  view->scrollTo(view->model()->index(static_cast<int>(cursored->row), 0), QAbstractItemView::PositionAtTop);
  ASSERT_GT(view->verticalScrollBar()->value(), 0);
  QSignalSpy resets(model, &QAbstractItemModel::modelReset);

  const std::string dir = drives_.Native('C', "DATA");
  Shell("cd '" + dir + "' && touch a_new.txt && printf 1234567890 > f30.txt && printf 12345678901234 > f40.txt && "
        "mv f45.txt z45.txt && rm f00.txt f01.txt && mkdir sub");

  std::vector<std::string> expected{"a_new.txt"};
  char name[16];
  for (int i = 2; i < 200; ++i)
    if (i != 45) expected.push_back((std::snprintf(name, sizeof name, "f%02d.txt", i), name));
  std::sort(expected.begin() + 1, expected.end());
  expected.push_back("z45.txt");
  ASSERT_TRUE(WaitUntil([&] { return Names(window) == expected && cursored->size == 10 && selected->size == 14; }))
      << ::testing::PrintToString(Names(window));
  EXPECT_EQ(resets.count(), 0);  // in place: no re-read
  EXPECT_EQ(model->Cursored(), cursored);
  EXPECT_EQ(window->currentRecord.load(), cursored);
  EXPECT_EQ(model->RecordNamed("z45.txt"), renamed);  // a rename keeps the record and its mark
  EXPECT_EQ(model->Selection().List(), (std::vector<FileRecord*>{cursored, selected, renamed}));
  EXPECT_EQ(model->Selection().Bytes(), cursored->allocatedSize + selected->allocatedSize + renamed->allocatedSize);
  EXPECT_EQ(view->indexAt(QPoint(1, 1)).row(), static_cast<int>(cursored->row));

  std::uint64_t bytes = 0;
  for (int i = 2; i < 200; ++i) bytes += i == 30 ? 10 : i == 40 ? 14 : i + 1;
  EXPECT_EQ(window->fileCount.load(), 199u);
  EXPECT_EQ(window->totalBytes.load(), bytes);
  EXPECT_EQ(TotalsOf(window), TotalsLine(199, bytes));
  EXPECT_EQ(PanelField(ID_CURSORED_NAME), "f30.txt");
  EXPECT_EQ(PanelField(ID_CURSORED_SIZE), " 10");

  // The cursored file itself renamed and then removed: the cursor goes with the record, then on.
  Shell("mv '" + dir + "/f30.txt' '" + dir + "/b30.txt'");
  ASSERT_TRUE(WaitUntil([&] { return PanelField(ID_CURSORED_NAME) == "b30.txt"; }));
  EXPECT_EQ(model->Cursored(), cursored);
  EXPECT_EQ(cursored->row, 1u);
  Shell("rm '" + dir + "/b30.txt'");
  ASSERT_TRUE(WaitUntil([&] { return model->RecordNamed("b30.txt") == nullptr; }));
  ASSERT_NE(model->Cursored(), nullptr);
  EXPECT_STREQ(model->Cursored()->name, "f02.txt");
  EXPECT_EQ(PanelField(ID_CURSORED_NAME), "f02.txt");
  EXPECT_EQ(TotalsOf(window), TotalsLine(198, bytes - 10));
}

// A burst of another process comes in updates at least the report interval apart, and a read of
// the window's own meanwhile shows no file twice.
TEST_F(WindowWatchTest, ABurstIsCoalescedAndAReadMeanwhileShowsNoFileTwice) {
  FileWindowData* window = g_fileWindow1;
  Fill(window, 3);
  FileListModel* model = window->model;
  std::vector<std::chrono::steady_clock::time_point> updates;
  auto spy = QObject::connect(model, &QAbstractItemModel::rowsInserted,
                              [&] { updates.push_back(std::chrono::steady_clock::now()); });
  const std::string dir = drives_.Native('C', "DATA");
  Shell("cd '" + dir + "' && (for i in 1 2 3; do seq -f b$i-%g.txt 400 | xargs touch; sleep 0.15; done) &");
  ASSERT_TRUE(WaitUntil([&] { return model->Count() == 1203; })) << model->Count();
  QObject::disconnect(spy);
  ASSERT_GE(updates.size(), 2u);
  for (std::size_t i = 1; i < updates.size(); ++i)
    EXPECT_GE(updates[i] - updates[i - 1], std::chrono::milliseconds(platform::kWatchReportInterval - 10)) << i;

  // Another burst, and halfway the program reads the window again, as after a job of its own.
  Shell("cd '" + dir + "' && (for i in 1 2 3 4 5; do seq -f c$i-%g.txt 400 | xargs touch; sleep 0.1; done) &");
  ASSERT_TRUE(WaitUntil([&] { return model->Count() > 1800; }));
  ReadDirectory(window);
  ASSERT_TRUE(WaitUntil([&] { return model->Count() == 3203; }, 10000)) << model->Count();
  QTest::qWait(2 * platform::kWatchReportInterval);
  const std::vector<std::string> names = Names(window);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(names.size(), 3203u);
  EXPECT_EQ(TotalsOf(window), TotalsLine(3203, 1 + 2 + 3));
}

// Where the system follows no more directories, a window keeps the way without watching (what
// another process changes shows after a Rescan) and says so once for the drive, however many
// windows read there. The limit is the user namespace's own: a child run of this test lowers it to
// none, so the machine's watches are untouched.
TEST_F(WindowWatchTest, WatchesRunOutTheWindowSaysSoOnceAndARescanShowsTheChanges) {
  constexpr const char* kChild = "CORVALIN_WATCH_LIMIT_CHILD";
  if (!std::getenv(kChild)) {
    if (std::system("unshare -U -r sh -c 'echo 0 > /proc/sys/user/max_inotify_watches' 2>/dev/null") != 0)
      GTEST_SKIP() << "no user namespace with a watch limit of its own here";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string run = std::string(kChild) + "=1 unshare -U -r sh -c "
                            "'echo 0 > /proc/sys/user/max_inotify_watches && exec \"$0\" --gtest_filter=\"$1\"' '" +
                            self + "' " + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                            "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    EXPECT_EQ(std::system(run.c_str()), 0) << "the child run failed: its output is above";
    return;
  }
  auto told = [] {
    char entries[10][128];
    CopyMessageHistory(MessageHistory::Warning, entries);
    int n = 0;
    for (const auto& entry : entries) n += std::string(entry).find("Drive C: the system can follow no more") == 0;
    return n;
  };
  FileWindowData* window = g_fileWindow1;
  Fill(window, 3);
  ASSERT_TRUE(WaitUntil([&] { return told() == 1; })) << told();
  CopyText(g_fileWindow2->directory, "C:\\DATA");
  CopyText(g_fileWindow2->driveRoot, "C:\\");
  ReadDirectory(g_fileWindow2);
  ReadDirectory(window);

  Shell("touch '" + drives_.Native('C', "DATA") + "/new.txt'");
  QTest::qWait(3 * platform::kWatchReportInterval);
  EXPECT_EQ(window->model->RecordNamed("new.txt"), nullptr) << "nothing follows the disk here";
  EXPECT_EQ(told(), 1) << "said once for the drive";
  ReadDirectory(window);
  EXPECT_TRUE(WaitUntil([&] { return window->model->RecordNamed("new.txt") != nullptr; }));
  EXPECT_EQ(TotalsOf(window), TotalsLine(4, 1 + 2 + 3));
}
