// The Zip dialog's choice of format on a real main window: tar.gz, tar.xz, tar.zst and 7z written
// through the archive library on the job path, read back by bsdtar; pause and stop as for zip.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <set>

#include "../fileops/workers_fixture.h"
#include "support/fs_scratch.h"
#include "support/history.h"
#include "core/dialog_registry.h"
#include "core/pause_strip.h"
#include "core/settings_record.h"
#include "zip/archiver.h"
#include "zip/zip_dialogs.h"

namespace {

using testing_support::Newest;
using testing_support::WaitUntil;
using workers_test::WorkersFixture;
namespace fs = std::filesystem;

class NewArchiveTest : public WorkersFixture {
 protected:
  void SetUp() override {
    WorkersFixture::SetUp();
    CopyText(g_settings->zipPath, "");
    CopyText(g_settings->zipSwitches, " -j6");
    // A file window shows files (and links) only: its directories are the tree's.
    fs::create_directories(Dir("SRC/dir"));
    fs::create_directories(Dir("OUT"));
    drives_.WriteFile('C', "SRC/a b.txt", "blank\n");
    drives_.WriteFile('C', "SRC/star*?[].txt", "pattern\n");
    drives_.WriteFile('C', "SRC/dir/inner.txt", "inner\n");
    fs::create_symlink("dir/inner.txt", Dir("SRC/link"));
    Show(g_fileWindow1, "SRC");
    Show(g_fileWindow2, "OUT");
  }

  template <class W>
  W* Control(HWND dialog, USHORT id) { return qobject_cast<W*>(WinWindowFromID(dialog, id)); }

  // The open Zip dialog with the format chosen by its text.
  HWND OpenWithFormat(const char* format) {
    Select(g_fileWindow1);
    ZipCommand(g_fileWindow1);
    HWND dialog = g_windows->zipDialog;
    if (!dialog) return nullptr;
    auto* choice = Control<QComboBox>(dialog, DID_ZIP_FORMAT);
    if (!choice) return nullptr;
    choice->setCurrentIndex(choice->findText(format));
    return choice->currentText() == format ? dialog : nullptr;
  }
  void WaitIdle() {
    ASSERT_TRUE(WaitUntil([&] { return BusyMark(*g_fileWindow1) == OP_IDLE && !OperationOf(g_fileWindow1); }, 30000));
  }
  // What bsdtar lists, "./" and a directory's "/" taken away.
  static std::set<std::string> Listed(const std::string& archive) {
    std::set<std::string> names;
    ArchiverRun run;
    run.program = "/usr/bin/bsdtar";
    run.arguments = {"-tf", archive};
    run.line = [&](std::string_view line) {
      std::string name(line);
      while (name.size() > 1 && name.back() == '/') name.pop_back();
      names.insert(name);
    };
    EXPECT_FALSE(RunArchiver(run).Failed()) << archive;
    return names;
  }
};

TEST_F(NewArchiveTest, EachFormatWritesItsArchiveOfTheSelection) {
  for (const char* format : {"tar.gz", "tar.xz", "tar.zst", "7z"}) {
    SCOPED_TRACE(format);
    HWND dialog = OpenWithFormat(format);
    ASSERT_NE(dialog, nullptr);
    // zip's switches and options are not the library's.
    EXPECT_FALSE(Control<QLineEdit>(dialog, DID_ZIP_SWITCHES)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, DID_ZIP_OPTIONS)->isEnabled());
    Control<QPushButton>(dialog, DID_ZIP_START)->click();
    WaitIdle();
    const std::string name = std::string("noname00.") + format;
    EXPECT_EQ(Listed(Dir("OUT/" + name)), (std::set<std::string>{"a b.txt", "star*?[].txt", "link"}));
    EXPECT_EQ(LastInfo(), "Archiving complete - C:\\OUT\\" + name);
    EXPECT_TRUE(SelectedNames(g_fileWindow1).empty()) << "the archived files are deselected";
    const auto shown = Names(g_fileWindow2);
    EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << "the archive's window re-read";
  }
  // Back to zip: the switches count again.
  HWND dialog = OpenWithFormat("zip");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(Control<QLineEdit>(dialog, DID_ZIP_SWITCHES)->isEnabled());
  Control<QPushButton>(dialog, DID_ZIP_START)->click();
  WaitIdle();
  EXPECT_TRUE(fs::exists(Dir("OUT/noname00.zip")));
}

// The zip viewer's Add on a tar archive goes this way: the Zip job on an existing archive of a
// kind the library writes adds the files to it (one of an old member's name replaces it).
TEST_F(NewArchiveTest, ZipOntoAnExistingTarArchiveAddsToIt) {
  fs::create_directories(Dir("OLD"));
  drives_.WriteFile('C', "OLD/keep.txt", "kept\n");
  drives_.WriteFile('C', "OLD/a b.txt", "the old one\n");
  ArchiverRun make;
  make.program = "/usr/bin/bsdtar";
  make.arguments = {"-czf", Dir("OUT/old.tar.gz"), "keep.txt", "a b.txt"};
  make.workingDirectory = Dir("OLD");
  ASSERT_FALSE(RunArchiver(make).Failed());
  HWND dialog = OpenWithFormat("zip");
  ASSERT_NE(dialog, nullptr);
  Control<QLineEdit>(dialog, DID_ZIP_ARCHIVE)->setText("C:\\OUT\\old.tar.gz");
  Control<QPushButton>(dialog, DID_ZIP_START)->click();
  WaitIdle();
  EXPECT_EQ(Listed(Dir("OUT/old.tar.gz")), (std::set<std::string>{"keep.txt", "a b.txt", "star*?[].txt", "link"}));
  EXPECT_EQ(LastInfo(), "Archiving complete - C:\\OUT\\old.tar.gz");
  ArchiverRun read;
  read.program = "/usr/bin/bsdtar";
  read.arguments = {"-xOf", Dir("OUT/old.tar.gz"), "a b.txt"};
  std::string content;
  read.line = [&](std::string_view line) { content += std::string(line) + "\n"; };
  ASSERT_FALSE(RunArchiver(read).Failed());
  EXPECT_EQ(content, "blank\n");
  EXPECT_EQ(testing_support::Names(Dir("OUT")), std::vector<std::string>{"old.tar.gz"}) << "no zip beside it";
}

// Held by the strip before the first byte, then continued or stopped: a stopped one leaves
// nothing in the target directory.
TEST_F(NewArchiveTest, PauseThenContinueOrAbort) {
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "continue");
    HWND dialog = OpenWithFormat("tar.xz");
    ASSERT_NE(dialog, nullptr);
    const std::string name = abort ? "aborted" : "continued";
    Control<QLineEdit>(dialog, DID_ZIP_ARCHIVE)->setText(QString::fromStdString("C:\\OUT\\" + name));
    OperationOf(g_fileWindow1)->control->Pause();
    Control<QPushButton>(dialog, DID_ZIP_START)->click();
    QPushButton* button = nullptr;
    WaitUntil([&] {
      HWND strip = g_fileWindow1->pauseWindow;
      button = strip ? Control<QPushButton>(strip, abort ? DID_PAUSE_ABORT : DID_PAUSE_CONTINUE) : nullptr;
      return button && button->isVisible();
    }, 10000);
    ASSERT_TRUE(button && button->isVisible()) << "the strip never showed the job paused";
    button->click();
    WaitIdle();
    if (abort) {
      EXPECT_EQ(testing_support::Names(Dir("OUT")), std::vector<std::string>{"continued.tar.xz"})
          << "no archive, no leftover";
      EXPECT_NE(Newest(MessageHistory::Warning).find("Archiving aborted"), std::string::npos)
          << Newest(MessageHistory::Warning);
    } else {
      EXPECT_EQ(Listed(Dir("OUT/continued.tar.xz")).size(), 3u);
    }
  }
}

}  // namespace
