#pragma once
// A main window on temporary drives with files to copy, move and delete; the operations started
// as their dialogs start them, the error dialogs answered by a timer, and the file trees compared
// before and after.
#include <QAccessible>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../shell/window_fixture.h"
#include "core/commands.h"
#include "core/file_window_data.h"
#include "fileops/error_dialogs.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "fileops/pause_strip.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/fixed_text.h"
#include "platform/threads.h"
#include "shell/background_threads.h"
#include "tree/drives.h"
#include "../shell/window_fixture.h"

namespace workers_test {

namespace fs = std::filesystem;
using testing_support::WaitUntil;

// An answer that presses Enter in the dialog instead of a button.
constexpr USHORT kPressEnter = 0;

// What one error dialog showed, and the button it was answered with.
struct SeenDialog {
  USHORT id;
  std::string title, filename, cause;
  USHORT answer;
  USHORT defaultButton;
  std::vector<std::pair<USHORT, std::string>> buttons;  // id and text, in order
  std::vector<USHORT> disabled;                         // buttons that cannot be pressed
  QPoint at;                                            // top left on the screen
  // What a screen reader reads of the file name and the cause: name, then description.
  std::pair<std::string, std::string> heardFilename, heardCause;
};

// A mount made for the test (tmpfs, or a read-only bind), undone at the end.
class TestMount {
 public:
  static bool Tmpfs(const std::string& dir, const char* options, TestMount& out) {
    fs::create_directories(dir);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0) return false;
    out.dir_ = dir;
    return true;
  }
  static bool ReadOnlyBind(const std::string& dir, TestMount& out) {
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    out.dir_ = dir;
    if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) return false;
    return true;
  }
  ~TestMount() {
    if (!dir_.empty()) umount2(dir_.c_str(), MNT_DETACH);
  }

 private:
  std::string dir_;
};

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class WorkersFixture : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    dataHome_ = drives_.MakeDir('C', "xdg");
    if (const char* old = getenv("XDG_DATA_HOME")) oldDataHome_ = old, hadDataHome_ = true;
    setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    FinishStartUp();
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    g_settings->copyOver = 0;
    g_flags->forceDelete = 0;
    answerer_ = new QTimer(qApp);
    answerer_->setInterval(5);
    QObject::connect(answerer_, &QTimer::timeout, [this] { Answer(); });
    answerer_->start();
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForWorkers(10000));
    delete answerer_;
    mounts_.clear();
    if (hadDataHome_)
      setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    MainWindowFixture::TearDown();
  }

  // Answers the open error dialog with the next scripted button (Cancel when none is left).
  void Answer() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    const USHORT id = WinQueryWindowUShortId(dialog);
    if (id != DLG_FILE_ERROR && id != DLG_DELETE_ERROR) return;
    if (dialog->property("answered").toBool()) return;
    dialog->setProperty("answered", true);
    SeenDialog seen{id, dialog->windowTitle().toStdString(), TextOf(dialog, ID_ERROR_FILENAME),
                    TextOf(dialog, ID_ERROR_CAUSE), DID_ERROR_CANCEL, 0};
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->isDefault()) seen.defaultButton = WinQueryWindowUShortId(button);
      if (!button->isEnabled()) seen.disabled.push_back(WinQueryWindowUShortId(button));
      seen.buttons.emplace_back(WinQueryWindowUShortId(button), button->text().toStdString());
    }
    seen.at = dialog->frameGeometry().topLeft();
    seen.heardFilename = Heard(dialog, ID_ERROR_FILENAME);
    seen.heardCause = Heard(dialog, ID_ERROR_CAUSE);
    if (!answers_.empty()) {
      seen.answer = answers_.front();
      answers_.pop_front();
    }
    seen_.push_back(seen);
    if (onDialog_) onDialog_();
    if (seen.answer == kPressEnter) {
      QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
      return;
    }
    auto* button = qobject_cast<QPushButton*>(WinWindowFromID(dialog, seen.answer));
    if (!button || !button->isEnabled()) {
      // Cancel instead, so that the run ends and the test reports.
      ADD_FAILURE() << "button " << seen.answer << (button ? " is disabled" : " is missing");
      button = qobject_cast<QPushButton*>(WinWindowFromID(dialog, DID_ERROR_CANCEL));
    }
    button->click();
  }
  static std::pair<std::string, std::string> Heard(QWidget* dialog, USHORT id) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(WinWindowFromID(dialog, id));
    if (!a) return {"<missing>", ""};
    return {a->text(QAccessible::Name).toStdString(), a->text(QAccessible::Description).toStdString()};
  }
  static std::string TextOf(QWidget* dialog, USHORT id) {
    auto* label = qobject_cast<QLabel*>(WinWindowFromID(dialog, id));
    return label ? label->text().toStdString() : std::string("<missing>");
  }

  // Native directory of C:\<dir>.
  std::string Dir(const std::string& dir) const { return drives_.Native('C', dir); }
  static std::string DrivePath(const std::string& dir) { return "C:\\" + dir; }

  // Shows C:\<dir> in the window.
  void Show(FileWindowData* window, const std::string& dir) {
    CopyText(window->directory, DrivePath(dir));
    CopyText(window->driveRoot, "C:\\");
    window->driveNumber = 3;
    ReadDirectory(window);
  }
  // Sources "new <name>" in src, and their targets "old <name>" already in dst.
  void WriteNewAndOld(const std::string& src, const std::string& dst, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      drives_.WriteFile('C', src + "/" + name, std::string("new ") + name);
      drives_.WriteFile('C', dst + "/" + name, std::string("old ") + name);
    }
  }
  // Selects the records with the names (all when empty).
  void Select(FileWindowData* window, const std::vector<std::string>& names = {}) {
    WinSendToGui([&] {
      FileListModel* model = window->model;
      std::vector<FileRecord*> on, off;  // in two batches: a large window takes long one by one
      for (ULONG row = 0; row < model->Count(); ++row) {
        FileRecord* record = model->RecordAt(row);
        bool want = names.empty();
        for (const std::string& name : names) want = want || name == record->name;
        (want ? on : off).push_back(record);
      }
      model->SetEmphasisOf(off.data(), ULONG(off.size()), CRA_SELECTED, false);
      model->SetEmphasisOf(on.data(), ULONG(on.size()), CRA_SELECTED, true);
    });
  }
  // Sets the operation up as its dialog does and runs the worker to its end.
  // waitMs: how long the run may take at most (a large one under a sanitizer takes minutes).
  void RunOperation(USHORT code, FileWindowData* window, FileWindowData* other, const std::string& target,
                    int waitMs = 30000) {
    StartOperation(code, window, other, target);
    ASSERT_TRUE(WaitUntil([&] { return BusyMark(*window) == OP_IDLE && !OperationOf(window); }, waitMs));
  }
  OperationState* StartOperation(USHORT code, FileWindowData* window, FileWindowData* other,
                                 const std::string& target) {
    EXPECT_EQ(OtherFileWindowData(window), other);
    EXPECT_TRUE(StartWindowOperation(window, code, target.c_str()));
    return OperationOf(window);
  }

  // Every file below the drive (links by their target), by path relative to the root.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> files;
    const fs::path root = drives_.Root('C');
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string rel = fs::relative(it->path(), root).string();
      if (rel.rfind("PROG", 0) == 0 || rel.rfind("cfg", 0) == 0) continue;
      if (it->is_symlink())
        files[rel] = "->" + fs::read_symlink(it->path()).string();
      else if (it->is_regular_file())
        files[rel] = ReadAll(it->path());
    }
    return files;
  }
  // Every content of `before` is still somewhere now, and no file appeared whose name is not one
  // of the names the test made (a stray temporary).
  void ExpectNothingLost(const std::map<std::string, std::string>& before) {
    const auto after = Tree();
    std::multiset<std::string> contents;
    std::set<std::string> names;
    for (const auto& [path, content] : before) names.insert(fs::path(path).filename().string());
    for (const auto& [path, content] : after) contents.insert(content);
    for (const auto& [path, content] : before)
      EXPECT_TRUE(contents.count(content)) << path << " lost";
    for (const auto& [path, content] : after) {
      if (path.rfind("xdg", 0) == 0) continue;  // the Trash keeps its own .trashinfo files
      EXPECT_TRUE(names.count(fs::path(path).filename().string())) << "stray file " << path;
    }
  }
  static std::vector<std::string> Names(const FileWindowData* window) {
    std::vector<std::string> names;
    for (ULONG row = 0; row < window->model->Count(); ++row) names.push_back(window->model->RecordAt(row)->name);
    return names;
  }
  static std::vector<std::string> SelectedNames(const FileWindowData* window) {
    std::vector<std::string> names;
    for (ULONG row = 0; row < window->model->Count(); ++row)
      if (window->model->RecordAt(row)->emphasis & CRA_SELECTED) names.push_back(window->model->RecordAt(row)->name);
    return names;
  }
  static std::string LastInfo() {
    char entries[10][128];
    CopyMessageHistory(MessageHistory::Info, entries);
    return entries[0];
  }
  static std::string TotalsOf(const FileWindowData* window) {
    return WinQueryWindowText(WinWindowFromID(window->dialog, window->statusLineId));
  }
  bool MountTmpfs(const std::string& dir, const char* options) {
    mounts_.emplace_back();
    return TestMount::Tmpfs(Dir(dir), options, mounts_.back());
  }
  bool MountReadOnly(const std::string& dir) {
    mounts_.emplace_back();
    return TestMount::ReadOnlyBind(Dir(dir), mounts_.back());
  }

  std::deque<USHORT> answers_;
  std::function<void()> onDialog_;  // runs while a dialog shows, before it is answered
  std::vector<SeenDialog> seen_;
  std::string dataHome_;
  std::string oldDataHome_;
  bool hadDataHome_ = false;
  QTimer* answerer_ = nullptr;
  std::deque<TestMount> mounts_;
};

}  // namespace workers_test
