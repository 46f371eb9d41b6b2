#pragma once
// What the benchmarks share: the readdir()+stat() floor, a worker beside the GUI thread, and a
// reporter that keeps the mean time of every run for the printed ratios.
#include <QCoreApplication>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace bench_support {

// The floor: every regular file of a directory through readdir() and a stat relative to it.
// Answers the number of files; their bytes go to bytes.
inline long ReaddirStat(const std::string& directory, std::uint64_t& bytes) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return -1;
  int dfd = dirfd(dir);
  bytes = 0;
  long count = 0;
  while (dirent* e = readdir(dir)) {
    struct stat st;
    if (fstatat(dfd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
      bytes += st.st_size;
      ++count;
    }
  }
  closedir(dir);
  return count;
}

// Serves the GUI thread's events until done() holds. The thread sleeps between events as the
// program's event loop does: a loop that spins would take a core and locks from the workers.
inline void ServeGuiUntil(const std::function<bool()>& done) {
  QTimer tick;  // wakes the wait to look at done() again
  tick.start(2);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs work on a thread of its own, as the program's workers run, while the GUI thread serves
// the sends it makes.
inline void RunBesideGui(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  ServeGuiUntil([&] { return done.load(); });
  worker.join();
}

class SecondsReporter : public benchmark::ConsoleReporter {
 public:
  explicit SecondsReporter(std::map<std::string, double>& seconds) : seconds_(seconds) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && run.iterations > 0)
        seconds_[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
  }

 private:
  std::map<std::string, double>& seconds_;
};

}  // namespace bench_support
