// Renaming the cursored file in place, over the status panel of a real main window on a
// temporary drive.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>

#include "core/commands.h"
#include "core/dialog_registry.h"
#include "fileops/rename_dialog.h"
#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "support/fs_scratch.h"
#include "../shell/window_fixture.h"

namespace {

namespace fs = std::filesystem;

class RenameTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUpActive();
    drives_.WriteFile('C', "DATA/alpha.txt", "a");
    drives_.WriteFile('C', "DATA/beta.txt", "b");
    CopyText(g_fileWindow1->directory, "C:\\DATA");
    CopyText(g_fileWindow1->driveRoot, "C:\\");
    ReadDirectory(g_fileWindow1);
    ASSERT_EQ(g_fileWindow1->model->Count(), 2u);
    ASSERT_STREQ(g_fileWindow1->model->Cursored()->name, "alpha.txt");
  }
  void TearDown() override {
    if (auto open = OpenDialogOfKind(DialogKind::Rename)) QTest::keyClick(Entry(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowFixture::TearDown();
  }
  static QLineEdit* Entry() {
    HWND dialog = g_windows->renameDialog;
    return dialog ? qobject_cast<QLineEdit*>(WinWindowFromID(dialog, ID_RENAME_ENTRY)) : nullptr;
  }
  static QPushButton* Button() {
    return qobject_cast<QPushButton*>(WinWindowFromID(g_windows->statusPanel, ID_RENAME_BUTTON));
  }
  // Opens the entry through the command, replaces the name and presses Enter.
  // The rename takes the file's selection away; the next one selects it again.
  void RenameTo(const char* name) {
    FileListModel* model = g_fileWindow1->model;
    model->SetEmphasis(model->Cursored(), CRA_SELECTED, true);
    ASSERT_TRUE(DispatchCommand(g_windows->client, 3068));
    ASSERT_NE(Entry(), nullptr);
    Entry()->selectAll();
    QTest::keyClicks(Entry(), name);
    QTest::keyClick(Entry(), Qt::Key_Return);
    EXPECT_EQ(g_windows->renameDialog, nullptr);
  }
  std::string Native(const char* name) { return drives_.Native('C', std::string("DATA/") + name); }
  std::string Info() const { return g_globals->infoText; }
  std::string Error() const { return g_globals->errorText; }
};

TEST_F(RenameTest, TheEntryCoversTheNameFieldAndTheButtonTheNameButton) {
  HWND panel = g_windows->statusPanel;
  ASSERT_TRUE(DispatchCommand(panel, 1010));
  ASSERT_NE(Entry(), nullptr);
  EXPECT_EQ(Entry()->text(), "alpha.txt");
  EXPECT_EQ(Entry()->maxLength(), 254);
  EXPECT_TRUE(Entry()->hasFocus());
  const QRect field = WinWindowFromID(panel, ID_CURSORED_NAME)->geometry();
  const QRect entry = g_windows->renameDialog->geometry();
  EXPECT_EQ(entry.left(), field.left());
  EXPECT_EQ(entry.top(), field.top() - 1);
  EXPECT_EQ(entry.height(), field.height() + 2);
  EXPECT_GE(entry.right(), field.right());
  HWND name = WinWindowFromID(panel, 1010);
  ASSERT_NE(Button(), nullptr);
  EXPECT_EQ(Button()->geometry(), name->geometry());
  EXPECT_EQ(Button()->text().toStdString(), "Re&name");
  EXPECT_FALSE(name->isVisible());
  // A wider main window lays the panel out again: the entry follows its field.
  frame_->resize(frame_->width() + 200, frame_->height());
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return WinWindowFromID(panel, ID_CURSORED_NAME)->geometry() != field && Button()->geometry() == name->geometry();
  }));
  EXPECT_EQ(g_windows->renameDialog->geometry().left(), WinWindowFromID(panel, ID_CURSORED_NAME)->geometry().left());
  // Editing shows whether the name differs; typing the old one back reads "Name".
  QTest::keyClick(Entry(), Qt::Key_End);
  QTest::keyClick(Entry(), Qt::Key_Backspace);
  EXPECT_EQ(Button()->text().toStdString(), "Rename");
  QTest::keyClicks(Entry(), "t");
  EXPECT_EQ(Button()->text().toStdString(), "Name");
  // A second Rename while it is open opens no second entry.
  QLineEdit* first = Entry();
  EXPECT_TRUE(DispatchCommand(g_windows->client, 3068));
  EXPECT_EQ(Entry(), first);
  // Esc leaves everything as it was and brings the Name button back.
  QTest::keyClick(Entry(), Qt::Key_Escape);
  EXPECT_EQ(g_windows->renameDialog, nullptr);
  EXPECT_TRUE(name->isVisible());
  EXPECT_TRUE(fs::exists(Native("alpha.txt")));
}

TEST_F(RenameTest, ANewNameChangesTheRecordInPlaceWithoutARead) {
  FileRecord* record = g_fileWindow1->model->Cursored();
  RenameTo("Gamma.TXT");
  EXPECT_EQ(Info(), "File name changed.");
  EXPECT_TRUE(fs::exists(Native("Gamma.TXT")));
  EXPECT_FALSE(fs::exists(Native("alpha.txt")));
  // The same record, in the same place, shows the new name; the panel follows.
  EXPECT_EQ(g_fileWindow1->model->RecordAt(0), record);
  EXPECT_STREQ(record->name, "Gamma.TXT");
  EXPECT_EQ(g_fileWindow1->model->data(g_fileWindow1->model->index(0), Qt::DisplayRole).toString(), "Gamma.TXT");
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, ID_CURSORED_NAME)), "Gamma.TXT");
  EXPECT_FALSE(record->emphasis & CRA_SELECTED);
  // A longer name widens the cells, so that it shows whole.
  const int before = ContainerOf(g_fileWindow1)->Names()->CellSize().width();
  RenameTo("gamma-with-a-much-longer-name.txt");
  EXPECT_GT(ContainerOf(g_fileWindow1)->Names()->CellSize().width(), before);
  RenameTo("Gamma.TXT");
  // A change of letter case alone is a rename too.
  RenameTo("gamma.txt");
  EXPECT_EQ(Info(), "File name changed.");
  EXPECT_TRUE(fs::exists(Native("gamma.txt")));
  EXPECT_FALSE(fs::exists(Native("Gamma.TXT")));
  // Confirming without an edit, after renames, changes nothing.
  g_fileWindow1->model->SetEmphasis(record, CRA_SELECTED, true);
  ASSERT_TRUE(DispatchCommand(g_windows->client, 3068));
  QTest::keyClick(Entry(), Qt::Key_Return);
  EXPECT_EQ(Info(), "File name not changed.");
}

TEST_F(RenameTest, NamesThatExistOrNameNoFileAreRefusedAndBothFilesStay) {
  FileRecord* record = g_fileWindow1->model->Cursored();
  RenameTo("beta.txt");
  EXPECT_EQ(Error(), "Error renaming file!");
  EXPECT_STREQ(record->name, "alpha.txt");
  EXPECT_EQ(testing_support::ReadAll(Native("alpha.txt")), "a");
  EXPECT_EQ(testing_support::ReadAll(Native("beta.txt")), "b");
  drives_.MakeDir('C', "DATA/dir");
  for (const char* name : {"..", ".", "sub/x.txt", "..\\x.txt", "dir"}) {
    g_globals->errorText[0] = '\0';
    RenameTo(name);
    EXPECT_FALSE(Error().empty()) << name;
    EXPECT_STREQ(record->name, "alpha.txt") << name;
  }
  EXPECT_TRUE(fs::exists(Native("alpha.txt")));
  EXPECT_TRUE(fs::is_empty(Native("dir")));
  // An emptied field is refused the same way.
  g_fileWindow1->model->SetEmphasis(record, CRA_SELECTED, true);
  ASSERT_TRUE(DispatchCommand(g_windows->client, 3068));
  Entry()->selectAll();
  QTest::keyClick(Entry(), Qt::Key_Delete);
  QTest::keyClick(Entry(), Qt::Key_Return);
  EXPECT_EQ(Error(), "A file name cannot be empty, \".\" or \"..\", nor hold / or \\.");
  EXPECT_TRUE(fs::exists(Native("alpha.txt")));
}

}  // namespace
