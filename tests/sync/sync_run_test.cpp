// The run of a synchronization plan as a file job on real directories: what it changes, what
// it asks, and what a full disk, a read-only side, a link or a killed run leave behind.
#include "sync/sync_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>

#include "core/job_engine.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

// Each test lays out files on temporary drives, builds a plan from L: to R:, runs it as a file job
// and then reads both sides back from disk. A recording observer stands in for the user: it notes
// each question and gives the scripted answer. The Trash is moved to drive Z, so deletions can be
// inspected as well. Building a second plan after a run is the usual proof of completeness,
// because lines that still act are work the run left. One test runs the job in a separate program,
// which gets this process's environment through environ.
extern char** environ;

namespace {

using dirsync::SyncAction;
using testing_support::Exists;
using testing_support::ReadAll;
using testing_support::TempDrives;
namespace fs = std::filesystem;

// Copies of the error's fields, so a test can look at them after the run, when the JobError handed
// to the observer may be gone.
struct Asked {
  std::string path;
  APIRET code;
  bool targetExists;
};

class Recorder : public FileJobObserver {
 public:
  // Skip is the default, so a question a test did not expect changes nothing and still shows up in
  // asked.
  std::function<JobAnswer(const JobError&)> answer = [](const JobError&) { return JobAnswer::Skip; };
  std::vector<Asked> asked;
  JobAnswer AskOnError(const JobError& e) override {
    // Noted before answering, so asked counts each question whatever the scripted answer is.
    asked.push_back({e.item.path, e.code, e.targetExists});
    return answer(e);
  }
};

class SyncRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test of the fixture, so several times in one process.
    dirsync::InstallSyncJobs();
    // Copied into a string at once: the pointer from getenv may no longer hold after the setenv
    // below.
    if (const char* old = getenv("XDG_DATA_HOME")) oldDataHome_ = old;
    // Trash entries land on drive Z, where Trashed() finds them, and the real Trash of whoever
    // runs the tests is left alone.
    setenv("XDG_DATA_HOME", drives_.MakeDir('Z', "xdg").c_str(), 1);
  }
  void TearDown() override {
    // An empty old value counts as not set, so the variable is removed rather than restored as an
    // empty string.
    if (oldDataHome_.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
  }

  std::string L(const std::string& relative) { return drives_.Native('L', relative); }
  std::string R(const std::string& relative) { return drives_.Native('R', relative); }
  void Write(char side, const std::string& relative, const std::string& contents, std::int64_t seconds) {
    const std::string path = drives_.WriteFile(side, relative, contents);
    // Access and modification time are both set to whole seconds, so which side is newer depends
    // on the test's numbers and not on when the files were written.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  std::shared_ptr<dirsync::SyncPlan> Plan(const dirsync::SyncOptions& options = {}) {
    auto plan = std::make_shared<dirsync::SyncPlan>();
    // EXPECT, because a gtest ASSERT cannot be used in a function that returns a value; on failure
    // the caller still gets a plan, perhaps an empty one.
    EXPECT_EQ(dirsync::BuildSyncPlan("L:\\", "R:\\", options, *plan), NO_ERROR);
    return plan;
  }
  // The plan is shared, not rebuilt, so a test can change the actions of its lines and run the
  // same plan again. Each run gets a new JobControl that the caller cannot reach; a test that
  // wants to cancel calls RunFileJob itself.
  JobSummary Run(std::shared_ptr<dirsync::SyncPlan> plan, Recorder& observer, bool forGood = false, bool verify = false) {
    JobControl control;
    return RunFileJob(dirsync::SyncJobOf(plan, forGood, verify), observer, control);
  }
  // The lines that still do something.
  std::vector<std::string> Left(const dirsync::SyncPlan& plan) {
    // Conflicts are included, since anything other than Nothing counts as unfinished.
    std::vector<std::string> out;
    for (const dirsync::PlanLine& l : plan.lines)
      if (l.action != SyncAction::Nothing) out.push_back(l.path);
    return out;
  }
  // Gives a reference into the plan, so assigning to its action changes what the next run does.
  // Paths are relative with backslashes, as in "kind\\inside". For an unknown path the test fails
  // and the first line is returned, which needs a plan with at least one line.
  static dirsync::PlanLine& LineAt(dirsync::SyncPlan& plan, const std::string& path) {
    for (dirsync::PlanLine& l : plan.lines)
      if (l.path == path) return l;
    ADD_FAILURE() << "no line " << path;
    return plan.lines.front();
  }
  std::vector<std::string> Trashed() {
    std::vector<std::string> names;
    // Before the first deletion this directory may not exist; the result is then empty instead of
    // an exception.
    const std::string files = drives_.Native('Z', "xdg/Trash/files");
    if (fs::is_directory(files))
      for (const auto& e : fs::directory_iterator(files)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDrives drives_{"LRZ"};
  std::string oldDataHome_;
};

// A fixed point in time; tests add seconds to it to make one side newer.
constexpr std::int64_t kBase = 1700000000;

TEST_F(SyncRun, CarriesOutThePlanAndTheNextPlanIsEmpty) {
  for (const bool forGood : {false, true}) {
    SCOPED_TRACE(forGood ? "for good" : "into the Trash");
    fs::remove_all(drives_.Root('L'));
    fs::remove_all(drives_.Root('R'));
    // The Trash is emptied with the two sides, or the second pass, which expects no entries there,
    // would find "old tree" and "stale" from the first.
    fs::remove_all(drives_.Native('Z', "xdg/Trash"));
    fs::create_directories(drives_.Root('L'));
    fs::create_directories(drives_.Root('R'));
    Write('L', "new file", "new", kBase);
    Write('L', "newer", "newer text", kBase + 50);
    Write('R', "newer", "old", kBase);
    // Brackets and a space check that the name is carried literally and not read as a pattern.
    Write('L', "tree/sub/deep [1]", "deep", kBase);
    drives_.MakeDir('L', "tree/empty");
    // Nothing exists at the link's target, so the run can only succeed by copying the link itself;
    // following it would fail.
    ASSERT_EQ(symlink("../elsewhere", L("link").c_str()), 0);
    Write('R', "stale", "stale", kBase);
    Write('R', "old tree/a", "a", kBase);
    Write('R', "old tree/b/c", "c", kBase);

    dirsync::SyncOptions options;
    // Without this option "tree/empty" would not be expected on the right, and without
    // deleteMissing "stale" and "old tree" would stay there.
    options.includeEmptyDirectories = true;
    options.deleteMissing = true;
    auto plan = Plan(options);
    Recorder observer;
    const JobSummary summary = Run(plan, observer, forGood, /*verify=*/true);
    EXPECT_TRUE(observer.asked.empty());
    EXPECT_EQ(summary.done, summary.total);
    EXPECT_EQ(ReadAll(R("new file")), "new");
    EXPECT_EQ(ReadAll(R("newer")), "newer text");
    EXPECT_EQ(ReadAll(R("tree/sub/deep [1]")), "deep");
    EXPECT_TRUE(fs::is_directory(R("tree/empty")));
    EXPECT_EQ(fs::read_symlink(R("link")), "../elsewhere");
    EXPECT_FALSE(Exists(R("stale")));
    EXPECT_FALSE(Exists(R("old tree")));
    // A branch goes into the Trash whole, as one entry.
    EXPECT_EQ(Trashed(), forGood ? std::vector<std::string>{} : (std::vector<std::string>{"old tree", "stale"}));
    // The same options are used again, so this also shows that the copied files compare as equal
    // to their sources and that no deletion is left over.
    EXPECT_EQ(Left(*Plan(options)), std::vector<std::string>{});
  }
}

TEST_F(SyncRun, ConflictsStayUnlessChosenAndATargetChangedSinceThePlanIsAsked) {
  // Equal times with different sizes, 4 bytes against 6, give no newer side, so the line becomes a
  // conflict.
  Write('L', "both", "left", kBase);
  Write('R', "both", "right!", kBase);
  Write('L', "kind", "a file", kBase);
  Write('R', "kind/inside", "x", kBase);
  Write('L', "later", "new", kBase + 50);
  Write('R', "later", "old", kBase);
  dirsync::SyncOptions options;
  options.direction = dirsync::SyncDirection::Both;
  auto plan = Plan(options);
  EXPECT_EQ(LineAt(*plan, "both").action, SyncAction::Conflict);
  // A file on the left stands against a directory on the right; copying puts the file in its
  // place, and the directory goes into the Trash as one entry.
  LineAt(*plan, "kind").action = SyncAction::CopyToRight;  // the user's choice
  // Its parent directory is about to be replaced, so this line must not act on its own.
  LineAt(*plan, "kind\\inside").action = SyncAction::Nothing;
  // The plan still describes a 3-byte file at kBase. The target is now longer and, at +60, even
  // newer than the source at +50, so replacing it unasked would lose the later change.
  Write('R', "later", "changed meanwhile", kBase + 60);

  Recorder observer;
  Run(plan, observer);
  EXPECT_EQ(ReadAll(L("both")), "left");
  EXPECT_EQ(ReadAll(R("both")), "right!");
  EXPECT_EQ(ReadAll(R("kind")), "a file");
  EXPECT_EQ(Trashed(), std::vector<std::string>{"kind"});
  ASSERT_EQ(observer.asked.size(), 1u);
  EXPECT_EQ(observer.asked[0].path, "L:\\later");
  EXPECT_TRUE(observer.asked[0].targetExists);
  EXPECT_EQ(ReadAll(R("later")), "changed meanwhile");

  // Asked again, the answer is to replace it.
  for (dirsync::PlanLine& l : plan->lines)
    if (l.path != "later") l.action = SyncAction::Nothing;
  Recorder replacing;
  // The plan was not rebuilt and still holds the old state of "later", so the question comes
  // again; this time the answer lets the copy through.
  replacing.answer = [](const JobError&) { return JobAnswer::Replace; };
  Run(plan, replacing);
  EXPECT_EQ(replacing.asked.size(), 1u);
  EXPECT_EQ(ReadAll(R("later")), "new");
}

TEST_F(SyncRun, ALinkOnTheTargetSideIsNeverWrittenThrough) {
  const std::string outside = drives_.MakeDir('Z', "outside");
  Write('L', "d/x", "x", kBase);
  // The right side's "d" leads to a directory on Z. A copy of "d/x" that followed it would write
  // outside the synchronized tree.
  ASSERT_EQ(symlink(outside.c_str(), R("d").c_str()), 0);
  auto plan = Plan();
  EXPECT_EQ(LineAt(*plan, "d").action, SyncAction::Conflict);
  Recorder observer;
  Run(plan, observer);
  // The conflict line for "d" does nothing, but "d/x" has a line of its own; its target directory
  // is a link, so it is refused and asked about.
  ASSERT_EQ(observer.asked.size(), 1u);
  EXPECT_EQ(observer.asked[0].code, ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(testing_support::Names(outside).empty());

  // Chosen to copy, the directory takes the link's place and the file goes into it.
  LineAt(*plan, "d").action = SyncAction::CopyToRight;
  Recorder second;
  Run(plan, second);
  EXPECT_TRUE(second.asked.empty());
  // symlink_status does not follow links, so this holds only for a real directory; a plain
  // is_directory(path) would also accept a link to one.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(R("d"))));
  EXPECT_EQ(ReadAll(R("d/x")), "x");
  EXPECT_TRUE(testing_support::Names(outside).empty());
}

TEST_F(SyncRun, AFullDiskIsAskedAndLeavesNoPartialFile) {
  testing_support::TmpfsMount small(drives_.Root('R'), "1m");
  if (!small.ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
  // Three files of 400 KiB make 1200 KiB, more than the 1024 KiB of the mount, so at most two fit.
  // The second letter of each name fills its file (n, w, h), so mixed-up contents would be
  // noticed.
  for (const char* name : {"one", "two", "three"}) Write('L', name, std::string(400 * 1024, name[1]), kBase);
  Recorder observer;
  const JobSummary summary = Run(Plan(), observer);
  // ASSERT, since the next line reads the first element.
  ASSERT_FALSE(observer.asked.empty());
  EXPECT_EQ(observer.asked[0].code, ERROR_DISK_FULL);
  EXPECT_LT(summary.done, 3u);
  for (const std::string& name : testing_support::Names(drives_.Root('R')))
    EXPECT_EQ(ReadAll(R(name)), ReadAll(L(name))) << name;
  EXPECT_TRUE(testing_support::StrayTemporaries(drives_.Root('R')).empty());
}

TEST_F(SyncRun, AReadOnlySideIsAskedAboutAndNothingChanges) {
  Write('L', "new", "n", kBase);
  Write('R', "gone", "g", kBase);
  // Made read-only after both files are written; before that, "gone" could not have been put
  // there.
  testing_support::ReadOnlyBind readOnly(drives_.Root('R'));
  if (!readOnly.ok()) GTEST_SKIP() << "a read-only bind mount needs root";
  dirsync::SyncOptions options;
  options.deleteMissing = true;
  Recorder observer;
  // With forGood the deletion does not go by way of the Trash, so both the copy and the deletion
  // meet the read-only side itself: two items, two questions, none done.
  const JobSummary summary = Run(Plan(options), observer, /*forGood=*/true);
  EXPECT_EQ(summary.done, 0u);
  EXPECT_EQ(observer.asked.size(), 2u);
  EXPECT_EQ(testing_support::Names(drives_.Root('R')), std::vector<std::string>{"gone"});
  EXPECT_EQ(ReadAll(L("new")), "n");
}

// Stopped after a few items, the run leaves the rest for the next plan, which finishes it.
TEST_F(SyncRun, AStoppedRunLeavesTheRestForTheNextPlan) {
  // Numbers from 100 to 119 keep the names equally long, and each file has its own letter from a
  // to t.
  for (int i = 0; i < 20; ++i) Write('L', "f" + std::to_string(100 + i), std::string(1000, char('a' + i)), kBase);
  class Stopping : public Recorder {
   public:
    // Must point to the control given to RunFileJob before the run starts, as Progress uses it
    // without a check.
    JobControl* control = nullptr;
    void Progress(ULONG done, ULONG) override {
      // Cancelled from inside the run when the fifth item is reported; the sixth must not be
      // started, which leaves 20 - 5 = 15 for the next plan.
      if (done == 5) control->Cancel();
    }
  } observer;
  JobControl control;
  observer.control = &control;
  const JobSummary summary = RunFileJob(dirsync::SyncJobOf(Plan(), false, false), observer, control);
  EXPECT_TRUE(summary.cancelled);
  EXPECT_EQ(summary.done, 5u);
  EXPECT_EQ(testing_support::Names(drives_.Root('R')).size(), 5u);
  auto second = Plan();
  EXPECT_EQ(Left(*second).size(), 15u);
  Recorder rest;
  EXPECT_EQ(Run(second, rest).done, 15u);
  EXPECT_EQ(Left(*Plan()), std::vector<std::string>{});
}

// The peer runs the plan in its own process; killed in the middle, it leaves each file on the
// target whole or absent, and the next plan shows only what is left.
TEST_F(SyncRun, AKilledRunLeavesNothingPartialAndTheRerunFinishes) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Sixty files of 256 KiB are 15 MiB, enough work that the peer should still be copying when its
  // tenth item is reported.
  constexpr int kFiles = 60;
  for (int i = 0; i < kFiles; ++i) {
    std::string data(256 * 1024, '\0');
    for (char& c : data) c = char(random());
    Write('L', "d" + std::to_string(i % 3) + "/f" + std::to_string(i), data, kBase);
  }
  // The peer program is expected beside this test's own executable.
  const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "sync_peer").string();
  // posix_spawn takes char* entries, hence the casts; the list must end with a null pointer.
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("L:\\"),
                          const_cast<char*>("R:\\"), nullptr};
  int out[2];
  // Close-on-exec keeps both pipe ends out of the peer; the copy that adddup2 puts on its standard
  // output does not carry the flag and stays open.
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, fgets would never see the end of the pipe if the peer
  // quit early, and the loop would hang.
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char line[256];
  bool ended = false;
  while (std::fgets(line, sizeof line, lines)) {
    // Seeing "end" means the peer finished before it could be killed, and the test would prove
    // nothing; it is checked after the process is reaped.
    if (std::string(line) == "end\n") ended = true;
    if (std::string(line) == "done 10\n") break;
  }
  kill(pid, SIGKILL);
  int status = 0;
  // Waiting makes sure the peer is gone before the target is read, so nothing changes under the
  // checks below.
  waitpid(pid, &status, 0);
  std::fclose(lines);
  ASSERT_FALSE(ended);
  ASSERT_TRUE(WIFSIGNALED(status));

  int whole = 0;
  for (const auto& e : fs::recursive_directory_iterator(drives_.Root('R'))) {
    const std::string name = e.path().filename().string();
    // Names with a leading dot are left out, because a killed run may leave a temporary behind; no
    // file of this test has such a name.
    if (!e.is_regular_file() || name[0] == '.') continue;
    const std::string relative = fs::relative(e.path(), drives_.Root('R')).string();
    EXPECT_EQ(ReadAll(e.path().string()), ReadAll(L(relative))) << relative;
    ++whole;
  }
  // Of ten items at most three can be the directories d0 to d2, so at least 10 - 3 = 7 are files.
  EXPECT_GE(whole, 7);  // ten items done: the first directories and their files
  EXPECT_LT(whole, kFiles);
  // The second plan: exactly what the target still lacks.
  std::vector<std::string> lacking;
  for (const auto& e : fs::recursive_directory_iterator(drives_.Root('L'))) {
    std::string relative = fs::relative(e.path(), drives_.Root('L')).string();
    // Being there is enough here, since each file present was compared with its source above.
    if (Exists(R(relative))) continue;
    // Plan lines use backslashes, so the native path is converted before the lists are compared.
    std::replace(relative.begin(), relative.end(), '/', '\\');
    lacking.push_back(relative);
  }
  std::vector<std::string> rest = Left(*Plan());
  std::sort(rest.begin(), rest.end());
  std::sort(lacking.begin(), lacking.end());
  EXPECT_EQ(rest, lacking);
  auto second = Plan();

  Recorder observer;
  Run(second, observer);
  EXPECT_TRUE(observer.asked.empty());
  EXPECT_EQ(Left(*Plan()), std::vector<std::string>{});
  // The rerun must also clear away a temporary the killed run left in any of the three
  // directories.
  for (int d = 0; d < 3; ++d)
    EXPECT_EQ(testing_support::StrayTemporaries(R("d" + std::to_string(d))), std::vector<std::string>{});
}

}  // namespace
