// The settings notebook on the main window as start-up builds it: its pages, what each applies at
// once, what reaches the profile, and the notebook's own life (built once, hidden, shown).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <vector>

#include "core/commands.h"
#include "core/dialog_registry.h"
#include "core/system_menu.h"
#include "filewin/file_window.h"
#include "launch/launch.h"
#include "messages/help.h"
#include "platform/help_manager.h"
#include "platform/pres_font.h"
#include "resources/menus.h"
#include "settings/notebook_settings.h"
#include "shell/background_threads.h"
#include "shell/menus.h"
#include "shell/settings_notebook.h"
#include "shell/window_fonts.h"
#include "window_fixture.h"

using testing_support::WaitUntil;

namespace {

// Answers the message box with the button once it shows, from inside its modal loop.
void AnswerBox(USHORT button, int* shown = nullptr) {
  // The message box runs its own modal loop, so the statement that opens it does not return until
  // it is answered. Arm this helper before that statement: the timer then fires inside the nested
  // loop. It stops only once it has found a visible window with id 5300, so call it just before an
  // action that really opens a box, or it stays armed and answers a later one.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, button, shown] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || WinQueryWindowUShortId(w) != 5300) continue;
      // The timer stops before the click, because the click ends the modal loop and may run more
      // events while this handler is still on the stack. It is deleted later, not here, since the
      // handler runs from the timer's own signal.
      poll->stop();
      poll->deleteLater();
      if (shown) ++*shown;
      if (auto* b = qobject_cast<QPushButton*>(WinWindowFromID(w, button))) b->click();
      return;
    }
  });
  poll->start(10);
}

// Looks the control up inside its page and not in the whole notebook, because ids repeat between
// pages: 6218 exists on both 6200 and 6700. The result is null when the id is missing or the
// widget is of another class, so a wrong T looks the same as a missing control.
template <class T>
T* Control(USHORT page, USHORT id) {
  return qobject_cast<T*>(WinWindowFromID(NotebookPage(page), id));
}

// Reads the profile into a fresh, zeroed record and leaves g_settings alone, so a test can tell
// what was saved from what is only set in memory. Of the globals only the program directory is
// carried over.
Settings StoredSettings() {
  Settings stored{};
  AppGlobals globals{};
  CopyText(globals.programDirectory, g_globals->programDirectory);
  LoadSettings(stored, globals);
  return stored;
}

// Completes the base fixture's main window with a menu bar, the end of start-up and an enabled
// Close item. The notebook itself is not opened here, so each test decides when that happens.
class SettingsNotebook : public MainWindowFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first: the following lines already use g_windows and its frame.
    MainWindowFixture::SetUp();
    SetMenuBarLoader(BuildMenuBar);
    g_windows->menu = LoadMenuBar(g_windows->frame);
    FinishStartUpActive();
    // Close has to start out enabled. The tests check that an open notebook takes it away and a
    // closed one gives it back, which would prove nothing from a disabled start.
    EnableCloseItem(g_windows->frame);
  }
  // Opens the notebook through its command, 3146, and serves for the first opening as well as for
  // showing a hidden notebook again. The checks are EXPECTs because ASSERT cannot be used in a
  // function that returns a value; a caller that needs the pointer asserts on it itself.
  QDialog* Open() {
    EXPECT_TRUE(DispatchCommand(g_windows->client, 3146));
    auto* notebook = qobject_cast<QDialog*>(g_windows->settingsNotebook);
    EXPECT_NE(notebook, nullptr);
    // Active once the window system has said so, not when asked.
    if (notebook) {
      // Qt reports no focus widget while none of its windows is active, so without this wait the
      // later FocusId checks could see 0.
      EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == notebook; }));
    }
    return notebook;
  }
  // Id of the control that has the focus, or 0 when none has it.
  static USHORT FocusId() {
    return QApplication::focusWidget() ? WinQueryWindowUShortId(QApplication::focusWidget()) : 0; }
};

TEST_F(SettingsNotebook, OpensOnTheCoverOnceAndHoldsCloseUntilItIsClosed) {
  QDialog* notebook = Open();
  ASSERT_NE(notebook, nullptr);
  EXPECT_EQ(notebook->windowTitle(), "User Notebook");
  EXPECT_EQ(WinQueryWindowUShortId(notebook), 6000);
  auto* tabs = qobject_cast<QTabWidget*>(WinWindowFromID(notebook, 6001));
  ASSERT_NE(tabs, nullptr);
  QStringList texts;
  std::vector<USHORT> ids;
  for (int i = 0; i < tabs->count(); ++i) {
    texts << tabs->tabText(i);
    ids.push_back(WinQueryWindowUShortId(tabs->widget(i)));
  }
  // The blanks and the ampersands belong to the tab texts, and tabText returns them unchanged; an
  // ampersand marks the letter that works as the shortcut.
  EXPECT_EQ(texts, (QStringList{" &Cover", " &About", " &Setup", " &Path ", " &Fonts", " &Color", " &Zip", " &Unzip"}));
  // The tab order must equal kNotebookPageIds entry by entry, so a page added to one and not to
  // the other fails here.
  EXPECT_EQ(ids, std::vector<USHORT>(std::begin(kNotebookPageIds), std::end(kNotebookPageIds)));
  auto* status = qobject_cast<QLabel*>(WinWindowFromID(notebook, 6002));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "Page 1 of 2 ");
  EXPECT_EQ(FocusId(), 6104);
  EXPECT_FALSE(SystemMenuItemEnabled(g_windows->frame, SC_CLOSE));
  // The end of an operation does not give Close back while the notebook is open.
  SetCloseItemByBusy(g_windows->fileWindow1);
  EXPECT_FALSE(SystemMenuItemEnabled(g_windows->frame, SC_CLOSE));
  // Esc is swallowed.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // A plain QDialog rejects and hides itself on Esc, so a notebook that is still visible shows
  // that the key was caught.
  EXPECT_TRUE(notebook->isVisible());

  TurnNotebookPage(6120);
  // Cover and About count as two pages of one pair, so turning to 6120 changes the status from 1
  // of 2 to 2 of 2.
  EXPECT_EQ(status->text(), "Page 2 of 2 ");
  auto* version = Control<QLabel>(6120, 6122);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text().toStdString(), std::string(g_globals->versionText));

  // The cover's icon button closes: saved, hidden, Close back.
  TurnNotebookPage(6200);
  Control<QCheckBox>(6200, 6214)->click();  // Confirm File Delete off
  // The click has already changed the record in memory. The profile is checked only after the icon
  // button has closed the notebook, which is the step that saves.
  EXPECT_EQ(g_settings->confirmDelete, 0u);
  TurnNotebookPage(6100);
  Control<QPushButton>(6100, 10003)->click();
  EXPECT_FALSE(notebook->isVisible());
  EXPECT_TRUE(SystemMenuItemEnabled(g_windows->frame, SC_CLOSE));
  EXPECT_EQ(StoredSettings().confirmDelete, 0u);

  // Shown again: the same notebook, its pages as they were, on the cover.
  // The window manager hands the activation back to the main window.
  g_windows->frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(g_windows->frame));
  // Leaves the hidden notebook on another page, so that index 0 after the next Open shows a
  // deliberate return to the cover.
  TurnNotebookPage(6300);
  EXPECT_EQ(Open(), notebook);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_FALSE(Control<QCheckBox>(6200, 6214)->isChecked());
  EXPECT_FALSE(SystemMenuItemEnabled(g_windows->frame, SC_CLOSE));
  // The frame's Close of the dialog does the same as the icon.
  notebook->close();
  EXPECT_FALSE(notebook->isVisible());
  EXPECT_EQ(g_windows->settingsNotebook, notebook) << "hidden, not destroyed";
  EXPECT_TRUE(SystemMenuItemEnabled(g_windows->frame, SC_CLOSE));
}

TEST_F(SettingsNotebook, WithoutRoomForItsStateNoHalfNotebookStaysBehind) {
  // Fills the heap completely. Each size from 4096 down to 1 is allocated until it fails, so the
  // smaller blocks use up the gaps the larger ones left; halving 1 gives 0 and ends the loop.
  std::vector<void*> taken;
  for (std::size_t size = 4096; size > 0; size /= 2)
    while (void* block = heap_.Alloc(size)) taken.push_back(block);
  int boxes = 0;
  // Armed before the command, because the box opens inside DispatchCommand and that call returns
  // only after the answer.
  AnswerBox(9, &boxes);
  // The command still counts as handled, although no notebook came of it.
  EXPECT_TRUE(DispatchCommand(g_windows->client, 3146));
  EXPECT_EQ(boxes, 1) << "box 7030";
  EXPECT_EQ(g_windows->settingsNotebook, nullptr);
  // The window slot must be empty along with the global pointer. If one of them stayed set, the
  // next opening could take the failed attempt for a finished notebook.
  EXPECT_EQ(WinQueryWindowPtr(g_windows->client, SlotNotebook), nullptr);
  EXPECT_TRUE(SystemMenuItemEnabled(g_windows->frame, SC_CLOSE));
  // With the blocks given back the same command must succeed, and every page must be there, which
  // shows that the failed attempt left nothing in the way.
  for (void* block : taken) heap_.Free(block);
  QDialog* notebook = Open();
  ASSERT_NE(notebook, nullptr);
  EXPECT_NE(WinQueryWindowPtr(g_windows->client, SlotNotebook), nullptr);
  for (USHORT page : kNotebookPageIds) EXPECT_NE(NotebookPage(page), nullptr) << page;
}

TEST_F(SettingsNotebook, EachPageTakesTheFocusOnItsOwnControl) {
  Open();
  // Pairs of page and the control expected to have the focus. The cover stands last because the
  // notebook already opens on it; placed first, it would not test a change of page.
  const std::pair<USHORT, USHORT> focus[] = {{6200, 6202}, {6300, 6302}, {6400, 2},
                                             {6500, 6510}, {6600, 6602}, {6700, 6702}, {6100, 6104}};
  for (auto [page, control] : focus) {
    TurnNotebookPage(page);
    EXPECT_EQ(FocusId(), control) << page;
  }
}

TEST_F(SettingsNotebook, SetupOptionsApplyAtOnce) {
  Open();
  TurnNotebookPage(6200);
  // The button bar goes and comes back; the panes follow.
  const int treeTop = g_windows->treePane->y();
  Control<QCheckBox>(6200, 6202)->click();
  EXPECT_EQ(g_settings->buttonBar, 0u);
  EXPECT_FALSE(g_windows->buttonBar->isVisible());
  // A smaller y means higher up: the tree pane moves into the space of the hidden bar, and the
  // second click must bring back exactly the old position.
  EXPECT_LT(g_windows->treePane->y(), treeTop) << "the panes grow into its place";
  Control<QCheckBox>(6200, 6202)->click();
  EXPECT_TRUE(g_windows->buttonBar->isVisible());
  EXPECT_EQ(g_windows->treePane->y(), treeTop);
  // The menu bar.
  auto* frame = qobject_cast<QMainWindow*>(g_windows->frame);
  Control<QCheckBox>(6200, 6204)->click();
  EXPECT_EQ(frame->menuWidget(), nullptr);
  // The stored handle has to be cleared together with the frame's menu, or later code would use a
  // menu bar that is gone.
  EXPECT_EQ(g_windows->menu, nullptr);
  Control<QCheckBox>(6200, 6204)->click();
  ASSERT_NE(frame->menuWidget(), nullptr);
  // Switching the bar on again must also update the stored handle, so both are compared and not
  // just tested for null.
  EXPECT_EQ(g_windows->menu, frame->menuWidget());
  // Detail titles reach the window in the Detail view, not the one in the text view.
  SetFileWindowView(g_fileWindow1, 0x108008);
  Control<QCheckBox>(6200, 6206)->click();
  // Unchecking takes the bit 0x8000 away: 0x108008 becomes 0x100008, in the setting and in window
  // 1. Window 2 is in the text view and keeps 0x100011.
  EXPECT_EQ(g_settings->detailTitles, 0x100008u);
  EXPECT_EQ(g_fileWindow1->viewFlags, 0x100008u);
  EXPECT_EQ(g_fileWindow2->viewFlags, 0x100011u);
  // Save on Shutdown unchecks Delete from OS2.INI; No unchecks Delete again.
  auto* save = Control<QCheckBox>(6200, 6224);
  auto* remove = Control<QCheckBox>(6200, 6226);
  // Button 7 is No. The answer is armed before the click, since the click does not return while
  // the question is showing.
  AnswerBox(7);
  remove->click();
  EXPECT_FALSE(remove->isChecked());
  // setChecked emits toggled but not clicked, so the box gets its check mark without the question
  // a user's click brings up. The click on the other box must then clear it.
  remove->setChecked(true);
  save->click();
  EXPECT_EQ(g_settings->saveConfig, 1u);
  EXPECT_FALSE(remove->isChecked());
  // Yes removes the stored layout and turns Save on Shutdown off.
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Corvalin", "Panel", "x"));
  AnswerBox(6);
  remove->click();
  ULONG size = 0;
  // The key was written just above, so its absence now is the work of the Yes answer and not of a
  // profile that never had it.
  EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Corvalin", "Panel", &size));
  // Saving was on until this point, so 0 is a real change, and the check box has to follow the
  // setting.
  EXPECT_EQ(g_settings->saveConfig, 0u);
  EXPECT_FALSE(save->isChecked());
  // The persistence slider.
  Control<QSlider>(6200, 6246)->setValue(0);
  EXPECT_EQ(g_settings->delay, 0u);
  // The rest only store their settings.
  for (auto [id, field] : {std::pair{6212, &Settings::forceDelete}, {6216, &Settings::confirmDirDelete},
                           {6218, &Settings::copyOver}, {6220, &Settings::dragDefault}, {6222, &Settings::dosFullScreen}}) {
    // The old value is read for each field because the defaults differ: a nonzero field must
    // become 0 and a zero field must become 1.
    const ULONG before = g_settings->*field;
    Control<QCheckBox>(6200, static_cast<USHORT>(id))->click();
    EXPECT_EQ(g_settings->*field, before ? 0u : 1u) << id;
  }
  // The step of 2 covers the seven boxes 6232, 6234 and so on up to 6244, none of which can be
  // used.
  for (USHORT id = 6232; id <= 6244; id += 2) EXPECT_FALSE(Control<QCheckBox>(6200, id)->isEnabled()) << id;
}

TEST_F(SettingsNotebook, MixedCaseAndExpandTreeReadBothWindowsAgain) {
  drives_.WriteFile('C', "DATA/a.txt", "a");
  // Both windows are pointed at the same directory, so one new file has to show up in both counts.
  for (FileWindowData* window : {g_fileWindow1, g_fileWindow2}) {
    CopyText(window->directory, "C:\\DATA");
    CopyText(window->driveRoot, "C:\\");
  }
  Open();
  TurnNotebookPage(6200);
  Control<QCheckBox>(6200, 6208)->click();
  EXPECT_EQ(g_settings->mixedCase, 0u);
  // The windows are read again by worker threads, so the counts are polled and not checked right
  // after the click.
  EXPECT_TRUE(WaitUntil([] { return g_fileWindow1->fileCount == 1 && g_fileWindow2->fileCount == 1; }));
  // The second file is written after the first reading has finished. A count of 2 can therefore
  // only come from the reading started by the next click.
  drives_.WriteFile('C', "DATA/b.txt", "b");
  Control<QCheckBox>(6200, 6210)->click();
  EXPECT_EQ(g_settings->expandTree, 1u);
  EXPECT_TRUE(WaitUntil([] { return g_fileWindow1->fileCount == 2 && g_fileWindow2->fileCount == 2; }));
  // The workers must be finished before the fixture takes down the windows and records they use.
  EXPECT_TRUE(WaitForWorkers(5000));
}

TEST_F(SettingsNotebook, PathFieldsKeepEveryKeystrokeForTheNextCommand) {
  const std::string text = drives_.WriteFile('C', "DATA/notes.txt", "some text\n");
  Open();
  TurnNotebookPage(6300);
  auto* editor = Control<QLineEdit>(6300, 6302);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "E.EXE");
  // Selecting everything first makes the typed text replace E.EXE; otherwise it would be added to
  // it.
  editor->selectAll();
  QTest::keyClicks(editor, "/bin/cat");
  // Neither Return nor a change of focus has happened yet, so the setting must have followed the
  // typing itself.
  EXPECT_STREQ(g_settings->editor, "/bin/cat");
  // Looks up the program the way an edit command does, to show that the typed text is already in
  // use and not merely stored.
  EXPECT_EQ(EditProgramFor("C:\\DATA\\notes.txt").program, "/bin/cat");
  auto* switches = Control<QLineEdit>(6300, 6304);
  QTest::keyClicks(switches, "-n");
  EXPECT_STREQ(g_settings->editSw, "-n");
  // Found: nothing is said.
  g_globals->warningText[0] = '\0';
  // Return makes the field check its program. The warning was emptied above, so any text there now
  // would come from this check.
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_STREQ(g_globals->warningText, "");
  // Not found: kept, and said once the field is left.
  auto* zip = Control<QLineEdit>(6300, 6314);
  QTest::keyClicks(zip, "C:\\NOZIP");
  // A directory that does not exist is still stored while it is typed. The check on Return only
  // warns and does not put the old value back.
  EXPECT_STREQ(g_settings->zipPath, "C:\\NOZIP");
  QTest::keyClick(zip, Qt::Key_Return);
  EXPECT_STREQ(g_globals->warningText, "Directory C:\\NOZIP not found. It is kept as the setting.");
  auto* image = Control<QLineEdit>(6300, 6316);
  QTest::keyClicks(image, "/nonexistent/viewer");
  QTest::keyClick(image, Qt::Key_Return);
  EXPECT_STREQ(g_settings->image, "/nonexistent/viewer");
  EXPECT_STREQ(g_globals->warningText, "Program /nonexistent/viewer not found. It is kept as the setting.");
  // Closing with the frame's Close saves what was typed.
  g_windows->settingsNotebook->close();
  // Read from the profile after the close, and so independent of what g_settings holds in memory.
  const Settings stored = StoredSettings();
  EXPECT_STREQ(stored.editor, "/bin/cat");
  EXPECT_STREQ(stored.editSw, "-n");
  EXPECT_STREQ(stored.zipPath, "C:\\NOZIP");
  EXPECT_FALSE(Control<QLineEdit>(6300, 6318)->isEnabled()) << "a reserved row";
}

TEST_F(SettingsNotebook, FontsApplyTryKeepAndReset) {
  Open();
  TurnNotebookPage(6400);
  auto* face = Control<QFontComboBox>(6400, 6410);
  auto* size = Control<QSpinBox>(6400, 6412);
  ASSERT_TRUE(face && size);
  face->setCurrentFont(QFont("DejaVu Sans Mono"));
  size->setValue(15);
  Control<QCheckBox>(6400, 6417)->setChecked(true);  // Bold
  // Remembers the setting from before Apply. It serves twice: to show that Apply leaves it alone,
  // and as the text Reset must return to.
  const std::string stored = g_settings->windowFont;
  Control<QPushButton>(6400, 311)->click();  // Apply: the panes, not the setting
  auto* current = Control<QLabel>(6400, 6402);
  // The font text is point size, face and style joined by dots: 15, DejaVu Sans Mono and Bold.
  EXPECT_EQ(current->text(), "15.DejaVu Sans Mono.Bold");
  for (HWND pane : {g_windows->fileContainer1, g_windows->fileContainer2, g_windows->driveList,
                    g_windows->treeContainer1, g_windows->fileWindow2}) {
    EXPECT_EQ(pane->font().family(), "DejaVu Sans Mono") << WinQueryWindowUShortId(pane);
    EXPECT_EQ(pane->font().pointSize(), 15);
    EXPECT_TRUE(pane->font().bold());
  }
  EXPECT_EQ(g_settings->windowFont, stored);
  // Reset (and Esc, which is Reset here) returns to the setting.
  QTest::keyClick(face, Qt::Key_Escape);
  EXPECT_EQ(current->text().toStdString(), stored);
  // The setting this test starts with is a 10 point font that is not bold, so the 15 point bold
  // trial is visibly undone.
  EXPECT_EQ(g_windows->fileContainer1->font().pointSize(), 10);
  EXPECT_FALSE(g_windows->fileContainer1->font().bold());
  // Ok keeps it, in the profile as well.
  Control<QPushButton>(6400, 1)->click();
  // Reset restored the panes and the label but left the face, size and Bold controls as chosen. Ok
  // builds its text from those controls, so the result is again 15.DejaVu Sans Mono.Bold and not
  // the font Reset went back to.
  EXPECT_STREQ(g_settings->windowFont, "15.DejaVu Sans Mono.Bold");
  EXPECT_STREQ(StoredSettings().windowFont, "15.DejaVu Sans Mono.Bold");
  EXPECT_EQ(g_windows->fileContainer1->font().family(), "DejaVu Sans Mono");
  // The data panel: the status panel's values and message line, not its buttons.
  Control<QRadioButton>(6400, 6408)->click();
  size->setValue(13);
  Control<QCheckBox>(6400, 6417)->setChecked(false);
  Control<QPushButton>(6400, 1)->click();
  // Without Bold the style part and its dot are left out. The radio button chosen above sends Ok
  // to the panel font.
  EXPECT_STREQ(g_settings->panelFont, "13.DejaVu Sans Mono");
  EXPECT_EQ(WinWindowFromID(g_windows->statusPanel, 1064)->font().pointSize(), 13);
  EXPECT_NE(WinWindowFromID(g_windows->statusPanel, 1004)->font().pointSize(), 13);
  // The window font must survive an Ok meant for the data panel, since both fonts are set with the
  // same controls.
  EXPECT_STREQ(g_settings->windowFont, "15.DejaVu Sans Mono.Bold");
}

TEST_F(SettingsNotebook, TheColourPageRecoloursTheEditedWindowAtOnceAndKeepsItAtClose) {
  Open();
  TurnNotebookPage(6500);
  EXPECT_TRUE(Control<QRadioButton>(6500, 6510)->isChecked()) << "the active window";
  EXPECT_TRUE(Control<QRadioButton>(6500, 6520)->isChecked()) << "Background";
  for (USHORT id : {6522, 6524, 6526}) EXPECT_FALSE(Control<QRadioButton>(6500, id)->isEnabled());
  Control<QRadioButton>(6500, 6512)->click();
  // Choosing the second window for editing also makes it the active one; the drive list colour
  // below depends on that.
  EXPECT_EQ(g_windows->activeFileWindow.load(), g_windows->fileWindow2);
  auto* blue = Control<QScrollBar>(6500, 6518);
  EXPECT_EQ(blue->value(), 192);
  EXPECT_EQ(Control<QLabel>(6500, 6532)->text(), "192");
  // One single step takes blue from 192 to 191. The page step that follows must change nothing, so
  // the value has to stay at 191.
  blue->triggerAction(QAbstractSlider::SliderSingleStepSub);
  blue->triggerAction(QAbstractSlider::SliderPageStepSub);  // ignored
  EXPECT_EQ(blue->value(), 191);
  EXPECT_EQ(Control<QLabel>(6500, 6532)->text(), "191");
  EXPECT_EQ(g_fileWindow2->background.blue, 191u);
  auto* view = g_windows->fileContainer2->findChild<QAbstractItemView*>();
  ASSERT_NE(view, nullptr);
  // Red and green are still 255, so the single blue step gives (255, 255, 191) in the view itself.
  // The drive list shows the colour of the active window and must match.
  EXPECT_EQ(view->palette().color(QPalette::Base), QColor(255, 255, 191));
  EXPECT_EQ(g_windows->driveList->palette().color(QPalette::Base), QColor(255, 255, 191));
  EXPECT_EQ(g_fileWindow1->background.blue, 255u) << "window 1 stays";
  EXPECT_EQ(g_settings->window2Color.blue, 192u) << "the setting waits for the close";
  auto* red = Control<QScrollBar>(6500, 6514);
  // Moves the slider as a drag does, and not through setValue, so the colour must also follow a
  // drag at once.
  red->setSliderPosition(10);  // dragged
  EXPECT_EQ(g_fileWindow2->background.red, 10u);
  g_windows->settingsNotebook->close();
  // Closing copies the window's colours into the settings and then to the profile. Until then the
  // setting still held 192.
  EXPECT_EQ(g_settings->window2Color.blue, 191u);
  EXPECT_EQ(g_settings->window2Color.red, 10u);
  EXPECT_EQ(StoredSettings().window2Color.blue, 191u);
}

TEST_F(SettingsNotebook, ZipAndUnzipPagesComposeStraightIntoTheSettings) {
  Open();
  TurnNotebookPage(6600);
  EXPECT_TRUE(Control<QCheckBox>(6600, 6608)->isChecked());
  EXPECT_EQ(Control<QSpinBox>(6600, 6626)->value(), 6);
  // The field shows the composed switches: the checked box gives j, the number box gives 6, and a
  // blank and a dash lead the text.
  EXPECT_EQ(Control<QLineEdit>(6600, 6628)->text(), " -j6");
  Control<QCheckBox>(6600, 6604)->click();  // u
  // u was clicked after j was already set but stands before it: the letters follow a fixed order,
  // not the order of the clicks. The level stays at the end.
  EXPECT_STREQ(g_settings->zipSwitches, " -uj6");
  Control<QSpinBox>(6600, 6626)->setValue(9);
  EXPECT_STREQ(g_settings->zipSwitches, " -uj9");
  EXPECT_EQ(Control<QLineEdit>(6600, 6628)->text(), " -uj9");
  TurnNotebookPage(6700);
  EXPECT_TRUE(Control<QCheckBox>(6700, 6706)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(6700, 6218)->isChecked());
  Control<QCheckBox>(6700, 6708)->click();  // n excludes o
  // The page began with j and o checked. Checking n drops o, because the two exclude each other,
  // and leaves j, which gives -jn.
  EXPECT_STREQ(g_settings->unzipSwitches, " -jn");
  EXPECT_EQ(Control<QLineEdit>(6700, 6722)->text(), " -jn");
  // The Setup page's 6218 is another box.
  EXPECT_TRUE(Control<QCheckBox>(6200, 6218)->isChecked());
}

TEST_F(SettingsNotebook, EveryPageHelpShowsItsPanel) {
  // Set before InitHelp, which is given the globals to work from; here the test program's own
  // directory takes the place of the install directory.
  CopyText(g_globals->installDirectory, QCoreApplication::applicationDirPath().toStdString());
  ASSERT_TRUE(InitHelp(*g_globals));
  Open();
  const struct {
    USHORT page, button, panel;
  } helps[] = {{6120, 14006, 14304}, {6200, 6248, 14310}, {6300, 6344, 14312}, {6400, 6422, 14302},
               {6500, 6534, 14316}, {6600, 6630, 14318}, {6700, 6724, 14320}};
  // The panel number must change with each page, so a button wired to a neighbour's panel fails at
  // its own page.
  for (const auto& h : helps) {
    TurnNotebookPage(h.page);
    auto* button = Control<QPushButton>(h.page, h.button);
    ASSERT_NE(button, nullptr) << h.button;
    button->click();
    // The panel may appear some time after the click, so its number is polled.
    EXPECT_TRUE(WaitUntil([&] { return WinQueryHelpPanel(static_cast<HWND>(g_windows->helpInstance)) == h.panel; }))
        << h.page;
  }
  DestroyHelp();
}

TEST_F(SettingsNotebook, TheFontSettingsReachThePanesTheyName) {
  ApplyWindowFont("12.DejaVu Sans Mono");
  // The drive, tree and file panes are checked one by one, since a container does not have to take
  // over the font of the window around it.
  for (HWND pane : {g_windows->drivePane, g_windows->driveList, g_windows->treePane, g_windows->treeContainer1,
                    g_windows->treeContainer2, g_windows->fileWindow1, g_windows->fileWindow2,
                    g_windows->fileContainer1, g_windows->fileContainer2}) {
    EXPECT_EQ(pane->font().family(), "DejaVu Sans Mono") << WinQueryWindowUShortId(pane);
    EXPECT_EQ(pane->font().pointSize(), 12) << WinQueryWindowUShortId(pane);
  }
  // The status panel has a font setting of its own and must not follow the window font; the last
  // check tests the opposite direction.
  EXPECT_NE(g_windows->statusPanel->font().family(), "DejaVu Sans Mono");
  ApplyPanelFont("14.DejaVu Serif");
  for (USHORT id : {1032, 1036, 1044, 1048, 1052, 1056, 1060, 1040, 1064, 1074, 1078}) {
    HWND field = WinWindowFromID(g_windows->statusPanel, id);
    ASSERT_NE(field, nullptr) << id;
    EXPECT_EQ(field->font().family(), "DejaVu Serif") << id;
  }
  EXPECT_NE(g_windows->fileContainer1->font().family(), "DejaVu Serif");
}

}  // namespace
