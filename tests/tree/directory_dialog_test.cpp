// The Modify Directory dialog's rules and buttons, and the Directory Info dialog's count, on real
// widgets over temporary drives.
#include <QAccessible>
#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "core/dialog_registry.h"
#include "core/worker.h"
#include "tree/directory_dialog.h"
#include "tree/directory_info.h"
#include "tree/target_dialogs.h"
#include "platform/dos.h"
#include "tree_fixture.h"

using PathList = std::vector<std::string>;

namespace {

// Each row gives the rules one set of flags and lists what must be offered. The default button ids
// match the actions: 2304 for rename, 2306 for remove, 2308 for removing files. Deleting a branch
// is offered in row 7 with default 0, so it is not the button that Enter presses.
TEST(DirectoryDialogRules, RenameEntry) {
  using In = RenameRulesInput;
  const struct {
    // Filled by position: the seven values follow the order in which RenameRulesInput declares its
    // flags, so reordering that struct would silently change the meaning of every row. Rows 2 and
    // 3 differ in the sixth flag alone, and it takes away both the file deletion and the notice.
    In in;
    bool rename, remove, removeFiles, removeBranch, entry;
    USHORT defaultButton;
    // A null pointer stands for no notice.
    const char* notice;
  } cases[] = {
      {{true, false, false, false, false, false, false}, 0, 0, 0, 0, 0, 0, "Directory of other window."},
      {{false, true, false, false, false, true, true}, 0, 0, 0, 0, 0, 0, nullptr},
      {{false, false, true, false, false, false, true}, 0, 0, 1, 0, 1, 2308, "Dir contains files!"},
      {{false, false, true, false, false, true, true}, 0, 0, 0, 0, 1, 0, nullptr},
      {{false, false, false, true, false, false, false}, 0, 0, 0, 0, 0, 0, nullptr},
      {{false, false, false, false, true, true, true}, 1, 0, 0, 0, 1, 2304, nullptr},
      {{false, false, false, false, false, false, false}, 0, 1, 0, 0, 1, 2306, nullptr},
      {{false, false, false, false, false, true, true}, 0, 0, 0, 1, 1, 0, "Dir contains subdirectories!"},
      {{false, false, false, false, false, false, true}, 0, 0, 1, 0, 1, 2308, "Dir contains files!"},
  };
  int row = 0;
  for (const auto& c : cases) {
    const RenameRulesResult r = RenameRules(c.in);
    EXPECT_EQ(r.rename, c.rename) << row;
    EXPECT_EQ(r.remove, c.remove) << row;
    EXPECT_EQ(r.removeFiles, c.removeFiles) << row;
    EXPECT_EQ(r.removeBranch, c.removeBranch) << row;
    EXPECT_EQ(r.entry, c.entry) << row;
    EXPECT_EQ(r.defaultButton, c.defaultButton) << row;
    // Null and empty text are treated as the same, so a row with nullptr also accepts an empty
    // notice.
    EXPECT_STREQ(r.notice ? r.notice : "", c.notice ? c.notice : "") << row;
    ++row;
  }
  // The fourth flag alone also sends the focus to the field for a new directory, a result the
  // table has no column for.
  EXPECT_TRUE(RenameRules({false, false, false, true, false, false, false}).focusCreate);
}

TEST(DirectoryDialogRules, MoveEntry) {
  EXPECT_FALSE(MoveRules({true, false, false, false, false}).entry);
  EXPECT_FALSE(MoveRules({false, false, true, false, false}).entry);
  // The fourth flag blocks both the entry and the move, and leaves creating a directory as the
  // place for the focus.
  const MoveRulesResult root = MoveRules({false, false, false, true, false});
  EXPECT_TRUE(!root.entry && !root.move && root.focusCreate);
  // With the fifth flag set the entry can be typed in but there is nothing to move yet; clearing
  // it, as in the next case, enables the move and makes it the default.
  const MoveRulesResult unchanged = MoveRules({false, false, false, false, true});
  EXPECT_TRUE(unchanged.entry && !unchanged.move);
  const MoveRulesResult changed = MoveRules({false, false, false, false, false});
  EXPECT_TRUE(changed.entry && changed.move && changed.defaultMove);
}

// Works on a real dialog through the numeric ids of its controls, with the tree's selection set
// directly in window 1's state. Open dialogs and workers are cleared before the base fixture takes
// its windows away.
class DirectoryDialogTest : public TreeTest {
 public:
  void TearDown() override {
    if (auto open = OpenDialogOfKind(DialogKind::Directory)) delete open->dialog, UnregisterDialog(open->dialog);
    if (auto open = OpenDialogOfKind(DialogKind::Information)) delete open->dialog, UnregisterDialog(open->dialog);
    // A count may still be running in the background; it must end before the windows and drives it
    // uses are torn down.
    EXPECT_TRUE(WaitForWorkers(10000));
    TreeTest::TearDown();
  }
  void Select(const char* path) {
    // The selection is two values, the record and the path text, and both are set so they agree.
    // If the path has no record, the assertion leaves before the text is changed.
    TreeStateOf(window1_).selectedRecord = FindTreeRecord(TreeStateOf(window1_).treeModel->Root(), path);
    ASSERT_NE(TreeStateOf(window1_).selectedRecord, nullptr);
    CopyText(TreeStateOf(window1_).treeDirectory, path);
  }
  // Reads an entry field or a label, whichever the id names; for anything else the result is
  // "<missing>", so a wrong id fails with a readable message instead of a crash.
  static std::string Text(HWND dialog, USHORT id) {
    if (auto* e = qobject_cast<QLineEdit*>(WinWindowFromID(dialog, id))) return e->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(WinWindowFromID(dialog, id))) return l->text().toStdString();
    return "<missing>";
  }
  // The id must exist, as the window is used without a check.
  static bool Enabled(HWND dialog, USHORT id) { return WinWindowFromID(dialog, id)->isEnabled(); }
  // What a screen reader reads of a control: its name and its description.
  static std::pair<std::string, std::string> Heard(HWND dialog, USHORT id) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(WinWindowFromID(dialog, id));
    return {a->text(QAccessible::Name).toStdString(), a->text(QAccessible::Description).toStdString()};
  }
  static void Type(HWND dialog, USHORT id, const char* text) {
    // setText sends textChanged but not textEdited, so the buttons follow a change in the field
    // however it is made.
    qobject_cast<QLineEdit*>(WinWindowFromID(dialog, id))->setText(QString::fromUtf8(text));
  }
  // click() does nothing on a disabled button, so a test checks Enabled first where that matters.
  static void Click(HWND dialog, USHORT id) { qobject_cast<QPushButton*>(WinWindowFromID(dialog, id))->click(); }
};

TEST_F(DirectoryDialogTest, FieldsFollowTheDirectoryAndTheButtonsDoTheirWork) {
  // One directory for each deletion case: DATA holds a file, EMPTY nothing, TREE a subdirectory.
  drives_.WriteFile('C', "DATA/A.TXT");
  drives_.MakeDir('C', "EMPTY");
  drives_.MakeDir('C', "TREE/SUB");
  OnDrive(window1_, 'C', "C:\\");
  OnDrive(window2_, 'D', "D:\\");
  Load(true, &window2_);
  Load(true, &window1_);
  Select("C:\\DATA");
  HWND dialog = OpenDirectoryDialog(&window1_, 2316);
  ASSERT_NE(dialog, nullptr);
  // The path is split over two fields: the parent directory in 2314 and the name itself in 2316.
  EXPECT_EQ(Text(dialog, 2314), "C:\\");
  EXPECT_EQ(Text(dialog, 2316), "DATA");
  EXPECT_TRUE(Enabled(dialog, 2308)) << "files only: Del *.*";
  // None of these may be enabled: removing needs an empty directory, the branch deletion needs
  // subdirectories, and renaming needs a changed name.
  EXPECT_FALSE(Enabled(dialog, 2306) || Enabled(dialog, 2310) || Enabled(dialog, 2304));
  EXPECT_EQ(Text(dialog, 2324), "Dir contains files!");
  // The notice's text is the name a screen reader gets, and "Notice" is its description, so the
  // message itself is read and not just the kind of control.
  EXPECT_EQ(Heard(dialog, 2324), (std::pair<std::string, std::string>("Dir contains files!", "Notice")));

  // A new name enables Rename alone; the old one brings the delete button back.
  Type(dialog, 2316, "DOCS");
  EXPECT_TRUE(Enabled(dialog, 2304));
  EXPECT_FALSE(Enabled(dialog, 2308));
  Type(dialog, 2316, "DATA");
  EXPECT_TRUE(Enabled(dialog, 2308));
  Type(dialog, 2316, "DOCS");
  Click(dialog, 2304);
  EXPECT_TRUE(std::filesystem::exists(drives_.Native('C', "DOCS/A.TXT")));
  EXPECT_EQ(Text(dialog, 2316), "DOCS");
  // After the rename the field and the directory agree again on "DOCS", so there is nothing left
  // to rename.
  EXPECT_FALSE(Enabled(dialog, 2304));

  // The tree selects another directory: the fields follow it.
  UpdateTargetDialogs("C:\\TREE");
  // UpdateTargetDialogs passes the new path to the open dialog, while Select sets the window's own
  // state; the test does both, so that field texts and selection match.
  Select("C:\\TREE");
  EXPECT_EQ(Text(dialog, 2316), "TREE");
  EXPECT_TRUE(Enabled(dialog, 2310));
  EXPECT_EQ(Text(dialog, 2324), "Dir contains subdirectories!");
  EXPECT_EQ(Heard(dialog, 2324).first, "Dir contains subdirectories!") << "the change is heard";
  Type(dialog, 2318, "NEW");
  EXPECT_TRUE(Enabled(dialog, 2312));
  Click(dialog, 2312);
  EXPECT_TRUE(std::filesystem::is_directory(drives_.Native('C', "TREE/NEW")));
  // The field is emptied after a success, ready for another name.
  EXPECT_EQ(Text(dialog, 2318), "");
  // DATA appears as DOCS and the new directory is in its sorted place, so both operations reached
  // the tree's records too.
  EXPECT_EQ(Paths(window1_), (PathList{"C:\\", "C:\\DOCS", "C:\\EMPTY", "C:\\TREE", "C:\\TREE\\NEW", "C:\\TREE\\SUB"}));

  // The drive root: nothing but Create.
  UpdateTargetDialogs("C:\\");
  Select("C:\\");
  for (USHORT id : {2302, 2304, 2306, 2308, 2310, 2314, 2316}) EXPECT_FALSE(Enabled(dialog, id)) << id;
  EXPECT_TRUE(Enabled(dialog, 2318));

  // Both windows' trees on one directory: hands off.
  UpdateTargetDialogs("C:\\EMPTY");
  Select("C:\\EMPTY");
  // The state is changed directly, which tells the dialog nothing; typing in the next line makes
  // it work out its rules again and notice the clash.
  CopyText(TreeStateOf(window2_).treeDirectory, "C:\\EMPTY");
  Type(dialog, 2316, "EMPTY2");
  EXPECT_EQ(Text(dialog, 2324), "Directory of other window.");
  // Even a changed name, EMPTY2, must not enable Rename while the other window's tree stands on
  // the same directory.
  for (USHORT id : {2302, 2304, 2306, 2308, 2310, 2316}) EXPECT_FALSE(Enabled(dialog, id)) << id;
}

class DirectoryInfoTest : public DirectoryDialogTest {
 public:
  // Opens the info dialog for a path and waits until the background count is done, so the fields
  // can be read at once. The dialog may be null; the caller checks it.
  HWND CountOf(const char* path) {
    CopyText(TreeStateOf(window1_).treeDirectory, path);
    HWND dialog = OpenDirectoryInfo(&window1_);
    EXPECT_TRUE(WaitForWorkers(10000));
    return dialog;
  }
  static bool Checked(HWND dialog, USHORT id) { return qobject_cast<QCheckBox*>(WinWindowFromID(dialog, id))->isChecked(); }
};

TEST_F(DirectoryInfoTest, CountsTheBranchAndShowsTheDirectory) {
  // Nine files of 5 bytes are 45 bytes, spread over TOP and its two subdirectories.
  for (const char* f : {"TOP/A/1", "TOP/A/2", "TOP/A/3", "TOP/B/1", "TOP/B/2", "TOP/B/3", "TOP/B/4", "TOP/X", "TOP/Y"})
    drives_.WriteFile('C', f, "12345");
  const int fd = open(drives_.Native('C', "TOP/B/SPARSE").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Extends the file to 5 * 2^30 = 5,368,709,120 bytes without writing data. That is more than 32
  // bits can hold, so a total cut to that width would show up.
  ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
  close(fd);
  FILESTATUS3 status{};
  status.attrFile = FILE_DIRECTORY | FILE_READONLY | FILE_HIDDEN;
  // The attributes come after the files, as a read-only directory might refuse new entries.
  ASSERT_EQ(DosSetPathInfo("C:\\TOP", FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
  OnDrive(window1_, 'C', "C:\\");

  HWND dialog = CountOf("C:\\TOP");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, 3704), "C:\\TOP");
  // A and B are counted and TOP itself is not; numbers are shown with a leading space.
  EXPECT_EQ(Text(dialog, 3702), " 2");
  EXPECT_EQ(Text(dialog, 3714), " 10");
  // 5,368,709,120 + 45 = 5,368,709,165, shown with separators.
  EXPECT_EQ(Text(dialog, 3716), " 5,368,709,165");
  const std::string allocated = Text(dialog, 3718);
  // Fewer than ten characters, with the leading space and separators, means less than a million: "
  // 999,999" has 8 and " 1,000,000" has 10.
  EXPECT_LT(allocated.size(), 10u) << allocated << ": a sparse file takes almost nothing";
  EXPECT_TRUE(Checked(dialog, 3706));
  EXPECT_TRUE(Checked(dialog, 3710));
  EXPECT_FALSE(Checked(dialog, 3708));
  // The directory's own date, with a two-digit year as the status panel shows it.
  FILESTATUS3 top{};
  ASSERT_EQ(DosQueryPathInfo("C:\\TOP", FIL_STANDARD, &top, sizeof top), NO_ERROR);
  char date[16];
  // The year field counts from 1980, so 2024 is stored as 44, and (44 + 80) % 100 gives 24.
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", int(top.fdateLastWrite.month), int(top.fdateLastWrite.day),
                (int(top.fdateLastWrite.year) + 80) % 100);
  EXPECT_EQ(Text(dialog, 3720), date);
  EXPECT_EQ(Text(dialog, 3722).size(), 5u);

  // Two requests: the second starts over and the first leaves nothing of its own.
  CopyText(TreeStateOf(window1_).treeDirectory, "C:\\TOP\\A");
  // No wait here on purpose: this count may still be running when the next request comes.
  OpenDirectoryInfo(&window1_);
  HWND again = CountOf("C:\\");
  // The open dialog is used again for the new path instead of a second one being opened.
  EXPECT_EQ(again, dialog);
  EXPECT_EQ(Text(dialog, 3704), "C:\\");
  // TOP, A and B; the root itself is not counted. Had the first request's results been added, the
  // 10 files below would be more.
  EXPECT_EQ(Text(dialog, 3702), " 3");
  EXPECT_EQ(Text(dialog, 3714), " 10");
  // A drive root shows no date or time of its own.
  EXPECT_EQ(Text(dialog, 3720), "n/a");
  EXPECT_EQ(Text(dialog, 3722), "n/a");
}

}  // namespace
