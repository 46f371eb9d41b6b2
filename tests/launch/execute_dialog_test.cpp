// The Execute dialog: the classification table, the history, and the dialog itself running real
// children (a recording program, the user's shell for a typed command line).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/dialog_registry.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "launch/execute_dialog.h"
#include "launch/launch.h"
#include "platform/session.h"
#include "support/child_recorder.h"
#include "support/history.h"
#include "../shell/window_fixture.h"

namespace {

using testing_support::ChildRecorder;
using testing_support::FakeTerminal;
using testing_support::Newest;
using testing_support::ReadAll;
using testing_support::WaitUntil;

// Checks how the Execute dialog sorts a command and what it then starts, first through
// ViewOfCommand, RememberCommand and SplitCommand, then through the open dialog. Tests put small
// files on the fixture's drive C, name them by DOS path, and read the outcome from the
// classification, from the arguments a started program recorded, or from the message history.
// SetUp gives the command processor and the DOS shell known paths and leaves the Windows loader
// empty, and the expected results build on that. Dialog tests open it with command 1110, fill
// field 5102, call ExecuteDialogGo and wait for the child, which runs on its own.
class ExecuteDialogTest : public MainWindowFixture {
 protected:
  // The paths are set after the base fixture and FinishStartUp have run, so that nothing done
  // during start-up replaces them.
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUp();
    CopyText(g_globals->commandProcessor, "/bin/sh");
    CopyText(g_globals->shell, "/usr/bin/dosbox-of-the-test");
    g_globals->windowsLoader[0] = '\0';
  }
  // A test may end with the dialog open, also when a failed ASSERT returns early. It is closed and
  // its queued events are handled while the main window still exists.
  void TearDown() override {
    if (auto open = OpenDialogOfKind(DialogKind::Execute)) {
      open->dialog->close();
      QCoreApplication::processEvents();
    }
    MainWindowFixture::TearDown();
  }
  // Returns the native path. The mode is set with chmod, so the umask has no say in it; with the
  // default 0644 the file is not executable.
  std::string Write(const std::string& relative, const std::string& bytes, mode_t mode = 0644) {
    const std::string native = drives_.WriteFile('C', relative, bytes);
    ::chmod(native.c_str(), mode);
    return native;
  }
  // Builds a 256-byte program image. Byte 0x3C holds the offset of the newer header, and 0 there
  // leaves a plain DOS program. Only that one byte is written, so the offset must stay below
  // 0x100. The flags position counts from the newer header: Mz(0x80, "LX", 0x11, 1) puts "LX" at
  // 0x80 and the value 1 at 0x91.
  static std::string Mz(int at = 0, const std::string& signature = "", int flagsAt = 0, unsigned char flags = 0) {
    std::string bytes(0x100, '\0');
    bytes[0] = 'M', bytes[1] = 'Z', bytes[0x3C] = static_cast<char>(at);
    if (at) bytes.replace(at, signature.size(), signature);
    if (flagsAt) bytes[at + flagsAt] = static_cast<char>(flags);
    return bytes;
  }
  static QWidget* Control(HWND dialog, USHORT id) { return WinWindowFromID(dialog, id); }
  // What is not a label is taken for a combo box without a check, so the id must belong to one of
  // the two.
  static std::string Text(HWND dialog, USHORT id) {
    if (auto* label = qobject_cast<QLabel*>(Control(dialog, id))) return label->text().toStdString();
    return static_cast<QComboBox*>(Control(dialog, id))->currentText().toStdString();
  }
  // setEditText signals the change as typing does, so the title and label have followed by the
  // time this returns; the tests read them straight away.
  static void Type(HWND dialog, const std::string& text) {
    static_cast<QComboBox*>(Control(dialog, 5102))->setEditText(QString::fromStdString(text));
  }
};

TEST_F(ExecuteDialogTest, TheClassificationTableDecidesCaptionTypeAndChecks) {
  Write("util/run.bat", "@echo off\n");
  Write("util/build.cmd", "echo\n");
  Write("util/script", "#!/bin/sh\n", 0755);
  Write("util/DOSPROG.EXE", Mz());
  Write("util/FULL32.EXE", Mz(0x80, "LX", 0x11, 1));
  Write("util/VIO16.EXE", Mz(0x80, "NE", 0x0D, 2));
  Write("util/PM32.EXE", Mz(0x80, "LX", 0x11, 3));
  // The length is given because a plain literal would end at its first zero byte and lose the rest
  // of the signature.
  Write("util/WIN31.EXE", Mz(0x80, std::string("PE\0\0", 4)));
  // The directory is the one with the program's ending here. The command must not be cut after
  // APP.EXE and taken for a program of that name.
  Write("APP.EXE/README.TXT", "text\n");
  // Pairs that differ only in windowed show what the check box decides: DOSPROG.EXE gets type 7 in
  // a window and 4 without. Where the file itself decides, the wish is overruled: FULL32.EXE asks
  // for a window, gets type 1, and has both check boxes disabled.
  struct Case {
    std::string command;
    bool windowed;
    const char* suffix;
    USHORT type;
    bool windowedEnabled, autoCloseEnabled;
  } cases[] = {
      {"/bin/true", true, " - (Linux program)", 2, true, true},
      {"/bin/true", false, " - (Linux program)", 1, true, false},
      {"C:\\util\\script", true, " - (Linux script)", 2, true, true},
      {"C:\\util\\DOSPROG.EXE", true, " - (DOS executable)", 7, true, true},
      {"C:\\util\\DOSPROG.EXE", false, " - (DOS executable)", 4, true, false},
      {"C:\\util\\run.bat notes.txt", true, " - (DOS batch)", 7, true, true},
      {"C:\\util\\FULL32.EXE", true, " - (OS/2 full screen only, 32-bit)", 1, false, false},
      {"C:\\util\\VIO16.EXE", true, " - (OS/2 windowable, 16-bit)", 2, true, true},
      {"C:\\util\\PM32.EXE", true, " - (OS/2 PM, 32-bit)", 3, false, false},
      {"C:\\util\\WIN31.EXE", true, " - (Windows 3.1 Protected Mode)", 18, true, false},
      {"C:\\util\\WIN31.EXE", false, " - (Windows 3.1 Protected Mode)", 4, true, false},
      {"C:\\util\\build.cmd", true, " - (OS/2 batch)", 2, true, true},
      {"C:\\APP.EXE\\README.TXT", true, " - (Type not determinable)", 1, false, false},
  };
  for (const Case& c : cases) {
    // No row expects 99, so a result that merely handed this argument back would fail.
    const CommandView view = ViewOfCommand(c.command, c.windowed, 99);
    EXPECT_TRUE(view.isProgram) << c.command;
    EXPECT_EQ(view.label, "Run");
    EXPECT_EQ(view.caption, std::string("Executable File") + c.suffix) << c.command;
    EXPECT_EQ(view.classification.sessionType, c.type) << c.command;
    EXPECT_EQ(view.classification.windowedEnabled, c.windowedEnabled) << c.command;
    EXPECT_EQ(view.classification.autoCloseEnabled, c.autoCloseEnabled) << c.command;
  }
  // Runs only where xterm is installed, so elsewhere the GUI case goes unchecked.
  if (::access("/usr/bin/xterm", X_OK) == 0) {
    const CommandView gui = ViewOfCommand("/usr/bin/xterm -hold", true, 0);
    EXPECT_EQ(gui.caption, "Executable File - (Linux GUI program)");
    EXPECT_EQ(gui.classification.sessionType, 3);
    EXPECT_EQ(gui.classification.arguments, std::vector<std::string>{"-hold"});
  }

  // A batch file: the DOS shell runs it; the words after it are not passed on.
  const Classification batch = ViewOfCommand("C:\\util\\run.bat notes.txt", true, 0).classification;
  EXPECT_EQ(batch.program, "/usr/bin/dosbox-of-the-test");
  // The DOS shell gets the upper-case DOS path in inputs, while arguments holds the native path of
  // the same file.
  EXPECT_EQ(batch.inputs, " /C C:\\UTIL\\RUN.BAT");
  EXPECT_EQ(batch.title, "RUN.BAT");
  EXPECT_EQ(batch.arguments, std::vector<std::string>{drives_.Native('C', "util/run.bat")});
  EXPECT_TRUE(ViewOfCommand("C:\\util\\run.bat", false, 0).classification.forceAutoClose);
  // A program keeps the rest of the command as its arguments.
  EXPECT_EQ(ViewOfCommand("C:\\util\\script a \"b c\"", true, 0).classification.arguments,
            (std::vector<std::string>{"a", "b c"}));
  // A Windows program goes to the loader when there is one.
  const std::string loader = Write("bin/wine", "#!/bin/sh\n", 0755);
  CopyText(g_globals->windowsLoader, loader);
  const Classification windows = ViewOfCommand("C:\\util\\WIN31.EXE", true, 0).classification;
  // With a loader set, the loader becomes the program and the Windows file moves into its inputs,
  // after /K where the batch file had /C.
  EXPECT_EQ(windows.program, loader);
  EXPECT_EQ(windows.inputs, " /K C:\\UTIL\\WIN31.EXE");

  // Anything else keeps the session type and enables Auto Close; a command line is no program.
  const CommandView command = ViewOfCommand("DIR /W", true, 7);
  // DIR names no file here, so the whole text counts as a command line.
  EXPECT_FALSE(command.isProgram);
  EXPECT_EQ(command.caption, "Command Line");
  EXPECT_EQ(command.label, "Cmd");
}

TEST_F(ExecuteDialogTest, TheHistoryKeepsTwentyDistinctCommandsNewestFirst) {
  char history[20][260] = {};
  EXPECT_FALSE(RememberCommand(history, ""));
  EXPECT_TRUE(RememberCommand(history, "first"));
  EXPECT_FALSE(RememberCommand(history, "first"));
  // With "first" that makes 21 distinct commands for 20 slots, so the oldest one drops out and
  // "cmd 1" ends up in the last slot.
  for (int i = 1; i <= 20; ++i) RememberCommand(history, "cmd " + std::to_string(i));
  EXPECT_STREQ(history[0], "cmd 20");
  EXPECT_STREQ(history[19], "cmd 1") << "\"first\" was pushed out";
  EXPECT_TRUE(RememberCommand(history, "Cmd 20")) << "exact comparison";
}

TEST_F(ExecuteDialogTest, TheDialogRunsProgramsAndCommandLinesAndRemembersThem) {
  FakeTerminal terminal(drives_);
  ChildRecorder program(drives_, "tool", 0);
  drives_.MakeDir('C', "DATA");
  CopyText(g_fileWindow1->directory, "C:\\DATA");
  CopyText(g_fileWindow1->driveRoot, "C:\\");
  ::symlink(program.Path().c_str(), drives_.Native('C', "DATA/tool").c_str());
  ReadDirectory(g_fileWindow1);
  // The link to the recorder is the directory's one file, and the dialog takes its opening command
  // from it.
  ASSERT_EQ(g_fileWindow1->model->Count(), 1u);

  EXPECT_TRUE(DispatchCommand(g_windows->client, 1110));
  const auto open = OpenDialogOfKind(DialogKind::Execute);
  ASSERT_TRUE(open);
  HWND dialog = open->dialog;
  EXPECT_EQ(FirstFocusControl(*open), Control(dialog, 5110));
  EXPECT_EQ(open->roles, unsigned(DialogRoleFileKeys | DialogRoleFirstFocus | DialogRoleCloseFirst));
  EXPECT_EQ(Text(dialog, 5102), "C:\\DATA\\tool");
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Executable File - (Linux script)");
  EXPECT_EQ(Text(dialog, 5122), "Run");

  // A program with words after it, Auto Close off: the terminal stays.
  static_cast<QCheckBox*>(Control(dialog, 5106))->setChecked(false);
  Type(dialog, "C:\\DATA\\tool one \"two words\"");
  ExecuteDialogGo(dialog);
  // ExecuteDialogGo does not wait for the child, so the arguments can be read only once it has
  // run.
  ASSERT_TRUE(WaitUntil([&] { return program.Ran(); }));
  EXPECT_EQ(program.Args(), (std::vector<std::string>{"one", "two words"}));
  const std::vector<std::string> termArgs = terminal.Args();
  // Auto Close off reaches the terminal as --hold, which keeps its window open after the program
  // ends.
  EXPECT_NE(std::find(termArgs.begin(), termArgs.end(), "--hold"), termArgs.end());
  EXPECT_EQ(terminal.Title(), "tool");

  // A typed command line is the shell's to read.
  const std::string out = drives_.Native('C', "DATA/out.txt");
  // The arithmetic, the quotes and the redirection need a shell: 42 can appear in the file only if
  // one has read the line.
  const std::string line = "printf '%s' \"$((6*7))\" > '" + out + "'";
  Type(dialog, line);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Command Line");
  EXPECT_EQ(Text(dialog, 5122), "Cmd");
  ExecuteDialogGo(dialog);
  // Waits for the content and not for the file, because the shell creates it empty before printf
  // writes.
  ASSERT_TRUE(WaitUntil([&] { return ReadAll(out) == "42"; }));
  // A command line gives the terminal its whole text as title, where a program gave only its file
  // name.
  EXPECT_EQ(terminal.Title(), line);

  EXPECT_EQ(std::string(g_settings->execList[0]), line);
  EXPECT_EQ(std::string(g_settings->execList[1]), "C:\\DATA\\tool one \"two words\"");
  auto* combo = static_cast<QComboBox*>(Control(dialog, 5102));
  EXPECT_EQ(combo->itemText(0).toStdString(), line);
  ExecuteDialogGo(dialog);  // the same command again is not stored twice
  EXPECT_EQ(combo->count(), 2);

  // The selection link: one selected file that is no program empties the field.
  drives_.WriteFile('C', "DATA/a.txt", "text\n");
  ReadDirectory(g_fileWindow1);  // selects its one file
  CopyText(g_fileWindow1->cursoredPath, "C:\\DATA\\a.txt");
  ExecuteDialogTrackSelection(g_fileWindow1);
  EXPECT_EQ(Text(dialog, 5102), "");

  // Closing writes the history to the profile: it is there after a restart.
  dialog->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(OpenDialogOfKind(DialogKind::Execute));
  // Clears the list in memory, so what is found after LoadSettings must come from the profile.
  std::memset(g_settings->execList, 0, sizeof g_settings->execList);
  LoadSettings(*g_settings, *g_globals);
  EXPECT_EQ(std::string(g_settings->execList[0]), line);
  EXPECT_EQ(std::string(g_settings->execList[1]), "C:\\DATA\\tool one \"two words\"");
}

TEST_F(ExecuteDialogTest, AFileNameInTheFieldIsOneProgramAndNeverAShellsText) {
  // The names are files the command may begin with, quotes included. A match counts only if the
  // name ends there: with " one" after it the whole name is the program, but with "x" right after
  // it the split falls back to the second quote. Without a match, the rows set named when the
  // command also ends in a quote, as in "C:\gone\q" z ".exe".
  struct Split {
    std::string command;
    std::vector<std::string> names;
    std::string program, rest;
    bool named;
  } splits[] = {
      {"tool a b", {}, "tool", " a b", false},
      {"\"C:\\x y\\p.exe\" a \"b c\"", {}, "C:\\x y\\p.exe", " a \"b c\"", true},
      {"\"C:\\x y\\p.exe\" a", {}, "C:\\x y\\p.exe", " a", false},
      {"\"C:\\unclosed y.exe", {}, "C:\\unclosed y.exe", "", false},
      {"\"C:\\gone\\q\" z \".exe\"", {}, "C:\\gone\\q", " z \".exe\"", true},
      {"\"C:\\q\" z \".exe\" one", {"\"C:\\q\" z \".exe\""}, "C:\\q\" z \".exe", " one", true},
      {"\"C:\\q\" z \".exe\"x", {"\"C:\\q\" z \".exe\""}, "C:\\q", " z \".exe\"x", false},
  };
  for (const Split& c : splits) {
    const CommandSplit split = SplitCommand(c.command, c.names);
    EXPECT_EQ(split.program, c.program) << c.command;
    EXPECT_EQ(split.rest, c.rest) << c.command;
    EXPECT_EQ(split.named, c.named) << c.command;
  }

  // The user's shell records any call; no file name may bring it in.
  ChildRecorder shell(drives_, "shell", 0);
  // The recorder takes the shell's place for the whole test, so the last check covers every start
  // made here.
  CopyText(g_globals->commandProcessor, shell.Path());
  FakeTerminal terminal(drives_);
  struct Case {
    std::string directory, name;
    mode_t mode;
    std::string typedAfter;
  } cases[] = {
      {"src", "a$(touch PWNED2) y.exe", 0644, ""},
      {"quote", "q\" $(touch PWNED3) \".exe", 0644, ""},
      {"script", "s$(touch PWNED4) y", 0755, " one \"two words\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record = drives_.Native('C', c.directory + ".args");
    // The script writes each argument with a zero byte after it, so words with spaces stay whole.
    // It fills a .part file and renames it at the end, so the record is complete as soon as it
    // exists.
    Write(c.directory + "/" + c.name,
          "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > '" + record + ".part'; mv '" + record + ".part' '" +
              record + "'\n",
          c.mode);
    const std::string path = "C:\\" + c.directory + "\\" + c.name;
    // Each case has a directory of its own, so the read finds one file and puts the cursor on it.
    // The record lies outside, in the root.
    CopyText(g_fileWindow1->directory, ("C:\\" + c.directory).c_str());
    CopyText(g_fileWindow1->driveRoot, "C:\\");
    ReadDirectory(g_fileWindow1);
    // The path is put in quotes as it stands; quotes inside the name are not escaped, and the
    // dialog has to cope with that.
    ASSERT_EQ(std::string(g_fileWindow1->cursoredPath), "\"" + path + "\"");
    ASSERT_TRUE(DispatchCommand(g_windows->client, 1110));
    const auto open = OpenDialogOfKind(DialogKind::Execute);
    ASSERT_TRUE(open);
    HWND dialog = open->dialog;
    EXPECT_EQ(Text(dialog, 5102), "\"" + path + "\"");
    EXPECT_EQ(Text(dialog, 5122), "Run");
    Type(dialog, Text(dialog, 5102) + c.typedAfter);
    ExecuteDialogGo(dialog);
    if (c.mode & 0100) {
      // A program of this system: its own name starts it, the typed words are its arguments.
      ASSERT_TRUE(testing_support::WaitUntil([&] { return ::access(record.c_str(), F_OK) == 0; }));
      EXPECT_EQ(testing_support::SplitNul(ReadAll(record)), (std::vector<std::string>{"one", "two words"}));
    } else {
      // A plain file is no program: starting it fails, and no shell is asked instead.
      EXPECT_EQ(Newest(MessageHistory::Error), "Error executing " + c.name + " - the program was not found.");
    }
    // Closed so that the next round opens a new dialog, filled from its own file.
    dialog->close();
    QCoreApplication::processEvents();
  }

  // Typed again, or picked from the history, the quoted name is still one file, quotes and all.
  Write("text/notes.txt", "text\n");
  CopyText(g_fileWindow1->directory, "C:\\text");
  ReadDirectory(g_fileWindow1);
  ASSERT_TRUE(DispatchCommand(g_windows->client, 1110));
  const auto open = OpenDialogOfKind(DialogKind::Execute);
  ASSERT_TRUE(open);
  const std::string quoted = "\"C:\\quote\\" + cases[1].name + "\"";
  // The cursor is on a text file, which is no program, so the field starts empty.
  EXPECT_EQ(Text(open->dialog, 5102), "");
  Type(open->dialog, quoted);
  ExecuteDialogGo(open->dialog);
  EXPECT_EQ(Newest(MessageHistory::Error), "Error executing " + cases[1].name + " - the program was not found.");
  // So it is once the file has gone: the words its name held are no command for the shell.
  ASSERT_EQ(::unlink(drives_.Native('C', "quote/" + cases[1].name).c_str()), 0);
  ExecuteDialogGo(open->dialog);
  // With no such file to match, the name ends at the second quote: C:\quote\q is tried, and the
  // message calls it q.
  EXPECT_EQ(Newest(MessageHistory::Error), "Error executing q - the program was not found.");
  EXPECT_FALSE(shell.Ran());
}

}  // namespace
