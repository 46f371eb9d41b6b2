#pragma once
// The records, two file windows, a status panel with the drive fields and a drive pane, on
// drives mapped to temporary directories; tones are recorded, not played.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "filewin/file_list_model.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/fixed_text.h"
#include "platform/pm.h"
#include "platform/sound.h"
#include "settings/settings.h"
#include "shell/background_threads.h"
#include "support/temp_drives.h"
#include "support/wait.h"
#include "tree/drive_pane.h"

class DriveFixture : public ::testing::Test {
 protected:
  // One letter for each drive to map; derived fixtures pass their own set.
  explicit DriveFixture(const std::string& letters = "CDX") : drives_(letters) {}

  void SetUp() override {
    platform::SetSoundObserver([](const platform::SoundEvent&) {});
    platform::SetProgramHeap(&heap_);
    ASSERT_TRUE(CreateGlobalRecords(heap_));
    g_settings->delay = 5;
    g_settings->mixedCase = 1;
    panel_ = std::make_unique<QWidget>();
    for (USHORT id : {1004, 1006}) WinSetWindowId(new QPushButton(panel_.get()), id);
    for (USHORT id : {1032, 1036, 1040, 1044, 1048, 1052, 1056, 1060, 1064}) WinSetWindowId(new QLabel(panel_.get()), id);
    g_windows->statusPanel = panel_.get();
    client_ = std::make_unique<QWidget>();
    g_windows->client = client_.get();
    g_windows->drivePane = LoadDrivePane(client_.get());
    // The list is looked up inside the pane, so the pane has to be loaded first.
    g_windows->driveList = WinWindowFromID(g_windows->drivePane, 1204);
    for (int i = 0; i < 2; ++i) {
      FileWindowData& w = windows_[i];
      w.cb = sizeof(FileWindowData);
      w.dialog = &dialogs_[i];
      w.model = &models_[i];
      w.sortKey = 3110;
      CopyText(w.directory, "C:\\");
      CopyText(w.driveRoot, "C:\\");
    }
    g_fileWindow1 = &windows_[0];
    g_fileWindow2 = &windows_[1];
    // The active window is known by its dialog pointer, so tests switch windows by storing the
    // other dialog here.
    g_windows->activeFileWindow = windows_[0].dialog;
  }

  void TearDown() override {
    // Events still queued may use the global records, so they run while these exist.
    QCoreApplication::processEvents();
    g_fileWindow1 = g_fileWindow2 = nullptr;
    g_windows->statusPanel = nullptr;
    g_windows->driveList = nullptr;
    // Deleting a child widget also takes it off its parent, so resetting client_ afterwards cannot
    // delete it twice.
    delete g_windows->drivePane;
    g_windows->drivePane = nullptr;
    client_.reset();
    panel_.reset();
    FreeGlobalRecords(heap_);
    platform::SetProgramHeap(nullptr);
    platform::SetSoundObserver({});
  }

  // The texts a level's history holds, newest first, read under the lock a worker writes them in.
  static std::vector<std::string> History(MessageHistory which) {
    char history[10][128];
    CopyMessageHistory(which, history);
    std::vector<std::string> out;
    // The first empty text ends the list, so the result has at most ten entries.
    for (int i = 0; i < 10 && history[i][0]; ++i) out.emplace_back(history[i]);
    return out;
  }
  std::vector<std::string> Warnings() const { return History(MessageHistory::Warning); }
  std::vector<std::string> Errors() const { return History(MessageHistory::Error); }
  std::string PanelText(USHORT id) const { return WinQueryWindowText(WinWindowFromID(panel_.get(), id)); }

  testing_support::TempDrives drives_;
  platform::AppHeap heap_;
  std::unique_ptr<QWidget> panel_, client_;
  QWidget dialogs_[2];
  FileListModel models_[2];
  // Entry i points to dialogs_[i] and models_[i].
  FileWindowData windows_[2]{};
};
