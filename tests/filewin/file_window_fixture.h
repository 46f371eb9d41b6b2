/*
 * Gives tests a running main window, files of known names and sizes to read into it, and ways to
 * look at the result from two sides. Fill writes the files and reads them in, Click acts on the
 * view as a user would, and SelectedRows and ViewRows then report the records' marks and the
 * view's own selection. The two lists should agree, so tests compare them. Fill must come before
 * the helpers that use rows.
 */
#pragma once
// A started main window whose file windows read directories of a temporary drive C:.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "shell/background_threads.h"
#include "../shell/window_fixture.h"

namespace {

using testing_support::WaitUntil;

class FileWindowTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUpActive();
  }
  void TearDown() override {
    // Workers use the windows, so they must have ended before the base class takes these down. The
    // openers are reset because they would otherwise carry over into the next test.
    EXPECT_TRUE(WaitForWorkers(5000));
    SetFileOpener(FileOpener::Execute, nullptr);
    SetFileOpener(FileOpener::ZipViewer, nullptr);
    SetFileOpener(FileOpener::Viewer, nullptr);
    MainWindowFixture::TearDown();
  }
  // Files f00.txt ... (or after another pattern) of 1, 2, 3 ... bytes, read into the window.
  void Fill(FileWindowData* window, int files, const char* pattern = "f%02d.txt") {
    for (int i = 0; i < files; ++i) {
      char name[300] = "DATA/";
      // Writes behind the five characters of "DATA/". File i gets i + 1 bytes, so f02.txt has 3.
      std::snprintf(name + 5, sizeof name - 5, pattern, i);
      drives_.WriteFile('C', name, std::string(static_cast<std::size_t>(i + 1), 'x'));
    }
    CopyText(window->directory, "C:\\DATA");
    CopyText(window->driveRoot, "C:\\");
    ReadDirectory(window);
    ASSERT_EQ(window->model->Count(), static_cast<ULONG>(files));
  }
  static FileContainer* Container(FileWindowData* window) { return ContainerOf(window); }
  static void Click(FileWindowData* window, int row, Qt::KeyboardModifiers modifiers = {}) {
    QAbstractItemView* view = Container(window)->CurrentView();
    // The right detail pane hides column 0, whose cell has no place to click, so column 1 is used
    // there.
    const QModelIndex at = view->model()->index(row, view == Container(window)->DetailRight() ? 1 : 0);
    view->scrollTo(at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(at).center());
  }
  static std::vector<int> SelectedRows(FileWindowData* window) {
    std::vector<int> rows;
    for (ULONG row = 0; row < window->model->Count(); ++row)
      if (window->model->RecordAt(row)->emphasis & CRA_SELECTED) rows.push_back(static_cast<int>(row));
    return rows;
  }
  static std::vector<int> ViewRows(FileWindowData* window) {
    std::vector<int> rows;
    for (const QModelIndex& at : Container(window)->CurrentView()->selectionModel()->selectedRows())
      rows.push_back(at.row());
    // Qt gives the selected rows in no set order; sorting makes them comparable with SelectedRows.
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  static std::uint64_t AllocatedOf(FileWindowData* window, std::initializer_list<int> rows) {
    std::uint64_t sum = 0;
    for (int row : rows) sum += window->model->RecordAt(static_cast<ULONG>(row))->allocatedSize;
    return sum;
  }
};

}  // namespace
