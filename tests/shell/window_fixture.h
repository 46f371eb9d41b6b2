#pragma once
// The main window as start-up builds it, with the layout metrics stored and the panes laid out.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "fileops/operation_state.h"
#include "platform/app_heap.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "settings/settings.h"
#include "shell/main_frame.h"
#include "shell/pane_layout.h"
#include "shell/startup.h"
#include "support/temp_drives.h"
#include "support/wait.h"

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetProgramHeap(&heap_);
    ASSERT_TRUE(CreateGlobalRecords(heap_));
    drives_.MakeDir('C', "PROG");
    CopyText(g_globals->programDirectory, "C:\\PROG");
    platform::SetUserProfilePath(drives_.Native('C', "cfg/OS2.INI"));
    LoadSettings(*g_settings, *g_globals);
    BeforeWindow();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadMainWindow(heap_));
    frame_ = qobject_cast<MainFrame*>(g_windows->frame);
    ASSERT_NE(frame_, nullptr);
  }
  // Runs between loading the settings and building the window: what a test stores beforehand.
  virtual void BeforeWindow() {}
  void TearDown() override {
    SetMenuBarLoader(nullptr);
    delete g_windows->frame;
    platform::DeleteRecord(heap_, g_fileWindow1);
    platform::DeleteRecord(heap_, g_fileWindow2);
    g_fileWindow1 = g_fileWindow2 = nullptr;
    g_layout = LayoutMetrics{};
    FreeGlobalRecords(heap_);
  }
  // Start-up done: the panes shown, sizes now run the layout.
  void FinishStartUp() {
    g_flags->initDone = 1;
    for (HWND pane : {g_windows->buttonBar, g_windows->statusPanel, g_windows->drivePane, g_windows->treePane,
                      g_windows->fileWindow1, g_windows->fileWindow2})
      pane->show();
    LayoutPanes(g_windows->activeFileWindow);
  }
  // Start-up done and the frame the active window, as a user finds it.
  void FinishStartUpActive() {
    FinishStartUp();
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  }
  static PmRect PlaceOf(HWND window) {
    SWP swp{};
    WinQueryWindowPos(window, &swp);
    return {swp.x, swp.y, swp.cx, swp.cy};
  }

  testing_support::TempDrives drives_{"C"};
  platform::AppHeap heap_;
  MainFrame* frame_ = nullptr;
};
