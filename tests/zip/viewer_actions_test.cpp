// The zip viewer's archive actions on a real main window: the dialogs, the workers, the real zip
// and unzip, and a test editor (a script that waits for a go file, then appends a line) started
// through the real launcher E.EXE.
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer_fixture.h"
#include "core/commands.h"
#include "core/dialog_registry.h"
#include "core/pause_strip.h"
#include "core/program_directory.h"
#include "core/settings_record.h"
#include "core/worker.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "support/child_recorder.h"
#include "support/run_holder.h"
#include "zip/archive_listing.h"
#include "launch/launch.h"
#include "zip/viewer_actions.h"
#include "zip/zip_viewer.h"
#include "tree/target_dialogs.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FakeTerminal;
using testing_support::RunHolder;
using testing_support::WaitUntil;
using testing_support::WriteProgram;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// a missing copy shows up as a failed comparison in the test.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Tests here share one shape: Open builds C:\DATA\t.zip and lists it, Select marks members,
// ViewerCommand starts an action, a dialog button is clicked, and the test waits for Idle. Results
// are then checked on two sides where it matters: Names reads the viewer's own records, while
// Members and Member ask the real unzip, so a list that was not re-read and an archive that was
// not written are told apart.
class ViewerActionsTest : public ZipViewerFixture {
 protected:
  // Open points the second file window at OUT, and the extract tests write into it.
  void SetUp() override {
    ZipViewerFixture::SetUp();
    drives_.MakeDir('C', "OUT");
  }

  // zip runs inside DATA, so relative arguments become the member names unchanged. The ASSERT
  // leaves this helper alone; the calling test runs on.
  void Zip(const QStringList& arguments) {
    const ToolRun zip = RunTool("/usr/bin/zip", arguments, drives_.Native('C', "DATA"));
    ASSERT_TRUE(zip.ok) << zip.errors;
  }
  // unzip's output; -p of a member keeps its bytes but for line ends, which the members here
  // end in.
  std::string Unzip(const QStringList& arguments) { return RunTool("/usr/bin/unzip", arguments).output; }
  // unzip reads the member argument as a pattern, so ask only for plain names here: "*.txt" would
  // print several members run together.
  std::string Member(const char* member) { return Unzip({"-p", Archive(), member}); }
  QString Archive() const { return QString::fromStdString(drives_.Native('C', "DATA/t.zip")); }
  // Sorted, because the archive keeps its members in the order they were packed while the tests
  // compare with a fixed list. In byte order "*.txt" comes before "a.txt".
  std::vector<std::string> Members() {
    std::vector<std::string> names;
    std::istringstream lines(Unzip({"-Z1", Archive()}));
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    std::sort(names.begin(), names.end());
    return names;
  }
  // The archive t.zip of the files (each holding its own name), listed in the viewer.
  ZipViewData* Open(const std::vector<std::string>& files, const QStringList& extra = {}) {
    // -nw turns off zip's own wildcard matching, so files really named "*.txt" or "[ab].txt" are
    // packed as such.
    QStringList arguments{"-q", "-nw", "t.zip"};
    for (const std::string& file : files) {
      // Each member is its name plus a line end, so its size is the length of the name plus one;
      // the byte totals expected in the Delete dialog rest on this.
      drives_.WriteFile('C', "DATA/" + file, file + "\n");
      arguments << QString::fromStdString(file);
    }
    // The extra arguments follow the names and may be options as well as further files that the
    // test itself has put into DATA.
    Zip(arguments + extra);
    // With the packed files gone from DATA, whatever a test later extracts or edits has to come
    // out of the archive. Files named in extra stay.
    for (const std::string& file : files) fs::remove(drives_.Native('C', "DATA/" + file));
    CopyText(window_->directory, "C:\\DATA");
    CopyText(window_->driveRoot, "C:\\");
    ReadDirectory(window_);
    // The second window gets its directory text but is not read here; a test that needs its
    // records calls ReadDirectory on it.
    FileWindowData* other = OtherFileWindowData(window_);
    CopyText(other->directory, "C:\\OUT");
    CopyText(other->driveRoot, "C:\\");
    EXPECT_TRUE(OpenZipViewer("C:\\DATA\\t.zip"));
    ZipViewData* viewer = OpenViewer();
    // The null check comes first because an EXPECT does not stop the function. The viewer may be
    // returned as null, so callers assert on it before use.
    EXPECT_TRUE(viewer && WaitUntil([&] { return !ZipViewerBusy(viewer); }, 20000));
    return viewer;
  }
  // A new file C:\DATA\new.txt, read into the window and selected there alone.
  void SelectNewFile() {
    drives_.WriteFile('C', "DATA/new.txt", "new\n");
    // The model has no record of the new file until the directory is read again.
    ReadDirectory(window_);
    for (ULONG row = 0; row < window_->model->Count(); ++row)
      if (std::string(window_->model->RecordAt(row)->name) == "new.txt")
        window_->model->SetEmphasis(window_->model->RecordAt(row), CRA_SELECTED | CRA_CURSORED, true);
  }
  static std::vector<std::string> Names(const ZipViewData* viewer) {
    std::vector<std::string> names;
    for (ULONG row = 0; row < ViewerRecordCount(viewer); ++row) names.push_back(ViewerRecord(viewer, row)->name);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Selects exactly the named members.
  static void Select(ZipViewData* viewer, const std::vector<std::string>& names) {
    // The viewer holds more than one tree view; the one wanted is recognised by its hidden first
    // column.
    QTreeView* view = nullptr;
    for (QTreeView* pane : viewer->dialog->findChildren<QTreeView*>())
      if (pane->isColumnHidden(0)) view = pane;
    ASSERT_NE(view, nullptr);
    QItemSelectionModel* selection = view->selectionModel();
    // Clearing first makes the selection exact. An empty list leaves nothing selected, and a name
    // the viewer does not hold is passed over silently, so a misspelt name shows only in what the
    // command does next.
    selection->clearSelection();
    // The row number serves both the viewer's records and the view's model, so the two must be in
    // the same order.
    for (ULONG row = 0; row < ViewerRecordCount(viewer); ++row)
      if (std::find(names.begin(), names.end(), ViewerRecord(viewer, row)->name) != names.end())
        selection->select(view->model()->index(int(row), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  static bool Idle(ZipViewData* viewer) { return !ZipViewerBusy(viewer); }
  static QPushButton* Button(HWND dialog, USHORT id) { return qobject_cast<QPushButton*>(WinWindowFromID(dialog, id)); }
  static std::string MessageLine() { return WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, 1064)); }
  static std::string StatusLine(const ZipViewData* viewer) {
    return WinQueryWindowText(WinWindowFromID(viewer->dialog, ID_ZIP_STATUS));
  }
  // This run's own part of the work directory.
  std::string RunPart() {
    std::string run;
    EXPECT_EQ(RunWorkDirectory(g_globals->workDirectory, run), NO_ERROR);
    return run;
  }
  std::vector<std::string> WorkDirectoryEntries() {
    std::vector<std::string> names;
    // Drops the drive and root and turns the slashes, as Native wants the drive apart: "C:\WORK\x"
    // becomes "WORK/x". This holds only while the work directory is on C:.
    std::string relative = RunPart().substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    for (const auto& entry : fs::directory_iterator(drives_.Native('C', relative)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The test editor behind E.EXE: waits for C:\go, then appends a line to the file.
  void UseTestEditor() {
    const std::string go = drives_.Native('C', "go");
    // The go file puts the end of an edit in the test's hands: the archive can be examined while
    // the editor still runs. The script edits the file given as its first argument.
    const std::string editor = WriteProgram(drives_, 'C', "test-editor",
                                            "while [ ! -e '" + go + "' ]; do sleep 0.05; done\n"
                                            "echo edited >> \"$1\"\n");
    ::setenv("VISUAL", editor.c_str(), 1);
    CopyText(g_settings->editor, "E.EXE");
    CopyText(g_settings->editSw, "");
  }
  // One go file serves every editor of the test, and it stays: an editor started after this call
  // does not wait at all.
  void ReleaseEditors() { drives_.WriteFile('C', "go", ""); }
  // Edit on the member; answers once the viewer is free again (the editor then waits).
  void Edit(ZipViewData* viewer, const char* member) {
    // An idle viewer does not mean a finished edit. The running editor is counted in
    // viewer->edits, so tests wait for that to reach 0 before they look for the edited text in the
    // archive.
    Select(viewer, {member});
    ViewerCommand(viewer, 2616);
    EXPECT_TRUE(WaitUntil([&] { return Idle(viewer); }, 20000));
  }

  FakeTerminal terminal_{drives_};
};

// The names are chosen to catch a member name being used as a pattern. Read that way, "[ab].txt"
// matches a.txt and not itself, so the wrong member would go; "*.txt" would match all four.
TEST_F(ViewerActionsTest, DeleteTakesTheSelectedMembersAloneWhateverTheirNames) {
  ZipViewData* viewer = Open({"a.txt", "[ab].txt", "*.txt", "keep.txt"});
  ASSERT_NE(viewer, nullptr);
  for (USHORT id : {2610, 2612, 2614, 2616, 2618, 2620}) EXPECT_TRUE(WinWindowFromID(viewer->dialog, id)->isEnabled()) << id;
  Select(viewer, {"[ab].txt"});
  ViewerCommand(viewer, 2614);
  auto dialog = OpenDialogOfKind(DialogKind::Delete);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(ViewerActionRunning(viewer));
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog->dialog, 1942)), "[ab].txt");
  EXPECT_FALSE(CloseZipViewer());  // busy while its dialog is open
  Button(dialog->dialog, 1955)->click();
  // Waiting for the count as well as for Idle makes sure that the list has been read again after
  // the member was removed.
  ASSERT_TRUE(WaitUntil([&] { return Idle(viewer) && ViewerRecordCount(viewer) == 3; }, 20000));
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"*.txt", "a.txt", "keep.txt"}));
  EXPECT_EQ(Members(), (std::vector<std::string>{"*.txt", "a.txt", "keep.txt"}));

  // Two selected: the other-selected text; Cancel leaves everything and frees the viewer.
  Select(viewer, {"*.txt", "keep.txt"});
  ViewerCommand(viewer, 2614);
  dialog = OpenDialogOfKind(DialogKind::Delete);
  ASSERT_TRUE(dialog);
  // The count leaves out the file named above it but the bytes cover both: "*.txt" and a line end
  // are 6, "keep.txt" and a line end are 9, together 15.
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog->dialog, 1944)), "1 other selected file (15 bytes)");
  Button(dialog->dialog, 1956)->click();
  // Cancel has to free the viewer within the click itself; nothing is waited for here.
  EXPECT_TRUE(Idle(viewer));
  EXPECT_EQ(Members().size(), 3u);
  // Nothing selected: 7134 and no dialog.
  Select(viewer, {});
  ViewerCommand(viewer, 2614);
  EXPECT_FALSE(OpenDialogOfKind(DialogKind::Delete));
  EXPECT_TRUE(Idle(viewer));
  // Shift+Del in the list is the same Delete.
  Select(viewer, {"a.txt"});
  // The key goes to the first tree view found, which need not be the pane that Select works in.
  QTreeView* list = viewer->dialog->findChildren<QTreeView*>().front();
  QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
  dialog = OpenDialogOfKind(DialogKind::Delete);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog->dialog, 1942)), "a.txt");
  Button(dialog->dialog, 1956)->click();
}

TEST_F(ViewerActionsTest, CreateMakesTheArchiveAndTheViewerShowsIt) {
  drives_.WriteFile('C', "DATA/one.txt", "one\n");
  CopyText(window_->directory, "C:\\DATA");
  CopyText(window_->driveRoot, "C:\\");
  ReadDirectory(window_);
  // With no archive name the viewer opens in create mode: there are no members to work on, so 2610
  // alone is enabled.
  ASSERT_TRUE(OpenZipViewer(nullptr));
  ZipViewData* viewer = OpenViewer();
  ASSERT_NE(viewer, nullptr);
  for (USHORT id : {2612, 2614, 2616, 2618, 2620}) EXPECT_FALSE(WinWindowFromID(viewer->dialog, id)->isEnabled()) << id;
  ASSERT_TRUE(WinWindowFromID(viewer->dialog, 2610)->isEnabled());
  // The later check for one.txt as sole member needs row 0 to be that file, so DATA should hold
  // nothing that is listed before it.
  window_->model->SetEmphasis(window_->model->RecordAt(0), CRA_SELECTED | CRA_CURSORED, true);
  ViewerCommand(viewer, 2610);
  auto dialog = OpenDialogOfKind(DialogKind::ViewerZip);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->dialog->windowTitle(), "Create \\noname00.zip");
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog->dialog, 2506)), "\\noname00.zip");
  // An archive still to be made takes the tree's directory.
  UpdateTargetDialogs("C:\\OUT");
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog->dialog, 2506)), "C:\\OUT\\noname00");
  // Typed without an extension; the title checked below shows that the job has added ".zip".
  WinSetDlgItemText(dialog->dialog, 2506, "C:\\DATA\\made");
  Button(dialog->dialog, 2514)->click();
  // All three conditions are needed: the job has ended, the viewer has left create mode, and the
  // new archive's one member is listed.
  ASSERT_TRUE(WaitUntil([&] { return Idle(viewer) && !viewer->createMode && ViewerRecordCount(viewer) == 1; }, 30000));
  EXPECT_EQ(viewer->dialog->windowTitle(), "C:\\DATA\\made.zip");
  EXPECT_EQ(Names(viewer), std::vector<std::string>{"one.txt"});
  EXPECT_EQ(static_cast<QPushButton*>(WinWindowFromID(viewer->dialog, 2610))->text(), "&Add");
  // Cancel of a second Add leaves the viewer free.
  ViewerCommand(viewer, 2610);
  dialog = OpenDialogOfKind(DialogKind::ViewerZip);
  ASSERT_TRUE(dialog);
  Button(dialog->dialog, 2516)->click();
  ASSERT_TRUE(WaitUntil([&] { return Idle(viewer) && WinWindowFromID(viewer->dialog, 2614)->isEnabled(); }, 20000));
}

// The cases fix that E.EXE is recognised in either letter case and with a path before it, and that
// it cannot wait when VISUAL is unset or empty. With VISUAL set to "vi" it can, and another
// program can without VISUAL.
TEST(EditorWait, OnlyTheDesktopsOpenerCannotWait) {
  Settings settings{};
  Settings* old = g_settings;
  // g_settings points at a local object until the last statement. The loop therefore uses EXPECT,
  // never ASSERT: an early return would leave the global pointing at a dead object and the
  // environment changed.
  g_settings = &settings;
  const char* visual = std::getenv("VISUAL");
  const char* editor = std::getenv("EDITOR");
  // The values are copied because setenv and unsetenv may invalidate what getenv returned.
  // Afterwards the two pointers serve only to tell whether the variable was set.
  const std::string keptVisual = visual ? visual : "", keptEditor = editor ? editor : "";
  const struct {
    const char* program;
    const char* visual;
    bool cannotWait;
  } cases[] = {{"E.EXE", nullptr, true}, {"e.exe", "", true}, {"E.EXE", "vi", false},
               {"C:\\TOOLS\\E.EXE", nullptr, true}, {"my-editor", nullptr, false}};
  for (const auto& c : cases) {
    CopyText(settings.editor, c.program);
    ::unsetenv("EDITOR");
    if (c.visual) ::setenv("VISUAL", c.visual, 1);
    else ::unsetenv("VISUAL");
    EXPECT_EQ(EditorCannotWait(), c.cannotWait) << c.program << " " << (c.visual ? c.visual : "(none)");
  }
  if (visual) ::setenv("VISUAL", keptVisual.c_str(), 1);
  else ::unsetenv("VISUAL");
  // No else is needed: the loop has already unset EDITOR, which is right if it was not set before.
  if (editor) ::setenv("EDITOR", keptEditor.c_str(), 1);
  g_settings = old;
}

// As a pattern "*.txt" would also bring out a.txt and docs/s.txt, so the exact list at the end
// proves that names are taken literally.
TEST_F(ViewerActionsTest, ExtractWritesOnlyTheSelectedMembers) {
  drives_.MakeDir('C', "DATA/docs");
  ZipViewData* viewer = Open({"docs/r.txt", "docs/s.txt", "*.txt", "a.txt"});
  ASSERT_NE(viewer, nullptr);
  Select(viewer, {"docs/r.txt", "*.txt"});
  ViewerCommand(viewer, 2612);
  auto dialog = OpenDialogOfKind(DialogKind::Unzip);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->dialog->windowTitle(), "Unzip - Select Target Path");
  auto* target = qobject_cast<QLineEdit*>(WinWindowFromID(dialog->dialog, 2526));
  ASSERT_NE(target, nullptr);
  // A target directory that does not exist keeps the start button disabled; naming an existing one
  // enables it again.
  target->setText("C:\\NOWHERE");
  EXPECT_FALSE(Button(dialog->dialog, 2534)->isEnabled());
  target->setText("C:\\OUT");
  WinSetDlgItemText(dialog->dialog, 2527, "-o");
  ASSERT_TRUE(Button(dialog->dialog, 2534)->isEnabled());
  Button(dialog->dialog, 2534)->click();
  ASSERT_TRUE(WaitUntil([&] { return Idle(viewer); }, 20000));
  std::vector<std::string> written;
  // Directories are skipped, so docs shows only through the path of its file, which also proves
  // that the member's path is kept below the target.
  for (const auto& entry : fs::recursive_directory_iterator(drives_.Native('C', "OUT")))
    if (!entry.is_directory()) written.push_back(fs::relative(entry.path(), drives_.Native('C', "OUT")).string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"*.txt", "docs/r.txt"}));
}

// An extract of many members shows the strip on the viewer with its count: Esc or the pause
// button holds unzip mid-way (the count stands still), Continue lets it end, Abort stops it.
TEST_F(ViewerActionsTest, TheStripPausesAndStopsAnExtractMidWay) {
  // Enough members that unzip is still at work when the pause arrives. Fewer could let the extract
  // end first, and the test would fail on the vanished strip.
  std::vector<std::string> files;
  for (int i = 0; i < 1500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%04d.txt", i);
    files.push_back(name);
  }
  ZipViewData* viewer = Open(files);
  ASSERT_NE(viewer, nullptr);
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "continue");
    // Emptied for each round, so that the files counted at the end are this round's own.
    fs::remove_all(drives_.Native('C', "OUT"));
    drives_.MakeDir('C', "OUT");
    Select(viewer, files);
    ViewerCommand(viewer, 2612);
    auto dialog = OpenDialogOfKind(DialogKind::Unzip);
    ASSERT_TRUE(dialog);
    qobject_cast<QLineEdit*>(WinWindowFromID(dialog->dialog, 2526))->setText("C:\\OUT");
    Button(dialog->dialog, 2534)->click();
    // The strip can be destroyed as soon as the extract ends. The QPointer then turns null, the
    // waits below stop early on it, and the ASSERT after them reports the failure instead of a
    // dangling pointer being used.
    QPointer<PauseStrip> strip;
    for (QObject* child : viewer->dialog->children())
      if (auto* found = dynamic_cast<PauseStrip*>(child)) strip = found;
    ASSERT_TRUE(strip);
    // A value above 0 means members are already being written, so the pause really falls in the
    // middle.
    ASSERT_TRUE(WaitUntil([&] { return !strip || strip->ProgressBar()->value() > 0; }, 20000));
    ASSERT_TRUE(strip);
    // Each round takes another way to pause: the strip's button before the abort, Esc in the
    // viewer before the continue.
    if (abort)
      strip->PauseButton()->click();
    else
      QTest::keyClick(viewer->dialog, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !strip || strip->AbortButton()->isVisible(); }, 10000));
    // The buttons show at once; the count stops once unzip is held.
    int held = -1;
    // Reads the count every 200 ms until two readings agree, for at most 50 tries or about 10
    // seconds. Starting from -1 forces at least one pass. The wait's condition never comes true,
    // which makes it a plain delay.
    for (int tries = 0; tries < 50 && strip && strip->ProgressBar()->value() != held; ++tries) {
      held = strip->ProgressBar()->value();
      WaitUntil([] { return false; }, 200);
    }
    ASSERT_TRUE(strip);
    // Below 1500 the extract was held part-way, not merely finished; the further 300 ms show that
    // the count has stopped for good.
    EXPECT_LT(held, 1500);
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(strip->ProgressBar()->value(), held);
    EXPECT_TRUE(OpenViewer() == viewer && ZipViewerBusy(viewer));
    (abort ? strip->AbortButton() : strip->ContinueButton())->click();
    ASSERT_TRUE(WaitUntil([&] { return Idle(viewer); }, 30000));
    std::size_t written = 0;
    for (const auto& entry : fs::directory_iterator(drives_.Native('C', "OUT"))) written += entry.is_regular_file();
    // How many files an aborted extract leaves depends on timing, so only the upper limit is
    // checked.
    if (abort)
      EXPECT_LT(written, 1500u);
    else
      EXPECT_EQ(written, 1500u);
  }
}

// One of the two members lies in a directory, so packing it back under its bare file name would
// show as an extra "r.txt" in the list.
TEST_F(ViewerActionsTest, TwoEditsAtOnceArePackedBackUnderTheirOwnNames) {
  drives_.MakeDir('C', "DATA/docs");
  UseTestEditor();
  ZipViewData* viewer = Open({"docs/r.txt", "top.txt", "other.txt"});
  ASSERT_NE(viewer, nullptr);
  Edit(viewer, "docs/r.txt");
  Edit(viewer, "top.txt");
  // Both edits are counted although the viewer is idle and took the second command while the first
  // editor was waiting.
  EXPECT_EQ(viewer->edits.load(), 2u);
  // The viewer stays while an editor runs.
  EXPECT_FALSE(CloseZipViewer());
  EXPECT_EQ(Member("docs/r.txt"), "docs/r.txt\n");
  ReleaseEditors();
  // The edits must have ended and the viewer must be free as well, since the checks below read
  // both the archive and the list.
  ASSERT_TRUE(WaitUntil([&] { return viewer->edits == 0 && Idle(viewer); }, 30000));
  EXPECT_EQ(Member("docs/r.txt"), "docs/r.txt\nedited\n");
  EXPECT_EQ(Member("top.txt"), "top.txt\nedited\n");
  EXPECT_EQ(Member("other.txt"), "other.txt\n");
  EXPECT_EQ(Members(), (std::vector<std::string>{"docs/r.txt", "other.txt", "top.txt"}));
  EXPECT_EQ(Names(viewer), Members());
  // Closing empties the work directory.
  EXPECT_TRUE(CloseZipViewer());
  EXPECT_TRUE(WorkDirectoryEntries().empty());
}

// Two runs with one program directory: each run's cleaning takes its own unpacked copies and
// those of runs that died, never the edit of a run that still lives.
TEST_F(ViewerActionsTest, ClosingTheViewerLeavesAnotherLiveRunsEdit) {
  ZipViewData* viewer = Open({"a.txt", "note.txt"});
  ASSERT_NE(viewer, nullptr);
  // Two further runs share this run's work directory, each holding an unpacked member; one will
  // end normally, the other will be killed.
  RunHolder editing({"edit", g_globals->workDirectory, "C:\\DATA\\t.zip", "note.txt"});
  RunHolder ending({"edit", g_globals->workDirectory, "C:\\DATA\\t.zip", "a.txt"});
  ASSERT_FALSE(editing.Made().empty());
  ASSERT_FALSE(ending.Made().empty());
  auto native = [&](std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return drives_.Native('C', path.substr(3));
  };
  // Two steps up from the copy lead to the run's part: from part/x/note.txt to part.
  const std::string copy = native(editing.Made()), part = fs::path(copy).parent_path().parent_path().string();
  ASSERT_EQ(ReadAll(copy), "note.txt\n");
  EXPECT_TRUE(CloseZipViewer());
  EXPECT_EQ(ReadAll(copy), "note.txt\n");
  // A run that ends takes its own part with it.
  const std::string endingPart = fs::path(native(ending.Made())).parent_path().parent_path().string();
  EXPECT_EQ(ending.Finish(), 0);
  EXPECT_FALSE(fs::exists(endingPart));
  // A run that dies leaves its part, which no one holds any more: the next start takes it, and
  // nothing of a live run.
  editing.Kill();
  const std::string own = native(RunPart());
  ASSERT_TRUE(fs::exists(part));
  // Exactly one: the killed run's part. The run that finished has already removed its own, and
  // this process still holds the third.
  EXPECT_EQ(RemoveDeadRunDirectories(g_globals->workDirectory), 1u);
  EXPECT_FALSE(fs::exists(part));
  EXPECT_TRUE(fs::is_directory(own));
}

// The program directory on no drive: the member copies are made all the same (named natively),
// and WorkDir, whose file window shows drives only, says which directory is on none.
TEST_F(ViewerActionsTest, AWorkDirectoryOnNoDriveStillServesEditAndWorkDirSaysWhy) {
  char outside[] = "/tmp/corvalin-nodrive-XXXXXX";
  ASSERT_NE(::mkdtemp(outside), nullptr);
  const std::string work = std::string(outside) + "/WORKDIR";
  ASSERT_TRUE(fs::create_directory(work));
  UseTestEditor();
  ZipViewData* viewer = Open({"a.txt"});
  ASSERT_NE(viewer, nullptr);
  // Changed only after the viewer is open, so that the copy made for the edit is what goes to the
  // directory outside the drives.
  CopyText(g_globals->workDirectory, work);
  Edit(viewer, "a.txt");
  ReleaseEditors();
  ASSERT_TRUE(WaitUntil([&] { return viewer->edits == 0 && Idle(viewer); }, 30000)) << StatusLine(viewer);
  EXPECT_EQ(Member("a.txt"), "a.txt\nedited\n") << StatusLine(viewer) << " / " << MessageLine();

  ViewerCommand(viewer, 2620);
  // The viewer stays open because its directory cannot be shown; when WorkDir succeeds, the viewer
  // closes.
  EXPECT_EQ(OpenViewer(), viewer);
  EXPECT_EQ(MessageLine(), "The work directory " + work + " is on no drive: no file window can show it.");
  EXPECT_TRUE(CloseZipViewer());
  // Here the run's part comes back as a native path, so it is used directly without converting a
  // drive letter.
  std::string run;
  ASSERT_EQ(RunWorkDirectory(work.c_str(), run), NO_ERROR);
  EXPECT_TRUE(fs::is_empty(run));
  RemoveRunWorkDirectory();
  fs::remove_all(outside);
}

// No go file is written: the edit must end through the failed start alone, leaving the member as
// it was.
TEST_F(ViewerActionsTest, AnEditorThatCannotStartEndsTheEditAtOnce) {
  CopyText(g_settings->editor, "C:\\no-such-editor");
  ZipViewData* viewer = Open({"a.txt"});
  ASSERT_NE(viewer, nullptr);
  Edit(viewer, "a.txt");
  ASSERT_TRUE(WaitUntil([&] { return viewer->edits == 0; }, 20000));
  EXPECT_EQ(Member("a.txt"), "a.txt\n");
}

TEST_F(ViewerActionsTest, ALinkToADirectoryOutsideIsNeverFollowed) {
  drives_.WriteFile('C', "OUTSIDE/kept.txt", "outside\n");
  const std::string outside = drives_.Native('C', "OUTSIDE");
  ASSERT_EQ(::symlink(outside.c_str(), drives_.Native('C', "DATA/out").c_str()), 0);
  UseTestEditor();
  // The go file exists from the start, so an editor opened by mistake would act at once and not
  // hold up the test.
  ReleaseEditors();
  // --symlinks makes zip store the link itself as a member, not what it points to.
  ZipViewData* viewer = Open({"plain.txt"}, {"--symlinks", "out"});
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(Members(), (std::vector<std::string>{"out", "plain.txt"}));
  // Both ways of unpacking a single member, browse and edit, have to refuse the link and say so in
  // the status line.
  for (USHORT command : {2618, 2616}) {
    Select(viewer, {"out"});
    ViewerCommand(viewer, command);
    ASSERT_TRUE(WaitUntil([&] { return Idle(viewer) && viewer->edits == 0; }, 20000));
    EXPECT_NE(StatusLine(viewer).find("symbolic link"), std::string::npos) << StatusLine(viewer);
  }
  EXPECT_TRUE(CloseZipViewer());
  EXPECT_EQ(ReadAll(outside + "/kept.txt"), "outside\n");
  // Still one entry: nothing was written through the link beside kept.txt.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  EXPECT_TRUE(WorkDirectoryEntries().empty());
}

TEST_F(ViewerActionsTest, BrowsingAnArchiveMemberOpensItInTheViewer) {
  drives_.WriteFile('C', "DATA/inside.txt", "inside\n");
  // inner.zip is packed first and then handed to Open as an extra argument, which makes it a
  // member of t.zip.
  Zip({"-q", "inner.zip", "inside.txt"});
  ZipViewData* viewer = Open({"readme.txt"}, {"inner.zip"});
  ASSERT_NE(viewer, nullptr);
  Select(viewer, {"inner.zip"});
  ViewerCommand(viewer, 2618);
  ASSERT_TRUE(WaitUntil([&] { return Idle(viewer) && Names(viewer) == std::vector<std::string>{"inside.txt"}; }, 20000));
  const std::string title = viewer->dialog->windowTitle().toStdString();
  // rfind with position 0 can match only at the very start, so this tests that the title begins
  // with the browse directory in this run's part.
  EXPECT_EQ(title.rfind(RunPart() + "\\browse-", 0), 0u) << title;
  EXPECT_NE(title.find("\\inner.zip"), std::string::npos) << title;
}

TEST_F(ViewerActionsTest, AFailedRepackSaysSoAndKeepsTheEditedCopy) {
  UseTestEditor();
  ZipViewData* viewer = Open({"a.txt"});
  ASSERT_NE(viewer, nullptr);
  Edit(viewer, "a.txt");
  const std::string dir = drives_.Native('C', "DATA");
  // Two calls, because Linux ignores MS_RDONLY when a bind mount is first made; only the remount
  // makes it read-only. DATA is then closed to zip, while the go file, in the drive's root, can
  // still be written.
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    ::umount(dir.c_str());
    // The editor is already waiting, so it is let go before the test is skipped.
    ReleaseEditors();
    GTEST_SKIP() << "no read-only bind mount here";
  }
  ReleaseEditors();
  // The outcome is kept and asserted only after the unmount; a failed ASSERT in between would
  // return with DATA still mounted read-only.
  const bool ended = WaitUntil([&] { return viewer->edits == 0; }, 30000);
  ::umount(dir.c_str());
  ASSERT_TRUE(ended);
  EXPECT_EQ(Member("a.txt"), "a.txt\n");
  const std::string status = StatusLine(viewer);
  // The path follows "kept as ", which is 8 characters long, and runs to the end of the status
  // text.
  const std::size_t at = status.find("kept as ");
  ASSERT_NE(at, std::string::npos) << status;
  // The copy named there holds the edit, and survives the viewer's closing.
  std::string kept = status.substr(at + 8);
  std::replace(kept.begin(), kept.end(), '\\', '/');
  kept = drives_.Native('C', kept.substr(3));
  EXPECT_EQ(ReadAll(kept), "a.txt\nedited\n");
  EXPECT_TRUE(CloseZipViewer());
  EXPECT_EQ(ReadAll(kept), "a.txt\nedited\n");
}

// Add writes the selection of the window the user turns to into the open archive: the archive
// field is the viewer's and no tree directory replaces it, and the archive's own window, where
// the archive stays selected, gives nothing.
TEST_F(ViewerActionsTest, AddTakesTheWindowTheUserChoosesIntoTheOpenArchive) {
  ZipViewData* viewer = Open({"a.txt"});
  ASSERT_NE(viewer, nullptr);
  FileWindowData* other = OtherFileWindowData(window_);
  drives_.WriteFile('C', "OUT/b1.txt", "b1\n");
  drives_.WriteFile('C', "OUT/b2.txt", "b2\n");
  ReadDirectory(other);
  ASSERT_EQ(other->model->Count(), 2u);
  // The archive itself is what the viewer was opened on: selected in its window.
  for (ULONG row = 0; row < window_->model->Count(); ++row)
    if (std::string(window_->model->RecordAt(row)->name) == "t.zip")
      window_->model->SetEmphasis(window_->model->RecordAt(row), CRA_SELECTED | CRA_CURSORED, true);
  ViewerCommand(viewer, 2610);
  // Whichever kind the dialog registered as, it is the one 2500 open.
  auto dialog = OpenDialogOfKind(DialogKind::ViewerZip);
  if (!dialog) dialog = OpenDialogOfKind(DialogKind::Zip);
  ASSERT_TRUE(dialog);
  HWND add = dialog->dialog;
  EXPECT_EQ(add->windowTitle(), "Add to C:\\DATA\\t.zip");
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(add, 2502)), "C:\\DATA\\t.zip");
  // The user turns to the other window (the tree follows it) and selects all there.
  ActivateFileWindow(other);
  UpdateTargetDialogs("C:\\OUT");
  UpdateFirstTargetDialog("C:\\OUT");
  std::vector<FileRecord*> all;
  for (ULONG row = 0; row < other->model->Count(); ++row) all.push_back(other->model->RecordAt(row));
  other->model->SetEmphasisOf(all.data(), ULONG(all.size()), CRA_SELECTED, true);
  // Lets pending events reach the dialog before its fields are read.
  QCoreApplication::processEvents();
  // The same call that changes the name of an archive still to be made leaves an existing
  // archive's name alone.
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(add, 2506)), "C:\\DATA\\t.zip");
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(add, 2502)), "C:\\OUT\\b1.txt");
  // Only the beginning is compared; the byte count is left open.
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(add, 2504)).rfind("1 other selected file (", 0), 0u)
      << WinQueryWindowText(WinWindowFromID(add, 2504));
  // The windows take clicks while the dialog is open: no operation is set up on either yet.
  EXPECT_EQ(BusyMark(*window_), OP_IDLE);
  EXPECT_EQ(BusyMark(*other), OP_IDLE);
  Button(add, 2514)->click();
  ASSERT_TRUE(WaitUntil([&] { return Idle(viewer) && ViewerRecordCount(viewer) == 3; }, 30000)) << MessageLine();
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"a.txt", "b1.txt", "b2.txt"}));
  EXPECT_EQ(Members(), (std::vector<std::string>{"a.txt", "b1.txt", "b2.txt"}));
  // The packing must not have fallen back to a new archive in the chosen window's directory.
  EXPECT_FALSE(fs::exists(drives_.Native('C', "OUT/noname00.zip")));
  EXPECT_EQ(other->model->FirstWithEmphasis(CRA_SELECTED), nullptr);
  EXPECT_EQ(BusyMark(*other), OP_IDLE);

  // Nothing selected anywhere: "~Zip" says so and the dialog stays for a choice.
  window_->model->SetEmphasisOf(all.data(), 0, CRA_SELECTED, false);
  // Clears both windows row by row, so that neither can supply files to the next Add.
  for (FileWindowData* w : {window_, other})
    for (ULONG row = 0; row < w->model->Count(); ++row) w->model->SetEmphasis(w->model->RecordAt(row), CRA_SELECTED, false);
  ViewerCommand(viewer, 2610);
  dialog = OpenDialogOfKind(DialogKind::ViewerZip);
  ASSERT_TRUE(dialog);
  QCoreApplication::processEvents();
  Button(dialog->dialog, 2514)->click();
  EXPECT_TRUE(OpenDialogOfKind(DialogKind::ViewerZip));
  EXPECT_EQ(MessageLine(), "No files selected.");
  Button(dialog->dialog, 2516)->click();
  EXPECT_TRUE(WaitUntil([&] { return Idle(viewer); }, 20000));
  EXPECT_EQ(Members().size(), 3u);
}

// The viewer's Add and the file window's Zip are one dialog 2500 each way round: whichever is
// open is brought forward and the other does not open beside it.
TEST_F(ViewerActionsTest, AddAndZipNeverOpenBesideEachOther) {
  ZipViewData* viewer = Open({"a.txt"});
  ASSERT_NE(viewer, nullptr);
  // With a file selected in the active window, Zip would have something to pack, so its refusal
  // below can only come from the open Add dialog.
  SelectNewFile();
  ActivateFileWindow(window_);

  ViewerCommand(viewer, 2610);
  auto add = OpenDialogOfKind(DialogKind::ViewerZip);
  ASSERT_TRUE(add);
  // The command counts as handled even though no second dialog opens.
  EXPECT_TRUE(DispatchCommand(g_windows->client, 3088));  // Alt+Z
  EXPECT_FALSE(OpenDialogOfKind(DialogKind::Zip));
  EXPECT_EQ(g_windows->zipDialog, nullptr);
  EXPECT_EQ(BusyMark(*window_), OP_IDLE) << "no operation set up on the window";
  ASSERT_TRUE(OpenDialogOfKind(DialogKind::ViewerZip));
  Button(add->dialog, 2516)->click();
  ASSERT_TRUE(WaitUntil([&] { return Idle(viewer); }, 20000));

  EXPECT_TRUE(DispatchCommand(g_windows->client, 3088));
  auto zip = OpenDialogOfKind(DialogKind::Zip);
  ASSERT_TRUE(zip);
  ViewerCommand(viewer, 2610);
  EXPECT_FALSE(OpenDialogOfKind(DialogKind::ViewerZip));
  // The refused Add must not leave the viewer marked as busy.
  EXPECT_TRUE(Idle(viewer));
  Button(zip->dialog, 2516)->click();
  EXPECT_FALSE(OpenDialogOfKind(DialogKind::Zip));
  EXPECT_EQ(BusyMark(*window_), OP_IDLE);
}

TEST_F(ViewerActionsTest, AddPacksTheWindowsSelectionAndWorkDirShowsEveryMember) {
  ZipViewData* viewer = Open({"a.txt"});
  ASSERT_NE(viewer, nullptr);
  SelectNewFile();
  ViewerCommand(viewer, 2610);
  auto dialog = OpenDialogOfKind(DialogKind::ViewerZip);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->dialog->windowTitle(), "Add to C:\\DATA\\t.zip");
  EXPECT_TRUE(ViewerActionRunning(viewer));
  Button(dialog->dialog, 2514)->click();
  ASSERT_TRUE(WaitUntil([&] { return Idle(viewer) && ViewerRecordCount(viewer) == 2; }, 30000));
  EXPECT_EQ(Names(viewer), (std::vector<std::string>{"a.txt", "new.txt"}));

  // Fetched before the command, since the directory is expected in the window that was not the
  // active one at that moment.
  FileWindowData* other = OtherFileWindowData(ActiveFileWindowData());
  ViewerCommand(viewer, 2620);
  ASSERT_TRUE(WaitUntil([&] { return OpenViewer() == nullptr; }, 20000)) << MessageLine();
  ASSERT_TRUE(WaitUntil([&] { return std::string(other->directory).find(RunPart() + "\\all-") == 0; }, 20000))
      << other->directory << " / " << OtherFileWindowData(other)->directory << " " << MessageLine();
  std::string shown = std::string(other->directory).substr(3);
  std::replace(shown.begin(), shown.end(), '\\', '/');
  // new.txt was added in this test, so finding it here shows that the unpacked members come from
  // the changed archive.
  EXPECT_EQ(ReadAll(drives_.Native('C', shown + "/new.txt")), "new\n");
  // Lets the workers end before the fixture they may still be using is torn down.
  EXPECT_TRUE(WaitForWorkers(5000));
}

}  // namespace
