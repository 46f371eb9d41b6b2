#pragma once
// What the benchmarks share: the readdir()+stat() floor, a worker beside the GUI thread, and a
// reporter that keeps the mean time of every run for the printed ratios.
#include <QCoreApplication>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// a over b for the printed ratios; 0 where b did not run.
inline double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

// Runs the command found along PATH and answers its exit status; -1 where it did not start or
// did not end by itself. quiet sends what it prints to /dev/null.
inline int RunCommand(const std::vector<std::string>& args, bool quiet = false) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (quiet) dup2(open("/dev/null", O_WRONLY), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// A fresh root "/tmp/<prefix>-XXXXXX" with the directories named, and files f00000.dat ... of
// the given size in the first of them. Aborts when it cannot make them.
inline std::string MakeFileTree(const char* prefix, const std::vector<std::string>& dirs, int files, std::size_t size) {
  std::string root = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(root.data())) std::abort();
  for (const std::string& dir : dirs) std::filesystem::create_directories(root + "/" + dir);
  const std::string data(size, 'x');
  char name[4096];
  for (int i = 0; i < files; ++i) {
    std::snprintf(name, sizeof name, "%s/%s/f%05d.dat", root.c_str(), dirs.front().c_str(), i);
    const int fd = open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
    close(fd);
  }
  return root;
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
