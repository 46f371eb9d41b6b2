// Sessions against real children: small scripts that record their argv, working directory and
// environment and end with a chosen code.
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/environment.h"
#include "platform/session.h"
#include "platform/window_list.h"
#include "support/child_recorder.h"
#include "support/wait.h"
#include "support/temp_drives.h"

// Handed to posix_spawn further down, so that the spawned parent gets the whole environment of the
// test process.
extern char** environ;

namespace {

using testing_support::ChildRecorder;
using testing_support::FakeTerminal;
using testing_support::ReadAll;
using testing_support::SplitNul;
using testing_support::TempDrives;
using testing_support::WriteProgram;

// STARTDATA is given bare pointers into this fixture, to program_ and reason_. A request is
// therefore good only while the fixture lives and until the next call of Request, which puts
// another path into program_.
class SessionTest : public ::testing::Test {
 protected:
  // Starts the session and blocks until it has ended. The checks here do not stop the test: after
  // a refused start the reason is printed and the wait is still tried with whatever id was left.
  SessionEnd Run(STARTDATA& request) {
    ULONG id = 0, pid = 0;
    EXPECT_EQ(DosStartSession(&request, &id, &pid), NO_ERROR) << reason_;
    EXPECT_NE(id, 0u);
    SessionEnd end;
    EXPECT_TRUE(DosWaitSession(id, &end));
    return end;
  }
  // The path is kept in program_ because PgmName is only a c_str(): a temporary string, such as
  // one joined in the call itself, would be gone before the start. The title is not kept, so it
  // must outlive the request; the callers pass literals.
  STARTDATA Request(const std::string& program, const char* title = "test session") {
    program_ = program;
    STARTDATA request;
    request.PgmName = program_.c_str();
    request.PgmTitle = title;
    request.ObjectBuffer = reason_;
    request.ObjectBuffLen = sizeof reason_;
    return request;
  }

  TempDrives drives_{"C"};
  std::string program_;
  // Filled by a start that is refused. It begins empty, so it can be printed even when nothing was
  // written to it.
  char reason_[128] = "";
};

// The values hold what a shell would split or expand: spaces, quotes, an empty word and command
// substitutions. Had a shell evaluated them, touch would have left pwned or pwned2 in the child's
// working directory, which is where the last two checks look.
TEST_F(SessionTest, ArgvDirectoryAndEnvironmentReachTheChildExactly) {
  ChildRecorder rec(drives_, "rec", 0);
  drives_.MakeDir('C', "work dir");
  const std::vector<std::string> arguments = {"a b", "$(touch pwned)", "-x", "\"q\"", ""};
  const std::vector<std::string> environment = {"SESSION_MARK=marked; $(touch pwned2)"};
  STARTDATA request = Request(rec.Path());
  // The request takes the addresses of both vectors, so they must stay alive until the start is
  // done.
  request.Arguments = &arguments;
  request.WorkingDirectory = "C:\\work dir";
  request.ExtraEnvironment = &environment;
  const SessionEnd end = Run(request);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_FALSE(end.Failed());
  EXPECT_EQ(rec.Args(), arguments);
  EXPECT_EQ(rec.Cwd(), drives_.Native('C', "work dir"));
  EXPECT_EQ(rec.Env(), "marked; $(touch pwned2)");
  EXPECT_NE(::access(drives_.Native('C', "work dir/pwned").c_str(), F_OK), 0);
  EXPECT_NE(::access(drives_.Native('C', "work dir/pwned2").c_str(), F_OK), 0);
}

// Runs of spaces separate words, except within quotes. The quotes themselves are dropped and do
// not end a word, so pre"fix x"post is the one word prefix xpost. An empty pair of quotes still
// counts as a word, while an empty line gives none.
TEST_F(SessionTest, InputsAreSplitByTheCommandLineRules) {
  struct Case {
    const char* inputs;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {" /R C:\\A.TXT", {"/R", "C:\\A.TXT"}},
      {"  a   b ", {"a", "b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"pre\"fix x\"post", {"prefix xpost"}},
      {"\"\"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::SplitArguments(c.inputs), c.words) << c.inputs;

  // The same rules seen from the child: PgmInputs is one line, yet two arguments must arrive, the
  // second with its space.
  ChildRecorder split(drives_, "split", 0);
  STARTDATA request = Request(split.Path());
  request.PgmInputs = " /R \"a b\"";
  Run(request);
  EXPECT_EQ(split.Args(), (std::vector<std::string>{"/R", "a b"}));
}

// Each result has to begin with the directory part, so that a program given the file -x.txt cannot
// read its name as an option.
TEST_F(SessionTest, PathsBecomeNativeArgumentsThatAreNeverOptions) {
  struct Case {
    std::string path, argument;
  } cases[] = {
      {"C:\\DOCS\\-x.txt", drives_.Root('C') + "/DOCS/-x.txt"},
      {"C:\\+y", drives_.Root('C') + "/+y"},
      {"/srv/-z", "/srv/-z"},
      {"-x", ""},  // relative: resolved against the current directory, never "-x"
  };
  for (const Case& c : cases) {
    const std::string argument = platform::PathArgument(c.path);
    // An empty expectation marks the row whose result depends on the current directory. For that
    // one only the first character is checked.
    if (!c.argument.empty()) {
      EXPECT_EQ(argument, c.argument) << c.path;
    }
    EXPECT_NE(argument.front(), '-') << c.path;
    EXPECT_NE(argument.front(), '+') << c.path;
  }
}

TEST_F(SessionTest, ExitStatusAndLastErrorLineComeBack) {
  ChildRecorder fails(drives_, "fails", 3, "fails: the thing is missing.");
  STARTDATA request = Request(fails.Path());
  const SessionEnd end = Run(request);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 3);
  EXPECT_TRUE(end.Failed());
  EXPECT_EQ(end.lastErrorLine, "fails: the thing is missing.");

  // The shell replaces $$ by its own process number, so the script kills itself. An end by a
  // signal has exited false, and code then holds the signal's number, 9 for SIGKILL, in place of
  // an exit status.
  const std::string killer = WriteProgram(drives_, 'C', "killed", "kill -KILL $$\n");
  STARTDATA killed = Request(killer);
  const SessionEnd byKill = Run(killed);
  EXPECT_FALSE(byKill.exited);
  EXPECT_EQ(byKill.code, 9);
  EXPECT_TRUE(byKill.Failed());
}

TEST_F(SessionTest, TheEndObserverSeesEveryEnd) {
  std::vector<int> codes;
  std::mutex mutex;
  // The lock allows the observer to be called on another thread than the one that reads codes
  // below.
  SetSessionEndObserver([&](const SessionEnd& end) {
    std::lock_guard lock(mutex);
    codes.push_back(end.code);
  });
  ChildRecorder observed(drives_, "observed", 7);
  STARTDATA request = Request(observed.Path());
  Run(request);
  // Taken away before codes and mutex go out of scope: the lambda holds references to both, and a
  // later session's end would use them.
  SetSessionEndObserver(nullptr);
  std::lock_guard lock(mutex);
  // Exactly one entry: an end reported twice would give 7, 7 and fail as well.
  EXPECT_EQ(codes, std::vector<int>{7});
}

TEST_F(SessionTest, TheWindowListHoldsTheTitleWhileTheSessionRuns) {
  // The child waits for its standard input to close: it runs exactly as long as the test wants.
  const std::string waiter = WriteProgram(drives_, 'C', "waiter", "cat > /dev/null\n");
  // Both ends close on exec. If the child inherited the write end, cat would hold its own input
  // open and never see it close, and the wait below would not return.
  int input[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  STARTDATA request = Request(waiter, "Waiting Session 1");
  request.StdIn = input[0];
  ULONG id = 0, pid = 0;
  ASSERT_EQ(DosStartSession(&request, &id, &pid), NO_ERROR);
  ::close(input[0]);
  // Counts the matches instead of looking for one, so a title listed twice fails too.
  auto listed = [] {
    const auto titles = WindowListTitles();
    return std::count(titles.begin(), titles.end(), "Waiting Session 1");
  };
  // The write end is still open here, so the child is certain to be waiting and the session cannot
  // have ended early.
  EXPECT_EQ(listed(), 1);
  ::close(input[1]);
  SessionEnd end;
  ASSERT_TRUE(DosWaitSession(id, &end));
  EXPECT_EQ(end.code, 0);
  // Checked only after the wait: by the time it returns, the title must have left the list.
  EXPECT_EQ(listed(), 0);
}

TEST_F(SessionTest, StandardOutputGoesWhereTheCallerSays) {
  const std::string echo = WriteProgram(drives_, 'C', "echo", "printf 'out:%s' \"$1\"\n");
  const std::string outPath = drives_.Native('C', "out.txt");
  // This descriptor closes on exec, so the text can reach the file only if the start duplicates it
  // onto the child's standard output.
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(out, 0);
  const std::vector<std::string> arguments = {"x y"};
  STARTDATA request = Request(echo);
  request.Arguments = &arguments;
  request.StdOut = out;
  request.PgmControl = SSF_CONTROL_INVISIBLE;
  Run(request);
  ::close(out);
  // The script prints only its first argument. Had "x y" been split on the way, the file would
  // hold out:x.
  EXPECT_EQ(ReadAll(outPath), "out:x y");
}

TEST_F(SessionTest, TextScreenSessionsRunInTheTerminalAndKeepTheProgramsStatus) {
  FakeTerminal terminal(drives_);
  ChildRecorder vio(drives_, "vio", 5);
  const std::vector<std::string> arguments = {"one arg"};
  STARTDATA request = Request(vio.Path(), "Text Session");
  request.Arguments = &arguments;
  request.SessionType = SSF_TYPE_WINDOWABLEVIO;
  // Asks for the window to stay after the program's end, which has to turn up as --hold among the
  // terminal's arguments below.
  request.PgmControl = SSF_CONTROL_NOAUTOCLOSE;
  const SessionEnd end = Run(request);
  EXPECT_EQ(end.code, 5) << "the program's status, not the terminal's";
  EXPECT_EQ(end.lastErrorLine, "") << "the terminal's own complaints are not the program's";
  EXPECT_EQ(vio.Args(), arguments);
  EXPECT_EQ(terminal.Title(), "Text Session");
  const std::vector<std::string> termArgs = terminal.Args();
  EXPECT_NE(std::find(termArgs.begin(), termArgs.end(), "--hold"), termArgs.end());
  // The program and its arguments close the terminal's command line, so the program's last
  // argument is also the terminal's, still in one piece.
  EXPECT_EQ(termArgs.back(), "one arg");
}

// Whatever else lies where the runner's status belongs, the terminal's own end stands.
TEST_F(SessionTest, OnlyTheRunnersStatusStandsForTheProgramsEnd) {
  const std::string status = drives_.Native('C', "status.in");
  // This terminal never runs the program. It walks its arguments up to --status, copies status.in
  // to the path that follows and exits with 3; without that option it exits with 4. So a 3 below
  // means the text was refused, and a 4 would mean that no status was asked for.
  const std::string terminal = WriteProgram(drives_, 'C', "terminal",
      "while [ $# -gt 0 ]; do [ \"$1\" = --status ] && cat '" + status + "' > \"$2\" && exit 3; shift; done\nexit 4\n");
  ::setenv("CORVALIN_TERMINAL", terminal.c_str(), 1);
  // The rows sit at the edges of what is taken: exit 255 counts but exit 256 does not, and signal
  // 0 and signal 65 are both refused. 99999999999 does not fit in 32 bits. Extra words, a cut
  // keyword and an empty text leave the terminal's 3 standing, while a missing final newline does
  // no harm.
  struct Case {
    const char* text;
    bool exited;
    int code;
  } cases[] = {
      {"exit 7\n", true, 7},     {"signal 9\n", false, 9},   {"exit 255", true, 255},
      {"{\n6", true, 3},         {"exi 5\n", true, 3},       {"exit 256\n", true, 3},
      {"exit -1\n", true, 3},    {"exit 99999999999\n", true, 3}, {"signal 0\n", true, 3},
      {"signal 65\n", true, 3},  {"exit 5 more\n", true, 3}, {"", true, 3},
  };
  for (const Case& c : cases) {
    drives_.WriteFile('C', "status.in", c.text);
    // Only a name here. Run for real it would end with 0, which no row expects.
    STARTDATA request = Request("/bin/true");
    request.SessionType = SSF_TYPE_WINDOWABLEVIO;
    const SessionEnd end = Run(request);
    EXPECT_EQ(end.exited, c.exited) << c.text;
    EXPECT_EQ(end.code, c.code) << c.text;
  }
  ::unsetenv("CORVALIN_TERMINAL");
}

TEST_F(SessionTest, TheRunnersStatusFileLivesInAPrivateDirectoryAndIsNeverWrittenThroughALink) {
  // The program waits for a go from the test, which meanwhile looks at where the status goes.
  FakeTerminal terminal(drives_);
  const std::string go = drives_.Native('C', "go");
  // The loop keeps the program, and with it the session and its status directory, alive until the
  // test writes the go file.
  ChildRecorder vio(drives_, "vio", 4, "", "while [ ! -e '" + go + "' ]; do sleep 0.02; done\n");
  STARTDATA request = Request(vio.Path(), "Status Session");
  request.SessionType = SSF_TYPE_WINDOWABLEVIO;
  ULONG id = 0, pid = 0;
  ASSERT_EQ(DosStartSession(&request, &id, &pid), NO_ERROR) << reason_;
  // The terminal is what starts the program, so once the program has left its record the
  // terminal's arguments can be read.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return vio.Ran(); }));
  const std::vector<std::string> args = terminal.Args();
  const auto flag = std::find(args.begin(), args.end(), "--status");
  ASSERT_TRUE(flag != args.end() && flag + 1 != args.end());
  const std::string status = *(flag + 1);
  // Everything before the last slash: /a/b/status gives /a/b.
  const std::string directory = status.substr(0, status.rfind('/'));
  struct stat st{};
  // lstat does not follow a link, so a link to some directory would fail the S_ISDIR check instead
  // of passing for one.
  ASSERT_EQ(::lstat(directory.c_str(), &st), 0) << directory;
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << directory;
  // The mask takes in the setuid, setgid and sticky bits too, so the mode must be 0700 exactly,
  // with nothing for group or others.
  EXPECT_EQ(st.st_mode & 07777, 0700u) << directory;
  EXPECT_EQ(st.st_uid, ::geteuid());
  drives_.WriteFile('C', "go");
  SessionEnd end;
  ASSERT_TRUE(DosWaitSession(id, &end));
  EXPECT_EQ(end.code, 4) << "the program's status still comes back";
  EXPECT_NE(::access(directory.c_str(), F_OK), 0) << "the directory goes with the session";

  // A link planted where the runner writes is never followed.
  const std::string victim = drives_.WriteFile('C', "victim", "keep\n");
  const std::string planted = drives_.Native('C', "planted");
  ASSERT_EQ(::symlink(victim.c_str(), (planted + ".part").c_str()), 0);
  const std::vector<std::string> runnerArgs = {"--status", planted, "--", "/bin/true"};
  STARTDATA runner = Request(platform::ProgramsDirectory() + "/session-run");
  runner.Arguments = &runnerArgs;
  runner.PgmControl = SSF_CONTROL_INVISIBLE;
  // The runner is started directly, without a terminal. How it ends is left open; what counts is
  // that the file behind the link keeps its text.
  Run(runner);
  EXPECT_EQ(ReadAll(victim), "keep\n");
}

// True when the process ends within the time (its pidfd turns readable once it has exited).
bool EndsWithin(int pidfd, int milliseconds) {
  // poll gives 1 for a readable descriptor, 0 when the time is up and -1 on an error, and it
  // ignores a negative descriptor. An error or a descriptor of -1 would thus read as still
  // running, which is why the caller checks its descriptors first.
  pollfd fd = {pidfd, POLLIN, 0};
  return ::poll(&fd, 1, milliseconds) == 1;
}

TEST_F(SessionTest, ChildrenThatWorkForTheProgramEndWithItAndTheUsersSessionsStay) {
  // The parent is a process of its own, so that it can be killed as a crashing program is.
  const std::string record = drives_.Native('C', "pids");
  // The strings are not const because argv needs writable char pointers, and both must outlive the
  // spawn.
  std::string helper = platform::ExecutableDirectory() + "/session_parent";
  std::string target = record;
  char* argv[] = {helper.data(), target.data(), nullptr};
  // Whatever fails, nothing of the test is left running.
  struct Processes {
    // Zero and -1 mean that there is nothing to clean up yet. The destructor also runs when an
    // ASSERT leaves the test early, so each field is filled as soon as its value is known.
    pid_t parent = 0, own = 0, user = 0;
    int ownFd = -1, userFd = -1;
    ~Processes() {
      if (parent) ::kill(parent, SIGKILL), ::waitpid(parent, nullptr, 0);
      // A negative number signals a whole process group. Zero has to be left out, since it would
      // mean the test's own group.
      for (pid_t group : {own, user})
        if (group > 0) ::kill(-group, SIGKILL);
      for (int fd : {ownFd, userFd})
        if (fd >= 0) ::close(fd);
    }
  } p;
  ASSERT_EQ(posix_spawn(&p.parent, argv[0], nullptr, nullptr, argv, environ), 0) << helper;
  ASSERT_TRUE(testing_support::WaitUntil([&] { return ::access(record.c_str(), F_OK) == 0; }, 10000));
  ASSERT_EQ(std::sscanf(ReadAll(record).c_str(), "%d %d", &p.own, &p.user), 2);
  // A pidfd goes on meaning this one process even if its number is given out again. Opening one
  // fails when the process no longer exists, so -1 for the own child already shows an early end.
  p.ownFd = static_cast<int>(::syscall(SYS_pidfd_open, p.own, 0));
  p.userFd = static_cast<int>(::syscall(SYS_pidfd_open, p.user, 0));
  ASSERT_GE(p.userFd, 0);
  ASSERT_GE(p.ownFd, 0) << "the end of the thread that asked for it ended it";
  // A wait for something that must not happen takes its full time, so it is kept to 300 ms. The
  // 10000 ms further down are only a limit and are cut short by the end itself.
  EXPECT_FALSE(EndsWithin(p.ownFd, 300)) << "the end of the thread that asked for it ended it";
  EXPECT_EQ(::getpgid(p.own), p.own) << "a process group of its own, for pausing it";

  // Held still, as Pause holds an archiver: it must end all the same.
  ASSERT_EQ(::kill(-p.own, SIGSTOP), 0);
  ::kill(p.parent, SIGKILL);
  ASSERT_EQ(::waitpid(p.parent, nullptr, 0), p.parent);
  // Already reaped, so its number may belong to another process by now and the destructor must not
  // signal it.
  p.parent = 0;
  // A stopped process holds back SIGTERM until it is continued, but SIGKILL ends it at once. A
  // polite request to end would therefore run into this time limit.
  EXPECT_TRUE(EndsWithin(p.ownFd, 10000)) << "the program's own child outlived it";
  EXPECT_FALSE(EndsWithin(p.userFd, 300)) << "the user's session ended with the program";
}

TEST_F(SessionTest, StartsThatCannotHappenSayWhy) {
  const std::string text = drives_.WriteFile('C', "bin/notexec", "#!/bin/sh\nexit 0\n");  // no execute bit
  // An OS/2 program: MZ with an LX header behind it.
  std::string lx(0x100, '\0');
  // The offset of the second header stands at 0x3C and is 0x80 here, so LX goes to 0x80 and 0x81.
  // The last byte set lies 0x11 into that header, as 0x80 + 0x11 is 0x91.
  lx[0] = 'M', lx[1] = 'Z', lx[0x3C] = 0x80, lx[0x80] = 'L', lx[0x81] = 'X', lx[0x91] = 0x03;
  const std::string os2 = drives_.WriteFile('C', "bin/OS2APP.EXE", lx);
  ::chmod(os2.c_str(), 0755);
  // A file without the execute bit is answered just like one that does not exist, while the OS/2
  // program is found and then refused for its format.
  struct Case {
    std::string program;
    APIRET rc;
    const char* reason;
  } cases[] = {
      {"", ERROR_FILE_NOT_FOUND, "no program is named"},
      {drives_.Native('C', "bin/missing"), ERROR_FILE_NOT_FOUND, "the program was not found"},
      {"surely-no-such-program-here", ERROR_FILE_NOT_FOUND, "the program was not found"},
      {text, ERROR_FILE_NOT_FOUND, "the program was not found"},
      {os2, ERROR_BAD_EXE_FORMAT, "an OS/2 program cannot run here"},
  };
  for (const Case& c : cases) {
    STARTDATA request = Request(c.program);
    // Neither starts at 0, so the check below shows that a refused start sets id itself and does
    // not just leave it alone.
    ULONG id = 99, pid = 99;
    EXPECT_EQ(DosStartSession(&request, &id, &pid), c.rc) << c.program;
    EXPECT_EQ(id, 0u);
    EXPECT_STREQ(reason_, c.reason) << c.program;
  }
}

TEST_F(SessionTest, DosAndWindowsProgramsNeedTheirRunners) {
  // MZ followed by zeros: the offset at 0x3C is 0, so there is no second header and the file
  // counts as a plain DOS program.
  std::string dos(0x40, '\0');
  dos[0] = 'M', dos[1] = 'Z';
  const std::string program = drives_.WriteFile('C', "bin/GAME.EXE", dos);
  ::chmod(program.c_str(), 0755);
  if (!platform::ResolveProgram("dosbox").empty()) GTEST_SKIP() << "dosbox is installed: the refusal cannot be seen";
  STARTDATA request = Request(program);
  request.SessionType = SSF_TYPE_WINDOWEDVDM;
  ULONG id = 0, pid = 0;
  EXPECT_EQ(DosStartSession(&request, &id, &pid), ERROR_SMG_INVALID_PROGRAM_TYPE);
  EXPECT_STREQ(reason_, "DOS programs need dosbox, which is not installed");
}

TEST_F(SessionTest, ProgramNamesAreFoundInTheProgramsDirectoryThenOnPath) {
  drives_.MakeDir('C', "own");
  const std::string own = drives_.WriteFile('C', "own/E.EXE", "#!/bin/sh\n");
  ::chmod(own.c_str(), 0755);
  // This setting belongs to the platform code and not to the fixture, so it would last into the
  // tests that follow; hence the call on the last line.
  platform::SetProgramsDirectory(drives_.Native('C', "own"));
  EXPECT_EQ(platform::ResolveProgram("E.EXE"), own);
  // The own directory has no such name, so the search goes on to PATH with the name in lower case
  // and without .EXE, and must end at the same file as sh.
  EXPECT_EQ(platform::ResolveProgram("SH.EXE"), platform::ResolveProgram("sh"));  // on PATH, lower case
  EXPECT_EQ(platform::ResolveProgram("C:\\own\\E.EXE"), own);
  // A full path that leads nowhere gives an empty string.
  EXPECT_EQ(platform::ResolveProgram("C:\\own\\NONE.EXE"), "");
  platform::SetProgramsDirectory("");
}

TEST_F(SessionTest, AppTypeComesFromTheHeader) {
  // Writes and chmods by the native path but returns the drive path, which is the form the queries
  // are given.
  auto write = [&](const std::string& name, const std::string& bytes, mode_t mode = 0755) {
    const std::string path = drives_.WriteFile('C', "types/" + name, bytes);
    ::chmod(path.c_str(), mode);
    return "C:\\types\\" + name;
  };
  // Makes 256 bytes with MZ in front, the second header's offset at 0x3C and its signature there.
  // With at 0 there is no second header. flagsAt counts from that header, so at 0x80 and flagsAt
  // 0x36 put the flag byte at 0xB6.
  auto mz = [](int at, const std::string& signature, int flagsAt = 0, unsigned char flags = 0) {
    std::string bytes(0x100, '\0');
    bytes[0] = 'M', bytes[1] = 'Z', bytes[0x3C] = static_cast<char>(at);
    if (at) bytes.replace(at, signature.size(), signature);
    if (flagsAt) bytes[at + flagsAt] = static_cast<char>(flags);
    return bytes;
  };
  // The type and the last column are separate questions: a script without the execute bit is still
  // a script but no system program, and text with the bit set is neither. The PE signature is
  // built with its length, 4, because a plain literal would stop at its first zero byte.
  struct Case {
    std::string path;
    APIRET rc;
    ULONG type;
    bool systemProgram;
  } cases[] = {
      {"/bin/true", NO_ERROR, APPTYPE_ELF_TEXT, true},
      {write("run.sh", "#!/bin/sh\necho hi\n"), NO_ERROR, APPTYPE_SCRIPT, true},
      {write("noexec.sh", "#!/bin/sh\n", 0644), NO_ERROR, APPTYPE_SCRIPT, false},
      {write("notes.txt", "just text, execute bit set as on FAT\n"), ERROR_BAD_EXE_FORMAT, 0, false},
      {write("DOS.EXE", mz(0, "")), NO_ERROR, FAPPTYP_DOS, false},
      {write("WIN.EXE", mz(0x80, std::string("PE\0\0", 4))), NO_ERROR, FAPPTYP_WINDOWSPROT31, false},
      {write("WIN16.EXE", mz(0x80, "NE", 0x36, 2)), NO_ERROR, FAPPTYP_WINDOWSPROT, false},
      {write("OS2VIO.EXE", mz(0x80, "NE", 0x0D, 2)), NO_ERROR, FAPPTYP_WINDOWCOMPAT, false},
      {write("OS2PM.EXE", mz(0x80, "LX", 0x11, 3)), NO_ERROR, 0x4003, false},
      {write("TINY.COM", std::string("\xB4\x4C\xCD\x21", 4)), NO_ERROR, FAPPTYP_DOS, false},
      {"C:\\types\\missing", ERROR_FILE_NOT_FOUND, 0, false},
  };
  for (const Case& c : cases) {
    // The odd start value shows that the type is written on failure too, where the rows expect 0.
    ULONG type = 0xDEAD;
    EXPECT_EQ(DosQueryAppType(c.path.c_str(), &type), c.rc) << c.path;
    EXPECT_EQ(type, c.type) << c.path;
    EXPECT_EQ(IsSystemProgram(c.path.c_str()), c.systemProgram) << c.path;
  }
  for (const char* gui : {"/usr/bin/xterm", "/usr/bin/xmessage"}) {
    // These programs need not be installed, so the check applies only to those that are.
    if (::access(gui, X_OK) != 0) continue;
    ULONG type = 0;
    EXPECT_EQ(DosQueryAppType(gui, &type), NO_ERROR);
    EXPECT_EQ(type, APPTYPE_ELF_GUI) << gui;
  }
}

// A library name's offset is the file's to choose: one past any file is passed over (it once
// overflowed the offset sum), and the names after it still count.
TEST_F(SessionTest, AnElfNameOffsetPastAnyFileIsPassedOver) {
  // A small ELF file laid out as one struct, so that each offset in it is an offsetof and the
  // struct's bytes are the file.
  struct Image {
    Elf64_Ehdr header;
    Elf64_Phdr load, dynamic;
    Elf64_Dyn entries[4];
    char strings[16];
  } image{};
  std::memcpy(image.header.e_ident, ELFMAG, SELFMAG);
  image.header.e_ident[EI_CLASS] = ELFCLASS64;
  image.header.e_ident[EI_DATA] = ELFDATA2LSB;
  image.header.e_ident[EI_VERSION] = EV_CURRENT;
  image.header.e_type = ET_EXEC;
  image.header.e_machine = EM_X86_64;
  image.header.e_phoff = offsetof(Image, load);
  image.header.e_ehsize = sizeof(Elf64_Ehdr);
  image.header.e_phentsize = sizeof(Elf64_Phdr);
  image.header.e_phnum = 2;
  // Maps the whole file from offset 0 to address 0. Addresses and file offsets are therefore the
  // same numbers, which lets DT_STRTAB, an address, be given as an offsetof.
  image.load = {PT_LOAD, PF_R, 0, 0, 0, sizeof image, sizeof image, 0x1000};
  image.dynamic = {PT_DYNAMIC, PF_R, offsetof(Image, entries), offsetof(Image, entries), offsetof(Image, entries),
                   sizeof image.entries, sizeof image.entries, 8};
  image.entries[0] = {DT_STRTAB, {offsetof(Image, strings)}};
  image.entries[1] = {DT_NEEDED, {std::numeric_limits<std::int64_t>::max()}};
  // Offset 1 steps over the leading zero byte to libX11.so.6, the name that has to make this a GUI
  // program. The fourth entry stays zero, which is DT_NULL and ends the table.
  image.entries[2] = {DT_NEEDED, {1}};
  // 13 bytes are the leading zero, the 11 characters of the name and its closing zero.
  std::memcpy(image.strings, "\0libX11.so.6", 13);
  const std::string path = drives_.WriteFile('C', "gui", std::string(reinterpret_cast<const char*>(&image), sizeof image));
  ULONG type = 0;
  EXPECT_EQ(DosQueryAppType(path.c_str(), &type), NO_ERROR);
  EXPECT_EQ(type, APPTYPE_ELF_GUI);
}

TEST_F(SessionTest, FifosAndDevicesAreNeverReadNorWaitedOn) {
  // A plain open for reading waits until someone opens the other end, and here no one does, so a
  // reader that does not look at the kind of file first would hang the test.
  const std::string fifo = drives_.Native('C', "pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  char buffer[16];
  // got and regular start with values the call must change, so results left unwritten are noticed.
  ULONG got = 99;
  bool regular = true;
  EXPECT_EQ(ReadFileHead("C:\\pipe", buffer, sizeof buffer, &got, &regular), NO_ERROR);
  EXPECT_FALSE(regular);
  EXPECT_EQ(got, 0u);
  ULONG type = 0;
  EXPECT_EQ(DosQueryAppType("C:\\pipe", &type), ERROR_BAD_EXE_FORMAT);
  EXPECT_FALSE(IsSystemProgram("C:\\pipe"));
  // This device never runs out of bytes, so only its kind can tell that it is no regular file.
  EXPECT_EQ(ReadFileHead("/dev/zero", buffer, sizeof buffer, &got, &regular), NO_ERROR);
  EXPECT_FALSE(regular);

  // 19 characters for a buffer of 16: the head ends after f and XYZ is left out. Nothing closes
  // the text with a zero, so got has to give the length.
  drives_.WriteFile('C', "head.bin", "0123456789abcdefXYZ");
  EXPECT_EQ(ReadFileHead("C:\\head.bin", buffer, sizeof buffer, &got, &regular), NO_ERROR);
  EXPECT_TRUE(regular);
  EXPECT_EQ(std::string(buffer, got), "0123456789abcdef");
}

}  // namespace
