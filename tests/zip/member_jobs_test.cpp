// The viewer's member jobs run without a window, on archives the real zip made, through the job
// path (RunFileJob with the runners the archive floor hands in).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/program_directory.h"
#include "support/temp_drives.h"
#include "zip/archive_actions.h"
#include "zip/archiver.h"
#include "zip/archive_formats.h"
#include "zip/library_members.h"
#include "zip/member_jobs.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDrives;

// Runs extract, unpack, delete and repack jobs through RunFileJob on small archives in a temporary
// drive, and checks each against what the observer recorded and what is on disk or in the archive
// afterwards. Every run pairs a fresh JobControl with a Recorder that refers to it, so counts and
// pauses do not carry over. The pause tests put the job on its own thread, wait for the pause,
// cancel or continue through the control, and join before reading the summary. Within a test the
// blocks share one archive, so their order matters.
constexpr const char* kZip = "/usr/bin/zip";
constexpr const char* kUnzip = "/usr/bin/unzip";

// Records what the job said; can pause its control at a count, and answers the question as set.
class Recorder : public MemberJobObserver {
 public:
  explicit Recorder(JobControl& control) : control_(control) {}
  // Pauses at the first count that reaches pauseAt. Later counts stay above that mark, so without
  // pausedOnce the job would pause again right after Continue. Pause() is called with mutex_ held,
  // so it must not call back into this observer on the same thread.
  void Progress(ULONG done, ULONG total) override {
    std::lock_guard lock(mutex_);
    counts.push_back(done);
    this->total = total;
    if (pauseAt && done >= pauseAt && !pausedOnce) {
      pausedOnce = true;
      control_.Pause();
    }
  }
  void Paused() override {
    std::lock_guard lock(mutex_);
    paused = true;
    changed_.notify_all();
  }
  JobAnswer AskOnError(const JobError& error) override {
    ++asked;
    askedCode = error.code;
    return answer;
  }
  void ArchiverFailed(const JobItem*, const std::string& text, bool warning) override {
    std::lock_guard lock(mutex_);
    (warning ? warnings : failures).push_back(text);
  }
  void Unpacked(const MemberCopy& made) override { copy = made; }
  void RepackEnded(RepackEnd end) override { repacked = end; }
  // Wakes the waiter too, so a job that ends without pausing fails WaitPaused at once instead of
  // after its 20 seconds.
  void Finished(const JobSummary& summary) override {
    std::lock_guard lock(mutex_);
    finished = summary;
    ended = true;
    changed_.notify_all();
  }
  // False on a timeout and also when the job ended unpaused; the final test of paused still runs
  // under the lock.
  bool WaitPaused() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return paused || ended; }) && paused;
  }
  // Takes the lock because the job's thread may be appending to counts while the test reads; 0
  // means nothing has been reported yet.
  ULONG LastCount() {
    std::lock_guard lock(mutex_);
    return counts.empty() ? 0 : counts.back();
  }

  // Zero turns the automatic pause off.
  ULONG pauseAt = 0;
  JobAnswer answer = JobAnswer::Skip;
  std::atomic<int> asked{0};
  // Starts at a value other than NO_ERROR, so finding NO_ERROR later proves the question arrived
  // with that code.
  APIRET askedCode = 1;
  std::vector<ULONG> counts;
  ULONG total = 0;
  std::vector<std::string> warnings, failures;
  MemberCopy copy;
  // Starts at an end that no case expects, so a job that never reports its repack cannot pass by
  // default.
  RepackEnd repacked = RepackEnd::Failed;
  JobSummary finished;
  bool ended = false;

 private:
  // Held by reference: the control has to be declared before the recorder and outlive it.
  JobControl& control_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool paused = false;
  bool pausedOnce = false;
};

class MemberJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallMemberJobs();
    drives_.MakeDir('C', "SRC");
    drives_.MakeDir('C', "OUT");
    drives_.MakeDir('C', "WORKDIR");
  }
  // The real zip over `count` files m0000.txt ... in C:\SRC, as C:\a.zip.
  void MakeArchive(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      char name[16];
      // Four padded digits make alphabetical order the same as numeric order, so the sorted list
      // from Members() can be compared directly with members_.
      std::snprintf(name, sizeof name, "m%04d.txt", i);
      names.push_back(name);
      drives_.WriteFile('C', std::string("SRC/") + name, std::string(name) + "\n");
    }
    ArchiverRun run;
    run.program = kZip;
    // With -@ zip takes the names from its input, which the feed below supplies; they are
    // relative, hence the working directory SRC.
    run.arguments = {"-q", "-nw", drives_.Native('C', "a.zip"), "-@"};
    run.workingDirectory = drives_.Native('C', "SRC");
    std::size_t next = 0;
    // Hands over names in batches of about 16 KB. Each takes 10 bytes with its line end, so 1500
    // names make 15000 bytes and fit in one call. A call that has no names left and finds the
    // buffer empty returns false, which ends the input.
    run.feed = [&](std::string& more) {
      while (next < names.size() && more.size() < 16384) more += names[next++] + "\n";
      return !more.empty();
    };
    ASSERT_FALSE(RunArchiver(run).Failed());
    members_ = names;
  }
  std::vector<std::string> Members() {
    std::vector<std::string> names;
    ArchiverRun run;
    run.program = kUnzip;
    run.arguments = {"-Z1", drives_.Native('C', "a.zip")};
    run.line = [&](std::string_view line) { names.emplace_back(line); };
    EXPECT_FALSE(RunArchiver(run).Failed());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::shared_ptr<MemberJobOptions> Options(const char* program) {
    auto options = std::make_shared<MemberJobOptions>();
    options->program = program;
    options->archive = "C:\\a.zip";
    options->workDirectory = "C:\\WORKDIR";
    return options;
  }
  // Looks into subdirectories because unpacked copies lie in a directory of their own below
  // WORKDIR; directories themselves are not counted.
  std::size_t FilesIn(const std::string& relative) {
    std::size_t found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(drives_.Native('C', relative)))
      if (entry.is_regular_file()) ++found;
    return found;
  }
  TempDrives drives_{"C"};
  std::vector<std::string> members_;
};

TEST_F(MemberJobsTest, EachKindRunsOnTheJobPathAndCountsToItsTotal) {
  MakeArchive(30);
  const std::vector<std::string> some(members_.begin(), members_.begin() + 10);
  {
    JobControl control;
    Recorder seen(control);
    RunFileJob(MemberJob(JobKind::Extract, some, Options(kUnzip), "C:\\OUT"), seen, control);
    EXPECT_EQ(seen.finished.done, 10u);
    EXPECT_EQ(seen.counts.back(), 10u);
    EXPECT_TRUE(std::is_sorted(seen.counts.begin(), seen.counts.end()));
    EXPECT_EQ(FilesIn("OUT"), 10u);
    EXPECT_TRUE(seen.failures.empty());
  }
  {
    JobControl control;
    Recorder seen(control);
    auto options = Options(kUnzip);
    // The empty member list asks for the whole archive and so carries no number of its own;
    // expected supplies the 30.
    options->expected = 30;
    RunFileJob(MemberJob(JobKind::Unpack, {}, options), seen, control);
    EXPECT_EQ(seen.finished.done, 30u);
    EXPECT_EQ(seen.counts.back(), 30u);
    ASSERT_FALSE(seen.copy.directory.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(drives_.Native(seen.copy.directory)), fs::directory_iterator()), 30);
  }
  {
    JobControl control;
    Recorder seen(control);
    RunFileJob(MemberJob(JobKind::MemberDelete, some, Options(kZip)), seen, control);
    EXPECT_EQ(seen.finished.done, 10u);
    EXPECT_EQ(seen.counts.back(), 10u);
    // Members m0000 to m0009 are gone, leaving the 20 from m0010 on.
    EXPECT_EQ(Members(), std::vector<std::string>(members_.begin() + 10, members_.end()));
  }
  {
    // A member that is not there: nothing unpacked, said in words.
    JobControl control;
    Recorder seen(control);
    auto options = Options(kUnzip);
    options->prefix = "browse-";
    // Relies on the delete block above, which has already taken m0000.txt out of the archive.
    RunFileJob(MemberJob(JobKind::Unpack, {"m0000.txt"}, options), seen, control);
    EXPECT_EQ(seen.finished.done, 0u);
    EXPECT_FALSE(seen.failures.empty());
  }
}

// A pause holds the archiver mid-way (the count stands still); Continue lets it end, a stop
// ends it with what it had not reached left out, and a stopped delete leaves the archive whole.
TEST_F(MemberJobsTest, PauseAndStopMidWayOnManyMembers) {
  MakeArchive(1500);
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "continue");
    // The first round leaves 1500 files here; without clearing them the count after the stopped
    // round could not be below 1500.
    fs::remove_all(drives_.Native('C', "OUT"));
    drives_.MakeDir('C', "OUT");
    JobControl control;
    Recorder seen(control);
    seen.pauseAt = 20;
    std::thread job([&] { RunFileJob(MemberJob(JobKind::Extract, members_, Options(kUnzip), "C:\\OUT"), seen, control); });
    ASSERT_TRUE(seen.WaitPaused());
    const ULONG held = seen.LastCount();
    // More members may be reported before the pause takes hold, so the count is at least 20 rather
    // than exactly 20.
    EXPECT_GE(held, 20u);
    EXPECT_LT(held, 1500u);
    // Gives an archiver that was not really held time to report more members, which the next check
    // would catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(seen.LastCount(), held);
    if (stop) control.Cancel();
    else control.Continue();
    job.join();
    EXPECT_EQ(seen.finished.cancelled, stop);
    if (stop) {
      EXPECT_LT(seen.finished.done, 1500u);
      // Files that unzip wrote before the stop may remain, so only an upper limit is checked.
      EXPECT_LT(FilesIn("OUT"), 1500u);
    } else {
      EXPECT_EQ(seen.finished.done, 1500u);
      EXPECT_EQ(FilesIn("OUT"), 1500u);
    }
  }
  // The stopped round comes first because it needs all 1500 members still there; the continued one
  // deletes every one of them.
  for (bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "delete stopped" : "delete continued");
    JobControl control;
    Recorder seen(control);
    control.Pause();  // taken before zip has read a name
    std::thread job([&] { RunFileJob(MemberJob(JobKind::MemberDelete, members_, Options(kZip)), seen, control); });
    ASSERT_TRUE(seen.WaitPaused());
    if (stop) control.Cancel();
    else control.Continue();
    job.join();
    EXPECT_EQ(seen.finished.cancelled, stop);
    if (stop) {
      EXPECT_EQ(Members(), members_);
      EXPECT_TRUE(seen.failures.empty());  // a stop is no failure
    } else {
      EXPECT_EQ(seen.finished.done, 1500u);
    }
  }
}

// An edited copy is packed only when the question, asked through the observer, says so.
TEST_F(MemberJobsTest, TheRepackQuestionIsAnsweredThroughTheObserver) {
  MakeArchive(3);
  MemberCopy copy;
  ASSERT_TRUE(UnpackMember(kUnzip, "C:\\a.zip", "m0001.txt", "C:\\WORKDIR", "edit-", copy).done);
  {
    std::ofstream out(drives_.Native(copy.path), std::ios::trunc);
    out << "edited\n";
  }
  // The cases run in sequence on one archive and one edited copy: two refusals leave the old
  // member, the third packs the edit, and the fourth then finds nothing to pack and does not ask.
  const struct {
    bool ask;
    JobAnswer answer;
    RepackEnd end;
    int asked;
  } cases[] = {
      {true, JobAnswer::Skip, RepackEnd::Declined, 1},
      {true, JobAnswer::Cancel, RepackEnd::Declined, 1},
      {true, JobAnswer::Replace, RepackEnd::Packed, 1},
      {false, JobAnswer::Skip, RepackEnd::Unchanged, 0},  // the copy was packed: no change left
  };
  for (const auto& c : cases) {
    JobControl control;
    Recorder seen(control);
    seen.answer = c.answer;
    auto options = Options(kZip);
    options->copy = copy;
    options->askFirst = c.ask;
    RunFileJob(MemberJob(JobKind::Repack, {}, options), seen, control);
    EXPECT_EQ(seen.asked.load(), c.asked);
    if (c.asked) {
      EXPECT_EQ(seen.askedCode, NO_ERROR);
    }
    EXPECT_EQ(seen.repacked, c.end);
    ArchiverRun run;
    run.program = kUnzip;
    run.arguments = {"-p", drives_.Native('C', "a.zip"), "m0001.txt"};
    std::string text;
    // Lines come without their ends, so the packed "edited\n" is compared as "edited".
    run.line = [&](std::string_view line) { text += line; };
    ASSERT_FALSE(RunArchiver(run).Failed());
    EXPECT_EQ(text, c.end == RepackEnd::Declined ? "m0001.txt" : "edited");
    // The stamp still describes the file as first unpacked. Taking a new one here is what lets the
    // next case see the copy as unchanged.
    if (c.end == RepackEnd::Packed) {
      // What is packed now is the copy's state.
      ASSERT_EQ(platform::StampRegularFile(copy.path.c_str(), copy.stamp), NO_ERROR);
    }
  }
}

}  // namespace

// A tar (by its content, under any name) takes the same job path through libarchive, with no
// archiver at all: extract, unpack of one member and of all, pause and stop; a delete without a
// writer for the kind is refused and leaves the archive as it was.
TEST_F(MemberJobsTest, ATarRunsTheSameKindsWithoutAnArchiver) {
  std::vector<std::string> names;
  for (int i = 0; i < 1500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%04d.txt", i);
    names.push_back(name);
    drives_.WriteFile('C', std::string("SRC/") + name, std::string(name) + "\n");
  }
  const std::string make = "cd '" + drives_.Native('C', "SRC") + "' && tar -czf ../a.bin m*.txt";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // Builds new options for each run, since some blocks set expected or prefix on theirs. The empty
  // program name means there is no archiver to fall back on.
  auto options = [&] {
    auto made = Options("");
    made->archive = "C:\\a.bin";
    return made;
  };
  const std::vector<std::string> some(names.begin(), names.begin() + 10);
  {
    JobControl control;
    Recorder seen(control);
    RunFileJob(MemberJob(JobKind::Extract, some, options(), "C:\\OUT"), seen, control);
    EXPECT_EQ(seen.finished.done, 10u);
    EXPECT_EQ(seen.counts.back(), 10u);
    EXPECT_EQ(FilesIn("OUT"), 10u);
    EXPECT_TRUE(seen.failures.empty());
  }
  {
    JobControl control;
    Recorder seen(control);
    auto all = options();
    all->expected = 1500;
    RunFileJob(MemberJob(JobKind::Unpack, {}, all), seen, control);
    EXPECT_EQ(seen.finished.done, 1500u);
    ASSERT_FALSE(seen.copy.directory.empty());
    // Must be counted before the next block, which unpacks one more file below WORKDIR.
    EXPECT_EQ(FilesIn("WORKDIR"), 1500u);
  }
  {
    JobControl control;
    Recorder seen(control);
    auto one = options();
    one->prefix = "browse-";
    RunFileJob(MemberJob(JobKind::Unpack, {"m0007.txt"}, one), seen, control);
    EXPECT_EQ(seen.finished.done, 1u);
    std::ifstream in(drives_.Native(seen.copy.path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "m0007.txt");
  }
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "continue");
    // On the first round this also removes the ten files left by the extract at the top of the
    // test.
    fs::remove_all(drives_.Native('C', "OUT"));
    drives_.MakeDir('C', "OUT");
    JobControl control;
    Recorder seen(control);
    seen.pauseAt = 20;
    std::thread job([&] { RunFileJob(MemberJob(JobKind::Extract, names, options(), "C:\\OUT"), seen, control); });
    ASSERT_TRUE(seen.WaitPaused());
    const ULONG held = seen.LastCount();
    EXPECT_LT(held, 1500u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(seen.LastCount(), held);
    if (stop) control.Cancel();
    else control.Continue();
    job.join();
    EXPECT_EQ(seen.finished.cancelled, stop);
    // A stopped extract places nothing: the run's private directory goes whole.
    EXPECT_EQ(FilesIn("OUT"), stop ? 0u : 1500u);
    // The summary counts members that reached the target, so it is 0 after a stop although at
    // least 20 were reported as progress.
    EXPECT_EQ(seen.finished.done, stop ? 0u : 1500u);
  }
  {
    // Without a writer of the kind the archive is read-only.
    SetArchiveWriter({});
    const auto before = fs::file_size(drives_.Native('C', "a.bin"));
    JobControl control;
    Recorder seen(control);
    RunFileJob(MemberJob(JobKind::MemberDelete, some, options()), seen, control);
    // Puts the writer back before the checks, because a failing ASSERT returns at once and would
    // leave later tests without one; the next block needs it too.
    InstallArchiveRewrite();
    EXPECT_EQ(seen.finished.done, 0u);
    ASSERT_FALSE(seen.failures.empty());
    EXPECT_NE(seen.failures.front().find("read-only"), std::string::npos) << seen.failures.front();
    EXPECT_EQ(fs::file_size(drives_.Native('C', "a.bin")), before);
  }
  {
    // The program's writer rewrites it without them, on the same job.
    JobControl control;
    Recorder seen(control);
    RunFileJob(MemberJob(JobKind::MemberDelete, some, options()), seen, control);
    EXPECT_EQ(seen.finished.done, 10u);
    EXPECT_TRUE(seen.failures.empty());
    // The count goes through a file because std::system returns only a status, and for this pipe
    // that is the status of wc. If bsdtar could not read the archive, it would show as a wrong
    // count, not as a failed command. Expected are 1500 - 10 = 1490 lines, one per member.
    const std::string list = "bsdtar -tf '" + drives_.Native('C', "a.bin") + "' | wc -l > '" +
                             drives_.Native('C', "count.txt") + "'";
    ASSERT_EQ(std::system(list.c_str()), 0);
    std::ifstream count(drives_.Native('C', "count.txt"));
    int members = 0;
    count >> members;
    EXPECT_EQ(members, 1490);
  }
}
