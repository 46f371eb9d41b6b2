#pragma once
// A real main window with the zip viewer and the launchers installed, C:\DATA for the archives
// and C:\PROG\WORKDIR as the work directory; at the end the open viewer is closed once it is free.
#include <QCoreApplication>

#include "../shell/window_fixture.h"
#include "core/worker.h"
#include "launch/launch.h"
#include "support/wait.h"
#include "zip/zip_viewer.h"

class ZipViewerFixture : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUpActive();
    InstallZipViewer();
    InstallLaunchers();
    drives_.MakeDir('C', "DATA");
    drives_.MakeDir('C', "PROG/WORKDIR");
    CopyText(g_globals->workDirectory, "C:\\PROG\\WORKDIR");
    window_ = ActiveFileWindowData();
  }
  void TearDown() override {
    if (ZipViewData* viewer = OpenViewer()) {
      EXPECT_TRUE(testing_support::WaitUntil([&] { return !ZipViewerBusy(viewer) && !viewer->edits; }, 20000));
      EXPECT_TRUE(CloseZipViewer());
    }
    EXPECT_TRUE(WaitForWorkers(5000));
    RemoveLaunchers();
    QCoreApplication::processEvents();  // the closed viewer's deferred deletion
    MainWindowFixture::TearDown();
  }

  FileWindowData* window_ = nullptr;
};
