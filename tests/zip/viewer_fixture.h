#pragma once
// A real main window with the zip viewer and the launchers installed, C:\DATA for the archives
// and C:\PROG\WORKDIR as the work directory; at the end the open viewer is closed once it is free.
#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../shell/window_fixture.h"
#include "core/worker.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "launch/launch.h"
#include "support/wait.h"
#include "zip/archive_listing.h"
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

  // Reads C:\DATA into the active window and puts the cursor on the named file.
  void Cursor(const char* name) {
    CopyText(window_->directory, "C:\\DATA");
    CopyText(window_->driveRoot, "C:\\");
    ReadDirectory(window_);
    for (ULONG row = 0; row < window_->model->Count(); ++row)
      if (std::string(window_->model->RecordAt(row)->name) == name) {
        window_->model->SetEmphasis(window_->model->RecordAt(row), CRA_CURSORED, true);
        return;
      }
    FAIL() << name << " is not in C:\\DATA";
  }
  // Enter on the file, and the listing run to its end.
  ZipViewData* Enter(const char* name) {
    Cursor(name);
    OpenCursoredFile(window_);
    ZipViewData* viewer = OpenViewer();
    if (viewer) {
      EXPECT_TRUE(testing_support::WaitUntil([&] { return !ZipViewerBusy(viewer); }, 20000));
    }
    return viewer;
  }
  // The viewer's member names in the order it shows them.
  static std::vector<std::string> Names(const ZipViewData* viewer) {
    std::vector<std::string> names;
    for (ULONG row = 0; row < ViewerRecordCount(viewer); ++row) names.push_back(ViewerRecord(viewer, row)->name);
    return names;
  }

  FileWindowData* window_ = nullptr;
};
