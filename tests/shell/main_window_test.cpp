// The main window as start-up builds it, and the close handling, with real widgets.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <filesystem>

#include "core/app_records.h"
#include "support/busy.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "platform/app_heap.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "settings/settings.h"
#include "core/system_menu.h"
#include "core/worker.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "shell/startup_threads.h"
#include "shell/command_table.h"
#include "shell/shutdown.h"
#include "shell/startup.h"
#include "support/temp_drives.h"
#include "window_fixture.h"

namespace {

class MainWindowTest : public MainWindowFixture {
 protected:
  // The value size of a key, 0 when it is missing.
  static ULONG KeySize(HINI profile, const char* key) {
    // Starts at 0, and a failed query also gives 0, so callers can read any other result as "the
    // key was stored".
    ULONG size = 0;
    return PrfQueryProfileSize(profile, "Corvalin", key, &size) ? size : 0;
  }
  ULONG SettingsKeySize(const char* key) {
    // The file is opened anew for each question and closed again, so the answer comes from what
    // has been stored and no handle stays open between the rounds of a test.
    HINI h = PrfOpenProfile(0, "C:\\PROG\\CORVALIN.INI");
    ULONG size = KeySize(h, key);
    PrfCloseProfile(h);
    return size;
  }
};

TEST_F(MainWindowTest, BuildsTheFrameWithItsPanesHiddenUntilStartUpIsDone) {
  auto* frame = qobject_cast<QMainWindow*>(g_windows->frame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), "Corvalin/2");
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(g_windows->coverWindow->isVisible());
  struct Pane {
    HWND window;
    USHORT id;
  } panes[] = {{g_windows->buttonBar, 1100},   {g_windows->fileWindow1, 1400}, {g_windows->fileWindow2, 1500},
               {g_windows->drivePane, 1200},   {g_windows->treePane, 1300},    {g_windows->statusPanel, 1000},
               {g_windows->driveList, 1204},   {g_windows->treeContainer1, 1310}, {g_windows->treeContainer2, 1320},
               {g_windows->fileContainer1, 1410}, {g_windows->fileContainer2, 1510}};
  for (const Pane& p : panes) {
    ASSERT_NE(p.window, nullptr) << p.id;
    EXPECT_EQ(WinQueryWindowUShortId(p.window), p.id);
    // The lists and containers are found from the client too, although they sit inside panes.
    // Their ids must therefore be unique in the whole client, not just within one pane.
    EXPECT_EQ(WinWindowFromID(g_windows->client, p.id), p.window);
  }
  // isVisibleTo asks about the pane's own hidden state up to the client. isVisible would also be
  // false merely because a parent is hidden.
  EXPECT_FALSE(g_windows->fileWindow1->isVisibleTo(g_windows->client));
  EXPECT_EQ(g_windows->activeFileWindow, g_windows->fileWindow1);
  EXPECT_EQ(g_fileWindow1->treeContainer, g_windows->treeContainer1);
  EXPECT_EQ(g_fileWindow2->treeContainer, g_windows->treeContainer2);
  // The client's window slots carry the same pointers as the globals, so code that has only the
  // window handle reaches the same records.
  EXPECT_EQ(WinQueryWindowPtr(g_windows->client, SlotSettings), g_settings);
  EXPECT_EQ(WinQueryWindowPtr(g_windows->client, SlotGlobals), g_globals);
  EXPECT_EQ(WinQueryWindowPtr(g_windows->client, SlotHeapBase), heap_.Base());
}

// A warning of the start-up (a tree cache that cannot be read) keeps the line for its time;
// " Ready!" follows it instead of a blank line.
TEST_F(MainWindowTest, EveryButtonOfTheBarAndTheStatusPanelSaysWhatItDoesAsTooltip) {
  for (HWND pane : {g_windows->buttonBar, g_windows->statusPanel}) {
    ASSERT_NE(pane, nullptr);
    const auto buttons = pane->findChildren<QPushButton*>();
    EXPECT_EQ(buttons.size(), pane == g_windows->buttonBar ? 13 : 8);
    for (QPushButton* button : buttons) {
      // The ampersand marks the shortcut key and is not part of what the user reads, so it is
      // removed before the lengths are compared. A label of 4 characters needs a tooltip of at
      // least 15.
      const QString label = QString(button->text()).remove('&');
      EXPECT_GT(button->toolTip().size(), label.size() + 10) << label.toStdString() << ": more than its label";
    }
  }
  // The short labels need it most.
  const QString dirMod = WinWindowFromID(g_windows->buttonBar, 1108)->toolTip();
  EXPECT_TRUE(dirMod.startsWith("Modify Directory")) << dirMod.toStdString();
  EXPECT_TRUE(dirMod.contains("tree")) << dirMod.toStdString();
  EXPECT_TRUE(WinWindowFromID(g_windows->statusPanel, 1012)->toolTip().contains("Lay the panes out"));
}

TEST_F(MainWindowTest, ReadyFollowsAStartUpWarningOnceItHasHadItsTime) {
  // Reads the message line afresh at each call, which lets the same lambda serve for the warning
  // and for the text that replaces it.
  auto line = [] { return WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, 1064)); };
  drives_.WriteFile('C', "DATA/a.txt", "a");
  // Both windows get a directory that exists and is read before the start-up thread runs.
  for (FileWindowData* window : {g_fileWindow1, g_fileWindow2}) {
    CopyText(window->directory, "C:\\DATA");
    CopyText(window->driveRoot, "C:\\");
    ReadDirectory(window);
  }
  g_settings->delay = 1;
  ReportWarning(7282);
  // Kept as a copy, to compare with the line after the worker has ended.
  const std::string warning = line();
  ASSERT_EQ(warning, "CORVALIN.DAT is not a file that can be read. The tree cache is not used.");
  g_flags->initDone = 1;
  ASSERT_TRUE(StartWorker([globals = g_globals] { StartupThread(globals); }, 0x8000));
  // The worker must have ended before the line is read. Finding the warning still there shows that
  // the thread did not overwrite it, and the wait below then gives " Ready!" up to five seconds to
  // appear.
  ASSERT_TRUE(WaitForWorkers(10000));
  EXPECT_EQ(g_windows->coverWindow, nullptr);
  EXPECT_EQ(line(), warning) << "the warning keeps its time";
  EXPECT_TRUE(testing_support::WaitUntil([&] { return line() == " Ready!"; }, 5000)) << line();
}

TEST_F(MainWindowTest, ClosingStoresTheLayoutOnlyWhenNotMinimised) {
  struct Case {
    ULONG saveConfig;
    ULONG mode;
    bool layoutStored;
  } cases[] = {{1, WindowModeNormal, true}, {1, WindowModeMinimized, false}, {0, WindowModeNormal, false}};
  for (const Case& c : cases) {
    // Each round starts with no layout entries, no settings file and the closing flag off.
    // Otherwise the layout stored by the first case would still be found in the second, where none
    // may be written.
    DeleteLayoutEntries();
    std::filesystem::remove(drives_.Native('C', "PROG/CORVALIN.INI"));
    g_flags->closing = 0;
    g_settings->saveConfig = c.saveConfig;
    g_globals->windowMode = c.mode;
    CloseMainWindow();
    EXPECT_EQ(g_flags->closing.load(), 1u);
    EXPECT_EQ(SettingsKeySize("Window1View"), 4u) << "the settings are saved in every case";
    // The layout lies in the user profile and the settings in the program's own file, so the two
    // are looked up separately.
    EXPECT_EQ(KeySize(HINI_USERPROFILE, "Frame") != 0, c.layoutStored) << c.saveConfig << " " << c.mode;
    EXPECT_EQ(KeySize(HINI_USERPROFILE, "Panel") != 0, c.layoutStored);
  }
}

TEST_F(MainWindowTest, ClosingClosesOnlyTheFirstOpenDialog) {
  auto* copy = new QDialog(g_windows->client);
  auto* find = new QDialog(g_windows->client);
  // Registered in the other order: the kinds' order decides, not the order of opening.
  RegisterDialog({.kind = DialogKind::Find, .dialog = find, .roles = DialogRoleCloseFirst});
  RegisterDialog({.kind = DialogKind::Copy, .dialog = copy, .roles = DialogRoleCloseFirst});
  copy->show();
  find->show();
  CloseMainWindow();
  EXPECT_FALSE(copy->isVisible());
  EXPECT_TRUE(find->isVisible());
  // The registry holds the dialogs' addresses. They are taken out here, while the dialogs still
  // exist, so that no entry outlives them.
  UnregisterDialog(copy);
  UnregisterDialog(find);
}

// F3 and the frame's own close while a copy runs: refused, and the user is told why.
TEST_F(MainWindowTest, CloseDuringAnOperationSaysThatOneIsRunning) {
  FinishStartUp();
  g_settings->delay = 5;
  EnableCloseItem(frame_);
  testing_support::MarkBusy(*g_fileWindow1, OP_COPY);
  SetCloseItemByBusy(g_windows->fileWindow1);
  EXPECT_FALSE(frame_->CloseEnabled());
  // Both ways of closing have to end in the same refusal: the command by its number and the
  // frame's own close event.
  for (USHORT how : {USHORT(3174), USHORT(SC_CLOSE)}) {
    // Emptied in each round, or the second way would pass on the text left by the first.
    CopyText(g_globals->warningText, "");
    if (how == 3174)
      EXPECT_TRUE(RunCommandTable(3174));
    else
      frame_->close();
    EXPECT_TRUE(frame_->isVisible()) << how;
    EXPECT_EQ(g_flags->closing.load(), 0u);
    EXPECT_STREQ(g_globals->warningText, "A file operation is running. Close when it has ended.") << how;
  }
  // Closed during start-up: refused without that message.
  testing_support::MarkBusy(*g_fileWindow1, OP_IDLE);
  DisableCloseItem(frame_);
  CopyText(g_globals->warningText, "");
  frame_->close();
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_STREQ(g_globals->warningText, "");
}

// The frame's own close, once allowed, is the program's end: the settings are saved and the
// workers are told to stop.
TEST_F(MainWindowTest, AnAllowedCloseOfTheFrameEndsTheProgram) {
  FinishStartUp();
  EnableCloseItem(frame_);
  // With the file removed and the flag cleared, the stored key and the set flag below can only
  // come from this close.
  std::filesystem::remove(drives_.Native('C', "PROG/CORVALIN.INI"));
  g_flags->closing = 0;
  // close() returns true only when the close event was accepted, which tells this case from the
  // refused closes above.
  EXPECT_TRUE(frame_->close());
  EXPECT_EQ(g_flags->closing.load(), 1u);
  EXPECT_FALSE(frame_->isVisible());
  EXPECT_EQ(SettingsKeySize("Window1View"), 4u);
}

}  // namespace
