#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/directory_watch.h"
#include "platform/dos.h"

namespace {

using Clock = std::chrono::steady_clock;

// The reports of one watch as they come, with the time of each.
struct Reports {
  std::mutex mutex;
  std::condition_variable came;
  std::vector<platform::DirectoryChanges> all;
  std::vector<Clock::time_point> times;

  platform::DirectoryChangeReport Sink() {
    return [this](platform::DirectoryChanges&& changes) {
      std::lock_guard lock(mutex);
      all.push_back(std::move(changes));
      times.push_back(Clock::now());
      came.notify_all();
    };
  }
  std::set<std::string> Names() {
    std::lock_guard lock(mutex);
    std::set<std::string> names;
    for (const auto& c : all) names.insert(c.names.begin(), c.names.end());
    return names;
  }
  template <class Pred>
  bool WaitFor(Pred pred, int ms = 5000) {
    std::unique_lock lock(mutex);
    return came.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(all); });
  }
};

std::string MakeScratch() {
  char name[] = "/tmp/corvalin_watch_XXXXXX";
  return mkdtemp(name) ? name : "";
}

void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

}  // namespace

// Another process creates, rewrites, renames and removes: every name comes, the rename paired,
// and a burst comes in few reports spaced by the interval.
TEST(DirectoryWatch, ReportsWhatAnotherProcessDoesInCoalescedBatches) {
  const std::string dir = MakeScratch();
  ASSERT_FALSE(dir.empty());
  Shell("printf old > " + dir + "/kept");
  Reports reports;
  ULONG watch = 0;
  ASSERT_EQ(platform::WatchDirectory(dir, reports.Sink(), &watch), platform::WatchStart::Watching);
  Shell("cd " + dir + " && touch made && printf new > kept && mv made renamed && touch doomed && rm doomed");
  ASSERT_TRUE(reports.WaitFor([](const auto&) { return true; }));
  // The rest of the story may come in a second report.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const std::set<std::string> names = reports.Names();
  EXPECT_EQ(names, (std::set<std::string>{"made", "kept", "renamed", "doomed"}));
  {
    std::lock_guard lock(reports.mutex);
    bool paired = false;
    for (const auto& c : reports.all)
      for (const auto& r : c.renames) paired = paired || r == std::make_pair(std::string("made"), std::string("renamed"));
    EXPECT_TRUE(paired);
  }

  // A burst: 3000 files by one child in several runs.
  Shell("cd " + dir + " && for i in 1 2 3 4 5 6; do seq -f b$i-%g 500 | xargs touch; sleep 0.1; done");
  // A name may come again in a later report (touch makes, then closes); every one comes.
  ASSERT_TRUE(reports.WaitFor([&](const auto& all) {
    std::set<std::string> burst;
    for (const auto& c : all)
      for (const auto& n : c.names)
        if (n[0] == 'b') burst.insert(n);
    return burst.size() == 3000;
  }));
  {
    std::lock_guard lock(reports.mutex);
    for (std::size_t i = 1; i < reports.times.size(); ++i)
      EXPECT_GE(reports.times[i] - reports.times[i - 1], std::chrono::milliseconds(platform::kWatchReportInterval - 5))
          << "report " << i;
  }
  platform::StopWatch(watch);
  std::filesystem::remove_all(dir);
}

// The watched directory removed: one last report says it is gone. A stopped watch reports nothing.
TEST(DirectoryWatch, SaysGoneOnceAndNothingAfterStop) {
  const std::string dir = MakeScratch();
  ASSERT_FALSE(dir.empty());
  Shell("mkdir " + dir + "/a " + dir + "/b");
  Reports gone, stopped;
  ULONG a = 0, b = 0;
  ASSERT_EQ(platform::WatchDirectory(dir + "/a", gone.Sink(), &a), platform::WatchStart::Watching);
  ASSERT_EQ(platform::WatchDirectory(dir + "/b", stopped.Sink(), &b), platform::WatchStart::Watching);
  platform::StopWatch(b);
  Shell("touch " + dir + "/b/x && rm -r " + dir + "/a " + dir + "/b");
  ASSERT_TRUE(gone.WaitFor([](const auto& all) { return !all.empty() && all.back().gone; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(gone.all.size(), 1u);
  EXPECT_TRUE(stopped.all.empty());
  // Not a directory, or not there: no watch.
  ULONG none = 7;
  EXPECT_EQ(platform::WatchDirectory(dir + "/a", gone.Sink(), &none), platform::WatchStart::Failed);
  EXPECT_EQ(none, 0u);
  platform::StopWatch(a);  // ended already: ignored
  std::filesystem::remove_all(dir);
}

// One entry by its exact name: a name holding wild cards is only itself.
TEST(DirectoryWatch, FindEntryTakesTheNameAsItIs) {
  const std::string dir = MakeScratch();
  ASSERT_FALSE(dir.empty());
  Shell("cd " + dir + " && printf abc > axb && mkdir sub");
  FILEFINDBUF3 entry{};
  const ULONG mask = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
  ASSERT_EQ(DosFindEntry(dir.c_str(), "axb", mask, &entry), NO_ERROR);
  EXPECT_STREQ(entry.achName, "axb");
  EXPECT_EQ(entry.cbFile, 3u);
  for (const char* name : {"a*b", "a?b", "*", "sub", "none", "..", "sub/../axb"})
    EXPECT_EQ(DosFindEntry(dir.c_str(), name, mask, &entry), ERROR_NO_MORE_FILES) << name;
  EXPECT_EQ(DosFindEntry(dir.c_str(), "sub", mask | FILE_DIRECTORY, &entry), NO_ERROR);
  EXPECT_EQ(DosFindEntry((dir + "/gone").c_str(), "axb", mask, &entry), ERROR_PATH_NOT_FOUND);
  std::filesystem::remove_all(dir);
}
