// Open With against the desktop's own registry: desktop entries of the test's own under a
// temporary XDG data directory, the default in a mimeapps.list of its own, and programs that
// are scripts recording the argv they were given.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/dialog_registry.h"
#include "core/menu_items.h"
#include "filewin/file_window.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "launch/open_with.h"
#include "platform/desktop_apps.h"
#include "platform/pm.h"
#include "support/child_recorder.h"
#include "support/history.h"
#include "support/wait.h"
#include "../shell/window_fixture.h"

namespace {

using testing_support::Newest;
using testing_support::ReadAll;
using testing_support::SplitNul;
using testing_support::WaitUntil;

// Creates the parent directories first because a file stream does not. The stream is a temporary,
// so the file is closed and complete when the function returns. Binary mode keeps the bytes as
// given.
void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// GIO reads the XDG directories once, at its first call: the desktop of the tests is in place
// before main runs.
struct TestDesktop {
  // The other paths lie below root, so removing root clears away the scripts, the entries and the
  // records together.
  std::string root, recorder, records, work;
  TestDesktop() {
    // mkdtemp writes the generated name into its argument, so the pattern has to be a modifiable
    // array and not a literal.
    char pattern[] = "/tmp/corvalin-openwith-XXXXXX";
    root = ::mkdtemp(pattern);
    recorder = root + "/bin/rec";
    records = root + "/records";
    work = root + "/work";
    std::filesystem::create_directories(records);
    std::filesystem::create_directories(work);
    // Each run writes its directory and its arguments, NUL after each, to records/<tag>.<pid>.
    WriteText(recorder, "#!/bin/sh\nout='" + records + "'/\"$1\".$$\n"
                        "{ printf '%s\\0' \"$(pwd)\"; shift; for a; do printf '%s\\0' \"$a\"; done; } > \"$out.part\"\n"
                        "mv \"$out.part\" \"$out\"\n");
    ::chmod(recorder.c_str(), 0755);
    std::filesystem::create_directories(root + "/sys");
    // XDG_DATA_DIRS is pointed at this directory below, which hides the system's own data. The
    // link brings back just the shared MIME database, needed to tell types by name and contents,
    // without the installed applications.
    std::filesystem::create_directory_symlink("/usr/share/mime", root + "/sys/mime");
    // The word after the recorder is the tag its records are filed under. The script shifts it
    // away, so it does not appear among the recorded arguments.
    App("corv-one", "One At A Time", "text/plain;", recorder + " one %f");
    App("corv-list", "All Together", "text/plain;", recorder + " list --files %F", "Path=" + work + "\n");
    App("corv-uri", "By URI", "text/plain;", recorder + " uri %u");
    App("corv-urilist", "By URI List", "text/plain;", recorder + " urilist %U");
    App("corv-plain", "No Field Code", "text/plain;", recorder + " plain");
    // The key file's own escapes first (\\ is one backslash), then the command's quoting.
    App("corv-quoted", "Quoted", "text/plain;",
        "\"" + recorder + "\" quoted \"two words\" \"a \\\\\"q\\\\\" \\\\$x \\\\\\\\ y\" 100%% %c %k %i %d %f",
        "Icon=corv-icon\n");
    // Present so that a query for text/plain has an entry it must leave out.
    App("corv-images", "Images Only", "image/png;", recorder + " images %f");
    App("corv-term", "In A Terminal", "text/plain;", recorder + " term %f", "Terminal=true\n");
    // The index update-desktop-database keeps: GIO finds an entry's types there.
    WriteText(root + "/data/applications/mimeinfo.cache",
              "[MIME Cache]\ntext/plain=corv-one.desktop;corv-list.desktop;corv-uri.desktop;corv-urilist.desktop;"
              "corv-plain.desktop;corv-quoted.desktop;corv-term.desktop;\nimage/png=corv-images.desktop;\n");
    // The default is corv-list, which is only second in the cache above. Finding it first in a
    // result therefore shows that the default was honoured and not merely the order of the cache.
    WriteText(root + "/config/mimeapps.list",
              "[Default Applications]\ntext/plain=corv-list.desktop\n");
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root + "/sys").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root + "/sysconfig").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TestDesktop() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  // The types need a semicolon after each, and more is appended as it stands, so it must consist
  // of complete lines ending in a newline. A new entry also has to be listed in the mimeinfo.cache
  // text of the constructor to be found by its type.
  void App(const std::string& id, const std::string& name, const std::string& types, const std::string& exec,
           const std::string& more = "") {
    WriteText(root + "/data/applications/" + id + ".desktop",
              "[Desktop Entry]\nType=Application\nName=" + name + "\nMimeType=" + types + "\nExec=" + exec +
                  "\n" + more);
  }
  std::string EntryOf(const std::string& id) const { return root + "/data/applications/" + id + ".desktop"; }
  // The runs of a program so far: each its directory, then its arguments.
  std::vector<std::vector<std::string>> Runs(const std::string& tag) const {
    std::vector<std::vector<std::string>> runs;
    for (const auto& entry : std::filesystem::directory_iterator(records)) {
      const std::string name = entry.path().filename().string();
      // The script writes to a .part file and renames it when finished, so skipping that name
      // leaves out half-written records. The dot after the tag keeps "uri" from also matching the
      // records of "urilist".
      if (name.rfind(tag + ".", 0) == 0 && name.find(".part") == std::string::npos)
        runs.push_back(SplitNul(ReadAll(entry.path().string())));
    }
    return runs;
  }
  // Lets a test count runs from zero, since the records of all tests go to the same directory.
  void Forget() {
    for (const auto& entry : std::filesystem::directory_iterator(records)) std::filesystem::remove(entry.path());
  }
};

TestDesktop& Desktop() {
  static TestDesktop desktop;
  return desktop;
}
// Nothing reads the flag; its initialiser is there to call Desktop() during static initialisation.
// The static inside that function makes it the same single desktop for all tests.
[[maybe_unused]] const bool g_desktopReady = (Desktop(), true);

std::vector<std::string> Ids(const std::vector<platform::DesktopApp>& apps) {
  std::vector<std::string> ids;
  for (const auto& app : apps) ids.push_back(app.id);
  return ids;
}

TEST(DesktopApps, TheTypesProgramsComeDefaultFirstEachOnce) {
  const std::vector<platform::DesktopApp> apps = platform::DesktopAppsForType("text/plain");
  const std::vector<std::string> ids = Ids(apps);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), "corv-list.desktop") << "the default of mimeapps.list";
  EXPECT_TRUE(apps.front().isDefault);
  EXPECT_EQ(apps.front().name, "All Together");
  EXPECT_EQ(apps.front().directory, Desktop().work);
  EXPECT_EQ(apps.front().desktopFile, Desktop().EntryOf("corv-list"));
  // Only the place of the default is fixed. The order of the others is left open, so they are
  // compared as sets.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()),
            (std::set<std::string>{"corv-one.desktop", "corv-list.desktop", "corv-uri.desktop",
                                   "corv-urilist.desktop", "corv-plain.desktop", "corv-quoted.desktop",
                                   "corv-term.desktop"}));
  EXPECT_EQ(std::count_if(apps.begin(), apps.end(), [](const auto& a) { return a.isDefault; }), 1);
  EXPECT_EQ(Ids(platform::DesktopAppsForType("image/png")), std::vector<std::string>{"corv-images.desktop"});
  EXPECT_TRUE(platform::DesktopAppsForType("application/x-corvalin-nothing").empty());
  EXPECT_TRUE(platform::DesktopAppsForType("").empty());
}

// LETTER has no extension, so only its contents can show that it is text. gone.txt is never
// created, so only its name can. The pipe has no writer, so its type has to come from the file's
// mode.
TEST(DesktopApps, ContentTypesByNameAndContentsWithoutOpeningAFifo) {
  const std::string dir = Desktop().root + "/types";
  WriteText(dir + "/notes.txt", "text\n");
  WriteText(dir + "/LETTER", "plain words without an extension\n");
  WriteText(dir + "/picture.png", "\x89PNG\r\n\x1a\n");
  std::filesystem::create_directories(dir + "/sub");
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);
  EXPECT_EQ(platform::ContentTypeOf(dir + "/notes.txt"), "text/plain");
  EXPECT_EQ(platform::ContentTypeOf(dir + "/LETTER"), "text/plain");
  EXPECT_EQ(platform::ContentTypeOf(dir + "/picture.png"), "image/png");
  EXPECT_EQ(platform::ContentTypeOf(dir + "/sub"), "inode/directory");
  EXPECT_EQ(platform::ContentTypeOf(dir + "/pipe"), "inode/fifo");  // opened for reading, it would hang
  EXPECT_EQ(platform::ContentTypeOf(dir + "/gone.txt"), "text/plain") << "a name tells without the file";
}

// The field codes and the entry's quoting, on a program that exists; the files' names are data.
TEST(DesktopExec, FieldCodesAndQuotingGiveTheArgumentVectors) {
  const std::string rec = Desktop().recorder;
  // The names cover a blank, shell characters, quotes with a backslash and a field code, and a
  // byte that is not UTF-8. In a URI the blank becomes %20 and that byte %FF. The %f inside the
  // third name must come through unexpanded, since codes are replaced in the command and not in
  // the file names.
  const std::string a = "/d/a b.txt", b = "/d/-x;$(y).txt", c = "/d/\"q'\\%f.txt", bad = "/d/bad\xff.txt";
  struct Case {
    const char* exec;
    std::vector<std::string> files;
    // One inner list per process to be started: two files give two lists for %f and one for %F.
    // With no files there is still one process, with no file argument. A doubled percent sign is
    // used up as a pair, so %%f gives the literal word %f.
    std::vector<std::vector<std::string>> processes;  // after the program
  } cases[] = {
      {"P %f", {a, b}, {{a}, {b}}},
      {"P %F", {a, b, c}, {{a, b, c}}},
      {"P --open=%f", {c}, {{"--open=" + c}}},
      {"P %u", {a, bad}, {{"file:///d/a%20b.txt"}, {"file:///d/bad%FF.txt"}}},
      {"P %U", {a, bad}, {{"file:///d/a%20b.txt", "file:///d/bad%FF.txt"}}},
      {"P", {a, b}, {{a}, {b}}},  // no code: as %f
      {"P %f", {}, {{}}},
      {"P %F", {}, {{}}},
      {"P x%%y 100%% %%f", {a}, {{"x%y", "100%", "%f", a}}},
      {"P %i %c %k", {}, {{"--icon", "ic", "Name Of It", "/apps/p.desktop"}}},
      {"P %d %D %n %N %v %m %f", {a}, {{a}}},
      {"P \"two words\" \"a \\\"q\\\" \\$x \\` \\\\ y\" 'z'", {}, {{"two words", "a \"q\" $x ` \\ y", "z"}}},
      {"P -- %F", {b, c, bad}, {{"--", b, c, bad}}},
      {"P \"\" %f \"\"", {a}, {{"", a, ""}}},
  };
  for (const Case& k : cases) {
    platform::DesktopApp app;
    app.name = "Name Of It";
    app.icon = "ic";
    app.desktopFile = "/apps/p.desktop";
    // Replaces the leading P of the row with the recorder's path in single quotes, so each exec in
    // the table has to begin with that letter.
    app.exec = std::string(k.exec).replace(0, 1, "'" + rec + "'");
    std::vector<std::vector<std::string>> processes;
    std::string error;
    ASSERT_TRUE(platform::ExpandDesktopExec(app, k.files, &processes, &error)) << k.exec << ": " << error;
    std::vector<std::vector<std::string>> expected;
    for (std::vector<std::string> p : k.processes) {
      // The table leaves out the program. It is expected without the quotes, which the expansion
      // has used up.
      p.insert(p.begin(), rec);
      expected.push_back(p);
    }
    EXPECT_EQ(processes, expected) << k.exec;
  }
  // Without an icon %i gives no word at all.
  platform::DesktopApp plain;
  plain.exec = rec + " %i";
  std::vector<std::vector<std::string>> processes;
  // The error pointer may be null, as here where the expansion succeeds.
  ASSERT_TRUE(platform::ExpandDesktopExec(plain, {}, &processes, nullptr));
  EXPECT_EQ(processes, (std::vector<std::vector<std::string>>{{rec}}));
}

TEST(DesktopExec, TheProgramIsAbsoluteOrAlongPathAndABadCommandIsRefused) {
  platform::DesktopApp app;
  std::vector<std::vector<std::string>> processes;
  std::string error;
  app.exec = "sh -c %f";
  ASSERT_TRUE(platform::ExpandDesktopExec(app, {"/x"}, &processes, &error)) << error;
  ASSERT_EQ(processes.size(), 1u);
  EXPECT_EQ(processes[0].front().front(), '/');
  EXPECT_EQ(std::filesystem::path(processes[0].front()).filename(), "sh");
  // The reasons are clauses without a capital or a full stop because they are put into a longer
  // message: "<name> cannot be started: <reason>." The program must be a non-empty literal word,
  // so a field code or an empty quoted word in its place is refused. /tmp exists but is a
  // directory and counts as not installed.
  const struct {
    const char* exec;
    const char* reason;
  } refused[] = {
      {"", "its command is empty"},
      {"   ", "its command is empty"},
      {"prog \"unclosed %f", "its command cannot be read"},
      {"corvalin-no-such-program %f", "corvalin-no-such-program is not installed"},
      {"/nonexistent/prog %f", "/nonexistent/prog is not installed"},
      {"bin/rec %f", "bin/rec is not installed"},  // never looked up in the current directory
      {"/tmp %f", "/tmp is not installed"},
      {"%d %f", "its command names no program"},
      {"%f", "its command names no program"},
      {"\"\" %f", "its command names no program"},
  };
  for (const auto& r : refused) {
    app.exec = r.exec;
    error.clear();
    // Filled beforehand to show that a refusal empties the result, so a caller cannot start
    // processes left from an earlier expansion.
    processes = {{"left over"}};
    EXPECT_FALSE(platform::ExpandDesktopExec(app, {"/x"}, &processes, &error)) << r.exec;
    EXPECT_EQ(error, r.reason) << r.exec;
    EXPECT_TRUE(processes.empty()) << r.exec;
  }
}

class OpenWithTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUp();
    // Earlier tests may have left records, and the tests below wait for exact numbers of runs.
    Desktop().Forget();
  }
  void TearDown() override {
    // A test may end, or fail, with the chooser still open. It is closed and its events are
    // handled before the base fixture takes the windows down.
    if (auto open = OpenDialogOfKind(DialogKind::OpenWith)) open->dialog->close();
    QApplication::processEvents();
    MainWindowFixture::TearDown();
  }
  // The window shows C:\DATA with the files, all selected, the first cursored.
  std::vector<std::string> ShowSelected(const std::vector<std::string>& names) {
    std::vector<std::string> natives;
    for (const std::string& name : names) {
      drives_.WriteFile('C', "DATA/" + name, "text\n");
      natives.push_back(drives_.Native('C', "DATA/" + name));
    }
    // The directory and drive root are set before the read, which takes the window's location from
    // them.
    CopyText(g_fileWindow1->directory, "C:\\DATA");
    CopyText(g_fileWindow1->driveRoot, "C:\\");
    ReadDirectory(g_fileWindow1);
    FileListModel* model = g_fileWindow1->model;
    // An EXPECT because the function returns a value; the ASSERT macros work only in functions
    // returning void.
    EXPECT_EQ(model->Count(), names.size());
    for (ULONG i = 0; i < model->Count(); ++i) model->SetEmphasis(model->RecordAt(i), CRA_SELECTED, true);
    std::sort(natives.begin(), natives.end());
    return natives;
  }
  // Searches only the programs for text/plain, so the images entry cannot be had this way. An
  // unknown id fails the test and gives an empty record.
  static platform::DesktopApp AppOf(const std::string& id) {
    for (const platform::DesktopApp& app : platform::DesktopAppsForType("text/plain"))
      if (app.id == id) return app;
    ADD_FAILURE() << id;
    return {};
  }
  // The programs run on their own after the start call returns, so their records have to be waited
  // for. It returns all runs found, not just count of them, which lets the caller notice extra
  // ones. They come in directory order, which is unspecified.
  std::vector<std::vector<std::string>> WaitForRuns(const std::string& tag, std::size_t count) {
    EXPECT_TRUE(WaitUntil([&] { return Desktop().Runs(tag).size() >= count; }, 10000)) << tag;
    return Desktop().Runs(tag);
  }
};

// Names with blanks, quotes, '$', ';', a leading '-', a field code and bytes that are not
// UTF-8 reach each program whole, one argument each, as its entry's codes ask.
TEST_F(OpenWithTest, EachEntryGetsTheSelectedFilesAsItsCodesAsk) {
  const std::vector<std::string> files =
      ShowSelected({"a b.txt", "q\"uo'te.txt", "$HOME;ls.txt", "-lead.txt", "bad\xff\xfe.txt", "%f%U.txt"});
  const OpenWithFiles selected = SelectedFilesToOpen(g_fileWindow1);
  // Only a copy is sorted. selected.files keeps its own order, which the checks of %F and %U below
  // rely on.
  std::vector<std::string> chosen = selected.files;
  std::sort(chosen.begin(), chosen.end());
  ASSERT_EQ(chosen, files);

  // %f: one run per file, in the window's directory.
  EXPECT_EQ(StartDesktopApp(AppOf("corv-one.desktop"), selected.files, "C:\\DATA"), 6);
  std::vector<std::string> seen;
  for (const auto& run : WaitForRuns("one", 6)) {
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0], drives_.Native('C', "DATA"));
    seen.push_back(run[1]);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, files);

  // %F: one run with every file, in the entry's own directory.
  EXPECT_EQ(StartDesktopApp(AppOf("corv-list.desktop"), selected.files, "C:\\DATA"), 1);
  auto runs = WaitForRuns("list", 1);
  ASSERT_EQ(runs.size(), 1u);
  // The entry's Path line takes precedence: C:\DATA was passed as the directory, yet the run must
  // report the entry's work directory.
  std::vector<std::string> expected{Desktop().work, "--files"};
  expected.insert(expected.end(), selected.files.begin(), selected.files.end());
  EXPECT_EQ(runs[0], expected);

  // %U: the URIs, every byte kept.
  EXPECT_EQ(StartDesktopApp(AppOf("corv-urilist.desktop"), selected.files, nullptr), 1);
  runs = WaitForRuns("urilist", 1);
  ASSERT_EQ(runs.size(), 1u);
  // The working directory and then six URIs, which is why file i - 1 belongs to argument i below.
  ASSERT_EQ(runs[0].size(), 7u);
  for (std::size_t i = 1; i < runs[0].size(); ++i) EXPECT_EQ(runs[0][i], platform::FileUri(selected.files[i - 1]));
  // The native path is used as it stands, which is right only while nothing in it needs escaping.
  // The percent signs of the name %f%U.txt are themselves escaped to %25.
  const std::string base = "file://" + drives_.Native('C', "DATA/");
  std::set<std::string> uris(runs[0].begin() + 1, runs[0].end());
  for (const char* name : {"a%20b.txt", "bad%FF%FE.txt", "%25f%25U.txt", "-lead.txt"})
    EXPECT_EQ(uris.count(base + name), 1u) << name;

  // No code: the files one run each, as %f.
  EXPECT_EQ(StartDesktopApp(AppOf("corv-plain.desktop"), {selected.files[0]}, nullptr), 1);
  runs = WaitForRuns("plain", 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(runs[0].begin() + 1, runs[0].end()), std::vector<std::string>{selected.files[0]});

  // The entry's quoting and its other codes, read through the registry.
  EXPECT_EQ(StartDesktopApp(AppOf("corv-quoted.desktop"), {files[0]}, nullptr), 1);
  runs = WaitForRuns("quoted", 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(runs[0].begin() + 1, runs[0].end()),
            (std::vector<std::string>{"two words", "a \"q\" $x \\ y", "100%", "Quoted", Desktop().EntryOf("corv-quoted"),
                                      "--icon", "corv-icon", files[0]}));
  EXPECT_FALSE(std::filesystem::exists(drives_.Native('C', "DATA/ls.txt")));
}

TEST_F(OpenWithTest, AnEntryThatAsksForATerminalRunsInOne) {
  const std::vector<std::string> files = ShowSelected({"t t.txt"});
  // Set up before the program is started, and kept in scope until the title has been read. The
  // title is the name of the entry.
  testing_support::FakeTerminal terminal(drives_);
  const platform::DesktopApp app = AppOf("corv-term.desktop");
  EXPECT_TRUE(app.terminal);
  EXPECT_FALSE(AppOf("corv-one.desktop").terminal);
  EXPECT_EQ(StartDesktopApp(app, files, nullptr), 1);
  const auto runs = WaitForRuns("term", 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].back(), files[0]);
  EXPECT_EQ(terminal.Title(), "In A Terminal");
}

TEST_F(OpenWithTest, AProgramThatCannotStartIsReportedAndNothingRuns) {
  ShowSelected({"a.txt"});
  // Only the command of a real entry is changed, so the message still carries that entry's name,
  // followed by the reason the expansion gives.
  platform::DesktopApp gone = AppOf("corv-one.desktop");
  gone.exec = "/nonexistent/viewer %f";
  EXPECT_EQ(StartDesktopApp(gone, {drives_.Native('C', "DATA/a.txt")}, nullptr), 0);
  EXPECT_EQ(Newest(MessageHistory::Error), "One At A Time cannot be started: /nonexistent/viewer is not installed.");
}

// The key and the pop-up menu's command open the chooser on the cursored file's type; Enter in
// its list starts the program under the cursor bar, the default first.
TEST_F(OpenWithTest, ShiftEnterOpensTheChooserAndEnterStartsTheChosenProgram) {
  const std::vector<std::string> files = ShowSelected({"first.txt", "second.txt"});
  frame_->activateWindow();
  // The window has to be active before the focus is set, or the key might not reach the file
  // container.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  g_windows->fileContainer1->setFocus();
  QTest::keyClick(g_windows->fileContainer1, Qt::Key_Return, Qt::ShiftModifier);
  ASSERT_TRUE(WaitUntil([] { return OpenDialogOfKind(DialogKind::OpenWith).has_value(); }));
  HWND dialog = OpenDialogOfKind(DialogKind::OpenWith)->dialog;
  auto* list = qobject_cast<QListWidget*>(WinWindowFromID(dialog, 5204));
  ASSERT_NE(list, nullptr);
  // These are the seven entries listed for text/plain; the images entry is not among them.
  ASSERT_EQ(list->count(), 7);
  EXPECT_EQ(list->item(0)->text(), "All Together (default)");
  EXPECT_EQ(list->currentRow(), 0);
  // With several files the heading gives their number; with a single one it gives the name, as the
  // pop-up menu's test shows.
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog, 5202)), "Open 2 files with:");
  // Searched by its text because only the default has a fixed row. The -1 stays if it is not found
  // and stops the test below.
  int one = -1;
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text() == "One At A Time") one = row;
  ASSERT_GE(one, 0);
  list->setCurrentRow(one);
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Return);
  std::vector<std::string> seen;
  // Two selected files and a %f entry make two runs, each with its file as the last argument.
  for (const auto& run : WaitForRuns("one", 2)) seen.push_back(run.back());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, files);
  EXPECT_TRUE(WaitUntil([] { return !OpenDialogOfKind(DialogKind::OpenWith); })) << "the dialog closes";
  // The default must not have been started as well. SetUp removed older records, so an empty list
  // speaks for this test alone.
  EXPECT_TRUE(Desktop().Runs("list").empty());
}

// The Selected Files pop-up and the Files pull-down carry the item; the pop-up's command opens
// the chooser on the one selected file.
TEST_F(OpenWithTest, ThePopUpMenusItemOpensTheChooser) {
  ShowSelected({"only.txt"});
  UpdateFileMenu(g_fileWindow1);
  // The same item id is used in both menus, so text and state are checked in each.
  for (HWND menu : {g_fileWindow1->fileMenu, g_windows->menu}) {
    const MenuItemState item = QueryMenuItem(menu, 3190);
    EXPECT_TRUE(item.found && item.enabled) << WinQueryWindowUShortId(menu);
    EXPECT_EQ(item.text, "Open ~With...\tShift+Enter");
  }
  EXPECT_TRUE(FileWindowCommand(g_fileWindow1, 3190));
  // Checked without waiting: the command has opened the dialog by the time it returns. TearDown
  // closes it.
  ASSERT_TRUE(OpenDialogOfKind(DialogKind::OpenWith));
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(OpenDialogOfKind(DialogKind::OpenWith)->dialog, 5202)),
            "Open only.txt with:");
}

TEST_F(OpenWithTest, ATypeWithoutProgramsSaysSoAndOpensNoDialog) {
  // The length is given because the text contains a zero byte; without it the string would end
  // after two bytes. The unknown extension and the control bytes leave only the general binary
  // type.
  drives_.WriteFile('C', "DATA/blob.zzqq", std::string("\x01\x02\x00\x03", 4));
  CopyText(g_fileWindow1->directory, "C:\\DATA");
  CopyText(g_fileWindow1->driveRoot, "C:\\");
  ReadDirectory(g_fileWindow1);
  ASSERT_EQ(g_fileWindow1->model->Count(), 1u);
  // Unlike in the other tests, no record is marked as selected here; the single file in the window
  // is enough for the chooser to work on.
  EXPECT_EQ(OpenOpenWithDialog(g_fileWindow1), nullptr);
  EXPECT_FALSE(OpenDialogOfKind(DialogKind::OpenWith));
  EXPECT_EQ(Newest(MessageHistory::Warning), "No program of the desktop opens application/octet-stream.");
}

}  // namespace
