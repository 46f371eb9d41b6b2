#pragma once
// A real main window with the zip viewer and the launchers installed, C:\DATA for the archives
// and C:\PROG\WORKDIR as the work directory; at the end the open viewer is closed once it is free.
#include <QCoreApplication>
#include <QStringList>
#include <string>

#include "../shell/window_fixture.h"
#include "core/worker.h"
#include "launch/launch.h"
#include "support/wait.h"
#include "zip/archiver.h"
#include "zip/zip_viewer.h"

// What a run of the real zip or unzip gave. They start as the program starts its archivers
// (spawned, not forked: a fork of this threaded test would not survive the thread sanitizer).
struct ToolRun {
  bool ok = false;
  std::string output, errors;
};
inline ToolRun RunTool(const char* program, const QStringList& arguments, const std::string& directory = "",
                       const std::string& input = "") {
  ArchiverRun run;
  run.program = program;
  for (const QString& argument : arguments) run.arguments.push_back(argument.toStdString());
  run.workingDirectory = directory;
  bool fed = false;
  run.feed = [&](std::string& more) {
    if (!fed) more += input;
    fed = true;
    return false;
  };
  ToolRun result;
  run.line = [&](std::string_view line) {
    result.output += line;
    result.output += '\n';
  };
  const ArchiverResult done = RunArchiver(run);
  result.ok = !done.Failed();
  result.errors = done.errorOutput;
  return result;
}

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
