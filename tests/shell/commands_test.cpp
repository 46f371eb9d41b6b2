// The command table, the menu bar with its run-time states and the accelerator keys, on the
// main window as start-up builds it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QTreeView>
#include "filewin/file_container.h"
#include "core/commands.h"
#include "support/busy.h"
#include "shell/background_threads.h"
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <set>
#include <vector>

#include "core/app_records.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "core/menu_items.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "platform/app_heap.h"
#include "platform/dos.h"
#include "platform/drive_info.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "resources/accelerators.h"
#include "resources/menus.h"
#include "settings/settings.h"
#include "tree/tree_pane.h"
#include "shell/command_table.h"
#include "shell/main_frame.h"
#include "shell/menus.h"
#include "shell/pane_layout.h"
#include "shell/startup.h"
#include "messages/messages.h"
#include "tree/drive_pane.h"
#include "support/child_recorder.h"
#include "support/temp_drives.h"
#include "support/wait.h"
#include "tree/tree_state.h"
#include "zip/zip_viewer.h"

namespace {

// Drives the real main window through commands, keys and menus, and checks what reaches the
// dispatcher, how menu items are shown and what the commands change. Each test gets fresh global
// records, temporary drives C: and D: and a newly loaded window; the shared state is the set of g_
// globals, which tests write directly to stage a situation. A command observer notes dispatched
// ids in seen_. Menu checks first set the records, then call the update function, then read the
// items. Tests that mark a window busy have to clear the mark before they end.
class CommandsTest : public ::testing::Test {
 protected:
  // The order matters: the heap and global records come first because the later steps write into
  // them, the settings are loaded before the window that is built from them, and the observer is
  // set last so that nothing from start-up lands in seen_.
  void SetUp() override {
    // Registers the fixture's own heap as the program heap before records are created from it, so
    // every test starts with its own memory.
    platform::SetProgramHeap(&heap_);
    ASSERT_TRUE(CreateGlobalRecords(heap_));
    drives_.MakeDir('C', "PROG");
    // The two files differ in size, 1 and 2 bytes, which gives the sort and selection tests a
    // known pair to work with.
    drives_.WriteFile('C', "DATA/a.txt", "a");
    drives_.WriteFile('C', "DATA/b.txt", "bb");
    drives_.MakeDir('D', "OTHER");
    CopyText(g_globals->programDirectory, "C:\\PROG");
    // Points the user profile into the temporary C: drive, so loading or saving settings does not
    // touch the profile of the person running the tests.
    platform::SetUserProfilePath(drives_.Native('C', "cfg/OS2.INI"));
    LoadSettings(*g_settings, *g_globals);
    ASSERT_TRUE(LoadMainWindow(heap_));
    // The cast answers null if the frame is not a QMainWindow; frame_ is just a typed view of
    // g_windows->frame and does not own it.
    frame_ = qobject_cast<QMainWindow*>(g_windows->frame);  // with its menu bar and accelerators
    ASSERT_NE(g_windows->menu, nullptr);
    SetCommandObserver([this](USHORT id) { seen_.push_back(id); });
    // SetFocusIfAllowed refuses to move the focus while this is 0, so the focus commands need it
    // set.
    g_flags->appActive = 1;
  }
  // Undoes SetUp from the outside in: observer, workers, windows, file window records, global
  // records. g_windows is still read to delete the frame, which is why the global records go last.
  void TearDown() override {
    // The observer captures this fixture, so it is removed before anything else could dispatch a
    // command during the teardown.
    SetCommandObserver(nullptr);
    // The keys start workers (select all, rescan): the windows must outlive them.
    EXPECT_TRUE(WaitForWorkers(5000));
    // A finished worker is not enough: the busy marks must be clear too. The wait keeps the event
    // loop's work going until then, and a test that leaves a mark set fails here.
    EXPECT_TRUE(testing_support::WaitUntil([] {
      return !(g_fileWindow1 && BusyMark(*g_fileWindow1)) && !(g_fileWindow2 && BusyMark(*g_fileWindow2));
    }));
    // The window goes before the file window records it displays. Deleting them the other way
    // round would leave widgets alive over freed records.
    delete g_windows->frame;
    platform::DeleteRecord(heap_, g_fileWindow1);
    platform::DeleteRecord(heap_, g_fileWindow2);
    g_fileWindow1 = g_fileWindow2 = nullptr;
    FreeGlobalRecords(heap_);
  }
  // Sets the record fields only; nothing is read from disk. The drive root is built from the first
  // two characters, so "C:\\DATA" gives the root C:\. It also resets the selected drive, so a test
  // that wants another drive chosen must set it after this call. The tree directory is left as it
  // is.
  void SetWindow(FileWindowData* w, const char* directory) {
    CopyText(w->directory, directory);
    CopyText(w->driveRoot, std::string(directory, 2) + "\\");
    CopyText(TreeStateOf(w).selectedDrive, std::string(directory, 2) + "\\");
  }
  // Needed by tests that press keys or move the focus, since both depend on visible panes in an
  // active window. The assertion at its end leaves just this helper when it fails, so the calling
  // test would continue.
  void ShowFrame() {
    for (HWND pane : {g_windows->fileWindow1, g_windows->fileWindow2, g_windows->statusPanel, g_windows->drivePane,
                      g_windows->treePane, g_windows->buttonBar})
      pane->show();
    // Runs after the panes are shown and before the window is activated, so they have their places
    // when the first key arrives.
    LayoutPanes(g_windows->activeFileWindow);
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  }
  // Reads the state afresh from the menu bar; it does not bring the menu up to date, which is the
  // work of InitMenu.
  MenuItemState Item(USHORT id) { return QueryMenuItem(g_windows->menu, id); }

  // Declared before the heap and therefore destroyed after it, so the temporary directories
  // outlast the program state that refers to them.
  testing_support::TempDrives drives_{"CD"};
  platform::AppHeap heap_;
  QMainWindow* frame_ = nullptr;
  // Ids in the order they were dispatched. Tests compare the whole vector, so a command sent twice
  // fails just as a missing one does.
  std::vector<USHORT> seen_;
};

// Expects capital letters, as the range check has no branch for small ones. Whatever is not
// matched earlier is taken for a function key and mapped by its distance from F2: VK_F3 is one
// further, which gives Qt::Key_F3. A new kind of key in the table needs its own line above that
// fallback.
Qt::Key QtKeyOf(USHORT key) {
  if (key >= 'A' && key <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (key - 'A'));
  if (key == VK_INSERT) return Qt::Key_Insert;
  if (key == VK_DELETE) return Qt::Key_Delete;
  if (key == VK_ENTER) return Qt::Key_Return;
  return static_cast<Qt::Key>(Qt::Key_F2 + (key - VK_F2));
}

// Each flag is tested on its own, so combinations such as Ctrl+Shift come out as both Qt
// modifiers. Other bits are ignored.
Qt::KeyboardModifiers QtModifiers(USHORT modifiers) {
  Qt::KeyboardModifiers mods;
  if (modifiers & AF_ALT) mods |= Qt::AltModifier;
  if (modifiers & AF_CTRL) mods |= Qt::ControlModifier;
  if (modifiers & AF_SHIFT) mods |= Qt::ShiftModifier;
  return mods;
}

// Every key of the table, and the shifted form of each Alt and Ctrl letter, sends its command
// once to the dispatcher from a real, focused window.
TEST_F(CommandsTest, EveryAcceleratorKeyReachesTheDispatcher) {
  SetWindow(g_fileWindow1, "C:\\DATA");
  SetWindow(g_fileWindow2, "D:\\OTHER");
  ShowFrame();
  struct Press {
    USHORT key, modifiers, command;
  };
  // Built completely before the first key is sent, from the table's own rows plus the shifted
  // variants.
  std::vector<Press> presses;
  for (const Accelerator& a : AcceleratorTable()) {
    presses.push_back({a.key, a.modifiers, a.command});
    const USHORT shifted = static_cast<USHORT>(a.modifiers | AF_SHIFT);
    bool listed = false;  // Ctrl+Shift+C is a key of its own
    // Alt+C has no shifted row, so Alt+Shift+C is added with the same command, 3064. Ctrl+C has
    // one, Ctrl+Shift+C with 3187, so no extra press is added for it. A row that already includes
    // Shift matches itself and is not repeated.
    for (const Accelerator& b : AcceleratorTable()) listed |= b.key == a.key && b.modifiers == shifted;
    if (a.key >= 'A' && a.key <= 'Z' && (a.modifiers & (AF_ALT | AF_CTRL)) && !listed)
      presses.push_back({a.key, shifted, a.command});
  }
  // Pins the number of rows, so that an empty or shortened table cannot make the loop below pass
  // with little to do.
  ASSERT_EQ(AcceleratorTable().size(), 46u);
  // The directory dialogs and the notebook a key opened would take the next keys: each press starts without them,
  // once whatever the last key set going has arrived.
  auto closeDirectoryDialogs = [&] {
    // Lets dialogs opened by the previous key appear first; otherwise one could open after the
    // clean-up and take the next key.
    QApplication::processEvents();
    if (auto rename = OpenDialogOfKind(DialogKind::Rename))
      QTest::keyClick(WinWindowFromID(rename->dialog, 1964), Qt::Key_Escape);
    // These dialogs are removed from the registry and deleted outright instead of being closed by
    // a key. The frame then has to be made active again, because the next key press relies on its
    // focus. A failed assertion here leaves the lambda, not the test.
    for (DialogKind kind : {DialogKind::Directory, DialogKind::Information, DialogKind::Filter, DialogKind::Find,
                            DialogKind::SettingsNotebook, DialogKind::OpenWith})
      if (auto open = OpenDialogOfKind(kind)) {
        UnregisterDialog(open->dialog);
        delete open->dialog;
        g_windows->frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(g_windows->frame));
      }
    // Alt+Q's Drive Query dialogs are not registered.
    for (QWidget* w : g_windows->client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isWindow() && WinQueryWindowUShortId(w) == 700) {
        delete w;
        g_windows->frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(g_windows->frame));
      }
    // ZipView on a file that is no archive opens an empty viewer.
    if (OpenDialogOfKind(DialogKind::ZipViewer)) {
      // The viewer goes through its own close function, and the frame must be the active window
      // again before the next press.
      ASSERT_TRUE(CloseZipViewer());
      ASSERT_TRUE(testing_support::WaitUntil([] { return QApplication::activeWindow() == g_windows->frame; }));
    }
  };
  for (const Press& p : presses) {
    closeDirectoryDialogs();
    // Emptied after the clean-up, so commands caused by closing dialogs are not counted for the
    // next key.
    seen_.clear();
    g_windows->fileContainer1->setFocus();
    QTest::keyClick(g_windows->fileContainer1, QtKeyOf(p.key), QtModifiers(p.modifiers));
    QApplication::processEvents();
    char name[24];
    Accelerator a{p.key, p.modifiers, p.command};
    // Compares with a vector of exactly one id, which catches a key that did nothing as well as
    // one that fired twice. It is fatal because a stray dialog would upset the presses that
    // follow.
    ASSERT_EQ(seen_, std::vector<USHORT>{p.command}) << AcceleratorKeyName(a, name, sizeof name);
  }
  closeDirectoryDialogs();
  // The table's F3 was pressed along with the rest. This test never sets initDone, so the window
  // must have survived it.
  EXPECT_TRUE(frame_->isVisible()) << "F3 during start-up does nothing";
}

// Tests the lookup by itself, without a window. An exact row wins over the folded letter:
// Ctrl+Shift+W falls back to Ctrl+W and gives 3152, while Shift+W alone has its own row with 3153.
TEST(AcceleratorTable, LettersMatchInBothCasesUnlessTheShiftedKeyIsListed) {
  EXPECT_EQ(AcceleratorCommand('c', AF_ALT), 3064);
  EXPECT_EQ(AcceleratorCommand('C', AF_ALT | AF_SHIFT), 3064);
  EXPECT_EQ(AcceleratorCommand('W', AF_CTRL | AF_SHIFT), 3152);
  EXPECT_EQ(AcceleratorCommand('W', AF_SHIFT), 3153);
  EXPECT_EQ(AcceleratorCommand('c', AF_CTRL), 3185);
  EXPECT_EQ(AcceleratorCommand('C', AF_CTRL | AF_SHIFT), 3187) << "Ctrl+Shift+C copies the paths";
  EXPECT_EQ(AcceleratorCommand('W', 0), 0);
  EXPECT_EQ(AcceleratorCommand('D', AF_ALT), 0) << "Alt+D opens the Drive pull-down";
  EXPECT_EQ(AcceleratorCommand(VK_DELETE, AF_SHIFT), 2614);
  // Uniqueness is judged on the pair of key and modifiers, since one letter may serve several
  // commands with different modifiers.
  std::set<std::pair<USHORT, USHORT>> keys;
  for (const Accelerator& a : AcceleratorTable()) EXPECT_TRUE(keys.insert({a.key, a.modifiers}).second) << a.command;
}

// A button whose mnemonic is also an accelerator would make both dead; once released, the key
// fires the accelerator alone, and a mnemonic of its own still clicks its button.
TEST_F(CommandsTest, ButtonMnemonicsDoNotMakeAcceleratorsAmbiguous) {
  SetWindow(g_fileWindow1, "C:\\DATA");
  SetWindow(g_fileWindow2, "D:\\OTHER");
  // Alt+C is an accelerator, so this button has to lose its mnemonic; Alt+J is not, so the other
  // button keeps its own.
  auto* copy = new QPushButton(MenuTextFromResource("~Copy").label, g_windows->buttonBar);
  auto* edit = new QPushButton(MenuTextFromResource("~Join").label, g_windows->buttonBar);
  QSignalSpy copyClicks(copy, &QPushButton::clicked), editClicks(edit, &QPushButton::clicked);
  // Must follow the creation of both buttons, as it works on the buttons it finds under the frame.
  ReleaseMnemonicsTakenByAccelerators(frame_);
  ShowFrame();
  QTest::keyClick(g_windows->fileContainer1, Qt::Key_C, Qt::AltModifier);
  QTest::keyClick(g_windows->fileContainer1, Qt::Key_J, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_EQ(edit->shortcut().toString().toStdString(), "Alt+J");
  EXPECT_TRUE(edit->isVisible());
  EXPECT_EQ(seen_, std::vector<USHORT>{3064});
  // The count is looked at first because the click may already have come; waiting for another one
  // would then run into the timeout.
  EXPECT_TRUE(editClicks.count() == 1 || editClicks.wait(1000)) << "a mnemonic clicks after its animation";
  // Read last, once the later Alt+J click has arrived, so a delayed click from Alt+C would have
  // had its time to show.
  EXPECT_EQ(copyClicks.count(), 0);
}

// Walks the menu depth first and appends to the caller's vector without clearing it. Submenus are
// entered but their own ids are not collected, and other kinds of entry are passed over.
void CollectIds(std::span<const MenuEntry> entries, std::vector<USHORT>& ids) {
  for (const MenuEntry& e : entries) {
    if (e.kind == MenuEntryKind::Item) ids.push_back(e.id);
    if (e.kind == MenuEntryKind::Submenu) CollectIds(e.items, ids);
  }
}

TEST_F(CommandsTest, EveryMenuItemAndKeyHasItsRowAndTheRestAnswerFalse) {
  // Set insertion reports an id that has two rows, where it would be unclear which one a command
  // runs.
  std::set<USHORT> table;
  for (const CommandEntry& e : CommandTable()) EXPECT_TRUE(table.insert(e.id).second) << "twice: " << e.id;
  std::vector<USHORT> ids;
  CollectIds(MainMenuBar(), ids);
  for (const Accelerator& a : AcceleratorTable())
    if (a.command != 2614) ids.push_back(a.command);
  // Ids that are sent by buttons or code and need not appear in a menu, added by hand so they are
  // held to the same rule.
  for (USHORT id : {1104, 1106, 1108, 1110, 1113, 1114, 1116, 1118, 1120, 1122, 1124, 1126, 1128,  // button bar
                    14006, 14008, 1004, 1006, 1008, 1010, 1012, 1014, 1016, 1018, 3200})
    ids.push_back(id);
  for (USHORT id : ids) EXPECT_TRUE(table.count(id)) << id;
  SetWindow(g_fileWindow1, "C:\\DATA");
  // This is why 2614 was left out of the collected ids above: its answer depends on an open zip
  // viewer, and none is open here.
  EXPECT_FALSE(RunCommandTable(2614)) << "without a zip viewer its Delete goes to default processing";
  EXPECT_FALSE(RunCommandTable(9999));
  // A command without a row shows disabled, and so does every button whose command has none.
  EXPECT_FALSE(CommandAvailable(9999));
  EXPECT_TRUE(Item(3138).enabled);
  int buttons = 0;
  for (HWND pane : {g_windows->buttonBar, g_windows->statusPanel}) {
    for (QPushButton* button : pane->findChildren<QPushButton*>()) {
      const USHORT id = WinQueryWindowUShortId(button);
      EXPECT_EQ(button->isEnabled(), CommandAvailable(id)) << id;
      ++buttons;
    }
  }
  // Guards the loop above against finding nothing. The number agrees with the thirteen ids from
  // 1104 to 1128 and the eight from 1004 to 1018 in the list above.
  EXPECT_EQ(buttons, 21);
  EXPECT_TRUE(WinWindowFromID(g_windows->buttonBar, 1124)->isEnabled());   // Find
  EXPECT_TRUE(WinWindowFromID(g_windows->buttonBar, 1114)->isEnabled());   // Copy
  EXPECT_TRUE(WinWindowFromID(g_windows->statusPanel, 1010)->isEnabled());  // Name: rename
  // Without the active window's record nothing is dispatched.
  g_windows->activeFileWindow = nullptr;
  seen_.clear();
  // The answer is false and the observer stays silent, so the check for the active window comes
  // before the command is reported.
  EXPECT_FALSE(ClientCommand(3110));
  EXPECT_TRUE(seen_.empty());
}

// The help bar's commands reach it through the table: 1128 puts it in the button bar's place,
// 14008 gives the place back.
TEST_F(CommandsTest, TheHelpBarComesAndGoesThroughTheTable) {
  SetWindow(g_fileWindow1, "C:\\DATA");
  EXPECT_TRUE(RunCommandTable(1128));
  ASSERT_NE(g_windows->helpBar, nullptr);
  // isHidden tells whether the bar itself was hidden, regardless of whether its parents are
  // showing, which suits a test that never calls ShowFrame.
  EXPECT_FALSE(g_windows->helpBar->isHidden());
  EXPECT_TRUE(g_windows->buttonBar->isHidden());
  EXPECT_TRUE(RunCommandTable(14008));
  EXPECT_TRUE(g_windows->helpBar->isHidden());
  EXPECT_FALSE(g_windows->buttonBar->isHidden());
}

// The first half runs the enabling rules over a table of situations, the second sets individual
// settings and reads the check marks, labels and frames they lead to. InitMenu has to be called
// after every change, since it derives the menu from the records at that moment.
TEST_F(CommandsTest, InitMenuFollowsTheWindowsAndTheSettings) {
  // The disabled set lists the ids expected to be off among the watched ones. Some paths are in
  // small letters on purpose: "c:\\data" has to count as the same directory as C:\DATA, and "c:\\"
  // as the root.
  struct Case {
    const char* name;
    const char* dir1;
    const char* tree1;
    const char* dir2;
    USHORT busy1, busy2;
    std::set<USHORT> disabled;
  } cases[] = {
      {"idle, other drive", "C:\\DATA", "C:\\DATA", "D:\\OTHER", 0, 0, {}},
      {"busy", "C:\\DATA", "C:\\DATA", "D:\\OTHER", 112, 0,
       {3024, 3028, 3030, 3044, 3048, 3052, 3050, 3054, 3070, 3062}},
      // Deleting files at the root is no harm; deleting the root directory is.
      {"tree at the root", "C:\\DATA", "c:\\", "D:\\OTHER", 0, 0, {3048, 3050, 3054}},
      {"other on the same drive", "C:\\DATA", "C:\\DATA", "C:\\PROG", 0, 0, {3028, 3030}},
      {"other in the tree's directory", "C:\\DATA", "C:\\DATA", "c:\\data", 0, 0, {3048, 3050, 3054, 3028, 3030}},
      {"other busy on the same drive", "C:\\DATA", "C:\\DATA", "C:\\PROG", 0, 112, {3024, 3028, 3030, 3044, 3048}},
      {"other busy elsewhere", "C:\\DATA", "C:\\DATA", "D:\\OTHER", 0, 112, {}},
  };
  const USHORT watched[] = {3024, 3028, 3030, 3044, 3048, 3050, 3052, 3054, 3070, 3062};
  // The directory commands stand in the tree's pop-up too, under the same rule.
  HWND tree = g_windows->treeMenu;
  ASSERT_NE(tree, nullptr);
  g_windows->activeFileWindow = g_windows->fileWindow1;
  // The rules decide only among the commands that exist; the others stay disabled.
  for (const Case& c : cases) {
    SetWindow(g_fileWindow1, c.dir1);
    // Set apart from the window's directory because the directory commands are judged by the
    // tree's position. With the tree at the root, 3048, 3050 and 3054 go off while the file
    // command 3070 stays on.
    CopyText(TreeStateOf(g_fileWindow1).treeDirectory, c.tree1);
    SetWindow(g_fileWindow2, c.dir2);
    testing_support::MarkBusy(*g_fileWindow1, c.busy1);
    testing_support::MarkBusy(*g_fileWindow2, c.busy2);
    InitMenu(*g_fileWindow1);
    UpdateTreeMenu(tree);
    for (USHORT id : watched) {
      // An id is expected on when the case does not list it and the command exists. 3062 is taken
      // as existing without asking CommandAvailable.
      const bool expected = !c.disabled.count(id) && (id == 3062 || CommandAvailable(id));
      EXPECT_EQ(Item(id).enabled, expected) << c.name << ": " << id;
      // Of the watched ids, just those from 3044 to 3054 are looked up in the tree's pop-up.
      if (id >= 3044 && id <= 3054) {
        EXPECT_EQ(QueryMenuItem(tree, id).enabled, expected) << c.name << ": tree pop-up " << id;
      }
    }
  }

  // Busy marks are cleared here because the rest of the test is about settings, and TearDown waits
  // for them to be clear.
  testing_support::MarkBusy(*g_fileWindow1, 0);
  testing_support::MarkBusy(*g_fileWindow2, 0);
  g_settings->window1View = 0x100012;
  // The sort key is stored as the command id itself, so item 3114 is expected to be checked and
  // 3110 not.
  g_fileWindow1->sortKey = 3114;
  g_fileWindow1->selectionType = 2;
  TreeStateOf(g_fileWindow1).expandedMode = 1;
  // Two files selected, then one.
  FileRecordBatch batch;
  // The braces zero every field of the two records, so what is not set below has a defined value.
  // The names point at string literals, which need no freeing.
  batch.records.reset(new FileRecord[2]{});
  batch.count = 2;
  for (ULONG i = 0; i < batch.count; ++i) {
    batch.records[i].name = i ? "b" : "a";
    batch.records[i].nameLength = 1;
    batch.records[i].emphasis = CRA_SELECTED;
  }
  // The batch is moved into the model, so its records must be complete, emphasis included, before
  // this call.
  g_fileWindow1->model->AppendBatch(std::move(batch));
  // With confirmation off the item reads "Delete" and is framed; with it on it reads "Delete..."
  // and is plain. The two settings are given opposite values to show that the file and directory
  // items each follow their own.
  g_settings->confirmDelete = 0;
  g_settings->confirmDirDelete = 1;
  g_settings->horizWindows = 1;
  InitMenu(*g_fileWindow1);
  EXPECT_TRUE(Item(3096).checked);
  EXPECT_FALSE(Item(3094).checked);
  EXPECT_TRUE(Item(3114).checked);
  EXPECT_FALSE(Item(3110).checked);
  EXPECT_TRUE(Item(3106).checked);
  EXPECT_FALSE(Item(3104).checked);
  EXPECT_TRUE(Item(3046).checked);
  EXPECT_EQ(Item(3070).text, "Delete\tAlt+Del");
  EXPECT_TRUE(Item(3070).framed);
  EXPECT_EQ(Item(3054).text, "Delete...\tCtrl+Del");
  EXPECT_FALSE(Item(3054).framed);
  // The label names the arrangement the command would switch to: with horizWindows at 1 it offers
  // Vertical, at 0 Horizontal.
  EXPECT_EQ(Item(3152).text, "Vertical\tCtrl+W");
  EXPECT_EQ(Item(3120).text, "Deselec~t All\tAlt+T");
  // Takes the selection from two records to one, which is enough to turn the label from "Deselect
  // All" back to "Select All".
  g_fileWindow1->model->SetEmphasis(g_fileWindow1->model->RecordAt(1), CRA_SELECTED, false);
  g_settings->horizWindows = 0;
  InitMenu(*g_fileWindow1);
  EXPECT_EQ(Item(3120).text, "Selec~t All\tAlt+T");
  EXPECT_EQ(Item(3152).text, "Horizontal\tCtrl+W");
  // The Qt label keeps the key text after the tab and turns "~" into "&".
  QAction* action = nullptr;
  for (QAction* a : g_windows->menu->findChildren<QAction*>())
    if (a->property("corvalinCommand").toInt() == 3120) action = a;
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "Selec&t All\tAlt+T");
  // If the action held the shortcut as well, the same key would be claimed twice; the key text
  // after the tab is for display.
  EXPECT_TRUE(action->shortcut().isEmpty()) << "the key belongs to the accelerator";
}

// The drive commands stand in the menu bar's Drive menu and in the drive list's pop-up: both
// show each one enabled or not by the same rule, which judges the drive they act on.
TEST_F(CommandsTest, TheMenuBarAndTheDriveListsPopUpAgreeOnEveryDriveCommand) {
  auto* popup = qobject_cast<QMenu*>(g_windows->driveMenu);
  ASSERT_NE(popup, nullptr);
  // Finds an item by the command id kept in its data. A missing item is reported as a failure of
  // its own, since the false it answers would otherwise pass for a disabled one.
  auto popupEnabled = [popup](USHORT id) {
    for (QAction* a : popup->actions())
      if (a->data().toInt() == id) return a->isEnabled();
    ADD_FAILURE() << "no pop-up item " << id;
    return false;
  };
  struct Case {
    const char* name;
    const char* dir1;
    const char* selected1;
    const char* dir2;
    USHORT busy1, busy2;
    std::set<USHORT> disabled;
  } cases[] = {
      {"idle, other drive", "C:\\DATA", "C:\\", "D:\\OTHER", 0, 0, {}},
      {"busy", "C:\\DATA", "C:\\", "D:\\OTHER", 112, 0, {3024, 3028, 3030}},
      {"other on the same drive", "C:\\DATA", "C:\\", "C:\\PROG", 0, 0, {3028, 3030}},
      {"other busy on the same drive", "C:\\DATA", "C:\\", "C:\\PROG", 0, 112, {3024, 3028, 3030}},
      // The drive list's choice is the drive the commands act on, not the window's own.
      {"another drive chosen in the list", "C:\\DATA", "D:\\", "C:\\PROG", 0, 112, {}},
      {"the other window's drive chosen", "C:\\DATA", "D:\\", "D:\\OTHER", 0, 0, {3028, 3030}},
  };
  const USHORT drive[] = {3024, 3026, 3028, 3030, 3032, 3034};
  for (const Case& c : cases) {
    SetWindow(g_fileWindow1, c.dir1);
    CopyText(TreeStateOf(g_fileWindow1).treeDirectory, c.dir1);
    // After SetWindow, which has just set the selected drive to the window's own. In the fifth
    // case the window is on C: but D: is chosen, so the other window being busy on C: disables
    // nothing.
    CopyText(TreeStateOf(g_fileWindow1).selectedDrive, c.selected1);
    SetWindow(g_fileWindow2, c.dir2);
    testing_support::MarkBusy(*g_fileWindow1, c.busy1);
    testing_support::MarkBusy(*g_fileWindow2, c.busy2);
    InitMenu(*g_fileWindow1);
    UpdateDriveMenu(popup);
    for (USHORT id : drive) {
      // Both menus are compared with the same expectation instead of with each other, so an error
      // they share would also show.
      EXPECT_EQ(Item(id).enabled, !c.disabled.count(id)) << c.name << ": menu bar " << id;
      EXPECT_EQ(popupEnabled(id), !c.disabled.count(id)) << c.name << ": pop-up " << id;
    }
  }
  testing_support::MarkBusy(*g_fileWindow1, 0);
  testing_support::MarkBusy(*g_fileWindow2, 0);
}

// The pop-up's items and the menu bar's (Alt+Q) do what the Drive menu says, on the drive
// chosen in the drive list.
TEST_F(CommandsTest, TheDriveCommandsActOnTheSelectedDriveFromEitherMenu) {
  auto* popup = qobject_cast<QMenu*>(g_windows->driveMenu);
  ASSERT_NE(popup, nullptr);
  auto trigger = [popup](USHORT id) {
    for (QAction* a : popup->actions())
      if (a->data().toInt() == id) a->trigger();
  };
  // Counts visible dialogs only, so one that has been closed but not yet destroyed is left out.
  auto queryDialogs = [] {
    std::vector<QWidget*> found;
    for (QWidget* w : g_windows->client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && WinQueryWindowUShortId(w) == 700) found.push_back(w);
    return found;
  };
  g_flags->initDone = 1;
  SetWindow(g_fileWindow1, "C:\\DATA");
  CopyText(TreeStateOf(g_fileWindow1).selectedDrive, "D:\\");
  SetWindow(g_fileWindow2, "C:\\PROG");

  trigger(3026);
  ASSERT_EQ(queryDialogs().size(), 1u);
  // The window itself is on C:, so the D: in the title proves that the command used the drive
  // chosen in the list.
  EXPECT_EQ(WinQueryWindowText(queryDialogs()[0]), "Drive  D:");
  EXPECT_TRUE(ClientCommand(3026)) << "Alt+Q";
  ASSERT_EQ(queryDialogs().size(), 2u) << "not remembered: a second one opens";
  for (QWidget* w : queryDialogs()) {
    EXPECT_EQ(WinQueryWindowText(w), "Drive  D:");
    w->close();
  }

  trigger(3032);
  EXPECT_NE(g_windows->findDialog, nullptr);
  if (auto open = OpenDialogOfKind(DialogKind::Find)) {
    UnregisterDialog(open->dialog);
    delete open->dialog;
  }

  // The tools get the drive as their input; the formatter never formats here and says why.
  testing_support::FakeTerminal terminal(drives_);
  // The expected text is the program name directly followed by its input, so "PMFORMAT.EXE" and
  // "D:" join into one word. The last tool is started without a drive.
  const struct {
    USHORT id;
    const char* started;
  } tools[] = {{3030, "PMFORMAT.EXED:"}, {3028, "PMCHKDSK.EXED:"}, {3034, "PMSEEK.EXE"}};
  for (const auto& tool : tools) {
    // Cleared for each tool, so text left by the previous one cannot satisfy the comparison.
    g_globals->infoText[0] = '\0';
    trigger(tool.id);
    EXPECT_STREQ(g_globals->infoText, tool.started) << tool.id;
  }
  // The formatter's explanation arrives later as an entry in the error history, so the ten lines
  // are polled for up to ten seconds. rfind with position 0 tests whether a line begins with the
  // given text.
  EXPECT_TRUE(testing_support::WaitUntil([] {
    char errors[10][128];
    CopyMessageHistory(MessageHistory::Error, errors);
    for (const auto& line : errors)
      if (std::string(line).rfind("PMFORMAT.EXE: D: ", 0) == 0) return true;
    return false;
  }, 10000));
}

// Ctrl+R, the menu bar and both pop-ups alike: a rescan asked for while the window is busy is
// dropped, not queued behind the running worker.
TEST_F(CommandsTest, ARescanForABusyWindowIsDropped) {
  SetWindow(g_fileWindow1, "C:\\DATA");
  CopyText(TreeStateOf(g_fileWindow1).selectedDrive, "D:\\");  // a rescan would take the window there
  testing_support::MarkBusy(*g_fileWindow1, 112);
  // True means that the command was handled, not that a rescan was started; the unchanged
  // directory below is the proof that it was dropped.
  EXPECT_TRUE(RunCommandTable(3024));
  EXPECT_TRUE(RunCommandTable(3044));
  QTest::qWait(50);
  // Clearing the mark gives a request that had been queued its chance to run. It would take the
  // window to D:\, so the two comparisons afterwards would notice it.
  testing_support::MarkBusy(*g_fileWindow1, 0);
  ASSERT_TRUE(WaitForWorkers(5000));
  EXPECT_STREQ(g_fileWindow1->driveRoot, "C:\\");
  EXPECT_STREQ(g_fileWindow1->directory, "C:\\DATA");
}

TEST_F(CommandsTest, SelectionIsNeededAndReportedWhenMissing) {
  SetWindow(g_fileWindow1, "C:\\DATA");
  // Asking is not without effect: on an empty selection the function also writes the warning.
  EXPECT_FALSE(HasSelection(g_fileWindow1));
  EXPECT_STREQ(g_globals->warningText, "No files selected.");
  ReadDirectory(g_fileWindow1);  // marks the first file selected
  ASSERT_EQ(g_fileWindow1->model->Count(), 2u) << g_fileWindow1->readError;
  // Emptied so that the next check shows a successful call writes no warning.
  g_globals->warningText[0] = '\0';
  EXPECT_TRUE(HasSelection(g_fileWindow1));
  EXPECT_STREQ(g_globals->warningText, "");
}

TEST_F(CommandsTest, ViewSortAndSelectionCommandsChangeTheWindowAndAreRemembered) {
  SetWindow(g_fileWindow1, "C:\\DATA");
  ReadDirectory(g_fileWindow1);
  ASSERT_NE(ContainerOf(g_fileWindow1), nullptr);
  // The same list widget serves the icon and name views, so the commands show as a change of its
  // view mode; the detail view is asked of the container instead.
  QListView* list = ContainerOf(g_fileWindow1)->ListView();
  EXPECT_TRUE(RunCommandTable(3100));
  EXPECT_EQ(g_settings->window1View, 0x100004u);
  EXPECT_EQ(list->viewMode(), QListView::IconMode);
  EXPECT_TRUE(RunCommandTable(3094));
  EXPECT_EQ(g_settings->window1View, 0x100011u);
  EXPECT_EQ(list->viewMode(), QListView::ListMode);
  EXPECT_TRUE(RunCommandTable(3098));
  EXPECT_EQ(g_settings->window1View, g_settings->detailTitles);
  EXPECT_EQ(ContainerOf(g_fileWindow1)->View(), CV_DETAIL);

  EXPECT_TRUE(RunCommandTable(3106));
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::MultiSelection);
  // The detail view has a second list on its right side, and both must switch together or one half
  // would select differently from the other.
  EXPECT_EQ(ContainerOf(g_fileWindow1)->DetailRight()->selectionMode(), QAbstractItemView::MultiSelection);
  // The choice is kept twice, in the settings to be remembered and in the window's record for use
  // now; both have to change.
  EXPECT_EQ(g_settings->selMode1, 2u);
  EXPECT_EQ(g_fileWindow1->selectionType, 2u);

  EXPECT_TRUE(RunCommandTable(3114));  // size: b.txt (2 bytes) after a.txt (1 byte)
  EXPECT_EQ(g_fileWindow1->sortKey, 3114);
  EXPECT_STREQ(g_fileWindow1->model->RecordAt(0)->name, "a.txt");

  // The second window's choices go to its own settings.
  SetWindow(g_fileWindow2, "D:\\OTHER");
  // The active window decides where a choice goes. Window 2 takes the value 1 while the value 2
  // set earlier for window 1 stays.
  g_windows->activeFileWindow = g_windows->fileWindow2;
  EXPECT_TRUE(RunCommandTable(3104));
  EXPECT_EQ(g_settings->selMode2, 1u);
  EXPECT_EQ(g_settings->selMode1, 2u);
}

// Covers commands whose effect is a single flag: 3152 flips the arrangement, 3153 takes a busy
// mark back to OP_IDLE, and 3174 closes once start-up is done.
TEST_F(CommandsTest, ArrangementToggleAndCloseCommand) {
  SetWindow(g_fileWindow1, "C:\\DATA");
  g_settings->horizWindows = 0;
  EXPECT_TRUE(RunCommandTable(3152));
  EXPECT_EQ(g_settings->horizWindows, 1u);
  testing_support::MarkBusy(*g_fileWindow1, OP_DELETE);
  EXPECT_TRUE(RunCommandTable(3153));
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE);

  EnableCloseItem(frame_);
  // The same command is run twice, first with initDone at 0 and then at 1, so the flag is the one
  // thing that can account for the different outcome.
  g_flags->initDone = 0;
  EXPECT_TRUE(RunCommandTable(3174));
  EXPECT_EQ(g_flags->closing.load(), 0u) << "before start-up is done F3 does nothing";
  EXPECT_TRUE(frame_->isVisible());
  g_flags->initDone = 1;
  EXPECT_TRUE(RunCommandTable(3174));
  EXPECT_EQ(g_flags->closing.load(), 1u);
  EXPECT_FALSE(frame_->isVisible());
}

TEST_F(CommandsTest, FocusCommandsMoveTheFocusDirectly) {
  SetWindow(g_fileWindow1, "C:\\DATA");
  SetWindow(g_fileWindow2, "D:\\OTHER");
  ShowFrame();
  EXPECT_TRUE(RunCommandTable(3132));
  // The focus is polled for because it may arrive through the event loop after the command has
  // returned.
  EXPECT_TRUE(testing_support::WaitUntil([] { return g_windows->fileContainer2->hasFocus(); }));
  EXPECT_TRUE(RunCommandTable(3126));
  EXPECT_TRUE(testing_support::WaitUntil([] { return g_windows->driveList->hasFocus(); }));
  EXPECT_TRUE(RunCommandTable(3130));
  EXPECT_TRUE(testing_support::WaitUntil([] { return g_windows->fileContainer1->hasFocus(); }));
  // SetFocusIfAllowed never takes the focus while another application holds it.
  g_flags->appActive = 0;
  SetFocusIfAllowed(g_windows->fileContainer2);
  QApplication::processEvents();
  // Events were processed first, so a focus change that was merely delayed would have shown by
  // now.
  EXPECT_TRUE(g_windows->fileContainer1->hasFocus());
}

TEST_F(CommandsTest, DriveTotalsCountTheMappedDrives) {
  SetWindow(g_fileWindow1, "C:\\DATA");
  // The totals replace the captions above the cells and the figures in them, and put a summary
  // line into infoText; all three are read below.
  EXPECT_TRUE(RunCommandTable(1004));
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, 1004)), "Total Used");
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, 1006)), "Total Free");
  const QString used = DisplayText(WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, 1032)));
  EXPECT_TRUE(QRegularExpression("^ [0-9,]+[KMG]B$").match(used).hasMatch()) << used.toStdString();
  const QString info = DisplayText(FieldText(g_globals->infoText));
  EXPECT_TRUE(QRegularExpression("^Total disk space:  [0-9,]+ KB - [0-9]+% free $").match(info).hasMatch())
      << info.toStdString();

  // C: and D: are two directories of one file system: its space counts once. The figure may
  // move by what other processes write meanwhile, never by a whole second disk.
  FSALLOCATE one{};
  // Drives are numbered from 1 for A:, so 3 asks for C:.
  ASSERT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &one, sizeof one), NO_ERROR);
  // The first factor is made a double so that the product cannot overflow in integer arithmetic.
  // With 2,000,000 units of 8 sectors of 512 bytes it is 8,192,000,000 bytes, beyond 32 bits, or
  // 8,000,000 KB.
  const double diskKb = double(one.cUnit) * one.cSectorUnit * one.cbSector / 1024;
  QString digits = info.mid(QString("Total disk space:  ").size());
  // Cuts the number out of the line: "1,234 KB - 50% free" becomes "1234" once the tail and the
  // commas are gone.
  digits = digits.left(digits.indexOf(" KB")).remove(',');
  // One percent allows for rounding and small changes, while counting the shared file system twice
  // would give about double the figure.
  EXPECT_NEAR(digits.toDouble(), diskKb, diskKb * 0.01) << info.toStdString();

  // The totals fit their cells.
  for (USHORT id : {1032, 1036}) {
    auto* cell = qobject_cast<QLabel*>(WinWindowFromID(g_windows->statusPanel, id));
    ASSERT_NE(cell, nullptr);
    // Measures the text with the cell's own font, so a longer format or a narrower cell that would
    // cut the figure is noticed.
    EXPECT_LE(cell->fontMetrics().horizontalAdvance(cell->text()), cell->width()) << cell->text().toStdString();
  }
}

}  // namespace
