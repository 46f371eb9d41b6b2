/*
 * Sets up global records, two file windows and their tree views on temporary drives, so that tree
 * loading and caching can be tested without the main window. A test names a window's drive with
 * OnDrive and calls Load, then reads the tree back in pre-order and the cache file through the
 * profile calls. The cache lies on P:, apart from the drives being scanned.
 */
#pragma once
// Two file windows with tree containers on temporary drives; the cache in a program directory
// of its own (drive P:).
#include <gtest/gtest.h>

#include <QTreeView>
#include <QWidget>
#include <string>
#include <vector>

#include "core/app_records.h"
#include "filewin/file_list_model.h"
#include "platform/app_heap.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "settings/settings.h"
#include "support/temp_drives.h"
#include "support/wait.h"
#include "tree/tree_cache.h"
#include "tree/tree_model.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"

class TreeTest : public ::testing::Test {
  // Members are open to the case tables.
 public:
  // The heap comes first because the global records are allocated from it, and the records before
  // the settings that are written into them.
  void SetUp() override {
    platform::SetProgramHeap(&heap_);
    ASSERT_TRUE(CreateGlobalRecords(heap_));
    g_settings->mixedCase = 1;
    CopyText(g_globals->programDirectory, "P:\\");
    CopyText(g_globals->filterPattern, "*.*");
    WinSetWindowId(&view1_, 1310);
    WinSetWindowId(&view2_, 1320);
    Prepare(window1_, &view1_, &files1_);
    Prepare(window2_, &view2_, &files2_);
    g_fileWindow1 = &window1_;
    g_fileWindow2 = &window2_;
  }
  // The reverse order: the records go back to the heap while it is still set.
  void TearDown() override {
    g_fileWindow1 = g_fileWindow2 = nullptr;
    FreeGlobalRecords(heap_);
    platform::SetProgramHeap(nullptr);
  }
  static void Prepare(FileWindowData& w, QTreeView* view, FileListModel* files) {
    w.cb = sizeof(FileWindowData);
    w.treeContainer = view;
    w.model = files;
    w.sortKey = SORT_NAME;
  }
  // The drive number counts from 1 for A, so 'C' gives 3. The letter has to be upper case.
  static void OnDrive(FileWindowData& w, char letter, const std::string& directory = "") {
    const char root[4] = {letter, ':', '\\', 0};
    CopyText(w.driveRoot, root);
    w.driveNumber = ULONG(letter - 'A' + 1);
    CopyText(w.directory, directory.empty() ? std::string(root) : directory);
  }
  // Loads window 1's tree; scan forces a scan.
  void Load(bool scan = false, FileWindowData* w = nullptr) {
    // A default argument cannot name a member, so null stands for window 1.
    if (!w) w = &window1_;
    // Written in both cases, so a request left from an earlier load does not force a scan.
    TreeStateOf(w).scanRequest = scan ? 1 : 0;
    ASSERT_TRUE(LoadDriveTree(w, true));
  }
  // Parents come before their children. A window without a model gives an empty list.
  static std::vector<std::string> Paths(const FileWindowData& w) {
    std::vector<std::string> out;
    if (!TreeStateOf(w).treeModel) return out;
    for (const TreeRecord* r = TreeStateOf(w).treeModel->Root(); r; r = NextInPreOrder(r)) out.emplace_back(r->fullPath);
    return out;
  }
  static std::vector<std::string> Names(const FileWindowData& w) {
    std::vector<std::string> out;
    for (const TreeRecord* r = TreeStateOf(w).treeModel->Root(); r; r = NextInPreOrder(r)) out.emplace_back(r->name);
    return out;
  }
  std::string CacheFile() const { return drives_.Root('P') + "/CORVALIN.DAT"; }
  std::string CacheText(const char* app, const char* key) {
    HINI ini = PrfOpenProfile(0, CacheFile().c_str());
    if (!ini) return "<no file>";
    char buffer[300] = "";
    ULONG n = PrfQueryProfileString(ini, app, key, "<none>", buffer, sizeof buffer);
    PrfCloseProfile(ini);
    return n ? std::string(buffer) : "<none>";
  }
  // A missing file or key counts as 0.
  ULONG CacheCount(const char* app) {
    HINI ini = PrfOpenProfile(0, CacheFile().c_str());
    ULONG value = 0, size = sizeof value;
    if (!ini) return 0;
    if (!PrfQueryProfileData(ini, app, "NumDirs", &value, &size)) value = 0;
    PrfCloseProfile(ini);
    return value;
  }

  testing_support::TempDrives drives_{"ABCDP"};
  platform::AppHeap heap_;
  // Declared before the views, so it is destroyed after them and does not delete them as its
  // children.
  QWidget pane_;
  QTreeView view1_{&pane_}, view2_{&pane_};
  FileListModel files1_, files2_;
  FileWindowData window1_{}, window2_{};
};
