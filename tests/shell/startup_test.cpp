// Start-up and shut-down pieces that do not need the running program: the program directory,
// the command-line paths and the emptying of the work directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/program_directory.h"
#include "platform/app_heap.h"
#include "platform/dos_errors.h"
#include "platform/fixed_text.h"
#include "shell/shutdown.h"
#include "shell/startup.h"
#include "support/odd_entries.h"
#include "support/temp_drives.h"

namespace fs = std::filesystem;
using testing_support::TempDrives;

namespace {

// Sets an environment variable for the length of a scope and puts the earlier state back at the
// end, so that one search path does not reach the next block or the next test in the same process.
class ScopedEnv {
 public:
  // Keeps only the pointer to the name, so the name must outlive the object; the tests pass
  // literals. The old value is copied before setenv runs, because the text getenv points to may
  // change with it.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  // had_ tells a variable that was set but empty from one that was not set at all: the first comes
  // back empty, the second is removed again.
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// The global records with a heap of their own. The heap is a member, so it is built before the
// constructor body and destroyed after the destructor body, and outlives the records in it. The
// constructor uses EXPECT because the ASSERT macros return from the function, which a constructor
// does not allow.
struct Records {
  platform::AppHeap heap;
  Records() { EXPECT_TRUE(CreateGlobalRecords(heap)); }
  ~Records() { FreeGlobalRecords(heap); }
};

}  // namespace

TEST(GlobalRecords, StartWithTheirSizesAndFirstValues) {
  Records records;
  EXPECT_EQ(g_windows->cb, sizeof(AppWindows));
  EXPECT_EQ(g_flags->cb, sizeof(AppFlags));
  EXPECT_EQ(g_globals->cb, sizeof(AppGlobals));
  EXPECT_STREQ(g_globals->className, "Corvalin/2 File Manager");
  EXPECT_STREQ(g_globals->versionText, "Version 0.99c");
  EXPECT_STREQ(g_globals->filterPattern, "*.*");
  EXPECT_EQ(g_globals->searchAttributes, 0x27u);
  EXPECT_STREQ(g_globals->windowNames[WN_Corvalin], "Corvalin");
  EXPECT_STREQ(g_globals->windowNames[WN_Spare], "WinData1");
  EXPECT_STREQ(g_globals->windowNames[WN_Panel], "Panel");
}

// Records is not used here, since its constructor expects the creation to succeed. Zero bytes in
// use afterwards means that whatever was allocated before the failure has been given back.
TEST(GlobalRecords, TooSmallAHeapFailsCleanly) {
  platform::AppHeap heap(4096);  // the settings record alone is larger
  EXPECT_FALSE(CreateGlobalRecords(heap));
  EXPECT_EQ(heap.BytesInUse(), 0u);
}

// Both kinds of separator count, and the joined path takes the kind its directory uses. A root
// that already ends in a separator gets no second one.
TEST(ProgramDirectory, CutsAtTheLastSeparator) {
  EXPECT_EQ(CutAtLastSeparator("C:\\TOOLS\\CORVALIN.INI"), "C:\\TOOLS");
  EXPECT_EQ(CutAtLastSeparator("/opt/corvalin/CORVALIN.INI"), "/opt/corvalin");
  EXPECT_EQ(AppendPathName("C:\\TOOLS", "WORKDIR"), "C:\\TOOLS\\WORKDIR");
  EXPECT_EQ(AppendPathName("C:\\", "WORKDIR"), "C:\\WORKDIR");
  EXPECT_EQ(AppendPathName("/opt/corvalin", "WORKDIR"), "/opt/corvalin/WORKDIR");
}

TEST(ProgramDirectory, ProfileAlongTheVariableWinsInItsOrder) {
  TempDrives drives("CD");
  drives.MakeDir('C', "EMPTY");
  drives.WriteFile('C', "TOOLS/CORVALIN.INI");
  drives.WriteFile('D', "NATIVE/CORVALIN.INI");
  Records records;
  {
    // EMPTY holds no profile and is passed over; TOOLS is the first hit, so the profile in NATIVE
    // behind it must not win.
    ScopedEnv env("CORVALIN", "C:\\EMPTY;C:\\TOOLS;" + drives.Native('D', "NATIVE"));
    FindProgramDirectory(*g_globals);
    EXPECT_STREQ(g_globals->programDirectory, "C:\\TOOLS");
    EXPECT_STREQ(g_globals->workDirectory, "C:\\TOOLS\\WORKDIR");
  }
  {
    // A native directory, as a Linux user types it, is searched as well.
    ScopedEnv env("CORVALIN", drives.Native('D', "NATIVE"));
    // The same records serve again, so this search has to replace the C:\TOOLS left by the first;
    // the native path comes back in its drive form.
    FindProgramDirectory(*g_globals);
    EXPECT_STREQ(g_globals->programDirectory, "D:\\NATIVE");
  }
}

// A CORVALIN.INI that is no file still names the directory the user meant: the search stops
// there (the settings load then says it cannot read it) instead of going on to another one.
TEST(ProgramDirectory, AnOddEntryNamedLikeTheProfileStopsTheSearch) {
  for (testing_support::OddEntry kind : testing_support::AllOddEntries()) {
    SCOPED_TRACE(testing_support::OddEntryName(kind));
    // Drive, records and variable are made anew for each kind, so a directory found in one round
    // cannot pass for the result of the next.
    TempDrives drives("C");
    drives.WriteFile('C', "LATER/CORVALIN.INI");
    drives.MakeDir('C', "ODD");
    ASSERT_TRUE(testing_support::MakeOddEntry(kind, drives.Native('C', "ODD/CORVALIN.INI")));
    Records records;
    // LATER holds a proper profile: a search that skipped the odd entry would end there and fail
    // the checks below.
    ScopedEnv env("CORVALIN", "C:\\ODD;C:\\LATER");
    FindProgramDirectory(*g_globals);
    EXPECT_STREQ(g_globals->programDirectory, "C:\\ODD");
    EXPECT_STREQ(g_globals->workDirectory, "C:\\ODD\\WORKDIR");
  }
}

TEST(ProgramDirectory, WithoutTheVariableTheProgramsOwnDirectoryServes) {
  Records records;
  unsetenv("CORVALIN");
  fs::path cwdProfile = fs::current_path() / "CORVALIN.INI";
  // A profile that already stands in the current directory is neither overwritten nor removed;
  // only one made here is deleted.
  bool made = !fs::exists(cwdProfile);
  if (made) std::ofstream(cwdProfile) << "";
  FindProgramDirectory(*g_globals);
  if (made) fs::remove(cwdProfile);
  // The profile in the current directory is not found: the program's own directory is used.
  EXPECT_EQ(std::string(g_globals->programDirectory), OwnProgramDirectory());
  EXPECT_EQ(std::string(g_globals->installDirectory), OwnProgramDirectory());
}

TEST(CommandLine, TakesUpToTwoPathsAndUpperCasesTheFirstCharacter) {
  TempDrives drives("C");
  drives.MakeDir('C', "data");
  std::string native = drives.Native('C', "data");
  // With "c:\" in front this makes 303 characters. Such a path must leave the directory empty, not
  // cut short.
  std::string tooLong(300, 'x');
  struct Case {
    std::vector<std::string> args;
    const char* first;
    const char* second;
  } cases[] = {
      {{"corvalin"}, "", ""},
      {{"corvalin", "c:\\data"}, "C:\\data", ""},
      {{"corvalin", "c:\\data", "d:\\x", "e:\\ignored"}, "C:\\data", "D:\\x"},
      {{"corvalin", native}, "C:\\data", ""},
      {{"corvalin", "c:\\" + tooLong}, "", ""},
  };
  for (const Case& c : cases) {
    FileWindowData one{}, two{};
    std::vector<char*> argv;
    // The pointers lead into the strings of the case itself, which outlive the call. Looping by
    // value would leave them pointing at destroyed copies.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    StoreCommandLinePaths(static_cast<int>(argv.size()), argv.data(), &one, &two);
    EXPECT_STREQ(one.directory, c.first) << c.args.size();
    EXPECT_STREQ(two.directory, c.second) << c.args.size();
  }
}

// What a desktop's "Open with" hands over: file: URIs, percent-encoded, and files as well as
// directories; a file opens the directory that holds it.
TEST(CommandLine, FileUrisAndFilesOpenTheirDirectories) {
  TempDrives drives("C");
  drives.MakeDir('C', "data");
  drives.MakeDir('C', "My Dir #1 100%");
  drives.MakeDir('C', "caf\xc3\xa9");
  drives.WriteFile('C', "data/notes.txt", "x");
  const std::string root = drives.Root('C');
  const std::string data = "file://" + root + "/data";
  // firstError is checked on the first window only. A refused first argument does not move the
  // second one up: with the host "elsewhere" the first window stays empty and the second still
  // gets C:\data.
  struct Case {
    std::vector<std::string> args;
    const char* first;
    const char* second;
    APIRET firstError;
  } cases[] = {
      {{"corvalin", data}, "C:\\data", "", 0},
      {{"corvalin", "FILE://LocalHost" + root + "/data"}, "C:\\data", "", 0},
      {{"corvalin", "file://" + root + "/My%20Dir%20%231%20100%25"}, "C:\\My Dir #1 100%", "", 0},
      {{"corvalin", "file://" + root + "/caf%C3%A9"}, "C:\\caf\xc3\xa9", "", 0},
      {{"corvalin", data + "/notes.txt", drives.Native('C', "data/notes.txt")}, "C:\\data", "C:\\data", 0},
      {{"corvalin", data + "?query#part", data}, "C:\\data", "C:\\data", 0},
      {{"corvalin", "file://elsewhere" + root + "/data", data}, "", "C:\\data", ERROR_PATH_NOT_FOUND},
      {{"corvalin", "file://" + root + "/da%00ta"}, "", "", ERROR_PATH_NOT_FOUND},
      {{"corvalin", "file://" + root + "/data%2"}, "", "", ERROR_PATH_NOT_FOUND},
      {{"corvalin", "file:relative/data"}, "", "", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    FileWindowData one{}, two{};
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    StoreCommandLinePaths(static_cast<int>(argv.size()), argv.data(), &one, &two);
    // The message names the path under test, so every case needs at least one argument after the
    // program name.
    EXPECT_STREQ(one.directory, c.first) << c.args[1];
    EXPECT_STREQ(two.directory, c.second) << c.args[1];
    EXPECT_EQ(one.startPathError, c.firstError) << c.args[1];
  }
}

TEST(WorkDirectory, ShutDownDeletesEveryFileButKeepsSubdirectories) {
  TempDrives drives("C");
  drives.WriteFile('C', "PROG/WORKDIR/member.txt", "x");
  drives.WriteFile('C', "PROG/WORKDIR/.hidden", "x");
  std::string readOnly = drives.WriteFile('C', "PROG/WORKDIR/locked.txt", "x");
  // On Linux, deleting a file depends on the rights of its directory, not its own, but the
  // read-only file still has to be among those deleted.
  chmod(readOnly.c_str(), 0444);
  drives.WriteFile('C', "PROG/WORKDIR/SUB/kept.txt", "x");
  ASSERT_TRUE(EmptyWorkDirectory("c:\\PROG\\WORKDIR"));
  std::vector<std::string> left;
  // The listing includes names with a leading dot, so a .hidden left behind would show up here.
  for (auto& e : fs::recursive_directory_iterator(drives.Native('C', "PROG/WORKDIR")))
    left.push_back(fs::relative(e.path(), drives.Native('C', "PROG/WORKDIR")).string());
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"SUB", "SUB/kept.txt"}));
}

// Covers a missing directory on a drive that exists and a drive letter the test never sets up.
// Deleting after a failed change of directory would hit whatever directory happened to be current.
TEST(WorkDirectory, NothingIsDeletedWhenItCannotBeMadeCurrent) {
  TempDrives drives("C");
  std::string file = drives.WriteFile('C', "OTHER/keep.txt", "x");
  EXPECT_FALSE(EmptyWorkDirectory("C:\\MISSING\\WORKDIR"));
  EXPECT_FALSE(EmptyWorkDirectory("Q:\\WORKDIR"));
  EXPECT_TRUE(fs::exists(file));
}
