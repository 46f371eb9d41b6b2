// The job's states as a listener hears them on a real worker, and the totals of the expand stage
// before the first byte moves, for each kind of the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/change_runner.h"
#include "core/copy_move_runner.h"
#include "core/delete_runner.h"
#include "core/file_job.h"
#include "core/job_engine.h"
#include "core/worker.h"
#include "platform/dos.h"
#include "support/temp_drives.h"
#include "support/wait.h"

// Failures name the states.
void PrintTo(JobState state, std::ostream* out) { *out << JobStateName(state); }

namespace {

namespace fs = std::filesystem;

JobItem Item(const std::string& path, std::uint64_t size = 0) {
  JobItem item;
  item.path = path;
  item.size = size;
  return item;
}

// Keeps the order of what it hears: "totals" before any "start" or "bytes".
class OrderObserver : public FileJobObserver {
 public:
  JobAnswer answer = JobAnswer::Skip;
  JobControl* control = nullptr;

  void Totals(const JobTotals& t) override {
    std::lock_guard lock(mutex_);
    totals = t;
    heard.push_back("totals");
    stateAtTotals = control ? control->State() : JobState::NotStarted;
  }
  void ItemStarted(const JobItem&) override { Hear("start"); }
  void ItemProgress(const JobItem&, std::uint64_t, std::uint64_t) override { Hear("bytes"); }
  JobAnswer AskOnError(const JobError&) override {
    std::lock_guard lock(mutex_);
    heard.push_back("ask");
    stateWhileAsked = control ? control->State() : JobState::NotStarted;
    return answer;
  }
  std::vector<std::string> Heard() {
    std::lock_guard lock(mutex_);
    return heard;
  }

  JobTotals totals;
  JobState stateAtTotals = JobState::NotStarted;
  JobState stateWhileAsked = JobState::NotStarted;

 private:
  void Hear(const char* what) {
    std::lock_guard lock(mutex_);
    heard.push_back(what);
  }
  std::mutex mutex_;
  std::vector<std::string> heard;
};

class JobStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.WriteFile('C', "SRC/B/a.txt", std::string(1000, 'a'));
    drives_.WriteFile('C', "SRC/B/sub/b.txt", std::string(234, 'b'));
    drives_.MakeDir('C', "SRC/B/empty");
    drives_.WriteFile('C', "SRC/one.txt", std::string(10, '1'));
    drives_.WriteFile('C', "OUTSIDE/big.bin", std::string(5000, 'x'));
    fs::create_symlink(drives_.Native('C', "OUTSIDE"), drives_.Native('C', "SRC/B/dirlink"));
    drives_.MakeDir('C', "DST");
  }
  testing_support::TempDrives drives_{"C"};
};

// The totals come once, before the first item starts, while the job is still Expanding: every
// file below a directory item (a link counts as itself, what it names not at all) and their bytes.
TEST_F(JobStateTest, TheTotalsComeBeforeTheFirstByte) {
  struct Case {
    const char* what;
    JobKind kind;
    std::function<void(FileJob&)> options;
    std::uint64_t files;
  } cases[] = {
      {"copy", JobKind::Copy, [](FileJob& job) { CopyMoveOptions o; o.expandDirectories = true; job.SetOptions(o); }, 4},
      {"delete", JobKind::Delete,
       [](FileJob& job) { DeleteOptions o; o.expandDirectories = true; o.forcedDelete = true; job.SetOptions(o); }, 4},
      {"branch walk", JobKind::Delete,
       [](FileJob& job) { DeleteOptions o; o.branchWalk = true; o.forcedDelete = true; job.SetOptions(o); }, 4},
      {"attributes", JobKind::Attributes, [](FileJob&) {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(drives_.Native('C', "SRC"));
    fs::remove_all(drives_.Native('C', "DST"));
    fs::remove_all(drives_.Native('C', "OUTSIDE"));
    SetUp();
    FileJob job;
    job.kind = c.kind;
    job.target = "C:\\DST";
    job.items = {Item("C:\\SRC\\B"), Item("C:\\SRC\\one.txt", 10)};
    c.options(job);
    const std::uint64_t link = fs::read_symlink(drives_.Native('C', "SRC/B/dirlink")).string().size();
    OrderObserver observer;
    JobControl control;
    observer.control = &control;
    RunFileJob(job, observer, control);
    const std::vector<std::string> heard = observer.Heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "totals");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "totals"), 1);
    EXPECT_EQ(observer.stateAtTotals, JobState::Expanding);
    EXPECT_EQ(observer.totals.items, 2u);
    // a.txt, sub/b.txt, dirlink and one.txt; the directory item alone for a change.
    EXPECT_EQ(observer.totals.files, c.files);
    if (c.kind == JobKind::Attributes) {
      EXPECT_EQ(observer.totals.bytes, 10u) << "the sizes the caller gave";
    } else {
      EXPECT_GE(observer.totals.bytes, 1244u);
      EXPECT_LE(observer.totals.bytes, 1244u + link) << "the link's own size at most, never what it names";
    }
    EXPECT_EQ(control.State(), JobState::Finished);
  }
}

// A move that renames a directory whole does not walk its tree first: the directory counts as
// one file of unknown size. Onto a directory that is there it merges, so the tree is listed.
TEST_F(JobStateTest, AMoveRenamedWholeIsNotWalkedFirst) {
  for (bool targetThere : {false, true}) {
    SCOPED_TRACE(targetThere ? "target there" : "target free");
    fs::remove_all(drives_.Native('C', "SRC"));
    fs::remove_all(drives_.Native('C', "DST"));
    fs::remove_all(drives_.Native('C', "OUTSIDE"));
    SetUp();
    if (targetThere) drives_.MakeDir('C', "DST/B");
    FileJob job;
    job.kind = JobKind::Move;
    job.target = "C:\\DST";
    job.items = {Item("C:\\SRC\\B"), Item("C:\\SRC\\one.txt", 10)};
    CopyMoveOptions options;
    options.expandDirectories = true;
    job.SetOptions(options);
    OrderObserver observer;
    JobControl control;
    observer.control = &control;
    const JobSummary summary = RunFileJob(job, observer, control);
    EXPECT_EQ(summary.done, 2u);
    EXPECT_EQ(observer.totals.files, targetThere ? 4u : 2u);
    EXPECT_EQ(observer.totals.exact, targetThere);
    EXPECT_EQ(fs::file_size(drives_.Native('C', "DST/B/sub/b.txt")), 234u);
    EXPECT_FALSE(fs::exists(drives_.Native('C', "SRC/B")));
  }
}

// Every state as a listener on the worker hears it: a pause waited out, a question answered
// Cancel, the stop, the end. The listener may act on the control itself.
TEST_F(JobStateTest, AListenerHearsEveryStateInItsOrder) {
  drives_.WriteFile('C', "SRC/two.txt", "2");
  drives_.WriteFile('C', "DST/two.txt", "there");
  drives_.WriteFile('C', "SRC/three.txt", "3");
  FileJob job;
  job.kind = JobKind::Copy;
  job.target = "C:\\DST";
  job.items = {Item("C:\\SRC\\one.txt"), Item("C:\\SRC\\two.txt"), Item("C:\\SRC\\three.txt")};
  auto control = std::make_shared<JobControl>();
  auto observer = std::make_shared<OrderObserver>();
  observer->control = control.get();
  observer->answer = JobAnswer::Cancel;
  std::mutex mutex;
  std::vector<JobState> states;
  const int id = control->AddListener([&, control = control.get()](JobState state) {
    {
      std::lock_guard lock(mutex);
      states.push_back(state);
    }
    if (state == JobState::Paused) control->Continue();
  });
  EXPECT_TRUE(control->Busy()) << "not started is not idle";
  control->Pause();  // honoured after the first file
  ASSERT_TRUE(StartFileJob(job, observer, control));
  ASSERT_TRUE(control->WaitUntilFinished(20000));
  ASSERT_TRUE(testing_support::WaitUntil([] { return WaitForWorkers(0); }));
  control->RemoveListener(id);
  control->Cancel();  // heard by no one
  std::lock_guard lock(mutex);
  EXPECT_EQ(states, (std::vector<JobState>{JobState::Expanding, JobState::Running, JobState::Paused, JobState::Running,
                                           JobState::WaitingForAnswer, JobState::Cancelling, JobState::Finished}));
  EXPECT_EQ(observer->stateWhileAsked, JobState::WaitingForAnswer);
  EXPECT_FALSE(control->Busy());
  EXPECT_FALSE(fs::exists(drives_.Native('C', "DST/three.txt"))) << "stopped at the question";
}

// A job that never ran is not waited for forever; a cancel before the start is heard.
TEST_F(JobStateTest, CancelBeforeTheStartAndAWaitWithATimeLimit) {
  JobControl control;
  std::vector<JobState> states;
  control.AddListener([&](JobState state) { states.push_back(state); });
  EXPECT_FALSE(control.WaitUntilFinished(10));
  control.Cancel();
  FileJob job;
  job.items = {Item("C:\\SRC\\one.txt")};
  job.target = "C:\\DST";
  OrderObserver observer;
  EXPECT_EQ(RunFileJob(job, observer, control).done, 0u);
  EXPECT_TRUE(control.WaitUntilFinished(0));
  EXPECT_EQ(states, (std::vector<JobState>{JobState::Cancelling, JobState::Finished}));
  EXPECT_FALSE(fs::exists(drives_.Native('C', "DST/one.txt")));
}

}  // namespace
