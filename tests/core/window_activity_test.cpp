// A file window's activity: busy while the control of what runs on it is, whatever that is (a
// real file job on a worker, a worker of its own); one at a time, the next waiting on the state.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "core/delete_runner.h"
#include "core/file_job.h"
#include "core/file_window_data.h"
#include "core/job_engine.h"
#include "core/window_activity.h"
#include "support/temp_drives.h"

namespace {

constexpr USHORT kOwnKind = 0x70;

// Pauses the job at its first item.
class PausingObserver : public FileJobObserver {
 public:
  explicit PausingObserver(JobControl& control) : control_(control) {}
  void ItemStarted(const JobItem&) override {
    if (!pausedOnce_) control_.Pause();
    pausedOnce_ = true;
  }
  JobAnswer AskOnError(const JobError&) override { return JobAnswer::Skip; }

 private:
  JobControl& control_;
  bool pausedOnce_ = false;
};

// The window's kind follows the job's control: busy before it starts (a dialog open), as it
// expands, runs and pauses, idle the moment the control is Finished; no one clears a mark.
TEST(WindowActivity, BusyFollowsTheRunningJob) {
  testing_support::TempDrives drives{"C"};
  drives.WriteFile('C', "A/one.txt", "1");
  drives.WriteFile('C', "A/two.txt", "22");
  FileWindowData window{};
  auto control = std::make_shared<JobControl>();
  ASSERT_EQ(window.activity.TryBegin(OP_DELETE, control), control);
  EXPECT_EQ(window.activity.Kind(), OP_DELETE) << "a job not started yet holds the window";

  std::mutex mutex;
  std::vector<std::pair<JobState, USHORT>> seen;  // each state with the window's kind then
  std::promise<void> paused;
  const int listener = control->AddListener([&](JobState state) {
    std::lock_guard lock(mutex);
    seen.emplace_back(state, window.activity.Kind());
    if (state == JobState::Paused) paused.set_value();
  });
  FileJob job;
  job.kind = JobKind::Delete;
  DeleteOptions options;
  options.forcedDelete = true;
  job.SetOptions(options);
  for (const char* name : {"C:\\A\\one.txt", "C:\\A\\two.txt"}) job.items.push_back(JobItem{name});
  ASSERT_TRUE(StartFileJob(job, std::make_shared<PausingObserver>(*control), control));
  paused.get_future().wait();
  EXPECT_EQ(window.activity.Kind(), OP_DELETE) << "busy while paused";
  control->Continue();
  control->WaitUntilFinished();
  // The worker tells Finished after the wait has woken: the removal waits for that telling, so
  // the listener never runs on this test's ended frame.
  control->RemoveListener(listener);

  EXPECT_FALSE(window.activity.Busy());
  EXPECT_EQ(window.activity.RunningControl(), nullptr);
  std::lock_guard lock(mutex);
  ASSERT_GE(seen.size(), 4u);  // Expanding, Running, Paused, Running, Finished
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i].second, OP_DELETE) << JobStateName(seen[i].first);
  EXPECT_EQ(seen.back(), std::make_pair(JobState::Finished, USHORT(0)));
}

// One activity at a time: a second is refused while the first runs, or waits on its state and
// takes the window once it has finished; an activity of the caller's own ends with its hold.
TEST(WindowActivity, ASecondActivityRefusedOrWaitsForTheFirst) {
  FileWindowData window{};
  std::shared_ptr<JobControl> first = window.activity.TryBegin(OP_COPY);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(window.activity.TryBegin(OP_MOVE), nullptr);
  EXPECT_EQ(window.activity.TryBegin(OP_COPY, std::make_shared<JobControl>()), nullptr);
  EXPECT_EQ(window.activity.TryBegin(OP_COPY, first), first) << "its own job takes the window it set up";

  auto second = std::async(std::launch::async, [&] {
    ActivityHold hold(window.activity.BeginWhenIdle(kOwnKind));
    return window.activity.Kind();
  });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
      << "the second waits while the first runs";
  EXPECT_EQ(window.activity.Kind(), OP_COPY);
  first->Finish();
  EXPECT_EQ(second.get(), kOwnKind);
  EXPECT_EQ(window.activity.Kind(), 0) << "the hold's end frees the window";
}

}  // namespace
