// The launchers against real children: the editor, viewer and print program are scripts of the
// test that record what reached them; the project's own launchers run as they are built.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/commands.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "launch/launch.h"
#include "messages/messages.h"
#include "platform/session.h"
#include "platform/window_list.h"
#include "support/child_recorder.h"
#include "support/history.h"
#include "../shell/window_fixture.h"

namespace {

using testing_support::ChildRecorder;
using testing_support::FakeTerminal;
using testing_support::ReadAll;
using testing_support::WriteProgram;

using testing_support::Newest;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope instead of setting it to an empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the next line runs, because setenv and unsetenv may
    // invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // Objects in one scope are destroyed in reverse order, so two guards on the same variable would
  // unwind to the first value.
  ~ScopedEnv() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::string old_;
  // Tells a variable that was set to an empty string, which is set again, from one that did not
  // exist, which is removed again.
  bool had_ = false;
};

// Finishes the window's start-up before each test body, so a test can change settings, fill the
// drives and start programs at once. A session is followed by its id: a test starts it, passes the
// id to Wait, and only then reads what the child recorded or which message was reported.
class LaunchTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUp();
  }
  // Waits for the session's end; the end report has been made by then.
  static SessionEnd Wait(ULONG sessionId) {
    // An id of 0 means that nothing was started. That is recorded as a failure and a default
    // SessionEnd comes back, so the caller goes on without waiting for a session that does not
    // exist.
    SessionEnd end;
    EXPECT_NE(sessionId, 0u);
    if (sessionId) {
      EXPECT_TRUE(DosWaitSession(sessionId, &end));
    }
    return end;
  }
  // The window shows C:\DATA with the one file, cursored and selected.
  void ShowOnly(const std::string& name, const std::string& contents) {
    // DATA must hold no other file, or the count below is not 1. A test that calls this twice
    // removes the first file in between.
    drives_.WriteFile('C', "DATA/" + name, contents);
    CopyText(g_fileWindow1->directory, "C:\\DATA");
    CopyText(g_fileWindow1->driveRoot, "C:\\");
    ReadDirectory(g_fileWindow1);
    ASSERT_EQ(g_fileWindow1->model->Count(), 1u);
  }
  // The length 7 is given because the bytes contain zeros, at which a plain C string would end.
  // The literal is split after \x7f because the E of ELF is a hex digit and would be read as part
  // of the escape.
  std::string Binary() const { return std::string("\x7f" "ELF\0\0\1", 7); }
};

// Checks the choice of program without starting one. Names decide some cases and contents others:
// the directory DOCS.BMP is enough to send README.TXT to the image programs, and the .INF in the
// middle of MANUAL.INF.TXT selects VIEW.EXE for viewing but leaves editing to the user's editor.
TEST_F(LaunchTest, EditAndBrowseChooseTheProgramByTheWholePath) {
  CopyText(g_settings->editor, "my-editor");
  CopyText(g_settings->editSw, "/E");
  CopyText(g_settings->viewer, "my-viewer");
  CopyText(g_settings->image, "my-images");
  drives_.WriteFile('C', "DOCS.BMP/README.TXT", "text");
  drives_.WriteFile('C', "MANUAL.INF.TXT", "text");
  drives_.WriteFile('C', "notes.txt", "plain text\n");
  drives_.WriteFile('C', "a b.txt", "text with a blank in its name\n");
  drives_.WriteFile('C', "empty.txt", "");
  // This zero byte stands at offset 600 of 10000 and the file must still pass as text. The next
  // file has 100 bytes with the zero at offset 99, its last byte, and must be refused.
  drives_.WriteFile('C', "late-zero.txt", std::string(600, 'x') + '\0' + std::string(9399, 'x'));
  drives_.WriteFile('C', "zero-at-99.txt", std::string(99, 'x') + '\0');
  drives_.WriteFile('C', "prog.bin", Binary());
  ASSERT_EQ(::mkfifo(drives_.Native('C', "fifo").c_str(), 0644), 0);
  // One row gives a path and both answers. chart.met is never written to the drive, so its viewer
  // must come from the name alone.
  struct Case {
    const char* path;
    const char* edit;  // nullptr: refused
    const char* view;
  } cases[] = {
      {"C:\\DOCS.BMP\\README.TXT", "ICONEDIT.EXE", "my-images"},
      {"C:\\MANUAL.INF.TXT", "my-editor", "VIEW.EXE"},
      {"C:\\chart.met", nullptr, "PICVIEW.EXE"},
      {"C:\\notes.txt", "my-editor", "my-viewer"},
      {"\"C:\\a b.txt\"", "my-editor", "my-viewer"},
      {"C:\\empty.txt", "my-editor", "my-viewer"},
      {"C:\\late-zero.txt", "my-editor", "my-viewer"},
      {"C:\\zero-at-99.txt", nullptr, nullptr},
      {"C:\\prog.bin", nullptr, nullptr},
      {"C:\\fifo", nullptr, nullptr},  // never opened for reading: the test would hang
  };
  for (const Case& c : cases) {
    const ProgramChoice edit = EditProgramFor(c.path), view = ViewProgramFor(c.path);
    EXPECT_EQ(edit.refused, c.edit == nullptr) << c.path;
    // A refused case has a null here and so no program name to compare; the refusal itself was
    // checked just before.
    if (c.edit) {
      EXPECT_EQ(edit.program, c.edit) << c.path;
    }
    EXPECT_EQ(view.refused, c.view == nullptr) << c.path;
    if (c.view) {
      EXPECT_EQ(view.program, c.view) << c.path;
    }
  }
  // The switches travel with the choice: they are the editSw set at the top of the test.
  EXPECT_EQ(EditProgramFor("C:\\notes.txt").switches, "/E");
  // Without an image program of the user's, the desktop's viewer shows images.
  g_settings->image[0] = '\0';
  // photo.jpg does not exist on the drive either, so the name decides again.
  EXPECT_EQ(ViewProgramFor("C:\\photo.jpg").program, "PICVIEW.EXE");
}

TEST_F(LaunchTest, ATextTestThatCannotReadTheFileSaysWhy) {
  // False alone could also mean a binary file, so the error message is what tells a failed read
  // from a file that is not text.
  EXPECT_FALSE(IsTextFile("C:\\missing.txt"));
  EXPECT_EQ(Newest(MessageHistory::Error), "Error reading file data!");
  // Permission bits do not stop root from reading, so the second half can only be checked as an
  // ordinary user. The missing file has been checked by then.
  if (testing_support::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
  drives_.WriteFile('C', "locked.txt", "text");
  ::chmod(drives_.Native('C', "locked.txt").c_str(), 0);
  EXPECT_FALSE(IsTextFile("C:\\locked.txt"));
  EXPECT_EQ(Newest(MessageHistory::Error), "C:\\locked.txt - File access denied.");
}

// The names are chosen to go wrong if a shell saw them or if they were taken for options: a
// command substitution, a leading dash, and a plus with a semicolon. Each must arrive as one
// argument, the last one.
TEST_F(LaunchTest, EditHandsTheEditorExactlyOneNativePathAfterItsSwitches) {
  ChildRecorder editor(drives_, "editor", 0);
  CopyText(g_settings->editor, editor.Path());
  struct Case {
    const char* name;
    const char* switches;
    std::vector<std::string> before;  // the switches as the editor sees them
  } cases[] = {
      {"a b $(touch pwned).txt", "", {}},
      {"-x.txt", "/R", {"/R"}},
      {"+y;rm -rf x.txt", "-a \"b c\"", {"-a", "b c"}},
  };
  for (const Case& c : cases) {
    drives_.WriteFile('C', std::string("DOCS/") + c.name, "text\n");
    std::string path = std::string("C:\\DOCS\\") + c.name;
    if (path.find(' ') != std::string::npos) path = '"' + path + '"';  // as the window holds it
    CopyText(g_settings->editSw, c.switches);
    ULONG id = 0;
    // The result 1 does not prove that the editor started, since a missing editor gives 1 as well.
    // The id does, and Wait checks it.
    EXPECT_EQ(EditFile(path.c_str(), nullptr, 0, &id), 1);
    const SessionEnd end = Wait(id);
    EXPECT_FALSE(end.Failed());
    // For the third case the switches -a "b c" become the two arguments -a and b c, without the
    // quotes, and the native path follows as the third. The quotes that the window puts around a
    // path with a blank must be gone too.
    std::vector<std::string> expected = c.before;
    expected.push_back(drives_.Native('C', std::string("DOCS/") + c.name));
    EXPECT_EQ(editor.Args(), expected) << c.name;
    // The info text: program and inputs without a separator; the inputs begin with the blank.
    EXPECT_EQ(Newest(MessageHistory::Info), (editor.Path() + c.switches + " " + path).substr(0, 127)) << c.name;
  }
  // A file named pwned would show that a shell had carried out the command inside the first name.
  EXPECT_NE(::access(drives_.Native('C', "DOCS/pwned").c_str(), F_OK), 0);
}

// A session title is what follows the last backslash. Neither a drive colon nor a forward slash
// counts as a separator, so C:E.EXE and /usr/bin/vi stay whole.
TEST_F(LaunchTest, TitlesFollowTheProgramPath) {
  const struct {
    const char* program;
    const char* title;
  } cases[] = {{"C:\\TOOLS\\E.EXE", "E.EXE"}, {"E.EXE", "E.EXE"}, {"C:E.EXE", "C:E.EXE"},
               {"/usr/bin/vi", "/usr/bin/vi"}, {"D:\\A\\B\\PRINT.COM", "PRINT.COM"}};
  for (const auto& c : cases) EXPECT_EQ(SessionTitle(c.program), c.title) << c.program;

  // Command windows take the first number no window-list title contains.
  const struct {
    // Titles put into the window list before the next free one is asked for. With 1 and 3 open the
    // answer is 2, so gaps are filled.
    std::vector<const char*> open;
    const char* next;
  } windows[] = {
      {{}, "Corvalin OS/2 Window 1"},
      {{"Corvalin OS/2 Window 1", "Corvalin OS/2 Window 3"}, "Corvalin OS/2 Window 2"},
      {{"Corvalin OS/2 Window 12"}, "Corvalin OS/2 Window 2"},  // "...1" is inside "...12"
      {{"Corvalin DOS Window 1"}, "Corvalin OS/2 Window 1"},
  };
  for (const auto& w : windows) {
    std::vector<HSWITCH> entries;
    for (const char* title : w.open) entries.push_back(WinAddSwitchEntry({title, SWL_VISIBLE, SWL_JUMPABLE, 0}));
    EXPECT_EQ(NextWindowTitle("Corvalin OS/2 Window "), w.next);
    // The entries are in the real window list, so they must go before the next case or their
    // numbers would count there too.
    for (HSWITCH entry : entries) WinRemoveSwitchEntry(entry);
  }
  // The text stands in the middle of the title, so the count must look for it anywhere and not
  // just at the start or end.
  const HSWITCH one = WinAddSwitchEntry({"x Corvalin DOS Window 4 y", SWL_VISIBLE, SWL_JUMPABLE, 0});
  EXPECT_EQ(CountWindowTitles("DOS Window 4"), 1u);
  EXPECT_EQ(CountWindowTitles("dos window 4"), 0u) << "case-sensitive";
  WinRemoveSwitchEntry(one);
}

TEST_F(LaunchTest, FailedStartsAndFailedProgramsAreReportedWithTheProgramsName) {
  drives_.WriteFile('C', "notes.txt", "text\n");
  // The path has a directory, but the message below must name just the last part, no-such-editor.
  CopyText(g_settings->editor, "C:\\bin\\no-such-editor");
  EXPECT_EQ(EditFile("C:\\notes.txt", nullptr, 0), 1);
  EXPECT_EQ(Newest(MessageHistory::Error), "Error executing no-such-editor - the program was not found.");

  // The three forms of a report. A line that already begins with the program's name is used as it
  // is, a missing line gives the plain "failed" sentence, and any other line gets the name put in
  // front. The exit code appears in each.
  struct Case {
    const char* name;
    int code;
    std::string errorLine, report;
  } cases[] = {
      {"bad-editor", 4, "bad-editor: cannot open display", "bad-editor: cannot open display (exit code 4)"},
      {"quiet-editor", 2, "", "quiet-editor failed (exit code 2)."},
      {"wordy-editor", 1, "no such thing", "wordy-editor: no such thing (exit code 1)"},
  };
  for (const Case& c : cases) {
    // A recorder is made for each case because the report takes the program's name from the file
    // that ran.
    ChildRecorder editor(drives_, c.name, c.code, c.errorLine);
    CopyText(g_settings->editor, editor.Path());
    ULONG id = 0;
    EditFile("C:\\notes.txt", nullptr, 0, &id);
    const SessionEnd end = Wait(id);
    EXPECT_EQ(end.code, c.code);
    EXPECT_EQ(Newest(MessageHistory::Error), c.report) << c.name;
  }

  // A long report is cut before a character, never inside one.
  std::string accents;
  // Each character takes two bytes, 200 in all. The prefix "long-editor: " has 13 bytes, so a
  // report of at most 127 has room for no more than 114 of them and must be cut.
  for (int i = 0; i < 100; ++i) accents += "\xc3\xa9";
  ChildRecorder longer(drives_, "long-editor", 1, accents);
  CopyText(g_settings->editor, longer.Path());
  ULONG id = 0;
  EditFile("C:\\notes.txt", nullptr, 0, &id);
  Wait(id);
  const std::string report = Newest(MessageHistory::Error);
  EXPECT_LE(report.size(), 127u);
  EXPECT_EQ(report.rfind("long-editor: \xc3\xa9", 0), 0u);
  // Decoding replaces half a character with a substitute, so a text cut inside one would not come
  // back the same.
  EXPECT_TRUE(QString::fromUtf8(report.c_str()).toUtf8().toStdString() == report) << "a whole character at the end";
  // Two-byte characters leave an even number of bytes after the prefix; an odd number would mean a
  // split one.
  EXPECT_EQ((report.size() - std::string("long-editor: ").size()) % 2, 0u);
}

TEST_F(LaunchTest, CommandsHandTheCursoredFileOnAndNeedASelection) {
  ChildRecorder editor(drives_, "editor", 0), viewer(drives_, "viewer", 0), printer(drives_, "printer", 0);
  CopyText(g_settings->editor, editor.Path());
  CopyText(g_settings->viewer, viewer.Path());
  CopyText(g_settings->printer, printer.Path());
  ShowOnly("read me.txt", "text\n");
  const std::string native = drives_.Native('C', "DATA/read me.txt");
  // DispatchCommand gives back no session id, so the loop polls until the recorder has run instead
  // of calling Wait.
  for (auto [command, program] : {std::pair{3083, &editor}, {1112, &viewer}, {3074, &printer}}) {
    EXPECT_TRUE(DispatchCommand(g_windows->client, static_cast<USHORT>(command)));
    // The copy in the capture list is needed because C++17 does not let a lambda capture a
    // structured binding directly.
    ASSERT_TRUE(testing_support::WaitUntil([&, program = program] { return program->Ran(); }))
        << command << " " << Newest(MessageHistory::Info) << " | " << Newest(MessageHistory::Warning) << " | " << Newest(MessageHistory::Error);
    EXPECT_EQ(program->Args(), std::vector<std::string>{native}) << command;
  }
  // Print hands any file on, binary or not; Edit refuses a binary.
  ::unlink(native.c_str());
  ShowOnly("prog.bin", Binary());
  EXPECT_TRUE(DispatchCommand(g_windows->client, 3083));
  EXPECT_EQ(Newest(MessageHistory::Warning), "File is not ASCII text.");
  EXPECT_TRUE(DispatchCommand(g_windows->client, 1118));
  // The printer already ran in the loop above, so having run says nothing here. The test waits
  // until the recorded arguments are those of the new file.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return printer.Args() == std::vector<std::string>{drives_.Native('C', "DATA/prog.bin")}; }));

  // The file keeps the cursor and loses just its selected flag. The warning shows that the cursor
  // alone does not give a command a file.
  g_fileWindow1->model->SetEmphasis(g_fileWindow1->model->Cursored(), CRA_SELECTED, false);
  EXPECT_TRUE(DispatchCommand(g_windows->client, 3083));
  EXPECT_EQ(Newest(MessageHistory::Warning), "No files selected.");
}

TEST_F(LaunchTest, CommandWindowsAreNumberedAndOpenInTheWindowsDirectory) {
  FakeTerminal terminal(drives_);
  // A shell of the test that stays until the test lets it go.
  const std::string release = drives_.Native('C', "release");
  ChildRecorder shell(drives_, "shell", 0, "", "while [ ! -e '" + release + "' ]; do sleep 0.02; done\n");
  CopyText(g_globals->commandProcessor, shell.Path());
  drives_.MakeDir('C', "DATA");
  CopyText(g_fileWindow1->directory, "C:\\DATA");
  const SessionStart first = OpenOs2Window();
  const SessionStart second = OpenOs2Window();
  const std::vector<std::string> titles = WindowListTitles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Corvalin OS/2 Window 1"), titles.end());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Corvalin OS/2 Window 2"), titles.end());
  // Creating the file lets both shells leave their loops. It has to come before the waits, which
  // would otherwise never return.
  drives_.WriteFile('C', "release", "");
  Wait(first.sessionId);
  Wait(second.sessionId);
  EXPECT_EQ(shell.Cwd(), drives_.Native('C', "DATA"));
  EXPECT_TRUE(shell.Args().empty()) << "the shell gets no arguments";
  // Both windows used the same fake terminal and may have reached it in either order, so only the
  // start of the title is checked.
  EXPECT_EQ(terminal.Title().rfind("Corvalin OS/2 Window ", 0), 0u);
  EXPECT_EQ(NextWindowTitle("Corvalin OS/2 Window "), "Corvalin OS/2 Window 1") << "both have ended";

  g_globals->shell[0] = '\0';
  // Session id 0 marks a start that did not happen; the reason is in the message history.
  EXPECT_EQ(OpenDosWindow().sessionId, 0u);
  EXPECT_EQ(Newest(MessageHistory::Error), "DOS windows need dosbox, which is not installed.");
}

TEST_F(LaunchTest, ProgramFilesRunByTheirType) {
  FakeTerminal terminal(drives_);
  ChildRecorder script(drives_, "run me", 0);
  // The quotes belong to the path as the window holds it. They must be gone from the title, and
  // the blank must not turn "me" into an argument.
  const SessionStart run = ExecuteFile("\"C:\\bin\\run me\"");
  Wait(run.sessionId);
  EXPECT_TRUE(script.Args().empty());
  EXPECT_EQ(terminal.Title(), "run me");

  // A command file: the user's shell runs it, its path one argument.
  ChildRecorder shell(drives_, "shell", 0);
  CopyText(g_globals->commandProcessor, shell.Path());
  // The command file gets no execute bit here, and the shell receives it by path.
  drives_.WriteFile('C', "TOOLS/build it.cmd", "echo\n");
  const SessionStart cmd = ExecuteFile("\"C:\\TOOLS\\build it.cmd\"");
  Wait(cmd.sessionId);
  EXPECT_EQ(shell.Args(), std::vector<std::string>{drives_.Native('C', "TOOLS/build it.cmd")});

  // A minimal program header in 256 zero bytes: MZ at the start, and at 0x3C the offset of the
  // second header. Its low byte is 0x80 and the rest stays zero, so the offset is 0x80, where the
  // letters LX stand.
  std::string lx(0x100, '\0');
  lx[0] = 'M', lx[1] = 'Z', lx[0x3C] = static_cast<char>(0x80), lx[0x80] = 'L', lx[0x81] = 'X', lx[0x91] = 2;
  drives_.WriteFile('C', "TOOLS/OS2APP.EXE", lx);
  ::chmod(drives_.Native('C', "TOOLS/OS2APP.EXE").c_str(), 0755);
  // This file has the extension of a program without the contents, and the next has the execute
  // bit without either. Both must be turned down with a warning.
  drives_.WriteFile('C', "TOOLS/notes.exe", "text, not a program\n");
  drives_.WriteFile('C', "TOOLS/fat.txt", "text with the execute bit\n");
  ::chmod(drives_.Native('C', "TOOLS/fat.txt").c_str(), 0755);
  g_globals->shell[0] = '\0';
  // The level names the history that must hold the report: an error for a kind of program that
  // cannot run here, a warning for a file that is no program. The .bat files are never created, so
  // their names alone decide.
  struct Case {
    const char* path;
    MessageHistory level;
    const char* report;
  } cases[] = {
      {"C:\\TOOLS\\OS2APP.EXE", MessageHistory::Error, "Error executing OS2APP.EXE - an OS/2 program cannot run here."},
      {"C:\\TOOLS\\notes.exe", MessageHistory::Warning, "notes.exe cannot be executed by Corvalin."},
      {"C:\\TOOLS\\fat.txt", MessageHistory::Warning, "fat.txt cannot be executed by Corvalin."},
      {"C:\\TOOLS\\go.bat", MessageHistory::Error,
       "Error executing go.bat - DOS programs need dosbox, which is not installed."},
      // The name is put into the message as it is, never read as a format.
      {"C:\\TOOLS\\50%s %d.bat", MessageHistory::Error,
       "Error executing 50%s %d.bat - DOS programs need dosbox, which is not installed."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExecuteFile(c.path).sessionId, 0u) << c.path;
    EXPECT_EQ(Newest(c.level), c.report) << c.path;
  }
}

// The project's launchers, as the build made them.
class LauncherTest : public LaunchTest {
 protected:
  // A PATH with only what the launchers need besides the tool a test takes away.
  std::string BarePath() {
    // The directory is filled with links to the real tools, so a launcher finds these and nothing
    // else on the PATH.
    drives_.MakeDir('C', "barebin");
    for (const char* tool : {"basename", "dirname", "grep", "findmnt", "head", "find", "xargs"}) {
      // The lookup uses the PATH of the moment, so this has to run before a test narrows the PATH.
      // A tool the machine lacks is left out.
      const std::string target = platform::ResolveProgram(tool);
      if (!target.empty()) ::symlink(target.c_str(), drives_.Native('C', std::string("barebin/") + tool).c_str());
    }
    return drives_.Native('C', "barebin");
  }
  // The arguments are taken by value because extras holds a pointer to them; the copy lives until
  // the wait has returned.
  SessionEnd RunLauncher(const char* program, std::vector<std::string> arguments) {
    SessionExtras extras;
    extras.arguments = &arguments;
    const SessionStart start = StartSession(program, "", program, nullptr, false, 0, 0, 0, 1, extras);
    return Wait(start.sessionId);
  }
};

TEST_F(LauncherTest, TheEditorLauncherRunsTheUsersEditorInATerminal) {
  FakeTerminal terminal(drives_);
  ChildRecorder editor(drives_, "visual", 0);
  drives_.WriteFile('C', "x $(id).txt", "text\n");
  // The launcher E.EXE takes the editor from VISUAL, so the recorder stands in for the user's own
  // editor.
  ScopedEnv visual("VISUAL", editor.Path().c_str());
  CopyText(g_settings->editor, "E.EXE");
  ULONG id = 0;
  EditFile("\"C:\\x $(id).txt\"", nullptr, 0, &id);
  EXPECT_FALSE(Wait(id).Failed());
  // The name contains a command substitution and must come through launcher and terminal
  // unchanged.
  EXPECT_EQ(editor.Args(), std::vector<std::string>{drives_.Native('C', "x $(id).txt")});
  EXPECT_EQ(terminal.Args().front(), "-T");
}

TEST_F(LauncherTest, LaunchersSayWhatTheDesktopLacks) {
  // The links are made while the normal PATH is still in force; with the next line in front of
  // this one the tools would be looked up on the narrowed PATH.
  const std::string bare = BarePath();
  ScopedEnv path("PATH", bare.c_str());
  // Either variable would give E.EXE an editor, and it would not reach the message about what is
  // missing.
  ScopedEnv visual("VISUAL", nullptr), editor("EDITOR", nullptr);
  drives_.WriteFile('C', "notes.txt", "text\n");
  // Each launcher ends with 127, the shell's usual code for a command not found, and its own line
  // is used as the report.
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    const char* report;
  } cases[] = {
      {"E.EXE", {"/notes.txt"}, "E.EXE: no editor: set $VISUAL or $EDITOR, or install xdg-utils. (exit code 127)"},
      {"VIEW.EXE", {"/a.inf"}, "VIEW.EXE: xdg-open (xdg-utils) is not installed: nothing opens a.inf. (exit code 127)"},
      {"PRINT.COM", {"/notes.txt"}, "PRINT.COM: lp (cups-client) is not installed: nothing can print. (exit code 127)"},
  };
  for (const Case& c : cases) {
    const SessionEnd end = RunLauncher(c.program, c.arguments);
    EXPECT_TRUE(end.Failed()) << c.program;
    EXPECT_EQ(Newest(MessageHistory::Error), c.report) << c.program;
  }
}

TEST_F(LauncherTest, PrintSaysSoWhenNoPrinterIsConfigured) {
  // Without lp the launcher reports the missing package, which the test before this one covers,
  // and not the missing printer.
  if (platform::ResolveProgram("lp").empty()) GTEST_SKIP() << "lp (cups-client) is not installed";
  // lp takes its default destination from these variables, so a setting of the user's would hide
  // the case.
  ScopedEnv printer("PRINTER", nullptr), destination("LPDEST", nullptr);
  if (ReadAll("/etc/cups/lpoptions").find("Default") != std::string::npos)
    GTEST_SKIP() << "a default printer is configured here";
  drives_.WriteFile('C', "notes.txt", "text\n");
  ULONG id = PrintFile("C:\\notes.txt", "PRINT.COM").sessionId;
  const SessionEnd end = Wait(id);
  // Whether the server has a default printer shows only by trying. A job that was accepted means
  // the case cannot be produced on this machine, so the test is skipped.
  if (!end.Failed()) GTEST_SKIP() << "the print server knows a default printer";
  EXPECT_EQ(Newest(MessageHistory::Error), "PRINT.COM: no printer is configured. (exit code 1)");
}

TEST_F(LauncherTest, FormatNeverFormatsAndCheckSaysWhatItCanCheck) {
  // The launcher must end as failed and say why, so a refusal cannot be mistaken for a finished
  // format.
  const SessionEnd format = Wait(RunFormat('C').sessionId);
  EXPECT_TRUE(format.Failed());
  const std::string refused = Newest(MessageHistory::Error);
  EXPECT_EQ(refused.rfind("PMFORMAT.EXE: C: is ", 0), 0u) << refused;
  EXPECT_NE(refused.find("never formats"), std::string::npos) << refused;

  FakeTerminal terminal(drives_);
  const SessionEnd check = Wait(RunCheckDisk('C').sessionId);
  // The outcome depends on the machine, so both are accepted. A check that ran must have passed
  // -n, and one that could not run must name its launcher and the drive.
  if (!check.Failed()) {
    // A real device with a checker: the check ran read-only in the terminal.
    const std::vector<std::string> args = terminal.Args();
    EXPECT_NE(std::find(args.begin(), args.end(), "-n"), args.end());
  } else {
    const std::string said = Newest(MessageHistory::Error);
    EXPECT_EQ(said.rfind("PMCHKDSK.EXE: ", 0), 0u) << said;
    EXPECT_NE(said.find("C:"), std::string::npos) << said;
  }
}

TEST_F(LauncherTest, FindTextListsTheTextFilesThatHoldIt) {
  drives_.WriteFile('C', "one/hit.txt", "a needle here\n");
  // The leading dash would read as an option and the blank would split the name if paths were
  // handed on carelessly.
  drives_.WriteFile('C', "two/-odd name.txt", "needle\n");
  drives_.WriteFile('C', "miss.txt", "nothing\n");
  // The length 9 keeps the zero byte: six letters and three control bytes. The file holds the word
  // but is binary, so it must not be listed.
  drives_.WriteFile('C', "hit.bin", std::string("needle\0\1\2", 9));
  const std::string outPath = drives_.Native('C', "found.txt");
  const std::string search = platform::ResolveProgram("PMSEEK.EXE");
  ASSERT_FALSE(search.empty());
  // A small script around the launcher sends its output to a file the test can read. It passes its
  // arguments on unchanged through "$@", and exec makes the launcher's exit code the session's.
  const std::string program = WriteProgram(drives_, 'C', "seek",
      "CORVALIN_PMSEEK_INSIDE=1 exec '" + search + "' \"$@\" > '" + outPath + "'\n");
  const SessionEnd end = RunLauncher(program.c_str(), {drives_.Root('C'), "needle"});
  EXPECT_FALSE(end.Failed());
  const std::string found = ReadAll(outPath);
  EXPECT_NE(found.find(drives_.Native('C', "one/hit.txt")), std::string::npos) << found;
  EXPECT_NE(found.find(drives_.Native('C', "two/-odd name.txt")), std::string::npos) << found;
  EXPECT_EQ(found.find("miss.txt"), std::string::npos) << found;
  EXPECT_EQ(found.find("hit.bin"), std::string::npos) << found;
}

}  // namespace
