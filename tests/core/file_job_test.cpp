// The file job engine on real files without a window: the questions it asks and what each
// answer does, pause and cancel on a real worker, and the expand stage over directory trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/change_runner.h"
#include "core/copy_move_runner.h"
#include "core/delete_runner.h"
#include "core/file_job.h"
#include "core/job_engine.h"
#include "core/worker.h"
#include "platform/dos.h"
#include "platform/dos_copy.h"
#include "support/fs_scratch.h"
#include "support/temp_drives.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WaitUntil;

// One question as the engine put it. The field order matters, because the case tables and
// AskOnError fill it by position: code, then whether the target exists, whether the file is
// read-only, whether just the removal failed.
struct Asked {
  std::string path;
  APIRET code;
  bool targetExists, readOnly, removalOnly;
};

// Answers from a script (Skip once it runs out) and keeps everything it was told.
class ScriptedObserver : public FileJobObserver {
 public:
  // Used up from the front, one answer per question, so the order here must follow the order in
  // which the items fail.
  std::deque<JobAnswer> answers;
  std::vector<Asked> asked;
  // The lock covers done and tags, so DoneCount can be called during a run. The lists asked,
  // targets, sources and progress are filled without it; read those after the job has ended.
  std::vector<std::pair<std::string, ItemOutcome>> done;  // expanded items too
  std::vector<const void*> tags;                          // of every item told done
  std::vector<std::string> targets, sources;
  std::vector<ULONG> progress;
  // Runs on the worker after each item told done (with the count so far).
  std::function<void(std::size_t)> afterItem;

  void ItemDone(const JobItem& item, ItemOutcome outcome) override {
    std::size_t count;
    {
      // The count is taken under the lock but afterItem runs after it is released. The mutex is
      // not recursive, so a callback that called DoneCount with the lock held would block itself.
      std::lock_guard lock(mutex_);
      done.emplace_back(item.path, outcome);
      tags.push_back(item.tag);
      count = done.size();
    }
    if (afterItem) afterItem(count);
  }
  void Progress(ULONG count, ULONG) override { progress.push_back(count); }
  JobAnswer AskOnError(const JobError& error) override {
    asked.push_back({error.item.path, error.code, error.targetExists, error.readOnly, error.removalOnly});
    if (answers.empty()) return JobAnswer::Skip;
    const JobAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Paused() override {
    std::lock_guard lock(mutex_);
    ++pauses_;
    // Keeps the count as it was at this pause, overwritten by the next one. A test can compare it
    // later with DoneCount to see whether the worker moved on.
    doneAtPause_ = done.size();
    changed_.notify_all();
  }
  void DirectoriesChanged(const std::vector<std::string>& t, const std::vector<std::string>& s) override {
    targets = t;
    sources = s;
  }
  void Finished(const JobSummary& s) override {
    std::lock_guard lock(mutex_);
    // The summary is stored before finished_ is set, both under the lock, so a test that returns
    // from WaitForFinish with true can read the summary directly.
    summary = s;
    finished_ = true;
    changed_.notify_all();
  }

  // The worker's side is reached through these only (a real thread runs the job).
  bool WaitForPause(int count) {
    std::unique_lock lock(mutex_);
    // A job that ends also wakes the wait, so one that never pauses fails at once instead of after
    // 20 seconds. The second test of pauses_ then tells a real pause from an early end; it still
    // runs under the lock, which wait_for holds again on return.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return pauses_ >= count || finished_; }) &&
           pauses_ >= count;
  }
  bool WaitForFinish() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return finished_; });
  }
  std::size_t DoneAtPause() {
    std::lock_guard lock(mutex_);
    return doneAtPause_;
  }
  std::size_t DoneCount() {
    std::lock_guard lock(mutex_);
    return done.size();
  }

  JobSummary summary;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int pauses_ = 0;
  std::size_t doneAtPause_ = 0;
  bool finished_ = false;
};

// Gives each test a temporary drive C and two names for a file on it: Native for the host's own
// file calls, Drive for what the job engine and the Dos calls take. Tests prepare and check
// through the host path, so the result does not rest on the engine's own reading.
class FileJobTest : public ::testing::Test {
 public:  // the case tables set their files up through the fixture
  std::string Native(const std::string& relative) const { return drives_.Native('C', relative); }
  void Write(const std::string& relative, const std::string& content) { drives_.WriteFile('C', relative, content); }
  static std::string Drive(const std::string& relative) {
    // Turns "SRC/a" into "C:\SRC\a". Expected paths are built through this too, so they match what
    // the observer was told character by character.
    std::string path = "C:\\" + relative;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  static JobItem Item(const std::string& relative, const void* tag = nullptr) {
    JobItem item;
    item.path = Drive(relative);
    item.tag = tag;
    return item;
  }
  static void SetReadOnly(const std::string& relative) {
    FILESTATUS3 status{};
    status.attrFile = FILE_READONLY;
    // A fatal assertion needs a function returning void, and it leaves just this helper: the test
    // that called it runs on with the failure recorded.
    ASSERT_EQ(DosSetPathInfo(Drive(relative).c_str(), FIL_STANDARD, &status, sizeof status, 0), 0u) << relative;
  }
  // Every entry below a directory: files by content, links by their target, directories as "/".
  std::map<std::string, std::string> Tree(const std::string& relative) const {
    std::map<std::string, std::string> tree;
    const fs::path root = Native(relative);
    // A missing directory gives the same empty map as an empty one. The delete case relies on
    // this, as it never makes DST; where the difference matters, the tests ask fs::exists as well.
    if (!fs::exists(root)) return tree;
    // The iterator does not descend into linked directories by default, so what lies behind a link
    // is not listed as part of the tree.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string rel = it->path().lexically_relative(root).string();
      // The link test must come first: is_directory follows links, so a link to a directory would
      // be listed as "/" and a copy that turned it into a real directory would go unnoticed.
      if (it->is_symlink())
        tree[rel] = "->" + fs::read_symlink(it->path()).string();
      else if (it->is_directory())
        tree[rel] = "/";
      else
        tree[rel] = ReadAll(it->path().string());
    }
    return tree;
  }

  // Public with the rest, as the setup functions in the case tables call MakeDir on it directly.
  testing_support::TempDrives drives_{"C"};
};

// --- questions and answers ---

TEST_F(FileJobTest, EachCauseAsksAndEachAnswerDoesWhatItSays) {
  // One row is one whole job. The outcomes stand in item order and end where a Cancel ended the
  // job, so they can be fewer than the items; done counts the successful ones alone.
  struct Case {
    const char* what;
    JobKind kind;
    std::function<void(FileJobTest&)> setup;
    std::vector<std::string> items;  // below SRC
    std::deque<JobAnswer> answers;
    bool replaceExisting, forced;
    std::vector<Asked> asked;  // paths below C:\SRC
    std::vector<ItemOutcome> outcomes;
    ULONG done;
    bool cancelled;
    std::map<std::string, std::string> dst;  // DST afterwards
  };
  // An existing target and a read-only file both arrive with this code. The flags targetExists and
  // readOnly are what tells the two questions apart.
  const APIRET denied = ERROR_ACCESS_DENIED;
  // The same three names on both sides with different text: "new a" in DST means the copy went
  // through, "old a" means the target was left alone.
  auto existing = [](FileJobTest& t) {
    for (const char* n : {"a", "b", "c"}) {
      t.Write(std::string("SRC/") + n, std::string("new ") + n);
      t.Write(std::string("DST/") + n, std::string("old ") + n);
    }
  };
  // Replace and RemoveReadOnly hold for one file, so the next one asks again, while ReplaceAll
  // covers the rest of the job. Where Replace cannot help, as with the vanished source, the item
  // ends as Failed without a second question and the job goes on to "z". Cancel marks the asked
  // item Failed and tells nothing about those after it.
  const Case cases[] = {
      {"existing target, Replace then Skip then Cancel", JobKind::Copy, existing, {"a", "b", "c"},
       {JobAnswer::Replace, JobAnswer::Skip, JobAnswer::Cancel}, false, false,
       {{"a", denied, true, false, false}, {"b", denied, true, false, false}, {"c", denied, true, false, false}},
       {ItemOutcome::Copied, ItemOutcome::Skipped, ItemOutcome::Failed}, 1, true,
       {{"a", "new a"}, {"b", "old b"}, {"c", "old c"}}},
      {"existing target, ReplaceAll asks once", JobKind::Copy, existing, {"a", "b", "c"}, {JobAnswer::ReplaceAll},
       false, false, {{"a", denied, true, false, false}},
       {ItemOutcome::Copied, ItemOutcome::Copied, ItemOutcome::Copied}, 3, false,
       {{"a", "new a"}, {"b", "new b"}, {"c", "new c"}}},
      {"replace existing asks nothing", JobKind::Copy, existing, {"a", "b"}, {}, true, false, {},
       {ItemOutcome::Copied, ItemOutcome::Copied}, 2, false, {{"a", "new a"}, {"b", "new b"}, {"c", "old c"}}},
      {"Cancel at the first file moves nothing more", JobKind::Move, existing, {"a", "b"}, {JobAnswer::Cancel},
       false, false, {{"a", denied, true, false, false}}, {ItemOutcome::Failed}, 0, true,
       {{"a", "old a"}, {"b", "old b"}, {"c", "old c"}}},
      {"vanished source", JobKind::Copy, [](FileJobTest& t) { t.Write("SRC/z", "z"); t.drives_.MakeDir('C', "DST"); },
       {"gone", "z"}, {JobAnswer::Replace}, false, false, {{"gone", ERROR_FILE_NOT_FOUND, false, false, false}},
       {ItemOutcome::Failed, ItemOutcome::Copied}, 1, false, {{"z", "z"}}},
      {"same file through a hard link", JobKind::Move,
       [](FileJobTest& t) {
         // Both names lead to the same data, so Replace must not clear the target to make room for
         // the source. The expected DST still holds "one".
         t.Write("SRC/same", "one");
         t.drives_.MakeDir('C', "DST");
         fs::create_hard_link(t.Native("SRC/same"), t.Native("DST/same"));
       },
       {"same"}, {JobAnswer::Replace}, false, false, {{"same", ERROR_SAME_FILE, true, false, false}},
       {ItemOutcome::Failed}, 0, false, {{"same", "one"}}},
      {"read-only delete, RemoveReadOnly then Skip", JobKind::Delete,
       [](FileJobTest& t) {
         // The content equals the name, which the check of SRC after the delete uses. "w" is
         // writable and goes without a question, even after "ro2" was skipped.
         for (const char* n : {"ro", "ro2", "w"}) t.Write(std::string("SRC/") + n, n);
         SetReadOnly("SRC/ro");
         SetReadOnly("SRC/ro2");
       },
       {"ro", "ro2", "w"}, {JobAnswer::RemoveReadOnly, JobAnswer::Skip}, false, true,
       {{"ro", denied, false, true, false}, {"ro2", denied, false, true, false}},
       {ItemOutcome::Deleted, ItemOutcome::Skipped, ItemOutcome::Deleted}, 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one drive, so leftovers of the row before would raise questions this row does
    // not expect. Removing a directory that is not there is no error.
    fs::remove_all(Native("SRC"));
    fs::remove_all(Native("DST"));
    c.setup(*this);
    FileJob job;
    job.kind = c.kind;
    // Set for a delete as well, where it has no effect: the checks below expect that no target
    // directory is reported.
    job.target = Drive("DST");
    CopyMoveOptions copy;
    copy.replaceExisting = c.replaceExisting;
    DeleteOptions remove;
    remove.forcedDelete = c.forced;
    c.kind == JobKind::Delete ? job.SetOptions(remove) : job.SetOptions(copy);
    for (const std::string& name : c.items) job.items.push_back(Item("SRC/" + name));
    ScriptedObserver observer;
    observer.answers = c.answers;
    JobControl control;
    const JobSummary summary = RunFileJob(job, observer, control);

    // Fatal, because the loop below indexes both lists by the expected size.
    ASSERT_EQ(observer.asked.size(), c.asked.size());
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
      EXPECT_EQ(observer.asked[i].path, Drive("SRC/" + c.asked[i].path));
      EXPECT_EQ(observer.asked[i].code, c.asked[i].code) << c.asked[i].path;
      EXPECT_EQ(observer.asked[i].targetExists, c.asked[i].targetExists) << c.asked[i].path;
      EXPECT_EQ(observer.asked[i].readOnly, c.asked[i].readOnly) << c.asked[i].path;
      EXPECT_FALSE(observer.asked[i].removalOnly);
    }
    ASSERT_EQ(observer.done.size(), c.outcomes.size());
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) EXPECT_EQ(observer.done[i].second, c.outcomes[i]) << i;
    EXPECT_EQ(summary.done, c.done);
    // The total counts the items handed in, even when a Cancel kept some from being reached: the
    // cancelled move has total 2 and done 0.
    EXPECT_EQ(summary.total, static_cast<ULONG>(c.items.size()));
    EXPECT_EQ(summary.cancelled, c.cancelled);
    EXPECT_EQ(observer.summary.done, summary.done) << "Finished hears the same summary";
    // Progress comes once for each item counted as done, not for each one told: the first row
    // tells three outcomes but has a single progress call.
    EXPECT_EQ(observer.progress.size(), c.done);
    std::map<std::string, std::string> dst = Tree("DST");
    EXPECT_EQ(dst, c.dst);
    if (c.kind == JobKind::Delete) {
      // Written for the one Delete row in the table. Another Delete row would need an expectation
      // of its own.
      EXPECT_EQ(Tree("SRC"), (std::map<std::string, std::string>{{"ro2", "ro2"}}));
      EXPECT_EQ(observer.sources, (std::vector<std::string>{Drive("SRC")}));
      EXPECT_TRUE(observer.targets.empty());
    } else {
      EXPECT_EQ(observer.targets.front(), Drive("DST"));
    }
  }
}

// Attribute and date changes ask nothing back: a failure is told once and the job goes on; only
// Cancel stops it. A file that vanished was not changed: it is told, never counted.
TEST_F(FileJobTest, AttributeAndDateChangesTellFailuresAndGoOn) {
  Write("SRC/a", "a");
  Write("SRC/b", "b");
  // A relative link to "a" beside it. The two kinds treat it differently: setting attributes on it
  // is expected to fail with ERROR_NOT_SUPPORTED, while setting its date succeeds.
  ASSERT_EQ(::symlink("a", Native("SRC/link").c_str()), 0);
  // Here the asked paths are full drive paths, not names below SRC as in the table of the test
  // above. An empty answer list means Skip each time; a filled one means Cancel, and the check of
  // summary.cancelled relies on that.
  struct Case {
    JobKind kind;
    std::deque<JobAnswer> answers;
    std::vector<ItemOutcome> outcomes;  // a, link, gone, b
    std::vector<Asked> asked;
    ULONG done;
  } cases[] = {
      {JobKind::Attributes, {},
       {ItemOutcome::Changed, ItemOutcome::Failed, ItemOutcome::Failed, ItemOutcome::Changed},
       {{Drive("SRC/link"), ERROR_NOT_SUPPORTED, false, false, false},
        {Drive("SRC/gone"), ERROR_FILE_NOT_FOUND, false, false, false}}, 2},
      {JobKind::DateTime, {},
       {ItemOutcome::Changed, ItemOutcome::Changed, ItemOutcome::Failed, ItemOutcome::Changed},
       {{Drive("SRC/gone"), ERROR_FILE_NOT_FOUND, false, false, false}}, 3},
      {JobKind::Attributes, {JobAnswer::Cancel}, {ItemOutcome::Changed, ItemOutcome::Failed}, 
       {{Drive("SRC/link"), ERROR_NOT_SUPPORTED, false, false, false}}, 1},
  };
  // The files are not rebuilt between the rows. The last row is cancelled at the link, before it
  // gets to "b", so what is checked on "b" after the loop comes from the first two rows.
  for (const Case& c : cases) {
    FileJob job;
    job.kind = c.kind;
    for (const char* name : {"SRC/a", "SRC/link", "SRC/gone", "SRC/b"}) job.items.push_back(Item(name));
    ChangeOptions change;
    change.setAttributes = FILE_ARCHIVED;
    change.lastWrite = {1994, 3, 15, 10, 20, 59};
    job.SetOptions(change);
    ScriptedObserver observer;
    observer.answers = c.answers;
    JobControl control;
    const JobSummary summary = RunFileJob(job, observer, control);
    std::vector<ItemOutcome> outcomes;
    for (const auto& [path, outcome] : observer.done) outcomes.push_back(outcome);
    EXPECT_EQ(outcomes, c.outcomes);
    ASSERT_EQ(observer.asked.size(), c.asked.size());
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
      EXPECT_EQ(observer.asked[i].path, c.asked[i].path);
      EXPECT_EQ(observer.asked[i].code, c.asked[i].code);
    }
    EXPECT_EQ(summary.done, c.done);
    // Four items also in the cancelled row, where the last two are never tried.
    EXPECT_EQ(summary.total, 4u);
    EXPECT_EQ(summary.cancelled, !c.answers.empty());
  }
  FILESTATUS3 status{};
  ASSERT_EQ(DosQueryPathInfo(Drive("SRC/b").c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR);
  EXPECT_EQ(status.attrFile, static_cast<ULONG>(FILE_ARCHIVED));
  // The year is stored as an offset from 1980, so 1994 is held as 14. Seconds are left unchecked:
  // the time field keeps them in steps of two and cannot hold 59.
  EXPECT_EQ(status.fdateLastWrite.year + 1980, 1994);
  EXPECT_EQ(status.ftimeLastWrite.minutes, 20);
}

// SRC and SHM are different file systems, so the move has to copy and then remove. The copy into
// the tmpfs works, the removal from the read-only mount does not, which leaves the file in both
// places.
TEST_F(FileJobTest, AMoveWhoseSourceCannotGoAsksAboutTheRemovalAndKeepsBoth) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "read-only bind and tmpfs mounts need root";
  Write("SRC/a", "keep a");
  drives_.MakeDir('C', "SHM");
  testing_support::TmpfsMount shm(Native("SHM"), "1m");
  // Mounted after SRC/a was written, since nothing can be created below it from here on.
  testing_support::ReadOnlyBind ro(Native("SRC"));
  if (!shm.ok() || !ro.ok()) GTEST_SKIP() << "mounts are not allowed here";
  FileJob job;
  job.kind = JobKind::Move;
  job.target = Drive("SHM");
  job.items.push_back(Item("SRC/a"));
  ScriptedObserver observer;
  // Replace makes the engine try again, and the removal fails again. A second question would be
  // answered with Skip by the empty script, so it would show in the size of asked.
  observer.answers = {JobAnswer::Replace};
  JobControl control;
  const JobSummary summary = RunFileJob(job, observer, control);
  ASSERT_EQ(observer.asked.size(), 1u) << "the retry's second failure is not asked about";
  EXPECT_TRUE(observer.asked[0].removalOnly);
  EXPECT_FALSE(observer.asked[0].targetExists) << "the cause is the removal's, not an existing target";
  // The data did arrive in SHM, but a move whose source stays is not counted as done.
  EXPECT_EQ(summary.done, 0u);
  EXPECT_EQ(ReadAll(Native("SRC/a")), "keep a");
  EXPECT_EQ(ReadAll(Native("SHM/a")), "keep a");
}

// --- pause, continue and cancel on a worker ---

// A copy of SRC\f0 .. SRC\f<count - 1> into an empty DST.
FileJob CopyOfFiles(FileJobTest& t, int count) {
  // DST is emptied so that a second call meets no existing targets, whose questions would disturb
  // the pause counts. With the error code the removal does not throw.
  std::error_code ec;
  fs::remove_all(t.Native("DST"), ec);
  t.drives_.MakeDir('C', "DST");
  // The kind is not set here: the job relies on the default of FileJob being a copy.
  FileJob job;
  job.target = FileJobTest::Drive("DST");
  for (int i = 0; i < count; ++i) {
    const std::string name = "SRC/f" + std::to_string(i);
    // Sources left by an earlier call are used again. Each file is 100 times one letter: f0 holds
    // "a", f1 holds "b".
    if (!fs::exists(t.Native(name))) t.Write(name, std::string(100, char('a' + i)));
    job.items.push_back(FileJobTest::Item(name));
  }
  return job;
}

// Runs the same six files twice. The continue run pauses after files 1 and 4 and ends with 6 done;
// the cancel run is stopped in the first pause and ends with 1.
TEST_F(FileJobTest, PauseWaitsOnTheWorkerUntilContinueOrCancel) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "continue");
    FileJob job = CopyOfFiles(*this, 6);
    auto observer = std::make_shared<ScriptedObserver>();
    auto control = std::make_shared<JobControl>();
    // The second request comes while the fourth file is done, as a press during the run would.
    observer->afterItem = [control = control.get()](std::size_t count) {
      // This runs inside ItemDone on the worker, before the engine gets to the next file, so the
      // second pause falls at exactly 4 whatever the timing. The cancel run never gets this far.
      if (count == 4) control->Pause();
    };
    control->Pause();  // asked for before the first file: honoured after it
    ASSERT_TRUE(StartFileJob(job, observer, control));
    ASSERT_TRUE(observer->WaitForPause(1));
    EXPECT_EQ(observer->DoneAtPause(), 1u);
    EXPECT_EQ(observer->DoneCount(), 1u) << "the worker waits";
    // The request stays set for as long as the job waits, so it can be read as the paused state.
    EXPECT_TRUE(control->PauseRequested());
    if (cancel) {
      // Cancel alone has to wake the waiting worker; no Continue is given first.
      control->Cancel();
    } else {
      control->Continue();
      ASSERT_TRUE(observer->WaitForPause(2));
      EXPECT_EQ(observer->DoneAtPause(), 4u);
      control->Continue();
    }
    ASSERT_TRUE(observer->WaitForFinish());
    // Finished is called while the worker still exists. The next round deletes DST, so the worker
    // has to be gone before that.
    ASSERT_TRUE(WaitUntil([] { return WaitForWorkers(0); }));
    EXPECT_EQ(observer->summary.cancelled, cancel);
    EXPECT_EQ(observer->summary.done, cancel ? 1u : 6u);
    EXPECT_EQ(Tree("DST").size(), cancel ? 1u : 6u);
  }
}

// One large file: the worker pauses and stops in the middle of its data. A tmpfs copies through
// copy_file_range in chunks (it cannot clone), so the progress comes more than once.
TEST_F(FileJobTest, ALargeFilePausesAndAbortsInTheMiddleOfItsData) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "the tmpfs mount needs root";
  // Room for the 48 MiB source and a full copy of it, 96 MiB together.
  testing_support::TmpfsMount tmpfs(Native("BIG"), "160m");
  if (!tmpfs.ok()) GTEST_SKIP() << "mounts are not allowed here";
  // 48 << 20 is 50331648 bytes, large enough to be copied in several chunks.
  std::string data(48 << 20, '\0');
  // Marks the first byte of each 4096-byte page with its number plus one, cut to a byte: page 0
  // gets 1, page 1 gets 2, page 255 gets 0 and page 256 starts again at 1. A chunk lost or written
  // twice around the pause would then show.
  for (std::size_t i = 0; i < data.size(); i += 4096) data[i] = static_cast<char>(i / 4096 + 1);
  Write("BIG/SRC/big.bin", data);
  drives_.MakeDir('C', "BIG/DST");

  // Asks for a pause at the first chunk; when paused, continues or aborts.
  struct MidFile : ScriptedObserver {
    // Must be set before the run, as the first chunk already uses it.
    JobControl* control = nullptr;
    bool abort = false;
    std::vector<std::uint64_t> seen;
    std::uint64_t pausedAt = 0;
    void ItemProgress(const JobItem&, std::uint64_t done, std::uint64_t size) override {
      EXPECT_EQ(size, std::uint64_t(48) << 20);
      seen.push_back(done);
      // Just the first chunk asks. With a request at each chunk the job would stop again after
      // every Continue.
      if (seen.size() == 1) control->Pause();
    }
    void Paused() override {
      // The base class still has to count the pause, as overriding would otherwise drop it.
      ScriptedObserver::Paused();
      pausedAt = seen.empty() ? 0 : seen.back();
      // RunFileJob works on the test's own thread, so no one else could end the wait. The decision
      // is made inside this call, and the engine has to notice it when the call returns.
      abort ? control->Cancel() : control->Continue();
    }
  };
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "pause, then continue");
    FileJob job;
    job.kind = JobKind::Copy;
    job.items = {Item("BIG/SRC/big.bin")};
    job.target = Drive("BIG/DST");
    JobControl control;
    MidFile observer;
    observer.control = &control;
    observer.abort = abort;
    const JobSummary summary = RunFileJob(job, observer, control);

    ASSERT_FALSE(observer.seen.empty());
    EXPECT_GT(observer.pausedAt, 0u);
    EXPECT_LT(observer.pausedAt, std::uint64_t(48) << 20) << "paused inside the file";
    EXPECT_TRUE(observer.asked.empty()) << "an abort asks nothing";
    EXPECT_EQ(summary.cancelled, abort);
    EXPECT_EQ(summary.done, abort ? 0u : 1u);
    if (abort) {
      // Tree also lists hidden names, so a temporary file left in DST by the aborted copy would be
      // found here.
      EXPECT_TRUE(Tree("BIG/DST").empty()) << "no partial file, no temporary";
    } else {
      EXPECT_GT(observer.seen.size(), 1u);
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 48 MiB strings on a
      // mismatch.
      EXPECT_TRUE(ReadAll(Native("BIG/DST/big.bin")) == data) << "the whole file after the pause";
      // Clears the target for the abort round, which would otherwise stop with a question about an
      // existing file.
      fs::remove(Native("BIG/DST/big.bin"));
    }
    EXPECT_TRUE(ReadAll(Native("BIG/SRC/big.bin")) == data) << "the source is untouched";
  }
}

// CancelFileJobs is not given the job's control, so it has to reach running jobs by itself, even
// one that is waiting in a pause. The test waits for that pause first, so exactly one file is done
// when the cancel comes.
TEST_F(FileJobTest, ClosingTheProgramCancelsAPausedJob) {
  FileJob job = CopyOfFiles(*this, 3);
  auto observer = std::make_shared<ScriptedObserver>();
  auto control = std::make_shared<JobControl>();
  control->Pause();
  ASSERT_TRUE(StartFileJob(job, observer, control));
  ASSERT_TRUE(observer->WaitForPause(1));
  CancelFileJobs();
  ASSERT_TRUE(observer->WaitForFinish());
  EXPECT_TRUE(observer->summary.cancelled);
  EXPECT_EQ(observer->summary.done, 1u);
  ASSERT_TRUE(WaitUntil([] { return WaitForWorkers(0); }));
}

// --- the expand stage ---

class ExpandTest : public FileJobTest {
 protected:
  // A branch with a nested directory, an empty one, hidden names, links to a file and to a
  // directory outside the branch.
  void MakeBranch() {
    Write("SRC/B/top.txt", "top");
    Write("SRC/B/.hidden", "h");
    // The length is given because the text starts with a zero byte, at which a plain string
    // literal would end: three control bytes and "binary" make 9.
    Write("SRC/B/sub/deep/d.bin", std::string("\0\1\2binary", 9));
    Write("SRC/B/sub/s.txt", "s");
    drives_.MakeDir('C', "SRC/B/empty");
    Write("OUTSIDE/keep.txt", "outside");
    // A relative link, which also resolves inside a copy; the one to OUTSIDE is absolute.
    // create_symlink throws if the name exists, so a test may call this again only after SRC/B is
    // gone.
    fs::create_symlink("top.txt", Native("SRC/B/filelink"));
    fs::create_symlink(Native("OUTSIDE"), Native("SRC/B/dirlink"));
    drives_.MakeDir('C', "DST");
  }
  FileJob Job(JobKind kind, const std::string& target = "DST") {
    FileJob job;
    job.kind = kind;
    job.target = Drive(target);
    // The option type has to fit the kind. Both sets switch on expandDirectories, without which
    // the branch would not be taken apart into its entries.
    if (kind == JobKind::Delete) {
      DeleteOptions options;
      options.expandDirectories = true;
      options.forcedDelete = true;
      job.SetOptions(options);
    } else {
      CopyMoveOptions options;
      options.expandDirectories = true;
      job.SetOptions(options);
    }
    // The whole branch is a single item. Its tag lets a test see that the entries found below it
    // are reported under the same item.
    job.items.push_back(Item("SRC/B", &tag_));
    return job;
  }
  // Its value is never read; its address serves as the tag.
  int tag_ = 0;
};

TEST_F(ExpandTest, CopyMakesTheTreeAndCopiesLinksAsLinks) {
  MakeBranch();
  // Nine entries: top.txt, .hidden, filelink, dirlink, empty, sub, sub/s.txt, sub/deep and
  // sub/deep/d.bin. With the item itself the observer is told of ten.
  const auto before = Tree("SRC/B");
  ScriptedObserver observer;
  JobControl control;
  const JobSummary summary = RunFileJob(Job(JobKind::Copy), observer, control);
  EXPECT_TRUE(observer.asked.empty());
  // The summary counts the items of the job, not the entries expanded from them.
  EXPECT_EQ(summary.done, 1u);
  EXPECT_EQ(Tree("DST/B"), before) << "the same tree, the same bytes";
  EXPECT_EQ(Tree("SRC/B"), before);
  EXPECT_TRUE(fs::is_symlink(Native("DST/B/dirlink")));
  EXPECT_EQ(Tree("OUTSIDE"), (std::map<std::string, std::string>{{"keep.txt", "outside"}}));
  // Every entry was told, with the item's tag, and the item itself last.
  EXPECT_EQ(observer.done.size(), before.size() + 1);
  for (const void* tag : observer.tags) EXPECT_EQ(tag, &tag_);
  EXPECT_EQ(observer.done.back(), std::make_pair(Drive("SRC/B"), ItemOutcome::Copied));
  for (const char* made : {"DST/B", "DST/B/sub", "DST/B/sub/deep", "DST/B/empty"})
    EXPECT_NE(std::find(observer.targets.begin(), observer.targets.end(), Drive(made)), observer.targets.end()) << made;

  // Again onto the copy: each existing file asks; Skip goes on with the rest, the item stays
  // unfinished.
  Write("SRC/B/sub/new.txt", "new");
  ScriptedObserver again;
  JobControl control2;
  const JobSummary second = RunFileJob(Job(JobKind::Copy), again, control2);
  // The directories sub, sub/deep and empty exist in DST too but are merged without a question,
  // and new.txt has no counterpart there. That leaves six of the ten entries now in the branch.
  EXPECT_EQ(again.asked.size(), 6u) << "top, .hidden, filelink, dirlink, s.txt, d.bin";
  for (const Asked& a : again.asked) EXPECT_TRUE(a.targetExists) << a.path;
  EXPECT_EQ(ReadAll(Native("DST/B/sub/new.txt")), "new");
  // Even though new.txt was copied, one skipped entry is enough to keep the item from being
  // counted.
  EXPECT_EQ(second.done, 0u);
  EXPECT_EQ(again.done.back().second, ItemOutcome::Skipped);
}

// Covers both ways a branch can move: entry by entry when the target already has a directory of
// that name, and by one rename when it does not.
TEST_F(ExpandTest, MoveIntoAnExistingDirectoryMergesAndRemovesTheSource) {
  MakeBranch();
  const auto before = Tree("SRC/B");
  Write("DST/B/already.txt", "there");  // the rename cannot take the branch: it goes file by file
  ScriptedObserver observer;
  JobControl control;
  const JobSummary summary = RunFileJob(Job(JobKind::Move), observer, control);
  EXPECT_TRUE(observer.asked.empty());
  EXPECT_EQ(summary.done, 1u);
  // A merge must give the union: all that was in the source and the file that was there before.
  auto expected = before;
  expected["already.txt"] = "there";
  EXPECT_EQ(Tree("DST/B"), expected);
  EXPECT_FALSE(fs::exists(Native("SRC/B")));
  EXPECT_EQ(Tree("OUTSIDE"), (std::map<std::string, std::string>{{"keep.txt", "outside"}}));

  // Into a new place the rename takes it whole.
  Write("SRC/B/x", "x");
  ScriptedObserver whole;
  JobControl control2;
  // The failed attempt must leave SRC/B/x in place, because the move after it takes the same
  // branch once OTHER exists.
  EXPECT_EQ(RunFileJob(Job(JobKind::Move, "OTHER"), whole, control2).done, 0u) << "no such target directory";
  drives_.MakeDir('C', "OTHER");
  ScriptedObserver renamed;
  EXPECT_EQ(RunFileJob(Job(JobKind::Move, "OTHER"), renamed, control2).done, 1u);
  EXPECT_EQ(ReadAll(Native("OTHER/B/x")), "x");
  EXPECT_EQ(renamed.done.size(), 1u) << "a whole rename tells only the item";
}

TEST_F(ExpandTest, DeleteGoesFromTheFilesUpAndNeverIntoALinkedDirectory) {
  MakeBranch();
  SetReadOnly("SRC/B/sub/s.txt");
  // The order of the rows matters, as the branch is not rebuilt: Skip clears all but s.txt and the
  // two directories above it, and the second row starts from that rest.
  struct Case {
    JobAnswer answer;
    std::map<std::string, std::string> left;  // below SRC
    ItemOutcome outcome;
  } cases[] = {
      {JobAnswer::Skip, {{"B", "/"}, {"B/sub", "/"}, {"B/sub/s.txt", "s"}}, ItemOutcome::Skipped},
      {JobAnswer::RemoveReadOnly, {}, ItemOutcome::Deleted},
  };
  for (const Case& c : cases) {
    ScriptedObserver observer;
    observer.answers = {c.answer};
    JobControl control;
    RunFileJob(Job(JobKind::Delete), observer, control);
    ASSERT_EQ(observer.asked.size(), 1u);
    EXPECT_EQ(observer.asked[0].path, Drive("SRC/B/sub/s.txt"));
    EXPECT_TRUE(observer.asked[0].readOnly);
    EXPECT_EQ(Tree("SRC"), c.left);
    EXPECT_EQ(observer.done.back().second, c.outcome);
    EXPECT_EQ(Tree("OUTSIDE"), (std::map<std::string, std::string>{{"keep.txt", "outside"}}));
    // The second round has no entries below sub/deep any more, so the order can be checked in the
    // first one alone.
    if (c.answer != JobAnswer::Skip) continue;
    // The files went before the directories that held them.
    auto at = [&](const char* path) {
      // A path that was never told gives the size of the list, which counts as later than any real
      // position. The last check therefore makes sure that sub/deep was told at all, or the
      // comparison before it would prove nothing.
      for (std::size_t i = 0; i < observer.done.size(); ++i)
        if (observer.done[i].first == Drive(path)) return i;
      return observer.done.size();
    };
    EXPECT_LT(at("SRC/B/sub/deep/d.bin"), at("SRC/B/sub/deep"));
    EXPECT_LT(at("SRC/B/sub/deep"), observer.done.size());
  }
}

// The branch walk: the whole branch goes for good without a question, read-only files too; the
// directory confirmed must still be the one named; a cancel stops it part way.
TEST_F(ExpandTest, BranchWalkRemovesTheConfirmedBranchAndTellsWhatStayed) {
  // Takes both observer roles in one object, so the questions and the entries left behind can be
  // checked side by side.
  struct Stays : ScriptedObserver, BranchObserver {
    std::vector<std::pair<std::string, APIRET>> stayed;
    void Stayed(const std::string& path, APIRET code) override { stayed.emplace_back(path, code); }
  };
  MakeBranch();
  SetReadOnly("SRC/B/sub/s.txt");
  FileJob job = Job(JobKind::Delete);
  // Works on the options already made by Job, so expandDirectories and forcedDelete stay on beside
  // branchWalk.
  DeleteOptions walk = job.OptionsOf<DeleteOptions>();
  walk.branchWalk = true;
  job.SetOptions(walk);
  // Records which directory the name stands for now, as if the user had just confirmed it.
  ASSERT_EQ(platform::QueryFileIdentity(Drive("SRC/B").c_str(), job.items[0].identity), NO_ERROR);
  // Replaced after the question: nothing of the new one goes.
  fs::rename(Native("SRC/B"), Native("SRC/OLD"));
  // The path is the same as the confirmed one but the directory is another, so a check by name
  // alone would delete new.txt.
  Write("SRC/B/new.txt", "new");
  Stays replaced;
  JobControl control;
  EXPECT_EQ(RunFileJob(job, replaced, control).done, 0u);
  EXPECT_EQ(ReadAll(Native("SRC/B/new.txt")), "new");
  ASSERT_EQ(replaced.stayed.size(), 1u);
  // The refusal is told once, for the branch itself; its contents are not reported one by one.
  EXPECT_EQ(replaced.stayed[0], std::make_pair(Drive("SRC/B"), ERROR_PATH_NOT_FOUND));

  fs::remove_all(Native("SRC/B"));
  fs::rename(Native("SRC/OLD"), Native("SRC/B"));
  Stays observer;
  const JobSummary summary = RunFileJob(job, observer, control);
  EXPECT_EQ(summary.done, 1u);
  // The script is empty, so a question about the read-only s.txt would have been answered with
  // Skip and the branch would have stayed.
  EXPECT_TRUE(observer.asked.empty());
  EXPECT_TRUE(observer.stayed.empty());
  EXPECT_FALSE(fs::exists(Native("SRC/B")));
  EXPECT_EQ(Tree("OUTSIDE"), (std::map<std::string, std::string>{{"keep.txt", "outside"}}));
  EXPECT_EQ(observer.sources, std::vector<std::string>{Drive("SRC")});

  // Cancelled before it starts on the branch: everything stays.
  MakeBranch();
  // MakeBranch made a new directory, which the recorded identity would not fit. With it cleared,
  // the cancel is what keeps the branch, not the identity check.
  job.items[0].identity = {};
  Stays cancelled;
  JobControl stop;
  stop.Cancel();
  EXPECT_EQ(RunFileJob(job, cancelled, stop).done, 0u);
  EXPECT_TRUE(fs::exists(Native("SRC/B/top.txt")));
}

// A branch walk tells its count as it goes and asks about each entry that stays as it stays:
// Cancel stops it there, Skip goes on past it.
TEST_F(ExpandTest, BranchWalkCountsWhatGoesAndAsksAboutWhatStays) {
  struct Counting : ScriptedObserver, BranchObserver {
    std::vector<std::uint64_t> counts;
    std::vector<const void*> askedTags;
    std::vector<bool> askedExpanded;
    std::vector<std::string> stayed;
    void BranchProgress(const JobItem&, const platform::BranchTotals& removed) override {
      // Files and directories are added up so that the count can be compared with the entries
      // missing on disk.
      counts.push_back(removed.files + removed.directories);
    }
    JobAnswer AskOnError(const JobError& error) override {
      // Noted before the base class answers, since its list of questions keeps neither the tag nor
      // the expanded flag.
      askedTags.push_back(error.item.tag);
      askedExpanded.push_back(error.item.expanded);
      return ScriptedObserver::AskOnError(error);
    }
    void Stayed(const std::string& path, APIRET) override { stayed.push_back(path); }
  };
  // Thirty entries outside sub, which can be deleted and so give the count something to rise on.
  for (int i = 0; i < 30; ++i) Write("SRC/B/many/f" + std::to_string(i), "x");
  MakeBranch();
  // Bound after the branch is filled. From here nothing below sub can be removed, while the rest
  // of the branch still can.
  testing_support::ReadOnlyBind ro(Native("SRC/B/sub"));
  if (!ro.ok()) GTEST_SKIP() << "needs root for a read-only bind mount";
  FileJob job = Job(JobKind::Delete);
  DeleteOptions walk = job.OptionsOf<DeleteOptions>();
  walk.branchWalk = true;
  job.SetOptions(walk);
  auto entries = [&] {
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(Native("SRC/B")); it != fs::recursive_directory_iterator(); ++it) ++n;
    return n;
  };
  // The directory many and its 30 files make 31, MakeBranch adds 9: 40 in all. The branch
  // directory itself is not among them.
  const std::size_t before = entries();

  Counting stop;
  stop.answers = {JobAnswer::Cancel};
  JobControl control;
  const JobSummary stopped = RunFileJob(job, stop, control);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_EQ(stopped.done, 0u);
  ASSERT_EQ(stop.asked.size(), 1u);
  // rfind with position 0 tests for a prefix. The closing backslash demands an entry inside sub,
  // not sub itself, as the first to fail.
  EXPECT_EQ(stop.asked[0].path.rfind(Drive("SRC/B/sub") + "\\", 0), 0u) << stop.asked[0].path;
  EXPECT_EQ(stop.asked[0].code, ERROR_WRITE_PROTECT);
  EXPECT_EQ(stop.askedTags, std::vector<const void*>{&tag_});
  // The error names an entry found by the walk, marked as expanded, yet carries the tag of the
  // item it belongs to.
  EXPECT_EQ(stop.askedExpanded, std::vector<bool>{true});
  EXPECT_EQ(stop.stayed.size(), 1u) << "what stayed is told at the end too";
  // The count rises by one for each entry gone and is what went.
  for (std::size_t i = 0; i < stop.counts.size(); ++i) EXPECT_EQ(stop.counts[i], i + 1);
  // How much goes before the Cancel depends on the order in which the directory is read, so no
  // fixed number is expected. If 5 entries went, 35 of the 40 are left and there must have been 5
  // counts.
  EXPECT_EQ(before - entries(), stop.counts.size());

  Counting goOn;  // Skip for each
  JobControl again;
  RunFileJob(job, goOn, again);
  // A lower bound, because directories that cannot go may be asked about as well.
  EXPECT_GE(goOn.asked.size(), 2u) << "s.txt and the deep file at least";
  // No backslash at the end here, so a question about the branch directory itself also passes: it
  // cannot go while sub is in it.
  for (const Asked& asked : goOn.asked) EXPECT_EQ(asked.path.rfind(Drive("SRC/B"), 0), 0u) << asked.path;
  // Everything outside the read-only mount is gone, many and both links included, which shows that
  // Skip went on past each failure.
  EXPECT_EQ(testing_support::Names(Native("SRC/B")), std::vector<std::string>{"sub"});
  EXPECT_TRUE(fs::exists(Native("SRC/B/sub/s.txt")));
  EXPECT_EQ(Tree("OUTSIDE"), (std::map<std::string, std::string>{{"keep.txt", "outside"}}));
}

}  // namespace
