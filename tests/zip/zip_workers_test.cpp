// Zip and Unzip from the command to the message line on a real main window: the dialogs, the
// workers on the job path, the real zip and unzip, and the archives checked with unzip itself.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "../fileops/workers_fixture.h"
#include "core/commands.h"
#include "core/dialog_registry.h"
#include "core/settings_record.h"
#include "fileops/pause_strip.h"
#include "support/history.h"
#include "zip/archiver.h"
#include "zip/switch_boxes.h"
#include "zip/zip_dialogs.h"
#include "tree/tree_model.h"
#include "tree/tree_state.h"

namespace {

using workers_test::ReadAll;
using workers_test::WorkersFixture;
using testing_support::Newest;
using testing_support::WaitUntil;
namespace fs = std::filesystem;

class ZipWorkersTest : public WorkersFixture {
 protected:
  // The switch strings keep their leading blank, since tests compare the dialog fields with " -j6"
  // and " -jo" exactly. The base set-up runs first, so these values are the ones in force when a
  // test begins.
  void SetUp() override {
    WorkersFixture::SetUp();
    CopyText(g_settings->zipPath, "");
    CopyText(g_settings->zipSwitches, " -j6");
    CopyText(g_settings->unzipSwitches, " -jo");
  }

  // What unzip lists of an archive (native path).
  static std::vector<std::string> Members(const std::string& archive) {
    // A failed listing is a non-fatal expectation, so the caller still gets the lines collected up
    // to then, and its own comparison fails as well.
    std::vector<std::string> names;
    ArchiverRun run;
    run.program = "/usr/bin/unzip";
    run.arguments = {"-Z1", archive};
    // The view is copied into a string of its own, so the list does not depend on how long the
    // line's buffer lives.
    run.line = [&](std::string_view line) { names.emplace_back(line); };
    EXPECT_FALSE(RunArchiver(run).Failed()) << archive;
    // Callers must write their expected lists in byte order, whatever order the archive has:
    // "$..." (0x24) comes before "-lead" (0x2D), and that before "a b.txt" (0x61).
    std::sort(names.begin(), names.end());
    return names;
  }
  // Unpacks with unzip itself into a fresh native directory.
  static void Extract(const std::string& archive, const std::string& into) {
    // The directory must exist before the run because it becomes the working directory, which is
    // where unzip puts its files. The -o switch lets it overwrite without asking a question nobody
    // would answer.
    fs::create_directories(into);
    ArchiverRun run;
    run.program = "/usr/bin/unzip";
    run.arguments = {"-qo", archive};
    run.workingDirectory = into;
    EXPECT_FALSE(RunArchiver(run).Failed()) << archive;
  }
  // Gives nullptr when the dialog has no such id or the control is of another class, so a wrong id
  // shows up here and not as a bad cast.
  QPushButton* Button(HWND dialog, USHORT id) { return qobject_cast<QPushButton*>(WinWindowFromID(dialog, id)); }
  // Window 1's strip button once the strip shows the job paused (Abort and Continue); nullptr
  // when it never does.
  QPushButton* PausedStripButton(USHORT id) {
    // The strip and its button are looked up afresh at each poll, because the strip may not exist
    // yet at the first one. The result of the wait is ignored; the last line tests visibility
    // again, so a timeout of 10 seconds gives nullptr.
    QPushButton* button = nullptr;
    WaitUntil([&] {
      HWND strip = g_fileWindow1->pauseWindow;
      button = strip ? Button(strip, id) : nullptr;
      return button && button->isVisible();
    }, 10000);
    return button && button->isVisible() ? button : nullptr;
  }
  QLineEdit* Field(HWND dialog, USHORT id) { return qobject_cast<QLineEdit*>(WinWindowFromID(dialog, id)); }
  // Clicks the start button and waits for the window to be idle again.
  void StartAndWait(HWND dialog, USHORT start, FileWindowData* window) {
    // The ASSERTs leave only this helper, not the test that called it. After a failure here the
    // test runs on, and its later checks may fail as a consequence.
    QPushButton* button = Button(dialog, start);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    // Both conditions are needed: the window's mark must be idle and its operation gone. Tests
    // read the archive, the messages and the file lists straight after this returns, and may start
    // another command on the same window.
    ASSERT_TRUE(WaitUntil([&] { return BusyMark(*window) == OP_IDLE && !OperationOf(window); }, 30000));
  }
  // Writes the given contents to a scratch directory named after the archive, zips them and
  // removes the scratch files. That directory lies beside the archive's own, so a window shown on
  // the latter lists the archive and no leftovers. Returns the native path.
  std::string MakeZip(const std::string& dir, const std::string& name, const std::map<std::string, std::string>& files) {
    const std::string work = Dir("work-" + name);
    fs::create_directories(Dir(dir));
    // The -j switch stores bare names: work-one.zip/1.txt goes in as 1.txt, so tests can look for
    // the files directly in the target.
    std::vector<std::string> arguments = {"-jq", Dir(dir) + "/" + name};
    for (const auto& [file, content] : files) {
      fs::create_directories(work);
      // The temporary stream is destroyed at the end of the statement, which flushes and closes
      // the file before zip reads it.
      std::ofstream(work + "/" + file, std::ios::binary) << content;
      arguments.push_back(work + "/" + file);
    }
    ArchiverRun run;
    run.program = "/usr/bin/zip";
    run.arguments = arguments;
    EXPECT_FALSE(RunArchiver(run).Failed());
    fs::remove_all(work);
    return Dir(dir) + "/" + name;
  }
};

TEST_F(ZipWorkersTest, OddNamesGoIntoTheArchiveAsTheyAreAndNothingRuns) {
  // Each name would go wrong in its own way if it passed through a shell or an option parser: a
  // blank splits it, $(...) runs a command, a leading dash reads as switches. The third content
  // needs its explicit length of 8, as it starts with a zero byte and would otherwise be taken as
  // empty.
  const std::map<std::string, std::string> files = {
      {"a b.txt", "with a blank\n"}, {"$(touch x)';y'.txt", "shell syntax"}, {"-lead", std::string("\0\1binary", 8)}};
  fs::create_directories(Dir("SRC"));
  fs::create_directories(Dir("OUT"));
  for (const auto& [name, content] : files) std::ofstream(Dir("SRC/" + name), std::ios::binary) << content;
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "OUT");
  Select(g_fileWindow1);

  ZipCommand(g_fileWindow1);
  HWND dialog = g_windows->zipDialog;
  ASSERT_NE(dialog, nullptr);
  // The proposed archive lies in the directory of the other window, not in that of the selected
  // files. The field has no extension, yet the finished file is noname00.zip.
  EXPECT_EQ(TextBytes(Field(dialog, DID_ZIP_ARCHIVE)->text()), "C:\\OUT\\noname00");
  EXPECT_EQ(TextBytes(Field(dialog, DID_ZIP_SWITCHES)->text()), " -j6");
  // The window is marked busy as soon as the dialog is open, before the start button is pressed.
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_ZIP);
  StartAndWait(dialog, DID_ZIP_START, g_fileWindow1);

  const std::string archive = Dir("OUT/noname00.zip");
  EXPECT_EQ(Members(archive), (std::vector<std::string>{"$(touch x)';y'.txt", "-lead", "a b.txt"}));
  Extract(archive, Dir("BACK"));
  for (const auto& [name, content] : files) EXPECT_EQ(ReadAll(Dir("BACK/" + name)), content) << name;
  // Had a shell expanded the second name, touch would have left a file called x in the working
  // directory of that shell, so several likely directories are searched.
  for (const char* stray : {"x", "SRC/x", "OUT/x", "PROG/x"}) EXPECT_FALSE(fs::exists(Dir(stray))) << stray;
  EXPECT_EQ(LastInfo(), "Archiving complete - C:\\OUT\\noname00.zip");
  // A completed run clears the selection in the source window.
  EXPECT_TRUE(SelectedNames(g_fileWindow1).empty());
  const auto shown = Names(g_fileWindow2);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "noname00.zip"), shown.end()) << "the archive's window re-read";
}

// The selection is fixed when the command opens the dialog, so a file removed after that is still
// handed to zip. The run must pack the rest and report the lost name, not fail as a whole.
TEST_F(ZipWorkersTest, ANameZipLeftOutIsReportedWithItsOwnLine) {
  fs::create_directories(Dir("OUT"));
  drives_.WriteFile('C', "SRC/keep.txt", "kept");
  drives_.WriteFile('C', "SRC/gone.txt", "gone");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "OUT");
  Select(g_fileWindow1);
  ZipCommand(g_fileWindow1);
  ASSERT_NE(g_windows->zipDialog, nullptr);
  fs::remove(Dir("SRC/gone.txt"));  // vanishes after the selection
  StartAndWait(g_windows->zipDialog, DID_ZIP_START, g_fileWindow1);
  EXPECT_EQ(Members(Dir("OUT/noname00.zip")), std::vector<std::string>{"keep.txt"});
  const std::string error = Newest(MessageHistory::Error);
  EXPECT_NE(error.find("C:\\SRC\\gone.txt"), std::string::npos) << error;
  EXPECT_NE(error.find("name not matched"), std::string::npos) << error;
}

// A lone "-" is an empty group of switches, as typed or as a stored string cleaned of "-ee"
// leaves it; zip itself would take it for an archive written to its standard output.
TEST_F(ZipWorkersTest, ALoneDashAmongTheSwitchesIsNoArchiveName) {
  fs::create_directories(Dir("OUT"));
  drives_.WriteFile('C', "SRC/one.txt", "one");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "OUT");
  // The lone dash is tried after the real switches, before them and on both sides.
  for (const char* switches : {" -j -", " - -j", " - -jq -"}) {
    // Each round proposes the same archive name, so the file of the round before has to go or it
    // would satisfy the existence check. In the first round there is nothing to remove, which
    // fs::remove accepts without an error.
    fs::remove(Dir("OUT/noname00.zip"));
    Select(g_fileWindow1);
    ZipCommand(g_fileWindow1);
    ASSERT_NE(g_windows->zipDialog, nullptr);
    Field(g_windows->zipDialog, DID_ZIP_SWITCHES)->setText(switches);
    StartAndWait(g_windows->zipDialog, DID_ZIP_START, g_fileWindow1);
    ASSERT_TRUE(fs::exists(Dir("OUT/noname00.zip"))) << switches << ": " << LastInfo();
    EXPECT_EQ(Members(Dir("OUT/noname00.zip")), std::vector<std::string>{"one.txt"}) << switches;
    EXPECT_EQ(LastInfo(), "Archiving complete - C:\\OUT\\noname00.zip") << switches;
  }
}

// One such name stops the whole job: fine.txt is not packed either, and no archive appears.
TEST_F(ZipWorkersTest, ANameWithALineBreakZipsNothing) {
  fs::create_directories(Dir("OUT"));
  drives_.WriteFile('C', "SRC/fine.txt", "fine");
  drives_.WriteFile('C', "SRC/two\nlines", "odd");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "OUT");
  Select(g_fileWindow1);
  // Makes sure the odd name really was listed and selected, so that the refusal below is about
  // that name.
  ASSERT_EQ(SelectedCount(g_fileWindow1), 2u);
  ZipCommand(g_fileWindow1);
  ASSERT_NE(g_windows->zipDialog, nullptr);
  StartAndWait(g_windows->zipDialog, DID_ZIP_START, g_fileWindow1);
  EXPECT_FALSE(fs::exists(Dir("OUT/noname00.zip")));
  EXPECT_NE(Newest(MessageHistory::Error).find("Nothing zipped"), std::string::npos) << Newest(MessageHistory::Error);
}

TEST_F(ZipWorkersTest, AFullDiskIsAFailure) {
  // 64 KiB against 400 KiB of random bytes: the archive cannot be smaller than its contents, so
  // zip is bound to run out of room. Mounting needs privileges, hence the skip where it is not
  // possible.
  if (!MountTmpfs("SMALL", "size=64k")) GTEST_SKIP() << "no tmpfs (needs root)";
  std::string big(400 * 1024, '\0');  // does not compress
  std::ifstream("/dev/urandom", std::ios::binary).read(big.data(), static_cast<std::streamsize>(big.size()));
  drives_.WriteFile('C', "SRC/big.bin", big);
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "SMALL");
  Select(g_fileWindow1);
  ZipCommand(g_fileWindow1);
  ASSERT_NE(g_windows->zipDialog, nullptr);
  StartAndWait(g_windows->zipDialog, DID_ZIP_START, g_fileWindow1);
  // No partial archive may stay under the final name, and the last information line must not claim
  // success.
  EXPECT_FALSE(fs::exists(Dir("SMALL/noname00.zip")));
  const std::string error = Newest(MessageHistory::Error);
  EXPECT_NE(error.find("ZIP.EXE"), std::string::npos) << error;
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_NE(LastInfo(), "Archiving complete - C:\\SMALL\\noname00.zip");
}

// The states of this process's children of that name ('T' while stopped), from /proc.
std::vector<char> ChildStates(const std::string& name) {
  // Only direct children of this process count, so a zip started by something else on the machine
  // does not disturb the tests. An ended child stays in /proc until it is reaped, so an empty
  // result also means that no zombie is left.
  std::vector<char> states;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = ReadAll(entry.path().string() + "/stat");
    // The line reads like "4242 (zip) T 100 ...". The search runs from the end because a process
    // name may itself hold a closing bracket. Entries of /proc without a bracket are skipped.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(" + name + ")") == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    // Reading starts behind the bracket, so the example gives 'T' and parent 100. Both values must
    // be read before the parent is compared.
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == ::getpid())
      states.push_back(state);
  }
  return states;
}
std::vector<char> ZipChildStates() { return ChildStates("zip"); }

// A pause holds zip itself, and the count shows what zip has taken in, not what it was handed;
// a stop while held still ends it.
TEST_F(ZipWorkersTest, PauseThenContinueOrAbort) {
  fs::create_directories(Dir("OUT"));
  // Five small files, f0 holding 100 times 'a' up to f4 holding 100 times 'e'. They are so few
  // that zip would finish almost at once if the pause did not come first.
  for (int i = 0; i < 5; ++i) drives_.WriteFile('C', "SRC/f" + std::to_string(i), std::string(100, 'a' + i));
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "OUT");
  // The two rounds use different archive names, so the file left by the continued round cannot be
  // mistaken for one left by the aborted round.
  for (bool abort : {false, true}) {
    Select(g_fileWindow1);
    ZipCommand(g_fileWindow1);
    HWND dialog = g_windows->zipDialog;
    ASSERT_NE(dialog, nullptr);
    const std::string name = abort ? "aborted" : "continued";
    Field(dialog, DID_ZIP_ARCHIVE)->setText(QString::fromStdString("C:\\OUT\\" + name));
    // The operation already exists while the dialog is open, so the pause can be requested before
    // the start button is clicked. Pausing after the click would race with zip.
    OperationOf(g_fileWindow1)->control->Pause();  // taken before zip has a name
    Button(dialog, DID_ZIP_START)->click();
    QPushButton* button = PausedStripButton(abort ? DID_PAUSE_ABORT : DID_PAUSE_CONTINUE);
    ASSERT_NE(button, nullptr) << "the strip never showed the job paused";
    // The comparison asks for exactly one zip child and for that one to be stopped. A paused job
    // whose child still ran would fail here.
    EXPECT_TRUE(WaitUntil([] { return ZipChildStates() == std::vector<char>{'T'}; }, 5000)) << ZipChildStates().size();
    // All five names are selected but zip is held before taking any in, so the count stands at 0.
    // The blanks that pad the numbers are part of the comparison.
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, 1064)), "Zipping    0 of    5 selected file(s)");
    button->click();
    ASSERT_TRUE(WaitUntil([&] { return BusyMark(*g_fileWindow1) == OP_IDLE && !OperationOf(g_fileWindow1); }, 30000));
    // The window can be idle a moment before the child has left the process table, so this is
    // polled too.
    EXPECT_TRUE(WaitUntil([] { return ZipChildStates().empty(); }, 5000));
    if (abort) {
      EXPECT_FALSE(fs::exists(Dir("OUT/aborted.zip")));
      EXPECT_NE(Newest(MessageHistory::Warning).find("Zip aborted"), std::string::npos);
    } else {
      EXPECT_EQ(Members(Dir("OUT/continued.zip")).size(), 5u);
    }
  }
}

// A pause holds unzip itself in the middle of an archive, not only between archives; a stop
// while held ends it, and what it had unpacked goes with its private directory.
TEST_F(ZipWorkersTest, PauseHoldsUnzipThenContinueOrAbort) {
  // Inflating 64 MiB outlasts the start of the run, so the hold finds unzip still at work.
  const std::string big(64 << 20, 'z');
  // The repeated letter packs down to a small archive, while unpacking still has to write 67108864
  // bytes. 1.txt sorts before big.bin in the map and so is stored first; it may already be
  // unpacked when the hold takes effect.
  MakeZip("SRC", "one.zip", {{"1.txt", "first"}, {"big.bin", big}});
  MakeZip("SRC", "two.zip", {{"2.txt", "second"}});
  Show(g_fileWindow1, "SRC");
  // Each round has its own empty target, so what the continued round unpacked cannot hide what the
  // aborted one leaves behind.
  for (bool abort : {false, true}) {
    const std::string into = abort ? "ABORTED" : "CONTINUED";
    fs::create_directories(Dir(into));
    Select(g_fileWindow1);
    UnzipCommand(g_fileWindow1);
    HWND dialog = g_windows->unzipDialog;
    ASSERT_NE(dialog, nullptr);
    Field(dialog, DID_UNZIP_TARGET)->setText(QString::fromStdString("C:\\" + into));
    // As with zip, the request precedes the click, so the job meets the pause right at its start.
    OperationOf(g_fileWindow1)->control->Pause();  // taken before unzip has read the first archive
    Button(dialog, DID_UNZIP_START)->click();
    QPushButton* button = PausedStripButton(abort ? DID_PAUSE_ABORT : DID_PAUSE_CONTINUE);
    ASSERT_NE(button, nullptr) << "the strip never showed the job paused";
    EXPECT_TRUE(WaitUntil([] { return ChildStates("unzip") == std::vector<char>{'T'}; }, 5000))
        << ChildStates("unzip").size();
    button->click();
    ASSERT_TRUE(WaitUntil([&] { return BusyMark(*g_fileWindow1) == OP_IDLE && !OperationOf(g_fileWindow1); }, 30000));
    EXPECT_TRUE(WaitUntil([] { return ChildStates("unzip").empty(); }, 5000));
    if (abort) {
      EXPECT_TRUE(fs::is_empty(Dir(into))) << "neither a file nor the private directory stays";
    } else {
      EXPECT_EQ(ReadAll(Dir(into + "/1.txt")), "first");
      // The size alone is compared, which avoids reading 64 MiB back into memory. two.zip is
      // checked as well, since continuing must also carry on to the next archive.
      EXPECT_EQ(fs::file_size(Dir(into + "/big.bin")), big.size());
      EXPECT_EQ(ReadAll(Dir(into + "/2.txt")), "second");
    }
  }
}

TEST_F(ZipWorkersTest, MovedIntoTheArchiveTheFilesLeaveTheSourceWindow) {
  fs::create_directories(Dir("OUT"));
  drives_.WriteFile('C', "SRC/a.txt", "a");
  drives_.WriteFile('C', "SRC/b.txt", "b");
  drives_.WriteFile('C', "SRC/stays.txt", "c");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "OUT");
  // Selected by name here; the other zip tests call Select without names to take every file.
  Select(g_fileWindow1, {"a.txt", "b.txt"});
  ZipCommand(g_fileWindow1);
  ASSERT_NE(g_windows->zipDialog, nullptr);
  // The m switch makes zip delete the files it has stored, and T has it test the archive before
  // that. The unselected file must survive, and the source window must drop the two others from
  // its list without being shown again.
  Field(g_windows->zipDialog, DID_ZIP_SWITCHES)->setText(" -jmT6");
  StartAndWait(g_windows->zipDialog, DID_ZIP_START, g_fileWindow1);
  EXPECT_EQ(Members(Dir("OUT/noname00.zip")), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(Names(g_fileWindow1), std::vector<std::string>{"stays.txt"});
}

TEST_F(ZipWorkersTest, AMissingZipGives7156AndNoDialog) {
  drives_.WriteFile('C', "SRC/a.txt", "a");
  fs::create_directories(Dir("EMPTY"));
  Show(g_fileWindow1, "SRC");
  Select(g_fileWindow1);
  // The directory exists but is empty, so the search fails for want of the program and not for a
  // bad path. It is set before the command, which looks for zip before it opens a dialog.
  CopyText(g_settings->zipPath, "C:\\EMPTY");
  ZipCommand(g_fileWindow1);
  EXPECT_EQ(g_windows->zipDialog, nullptr);
  EXPECT_EQ(Newest(MessageHistory::Error), "Check settings. Could not find ZIP.EXE!");
  // The early return must leave the window idle, or it would stay busy with no dialog to end it.
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE);
}

// Zip and Unzip open with their start button focused, not the dialog itself.
TEST_F(ZipWorkersTest, TheDialogsOpenWithTheStartButtonFocused) {
  MakeZip("SRC", "one.zip", {{"1.txt", "first"}});
  Show(g_fileWindow1, "SRC");
  Select(g_fileWindow1);
  // The same selected archive serves both commands, since a zip file can itself be packed as well
  // as unpacked.
  for (bool zip : {true, false}) {
    if (zip)
      ZipCommand(g_fileWindow1);
    else
      UnzipCommand(g_fileWindow1);
    HWND dialog = zip ? g_windows->zipDialog : g_windows->unzipDialog;
    ASSERT_NE(dialog, nullptr) << zip;
    HWND start = WinWindowFromID(dialog, zip ? DID_ZIP_START : DID_UNZIP_START);
    ASSERT_TRUE(start->isEnabled()) << zip;
    // Focus can arrive only after the event loop has run, so it is awaited for up to a second.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == start; }, 1000))
        << zip << " focus on " << QApplication::focusWidget();
    dialog->close();
    // Qt puts off deleteLater until control returns to the event loop. Sending those events now
    // finishes any such deletion before the mark is checked and the next dialog is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(BusyMark(*g_fileWindow1), OP_IDLE);
  }
}

// Why the start button is greyed is heard: the reason beside it is read by its text, with its
// role as the description, and by its role alone while the target can be used.
TEST_F(ZipWorkersTest, AScreenReaderHearsWhyTheTargetCannotBeUsed) {
  MakeZip("SRC", "one.zip", {{"1.txt", "first"}});
  Show(g_fileWindow1, "SRC");
  // One row for each dialog: the id of the reason text, a target that is refused, the sentence for
  // it, and a target that is accepted. An archive name need not exist yet, as C:\SRC\made shows,
  // while an unzip target must be a directory that does.
  const struct {
    bool zip;
    USHORT reason;
    const char* bad;
    const char* said;
    const char* good;
  } cases[] = {{true, 2515, "", "The archive's name is not a valid path.", "C:\\SRC\\made"},
               {false, 2535, "C:\\NOWHERE", "The target directory does not exist.", "C:\\SRC"}};
  const std::string role = "Why the target cannot be used";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zip ? "zip" : "unzip");
    Select(g_fileWindow1);
    if (c.zip)
      ZipCommand(g_fileWindow1);
    else
      UnzipCommand(g_fileWindow1);
    HWND dialog = c.zip ? g_windows->zipDialog : g_windows->unzipDialog;
    ASSERT_NE(dialog, nullptr);
    const USHORT target = c.zip ? DID_ZIP_ARCHIVE : DID_UNZIP_TARGET;
    const USHORT start = c.zip ? DID_ZIP_START : DID_UNZIP_START;
    Field(dialog, target)->setText(c.bad);
    EXPECT_FALSE(Button(dialog, start)->isEnabled());
    // The pair is the name followed by the description: the sentence and the role here, then the
    // role in both places once the target is good.
    EXPECT_EQ(Heard(dialog, c.reason), std::make_pair(std::string(c.said), role));
    Field(dialog, target)->setText(c.good);
    EXPECT_TRUE(Button(dialog, start)->isEnabled());
    EXPECT_EQ(Heard(dialog, c.reason), std::make_pair(role, role));
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ZipWorkersTest, UnzipTwoArchivesCountsOnlyWhatWasUnpacked) {
  MakeZip("SRC", "one.zip", {{"1.txt", "first"}});
  MakeZip("SRC", "two.ZIP", {{"2.txt", "second"}, {"3.txt", "third"}});
  // Has the right extension but not the content, so the name alone cannot decide what counts as an
  // archive.
  drives_.WriteFile('C', "SRC/fake.zip", "not an archive\n");
  // A zip cut short: it begins as one, but its directory is gone.
  drives_.WriteFile('C', "SRC/cut.zip", ReadAll(Dir("SRC/one.zip")).substr(0, 20));
  fs::create_directories(Dir("DEST"));
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DEST");
  // The second round unpacks over the files of the first, which works without a question because
  // of the o in " -jo". The total rises to 4 while the unpacked count stays at 2.
  for (bool withFake : {false, true}) {
    Select(g_fileWindow1, withFake ? std::vector<std::string>{"one.zip", "two.ZIP", "fake.zip", "cut.zip"}
                                   : std::vector<std::string>{"one.zip", "two.ZIP"});
    UnzipCommand(g_fileWindow1);
    HWND dialog = g_windows->unzipDialog;
    ASSERT_NE(dialog, nullptr);
    // Unlike Zip, which proposes the other window's directory, Unzip proposes the one holding the
    // archives, although window 2 shows DEST.
    EXPECT_EQ(TextBytes(Field(dialog, DID_UNZIP_TARGET)->text()), "C:\\SRC") << "its own directory";
    EXPECT_EQ(TextBytes(Field(dialog, DID_UNZIP_SWITCHES)->text()), " -jo");
    // A directory that does not exist greys the start button. Setting C:\DEST must enable it
    // again, which StartAndWait asserts before it clicks.
    Field(dialog, DID_UNZIP_TARGET)->setText("C:\\NOWHERE");
    EXPECT_FALSE(Button(dialog, DID_UNZIP_START)->isEnabled());
    Field(dialog, DID_UNZIP_TARGET)->setText("C:\\DEST");
    StartAndWait(dialog, DID_UNZIP_START, g_fileWindow1);
    EXPECT_EQ(ReadAll(Dir("DEST/1.txt")), "first");
    EXPECT_EQ(ReadAll(Dir("DEST/3.txt")), "third");
    EXPECT_EQ(LastInfo(), withFake ? "Unzipped    2 of    4 selected file(s)" : "Unzipped    2 of    2 selected file(s)");
    if (withFake) {
      // Two archives fail in this round, so the newest message alone is not enough. The whole
      // error history is copied and searched for each text, whatever the order.
      char errors[10][128];
      CopyMessageHistory(MessageHistory::Error, errors);
      const std::vector<std::string> said(std::begin(errors), std::end(errors));
      auto told = [&](const std::string& words) {
        return std::any_of(said.begin(), said.end(), [&](const std::string& e) { return e.find(words) != std::string::npos; });
      };
      EXPECT_TRUE(told("C:\\SRC\\fake.zip is not a ZIP file")) << testing::PrintToString(said);
      EXPECT_TRUE(told("C:\\SRC\\cut.zip is damaged")) << testing::PrintToString(said);
    }
    const auto shown = Names(g_fileWindow2);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "2.txt"), shown.end()) << "the target's window re-read";
  }
}

// Whether the window's tree shows a directory of that path.
bool TreeShows(FileWindowData* window, const std::string& path) {
  // Walks the tree model on the GUI side and brings the answer back through this variable, so the
  // call has to finish before the return. A window without a model gives false.
  bool found = false;
  WinSendToGui([&] {
    TreeModel* model = TreeStateOf(window).treeModel;
    if (!model) return;
    // A stack of parents still to visit, starting with the invalid index that stands for the root
    // in Qt models. Only rows the model holds at that moment are seen, so a caller waiting for a
    // new directory has to poll.
    std::vector<QModelIndex> pending = {QModelIndex()};
    while (!pending.empty() && !found) {
      const QModelIndex parent = pending.back();
      pending.pop_back();
      for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // The whole path must match, so C:\DEST does not pass for C:\DEST\sub.
        if (const TreeRecord* record = TreeModel::RecordAt(index); record && path == record->fullPath) found = true;
        pending.push_back(index);
      }
    }
  });
  return found;
}

TEST_F(ZipWorkersTest, UnzipWithPathsMakesTheDirectoriesAndTheTreeShowsThem) {
  fs::create_directories(Dir("SRC"));
  fs::create_directories(Dir("work/sub"));
  std::ofstream(Dir("work/sub/deep.txt")) << "deep";
  ArchiverRun zip;
  zip.program = "/usr/bin/zip";
  // Run from the work directory with a relative name, so the member is stored as sub/deep.txt and
  // not with the full native path.
  zip.arguments = {"-rq", Dir("SRC/tree.zip"), "sub"};
  zip.workingDirectory = Dir("work");
  ASSERT_FALSE(RunArchiver(zip).Failed());
  fs::create_directories(Dir("DEST"));
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DEST");
  Select(g_fileWindow1);
  UnzipCommand(g_fileWindow1);
  HWND dialog = g_windows->unzipDialog;
  ASSERT_NE(dialog, nullptr);
  Field(dialog, DID_UNZIP_TARGET)->setText("C:\\DEST");
  // Leaves out the j of the stored " -jo", which would drop sub and put deep.txt straight into
  // DEST.
  Field(dialog, DID_UNZIP_SWITCHES)->setText(" -o");
  StartAndWait(dialog, DID_UNZIP_START, g_fileWindow1);
  EXPECT_EQ(ReadAll(Dir("DEST/sub/deep.txt")), "deep");
  // The tree may be updated after the job has ended, so StartAndWait is not enough and the tree is
  // polled for up to 20 seconds.
  EXPECT_TRUE(WaitUntil([&] { return TreeShows(g_fileWindow2, "C:\\DEST\\sub"); }, 20000));
}

// Unzip of a whole archive onto a full disk: no cut file under its name, and the user is told
// which file did not arrive.
TEST_F(ZipWorkersTest, UnzipOntoAFullDiskLeavesNoPartialFile) {
  // 2 MiB of space for a file of 3 MiB. The archive itself lies in SRC, outside the small mount,
  // so only the unpacking runs out of room.
  if (!MountTmpfs("SMALL", "size=2m")) GTEST_SKIP() << "no tmpfs (needs root)";
  std::string big(3 * 1024 * 1024, '\0');  // does not compress
  std::ifstream("/dev/urandom", std::ios::binary).read(big.data(), static_cast<std::streamsize>(big.size()));
  MakeZip("SRC", "big.zip", {{"big.bin", big}});
  Show(g_fileWindow1, "SRC");
  Select(g_fileWindow1);
  UnzipCommand(g_fileWindow1);
  HWND dialog = g_windows->unzipDialog;
  ASSERT_NE(dialog, nullptr);
  Field(dialog, DID_UNZIP_TARGET)->setText("C:\\SMALL");
  StartAndWait(dialog, DID_UNZIP_START, g_fileWindow1);
  EXPECT_TRUE(fs::is_empty(Dir("SMALL"))) << "neither a cut big.bin nor the private directory stays";
  EXPECT_EQ(LastInfo(), "Unzipped    0 of    1 selected file(s)");
  char errors[10][128];
  // The line naming the file need not be the newest error, so the whole history is searched for
  // it.
  CopyMessageHistory(MessageHistory::Error, errors);
  std::vector<std::string> said(std::begin(errors), std::end(errors));
  EXPECT_NE(std::find(said.begin(), said.end(), "Not unzipped: big.bin"), said.end()) << testing::PrintToString(said);
}

// A read-only target is no full disk: the user hears why.
TEST_F(ZipWorkersTest, UnzipIntoAReadOnlyTargetSaysSo) {
  MakeZip("SRC", "one.zip", {{"1.txt", "first"}});
  // The directory has to be made before the mount, since it is the mount point.
  fs::create_directories(Dir("DEST"));
  if (!MountReadOnly("DEST")) GTEST_SKIP() << "no read-only bind mount here (needs root)";
  Show(g_fileWindow1, "SRC");
  Select(g_fileWindow1);
  UnzipCommand(g_fileWindow1);
  HWND dialog = g_windows->unzipDialog;
  ASSERT_NE(dialog, nullptr);
  Field(dialog, DID_UNZIP_TARGET)->setText("C:\\DEST");
  StartAndWait(dialog, DID_UNZIP_START, g_fileWindow1);
  const std::string error = Newest(MessageHistory::Error);
  // The absence of "Disk full" is checked as well as the presence of the real reason, because both
  // failures end with nothing unpacked and the same count.
  EXPECT_EQ(error.find("Disk full"), std::string::npos) << error;
  EXPECT_NE(error.find("read-only"), std::string::npos) << error;
  EXPECT_EQ(LastInfo(), "Unzipped    0 of    1 selected file(s)");
}

// A link in the target never carries an archive's files out of it.
TEST_F(ZipWorkersTest, UnzipNeverWritesThroughALinkInTheTarget) {
  fs::create_directories(Dir("OUTSIDE"));
  fs::create_directories(Dir("DEST"));
  // The target holds a link called a that leads to OUTSIDE, and the archive holds a real directory
  // a with a file in it. Unpacking by plain path would follow the link and write into OUTSIDE.
  fs::create_directory_symlink(Dir("OUTSIDE"), Dir("DEST/a"));
  fs::create_directories(Dir("work/a"));
  std::ofstream(Dir("work/a/pwned.txt")) << "pwned";
  std::ofstream(Dir("work/fine.txt")) << "fine";
  ArchiverRun zip;
  zip.program = "/usr/bin/zip";
  zip.arguments = {"-rq", Dir("SRC/tree.zip"), "a", "fine.txt"};
  zip.workingDirectory = Dir("work");
  fs::create_directories(Dir("SRC"));
  ASSERT_FALSE(RunArchiver(zip).Failed());
  Show(g_fileWindow1, "SRC");
  Select(g_fileWindow1);
  UnzipCommand(g_fileWindow1);
  HWND dialog = g_windows->unzipDialog;
  ASSERT_NE(dialog, nullptr);
  Field(dialog, DID_UNZIP_TARGET)->setText("C:\\DEST");
  // Paths must be kept for this test: with j, pwned.txt would land directly in DEST and never meet
  // the link.
  Field(dialog, DID_UNZIP_SWITCHES)->setText(" -o");
  StartAndWait(dialog, DID_UNZIP_START, g_fileWindow1);
  EXPECT_TRUE(fs::is_empty(Dir("OUTSIDE")));
  // Only the member behind the link is held back. The rest of the archive still arrives, and the
  // warning names the one left out by its path in the archive.
  EXPECT_EQ(ReadAll(Dir("DEST/fine.txt")), "fine");
  const std::string warning = Newest(MessageHistory::Warning);
  EXPECT_NE(warning.find("a/pwned.txt"), std::string::npos) << warning;
}

// With no archive in the selection the command stops before the dialog, with a warning and not an
// error.
TEST_F(ZipWorkersTest, UnzipOnATextFileIsRefused) {
  drives_.WriteFile('C', "SRC/notes.txt", "text");
  Show(g_fileWindow1, "SRC");
  Select(g_fileWindow1);
  UnzipCommand(g_fileWindow1);
  EXPECT_EQ(g_windows->unzipDialog, nullptr);
  EXPECT_EQ(Newest(MessageHistory::Warning), "Selected file is not a ZIP file!");
}

TEST_F(ZipWorkersTest, OptionsReachOnlyTheOpenDialog) {
  drives_.WriteFile('C', "SRC/a.txt", "a");
  Show(g_fileWindow1, "SRC");
  Select(g_fileWindow1);
  ZipCommand(g_fileWindow1);
  HWND dialog = g_windows->zipDialog;
  ASSERT_NE(dialog, nullptr);
  Button(dialog, DID_ZIP_OPTIONS)->click();
  HWND options = nullptr;
  // The options window is found by its id among the top-level widgets. Hidden ones are passed
  // over, so a window that was created but not shown does not count.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (WinQueryWindowUShortId(top) == DLG_ZIP_OPTIONS && top->isVisible()) options = top;
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(WinWindowFromID(options, 6608))->isChecked()) << "from ZipSwitches";
  // Ticking this box adds f in front of the letters already there, turning " -j6" into " -fj6".
  // The dialog's field and the string in the options window must both follow, while the stored
  // setting does not change.
  qobject_cast<QCheckBox*>(WinWindowFromID(options, 6602))->click();
  EXPECT_EQ(TextBytes(Field(dialog, DID_ZIP_SWITCHES)->text()), " -fj6");
  EXPECT_EQ(TextBytes(Field(options, DID_ZIP_STRING)->text()), " -fj6");
  EXPECT_STREQ(g_settings->zipSwitches, " -j6") << "the setting stays";
  // A typed switch it does not offer keeps the dialog open and starts nothing.
  Field(dialog, DID_ZIP_SWITCHES)->setText(" -jee");
  Button(dialog, DID_ZIP_START)->click();
  // The pointer is compared with the one from before, so a dialog closed and opened again would
  // not pass.
  EXPECT_EQ(g_windows->zipDialog, dialog);
  EXPECT_NE(Newest(MessageHistory::Error).find("-ee"), std::string::npos);
  options->close();
  Button(dialog, 2516)->click();  // Cancel
  // The pointer must be cleared as soon as the click returns, with no wait for the event loop.
  EXPECT_EQ(g_windows->zipDialog, nullptr);
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE);
}

TEST_F(ZipWorkersTest, StoredSwitchesLoseWhatIsRefused) {
  // S and ee are removed from the middle of the group and the rest closes up in its old order,
  // giving " -j6". U is dropped from the end of the unzip string in the same way.
  CopyText(g_settings->zipSwitches, " -jSee6");
  CopyText(g_settings->unzipSwitches, " -joU");
  CleanSwitchSettings(*g_settings);
  EXPECT_STREQ(g_settings->zipSwitches, " -j6");
  EXPECT_STREQ(g_settings->unzipSwitches, " -jo");
}

}  // namespace
