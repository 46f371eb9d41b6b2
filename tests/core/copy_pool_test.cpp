// The copy job with several files in flight at once, on real files: the questions come in the
// order given and nothing after a question appears before its answer, a pause and a stop hold
// the files after the one told, a copy killed half-way leaves no partial file, and the count of
// a large job is exact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/copy_move_runner.h"
#include "core/file_job.h"
#include "core/job_engine.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;

constexpr int kThreads = 4;

std::string Drive(const std::string& relative) {
  std::string path = "C:\\" + relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%04d", i);
  return name;
}

std::string Content(int i) { return std::string(3000 + i % 7, static_cast<char>('a' + i % 26)); }

// The names in a directory (the copy's own temporary names would show here).
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The child of the kill test: when started with the variable, it copies the directories named
// in it and never returns to the tests (the parent kills it half-way).
struct CopyChild {
  CopyChild() {
    const char* from = std::getenv("CORVALIN_TEST_COPY_CHILD");
    if (!from) return;
    FileJob job;
    job.kind = JobKind::Copy;
    job.target = "C:\\DST";
    JobItem item;
    item.path = from;
    job.items.push_back(item);
    CopyMoveOptions options;
    options.expandDirectories = true;
    job.SetOptions(options);
    struct Quiet : FileJobObserver {
      JobAnswer AskOnError(const JobError&) override { return JobAnswer::Cancel; }
    } observer;
    JobControl control;
    RunFileJob(job, observer, control);
    _exit(0);
  }
} g_copyChild;

class CopyPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* own = std::getenv("CORVALIN_COPY_THREADS");
    if (own) oldThreads_ = own;
    setenv("CORVALIN_COPY_THREADS", std::to_string(kThreads).c_str(), 1);
  }
  void TearDown() override {
    if (oldThreads_.empty())
      unsetenv("CORVALIN_COPY_THREADS");
    else
      setenv("CORVALIN_COPY_THREADS", oldThreads_.c_str(), 1);
  }
  std::string Native(const std::string& relative) const { return drives_.Native('C', relative); }

  // count files f0000 ... in SRC, and an empty DST; the job copies them as items given.
  FileJob Files(int count) {
    for (int i = 0; i < count; ++i) drives_.WriteFile('C', "SRC/" + Name(i), Content(i));
    drives_.MakeDir('C', "DST");
    FileJob job;
    job.kind = JobKind::Copy;
    job.target = Drive("DST");
    for (int i = 0; i < count; ++i) {
      JobItem item;
      item.path = Drive("SRC/" + Name(i));
      item.size = Content(i).size();
      job.items.push_back(item);
    }
    return job;
  }

  testing_support::TempDrives drives_{"C"};
  std::string oldThreads_;
};

// Answers from a script; at each question and each pause it notes which files are in the target.
struct Watcher : FileJobObserver {
  std::function<std::set<std::string>()> present;
  std::deque<JobAnswer> answers;
  std::vector<std::string> asked;
  std::vector<std::set<std::string>> presentAtQuestion, presentAtPause;
  std::vector<std::string> done;  // names told done, in order
  std::vector<ItemOutcome> outcomes;
  std::function<void(std::size_t)> afterItem;
  std::function<void(int)> onPause;
  int pauses = 0;
  JobSummary summary;

  void ItemDone(const JobItem& item, ItemOutcome outcome) override {
    done.push_back(NamePart(item.path));
    outcomes.push_back(outcome);
    if (afterItem) afterItem(done.size());
  }
  JobAnswer AskOnError(const JobError& error) override {
    asked.push_back(NamePart(error.item.path));
    presentAtQuestion.push_back(present());
    if (answers.empty()) return JobAnswer::Skip;
    const JobAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Paused() override {
    presentAtPause.push_back(present());
    if (onPause) onPause(++pauses);
  }
  void Finished(const JobSummary& s) override { summary = s; }
};

TEST_F(CopyPoolTest, QuestionsComeInOrderAndNothingAfterOneAppearsBeforeItsAnswer) {
  FileJob job = Files(120);
  // Targets in the way (asked before the copy starts) and sources gone (found by the copy).
  for (int i : {7, 40, 90}) drives_.WriteFile('C', "DST/" + Name(i), "old");
  for (int i : {20, 65}) fs::remove(Native("SRC/" + Name(i)));
  const std::set<std::string> before = Names(Native("DST"));
  Watcher watcher;
  watcher.present = [&] { return Names(Native("DST")); };
  watcher.answers = {JobAnswer::Skip, JobAnswer::Skip, JobAnswer::Replace, JobAnswer::Skip, JobAnswer::Cancel};
  JobControl control;
  const JobSummary summary = RunFileJob(job, watcher, control);

  EXPECT_EQ(watcher.asked, (std::vector<std::string>{Name(7), Name(20), Name(40), Name(65), Name(90)}));
  ASSERT_EQ(watcher.presentAtQuestion.size(), watcher.asked.size());
  for (std::size_t q = 0; q < watcher.asked.size(); ++q) {
    std::vector<std::string> after;
    for (const std::string& name : watcher.presentAtQuestion[q])
      if (!before.count(name) && name > watcher.asked[q]) after.push_back(name);
    EXPECT_EQ(after, std::vector<std::string>{}) << "copied while the question about " << watcher.asked[q] << " was open";
  }
  // Told in the order given, each once, up to the cancelled one.
  std::vector<std::string> expected;
  for (int i = 0; i <= 90; ++i) expected.push_back(Name(i));
  EXPECT_EQ(watcher.done, expected);
  EXPECT_TRUE(summary.cancelled);
  EXPECT_EQ(summary.done, 91u - 5u + 1u) << "the replaced one counts, the skipped ones and the cancelled one do not";
  const std::set<std::string> after = Names(Native("DST"));
  for (int i = 0; i < 120; ++i) {
    SCOPED_TRACE(Name(i));
    const bool there = after.count(Name(i)) > 0;
    if (i == 20 || i == 65 || i > 90) {
      EXPECT_FALSE(there);
    } else {
      ASSERT_TRUE(there);
      EXPECT_EQ(ReadAll(Native("DST/" + Name(i))), i == 7 || i == 90 ? "old" : Content(i));
    }
  }
}

// A move across file systems goes by copy and removal on the pool: a source goes only once its
// copy has its name, and a question holds the files after it in both places.
TEST_F(CopyPoolTest, AMoveAcrossFileSystemsRemovesEachSourceOnlyAfterItsCopy) {
  testing_support::TmpfsMount tmpfs(Native("OTHER"), "64m");
  if (!tmpfs.ok()) GTEST_SKIP() << "a second file system needs a tmpfs mount (root)";
  for (int i = 0; i < 80; ++i) drives_.WriteFile('C', "OTHER/" + Name(i), Content(i));
  drives_.MakeDir('C', "DST");
  fs::remove(Native("OTHER/" + Name(30)));
  FileJob job;
  job.kind = JobKind::Move;
  job.target = Drive("DST");
  for (int i = 0; i < 80; ++i) {
    JobItem item;
    item.path = Drive("OTHER/" + Name(i));
    item.size = Content(i).size();
    job.items.push_back(item);
  }
  Watcher watcher;
  std::set<std::string> sourcesAtQuestion;
  watcher.present = [&] {
    sourcesAtQuestion = Names(Native("OTHER"));
    return Names(Native("DST"));
  };
  JobControl control;
  const JobSummary summary = RunFileJob(job, watcher, control);

  EXPECT_EQ(watcher.asked, std::vector<std::string>{Name(30)});
  ASSERT_EQ(watcher.presentAtQuestion.size(), 1u);
  for (int i = 31; i < 80; ++i) {
    EXPECT_FALSE(watcher.presentAtQuestion[0].count(Name(i))) << Name(i) << " moved while the question was open";
    EXPECT_TRUE(sourcesAtQuestion.count(Name(i))) << Name(i) << " gone while the question was open";
  }
  EXPECT_EQ(summary.done, 79u);
  EXPECT_TRUE(Names(Native("OTHER")).empty());
  const std::set<std::string> moved = Names(Native("DST"));
  EXPECT_EQ(moved.size(), 79u);
  for (const std::string& name : moved) EXPECT_EQ(ReadAll(Native("DST/" + name)), Content(std::stoi(name.substr(1))));
}

// Files complete when the pause was asked for may be in the target untold; they are told (and
// counted) when the job goes on or stops. After the request each thread finishes at most the
// file it is on, and nothing completes while the job is paused.
TEST_F(CopyPoolTest, APauseAndAStopHoldTheFilesAfterTheOneTold) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop at the second pause" : "continue at both");
    std::error_code ec;
    fs::remove_all(Native("DST"), ec);
    FileJob job = Files(300);
    Watcher watcher;
    watcher.present = [&] { return Names(Native("DST")); };
    JobControl control;
    // Pauses asked for while files are told (many are in flight then).
    std::vector<std::set<std::string>> presentAtRequest;
    watcher.afterItem = [&](std::size_t count) {
      if (count != 50 && count != 170) return;
      control.Pause();
      presentAtRequest.push_back(watcher.present());
    };
    std::vector<std::size_t> doneAtPause;
    watcher.onPause = [&](int pause) {
      doneAtPause.push_back(watcher.done.size());
      // The pool is held: nothing appears while the pause lasts.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_EQ(watcher.present(), watcher.presentAtPause.back()) << "pause " << pause;
      if (stop && pause == 2)
        control.Cancel();
      else
        control.Continue();
    };
    const JobSummary summary = RunFileJob(job, watcher, control);

    EXPECT_EQ(doneAtPause, (std::vector<std::size_t>{50, 170})) << "each pause right after the file told";
    ASSERT_EQ(watcher.presentAtPause.size(), 2u);
    ASSERT_EQ(presentAtRequest.size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
      std::size_t laterThanRequest = 0;
      for (const std::string& name : watcher.presentAtPause[p]) laterThanRequest += !presentAtRequest[p].count(name);
      EXPECT_LE(laterThanRequest, std::size_t(kThreads)) << "completed after pause " << p + 1 << " was asked for";
    }
    const std::set<std::string> after = Names(Native("DST"));
    EXPECT_EQ(summary.cancelled, stop);
    if (stop)
      EXPECT_EQ(after, watcher.presentAtPause[1]) << "nothing after the stop, no temporary name";
    else
      EXPECT_EQ(after.size(), 300u);
    EXPECT_EQ(summary.done, after.size()) << "every file there is counted, and only those";
    for (int i = 0; i < 300; ++i) {
      if (after.count(Name(i))) {
        EXPECT_EQ(ReadAll(Native("DST/" + Name(i))), Content(i)) << Name(i);
      }
    }
  }
}

TEST_F(CopyPoolTest, ACopyKilledHalfWayLeavesOnlyWholeFiles) {
  // Files large enough that the kill finds several copies in the middle of their data.
  const std::string data(256 * 1024, 'k');
  for (int d = 0; d < 4; ++d)
    for (int i = 0; i < 150; ++i) drives_.WriteFile('C', "SRC/T/d" + std::to_string(d) + "/" + Name(i), data + Name(i));
  drives_.MakeDir('C', "DST");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("CORVALIN_TEST_COPY_CHILD", Drive("SRC/T").c_str(), 1);
    execl("/proc/self/exe", "copy_child", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Killed once the copy is well under way.
  auto copied = [&] {
    std::size_t count = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Native("DST"), ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
      count += it->is_regular_file();
    return count;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (copied() < 100 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended before the kill: " << status;
  const std::size_t found = copied();
  EXPECT_GE(found, 100u);
  EXPECT_LT(found, 600u) << "killed half-way";
  for (auto it = fs::recursive_directory_iterator(Native("DST")); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory()) continue;
    const std::string name = it->path().filename().string();
    ASSERT_EQ(name.size(), 5u) << "a name that is not the source's: " << it->path();
    EXPECT_EQ(ReadAll(it->path().string()), data + name) << it->path();
  }
}

TEST_F(CopyPoolTest, TheCountOfALargeTreeIsExact) {
  // 100,000 files in ten directories; on a tmpfs where one can be mounted (faster to make).
  testing_support::TmpfsMount tmpfs(Native("BIG"), "1g");
  constexpr int kDirs = 10, kEach = 10000;
  for (int d = 0; d < kDirs; ++d) {
    const std::string dir = Native("BIG/SRC/d" + std::to_string(d));
    fs::create_directories(dir);
    for (int i = 0; i < kEach; ++i) {
      const std::string path = dir + "/" + Name(i);
      FILE* file = std::fopen(path.c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fputc('x', file);
      std::fclose(file);
    }
  }
  drives_.MakeDir('C', "BIG/DST");
  FileJob job;
  job.kind = JobKind::Copy;
  job.target = Drive("BIG/DST");
  for (int d = 0; d < kDirs; ++d) {
    JobItem item;
    item.path = Drive("BIG/SRC/d" + std::to_string(d));
    job.items.push_back(item);
  }
  CopyMoveOptions options;
  options.expandDirectories = true;
  job.SetOptions(options);

  struct Counter : FileJobObserver {
    JobTotals totals;
    std::set<std::string> copied;
    std::size_t told = 0, progressCalls = 0;
    ULONG lastProgress = 0;
    void Totals(const JobTotals& t) override { totals = t; }
    void ItemDone(const JobItem& item, ItemOutcome outcome) override {
      if (!item.expanded) return;
      ++told;
      if (outcome == ItemOutcome::Copied && NamePart(item.path).size() == 5) copied.insert(item.path);
    }
    void Progress(ULONG done, ULONG) override {
      ++progressCalls;
      lastProgress = done;
    }
    JobAnswer AskOnError(const JobError&) override { return JobAnswer::Cancel; }
  } counter;
  JobControl control;
  const JobSummary summary = RunFileJob(job, counter, control);

  EXPECT_EQ(counter.totals.files, std::uint64_t(kDirs) * kEach);
  EXPECT_EQ(counter.copied.size(), std::size_t(kDirs) * kEach) << "each file told copied once";
  EXPECT_EQ(counter.told, std::size_t(kDirs) * (kEach + 0)) << "and nothing told twice";
  EXPECT_EQ(summary.done, ULONG(kDirs));
  EXPECT_EQ(counter.lastProgress, ULONG(kDirs));
  EXPECT_EQ(counter.progressCalls, std::size_t(kDirs));
  std::size_t onDisk = 0;
  for (auto it = fs::recursive_directory_iterator(Native("BIG/DST")); it != fs::recursive_directory_iterator(); ++it)
    onDisk += it->is_regular_file();
  EXPECT_EQ(onDisk, std::size_t(kDirs) * kEach);
}

}  // namespace
