// The zip viewer over archives made by the real zip, archives no one here made, and files that
// are no archive; the listing runs the real unzip.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QListView>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <dirent.h>
#include <cstdio>
#include <string>
#include <vector>

#include "viewer_fixture.h"
#include "support/child_recorder.h"
#include "core/dialog_registry.h"
#include "core/system_menu.h"
#include "core/worker.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "shell/command_table.h"
#include "zip/archive_listing.h"
#include "launch/launch.h"
#include "zip/zip_viewer.h"

namespace {

using testing_support::WaitUntil;

// Entries of a native directory.
int opendir_count(const std::string& path) {
  int n = 0;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") ++n;
    ::closedir(dir);
  }
  return n;
}

std::string Loaded(USHORT id) {
  char text[128] = "";
  WinLoadMessage(0, nullptr, id, sizeof text, text);
  return text;
}

class ZipViewerTest : public ZipViewerFixture {
 protected:
  // Runs the real zip in C:\DATA.
  void Zip(const QStringList& arguments, const std::string& input = "") {
    const ToolRun zip = RunTool("/usr/bin/zip", arguments, drives_.Native('C', "DATA"), input);
    ASSERT_TRUE(zip.ok) << zip.errors;
  }
  static std::string StatusLine(const ZipViewData* viewer) {
    return WinQueryWindowText(WinWindowFromID(viewer->dialog, ID_ZIP_STATUS));
  }
  static std::string MessageLine() { return WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, 1064)); }
  // The three members of the first check: a name with '%' and a blank, one in a subdirectory
  // (deflated), one stored, and a member comment.
  void MakeThree() {
    drives_.WriteFile('C', "DATA/a 50%.txt", "hello\n");
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += std::to_string(i) + "\n";
    drives_.WriteFile('C', "DATA/sub/b.txt", lines);
    drives_.WriteFile('C', "DATA/c.bin", "x");
    Zip({"-q", "three.zip", "a 50%.txt", "sub/b.txt"});
    Zip({"-q", "-0", "three.zip", "c.bin"});
    Zip({"-q", "-c", "three.zip", "c.bin"}, "a member comment\n");
    extracted_ = 6 + lines.size() + 1;
  }

  std::uint64_t extracted_ = 0;
};

TEST_F(ZipViewerTest, EnterOnAnArchiveListsItsMembersWithTheTotals) {
  MakeThree();
  // A blank in the archive's name: the window hands the path on in double quotes.
  ASSERT_EQ(::rename(drives_.Native('C', "DATA/three.zip").c_str(), drives_.Native('C', "DATA/the three.zip").c_str()), 0);
  ZipViewData* viewer = Enter("the three.zip");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->dialog->windowTitle().toStdString(), "C:\\DATA\\the three.zip");
  // By name (the Sort setting's default), the '/' kept.
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"a 50%.txt", "c.bin", "sub/b.txt"}));
  std::uint64_t archived = 0;
  for (ULONG row = 0; row < 3; ++row) archived += ViewerRecord(viewer, row)->archivedSize;
  EXPECT_EQ(viewer->extractedTotal, extracted_);
  EXPECT_EQ(viewer->archivedTotal, archived);
  EXPECT_STREQ(ViewerRecord(viewer, 1)->method, "Stored");
  EXPECT_EQ(StatusLine(viewer), ArchiveTotalsText(3, extracted_, archived));
  EXPECT_NE(StatusLine(viewer).find("   3  Files  -   3,"), std::string::npos) << StatusLine(viewer);
  // A screen reader names the member list in either view.
  QStringList lists;
  QWidget* container = WinWindowFromID(viewer->dialog, 2606);
  ASSERT_NE(container, nullptr);
  for (QAbstractItemView* view : container->findChildren<QAbstractItemView*>())
    if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
      lists << QAccessible::queryAccessibleInterface(view)->text(QAccessible::Name);
  lists.sort();
  EXPECT_EQ(lists.join(", ").toStdString(), "Archive members, Member details, Member names");
  // While it is open the main window cannot be closed.
  EXPECT_FALSE(SystemMenuItemEnabled(g_windows->frame, SC_CLOSE));
  EXPECT_TRUE(CloseZipViewer());
  EXPECT_EQ(OpenViewer(), nullptr);
  EXPECT_EQ(g_windows->zipViewer, nullptr);
  EXPECT_TRUE(SystemMenuItemEnabled(g_windows->frame, SC_CLOSE));
}

TEST_F(ZipViewerTest, ArchivesNoOneHereMadeShowEveryMember) {
  std::vector<std::string> found;
  for (const char* directory : {"/usr/share/java", "/usr/lib/python3/dist-packages"})
    if (DIR* d = opendir(directory)) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && (name.ends_with(".jar") || name.ends_with(".whl"))) found.push_back(std::string(directory) + "/" + name);
      }
      closedir(d);
    }
  if (found.empty()) GTEST_SKIP() << "no jar or wheel on this machine";
  // Its own count, from the archiver in another mode.
  const ToolRun count = RunTool("/usr/bin/unzip", {"-Z1", QString::fromStdString(found.front())});
  ASSERT_TRUE(count.ok) << count.errors;
  const int members = QString::fromStdString(count.output).split('\n', Qt::SkipEmptyParts).size();
  ASSERT_GT(members, 0);
  ASSERT_TRUE(QFile::copy(QString::fromStdString(found.front()), QString::fromStdString(drives_.Native('C', "DATA/system.zip"))));
  ZipViewData* viewer = Enter("system.zip");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(ViewerRecordCount(viewer), static_cast<ULONG>(members)) << found.front();
  EXPECT_EQ(StatusLine(viewer), ArchiveTotalsText(members, viewer->extractedTotal, viewer->archivedTotal));
}

TEST_F(ZipViewerTest, WhatIsNoCompleteArchiveSaysSoAndNeverShowsTotals) {
  MakeThree();
  drives_.WriteFile('C', "DATA/text.zip", "just some text\n");
  drives_.WriteFile('C', "DATA/empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  // The second central header's signature broken: unzip lists the first member, then stops.
  std::string bytes;
  {
    QFile file(QString::fromStdString(drives_.Native('C', "DATA/three.zip")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    bytes = file.readAll().toStdString();
  }
  const std::size_t first = bytes.find("PK\x01\x02"), second = bytes.find("PK\x01\x02", first + 4);
  ASSERT_NE(second, std::string::npos);
  bytes.replace(second, 4, "XXXX");
  drives_.WriteFile('C', "DATA/damaged.zip", bytes);
  // Cut short (a download that broke off): it begins as a zip but has no central directory.
  drives_.WriteFile('C', "DATA/truncated.zip", bytes.substr(0, first / 2));
  const struct {
    const char* name;
    std::string text;
    ULONG records;
  } cases[] = {
      {"text.zip", Loaded(7158), 0},
      {"empty.zip", Loaded(7224), 0},
      {"damaged.zip", "1 files read: the archive is damaged and the list may be incomplete.", 1},
      {"truncated.zip", "0 files read: the archive is damaged and the list may be incomplete.", 0},
  };
  for (const auto& c : cases) {
    ZipViewData* viewer = Enter(c.name);
    ASSERT_NE(viewer, nullptr) << c.name;
    EXPECT_EQ(ViewerRecordCount(viewer), c.records) << c.name;
    EXPECT_EQ(viewer->complete != 0, std::string(c.name) == "empty.zip") << c.name;
    EXPECT_TRUE(WaitUntil([&] { return MessageLine().find(c.text) != std::string::npos; })) << c.name << ": " << MessageLine();
    if (std::string(c.name) == "empty.zip") {
      EXPECT_EQ(StatusLine(viewer), ArchiveTotalsText(0, 0, 0));
    } else {
      EXPECT_EQ(StatusLine(viewer), c.text) << c.name;
    }
    // With no members only Add could work; the entry commands are off.
    EXPECT_EQ(WinWindowFromID(viewer->dialog, 2618)->isEnabled(), c.records > 0) << c.name;
  }
  // A file that went away between the listing of the directory and Enter.
  Cursor("text.zip");
  ::unlink(drives_.Native('C', "DATA/text.zip").c_str());
  OpenCursoredFile(window_);
  ZipViewData* viewer = OpenViewer();
  ASSERT_TRUE(WaitUntil([&] { return !ZipViewerBusy(viewer); }, 20000));
  EXPECT_NE(StatusLine(viewer).find("was not found"), std::string::npos) << StatusLine(viewer);
  EXPECT_EQ(ViewerRecordCount(viewer), 0u);
}

TEST_F(ZipViewerTest, NoUnzipWhereZipPathPointsOpensNothing) {
  MakeThree();
  CopyText(g_settings->zipPath, drives_.Native('C', "PROG"));  // a directory without the archivers
  Cursor("three.zip");
  OpenCursoredFile(window_);
  EXPECT_EQ(OpenViewer(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return MessageLine().find(Loaded(7156)) != std::string::npos; })) << MessageLine();
}

TEST_F(ZipViewerTest, ARunningListingKeepsTheViewerOpenAndTakesNoOtherArchive) {
  MakeThree();
  Cursor("three.zip");
  OpenCursoredFile(window_);
  ZipViewData* viewer = OpenViewer();
  ASSERT_NE(viewer, nullptr);
  // The listing's end reaches the viewer only through the GUI thread, which is here: it runs.
  ASSERT_TRUE(ZipViewerBusy(viewer));
  EXPECT_FALSE(CloseZipViewer());
  QTest::keyClick(viewer->dialog, Qt::Key_Escape);
  viewer->dialog->close();
  EXPECT_EQ(OpenViewer(), viewer);
  EXPECT_FALSE(OpenZipViewer("C:\\DATA\\three.zip"));
  EXPECT_TRUE(WaitUntil([&] { return MessageLine().find(Loaded(7228)) != std::string::npos; })) << MessageLine();
  ASSERT_TRUE(WaitUntil([&] { return !ZipViewerBusy(viewer); }, 20000));
  EXPECT_EQ(ViewerRecordCount(viewer), 3u);
  QTest::keyClick(viewer->dialog, Qt::Key_Escape);
  EXPECT_EQ(OpenViewer(), nullptr);
}

TEST_F(ZipViewerTest, SortSelectionAndMemberEnter) {
  drives_.WriteFile('C', "DATA/b.txt", std::string(300, 'b'));
  drives_.WriteFile('C', "DATA/A.DAT", std::string(100, 'a'));
  drives_.WriteFile('C', "DATA/c.exe", std::string(200, 'c'));
  Zip({"-q", "-0", "s.zip", "b.txt", "c.exe", "A.DAT"});
  ZipViewData* viewer = Enter("s.zip");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"A.DAT", "b.txt", "c.exe"}));
  ViewerCommand(viewer, 3112);
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"A.DAT", "c.exe", "b.txt"}));
  ViewerCommand(viewer, 3114);
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"A.DAT", "c.exe", "b.txt"}));
  ViewerCommand(viewer, 3118);  // the archive's own order, from the archiver again
  ASSERT_TRUE(WaitUntil([&] { return !ZipViewerBusy(viewer); }, 20000));
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"b.txt", "c.exe", "A.DAT"}));

  // Ctrl+/ selects all, Ctrl+\ deselects; two selected show their count and bytes.
  // The detail view's right pane, where the columns after the name are.
  QAbstractItemView* view = nullptr;
  for (QTreeView* pane : viewer->dialog->findChildren<QTreeView*>())
    if (pane->isColumnHidden(0)) view = pane;
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_Slash, Qt::ControlModifier);
  EXPECT_EQ(viewer->selectedCount, 3u);
  EXPECT_EQ(StatusLine(viewer), "Selected 3 file(s)...");
  QTest::keyClick(view, Qt::Key_Backslash, Qt::ControlModifier);
  EXPECT_EQ(viewer->selectedCount, 0u);
  EXPECT_EQ(StatusLine(viewer), ArchiveTotalsText(3, 600, 600));
  QItemSelectionModel* selection = view->selectionModel();
  selection->select(view->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->select(view->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(StatusLine(viewer), "   2 files  -   400 bytes selected");

  // The views: the choice is remembered for the next viewer.
  ViewerCommand(viewer, 3178);
  EXPECT_EQ(g_settings->zipView, 0x100011u);
  EXPECT_FALSE(view->isVisible());
  ViewerCommand(viewer, 3180);
  EXPECT_EQ(g_settings->zipView & 0xF, 8u);
  EXPECT_TRUE(view->isVisible());

  // Enter on a program member: the warning, nothing started; on another: it is browsed from a
  // copy in a directory of its own in the work directory.
  selection->select(view->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ViewerCommand(viewer, 0);
  EXPECT_TRUE(WaitUntil([&] { return MessageLine() == Loaded(7229); })) << MessageLine();
  EXPECT_EQ(opendir_count(drives_.Native('C', "PROG/WORKDIR")), 0);
  const std::string viewed = drives_.Native('C', "viewed");
  CopyText(g_settings->viewer,
           testing_support::WriteProgram(drives_, 'C', "viewer", "cat \"$1\" > '" + viewed + "'\n").c_str());
  selection->select(view->model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const std::string member = ViewerRecord(viewer, 0)->name;
  ViewerCommand(viewer, 0);
  EXPECT_TRUE(WaitUntil([&] { return !ZipViewerBusy(viewer) && ::access(viewed.c_str(), F_OK) == 0; }, 20000));
  EXPECT_EQ(opendir_count(drives_.Native('C', "PROG/WORKDIR")), 1) << member;
}

// The detail view's halves are one list: one cursor, one selection and one vertical position,
// whichever half takes the key; in extended selection the selection follows the cursor.
TEST_F(ZipViewerTest, TheDetailHalvesMoveAsOneAndTheSelectionFollowsTheCursor) {
  QStringList names{"-q", "-0", "x.zip"};
  for (const char* name : {"x1.txt", "x2.txt", "x[12].txt"}) {
    drives_.WriteFile('C', std::string("DATA/") + name, name);
    names << name;
  }
  // Enough members before them that the last rows lie below the first page.
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    drives_.WriteFile('C', std::string("DATA/") + name, name);
    names << name;
  }
  Zip(names);
  ZipViewData* viewer = Enter("x.zip");
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(ViewerRecordCount(viewer), 63u);
  ASSERT_EQ(Names(viewer).back(), "x[12].txt");
  QTreeView* left = nullptr;
  QTreeView* right = nullptr;
  for (QTreeView* pane : viewer->dialog->findChildren<QTreeView*>()) (pane->isColumnHidden(0) ? right : left) = pane;
  ASSERT_TRUE(left && right);
  ASSERT_TRUE(right->isVisible());
  const int last = 62;
  auto selected = [&] {
    std::vector<int> rows;
    for (const std::string& name : SelectedMembers(viewer)) {
      const std::vector<std::string> all = Names(viewer);
      rows.push_back(int(std::find(all.begin(), all.end(), name) - all.begin()));
    }
    return rows;
  };
  // Both halves show the cursor's row at the same height.
  auto together = [&](int row) {
    EXPECT_EQ(left->currentIndex().row(), row);
    EXPECT_EQ(right->currentIndex().row(), row);
    EXPECT_EQ(left->verticalScrollBar()->value(), right->verticalScrollBar()->value());
    const QRect inLeft = left->visualRect(left->model()->index(row, 0));
    const QRect inRight = right->visualRect(right->model()->index(row, 1));
    EXPECT_TRUE(left->viewport()->rect().contains(inLeft)) << row;
    EXPECT_TRUE(right->viewport()->rect().contains(inRight)) << row;
    EXPECT_EQ(inLeft.top(), inRight.top()) << row;
  };
  const struct {
    QTreeView* pane;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int cursor;
    std::vector<int> selection;
  } steps[] = {
      {right, Qt::Key_Down, Qt::NoModifier, 1, {1}},
      {right, Qt::Key_End, Qt::NoModifier, last, {last}},
      {right, Qt::Key_Up, Qt::ShiftModifier, last - 1, {last - 1, last}},
      {left, Qt::Key_Home, Qt::NoModifier, 0, {0}},
      {left, Qt::Key_PageDown, Qt::NoModifier, -1, {}},  // somewhere below: checked as a move
      {left, Qt::Key_End, Qt::NoModifier, last, {last}},
      {right, Qt::Key_Up, Qt::ControlModifier, last - 1, {last}},  // Ctrl moves the cursor only
  };
  right->setFocus();
  ViewerCommand(viewer, 0);  // nothing selected yet: Enter does nothing
  for (const auto& step : steps) {
    QTest::keyClick(step.pane, step.key, step.modifiers);
    QCoreApplication::processEvents();
    const int cursor = right->currentIndex().row();
    if (step.cursor >= 0) {
      EXPECT_EQ(cursor, step.cursor) << "key " << step.key;
      EXPECT_EQ(selected(), step.selection) << "key " << step.key;
    } else {
      EXPECT_GT(cursor, 0);
      EXPECT_EQ(selected(), std::vector<int>{cursor});
    }
    together(cursor);
  }
  // What Delete would propose is the member under the cursor.
  QTest::keyClick(right, Qt::Key_End);
  EXPECT_EQ(SelectedMembers(viewer), std::vector<std::string>{"x[12].txt"});
  // Multiple selection: the cursor moves alone.
  ViewerCommand(viewer, 3106);
  QTest::keyClick(right, Qt::Key_Home);
  together(0);
  EXPECT_EQ(SelectedMembers(viewer), std::vector<std::string>{"x[12].txt"});
}

TEST_F(ZipViewerTest, ZipViewOnAFileThatIsNoArchiveOpensAnEmptyViewerToCreateOne) {
  drives_.WriteFile('C', "DATA/README.TXT", "text\n");
  Cursor("README.TXT");
  ASSERT_TRUE(RunCommandTable(3089));
  ZipViewData* viewer = OpenViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->dialog->windowTitle(), "Create Zip File");
  EXPECT_EQ(static_cast<QPushButton*>(WinWindowFromID(viewer->dialog, 2610))->text(), "&Create");
  for (USHORT id : {2620, 2618, 2612, 2616, 2614}) EXPECT_FALSE(WinWindowFromID(viewer->dialog, id)->isEnabled()) << id;
  EXPECT_TRUE(TableCommandAvailable(3089));
}

}  // namespace
