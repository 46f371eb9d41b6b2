// A file window following its directory while another program fills and empties it, on the real
// widgets (offscreen): 10,000 files made by one `touch` child in the shown directory, then removed
// by one `rm` child. Prints how long after the child's last file the window showed them all, and
// the GUI thread's CPU time over the whole run, each beside its goal.
// Run by hand: ./build/directory_watch_bench
#include <sys/wait.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "core/app_records.h"
#include "core/file_window_data.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "platform/app_heap.h"
#include "platform/fixed_text.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 10000;
constexpr double kLatencyGoal = 0.5;
constexpr double kCpuGoal = 0.5;

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs the shell command as a child of its own; done gets the time it ended.
std::thread StartChild(const std::string& command, std::atomic<bool>& ended, Clock::time_point& done) {
  pid_t pid = 0;
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) std::abort();
  return std::thread([pid, &ended, &done] {
    int status = 0;
    waitpid(pid, &status, 0);
    done = Clock::now();
    ended = true;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  });
}

struct Figures {
  double latency;
  double cpu;
};

// The child runs while the GUI thread serves the window, until the window holds `expected` files.
Figures Follow(FileWindowData* window, const std::string& command, ULONG expected) {
  std::atomic<bool> ended{false};
  Clock::time_point done;
  const double cpu0 = ThreadCpuSeconds();
  std::thread child = StartChild(command, ended, done);
  bench_support::ServeGuiUntil([&] { return ended.load() && window->model->Count() == expected; });
  const Clock::time_point shown = Clock::now();
  // What the records cost the view (its layout, a paint) counts too.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  if (window->container) window->container->repaint();
  const double cpu = ThreadCpuSeconds() - cpu0;
  child.join();
  const double latency = std::max(0.0, std::chrono::duration<double>(shown - done).count());
  return {latency, cpu};
}

void Print(const char* what, const Figures& f, bool goals = true) {
  if (!goals) {
    std::printf("%-34s %7.3f s after the last file                GUI thread CPU %7.3f s (for scale)\n", what,
                f.latency, f.cpu);
    return;
  }
  std::printf("%-34s %7.3f s after the last file (goal < %.1f s)   GUI thread CPU %7.3f s (goal < %.1f s)   %s\n",
              what, f.latency, kLatencyGoal, f.cpu, kCpuGoal,
              f.latency < kLatencyGoal && f.cpu < kCpuGoal ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  char templ[] = "/tmp/corvalin-watchbench-XXXXXX";
  if (!mkdtemp(templ)) return 1;
  const std::string root = templ;
  std::filesystem::create_directories(root + "/PROG");
  std::filesystem::create_directories(root + "/SHOWN");
  platform::AppHeap heap;
  if (!bench_support::LoadBenchWindow(heap, root)) return 1;
  FileWindowData* window = g_fileWindow1;
  CopyText(window->directory, "C:\\SHOWN");
  bench_support::RunBesideGui([window] { ReadDirectory(window); });

  const std::string shown = root + "/SHOWN";
  auto make = [&](int files) {
    return "cd '" + shown + "' && seq -f 'file%06g.txt' " + std::to_string(files) + " | xargs touch";
  };
  auto remove = [&](int files) {
    return "cd '" + shown + "' && seq -f 'file%06g.txt' " + std::to_string(files) + " | xargs rm";
  };
  std::printf("directory watch: files made and removed by another program in the shown directory\n");
  Print("10,000 files made by touch:", Follow(window, make(kFiles), kFiles));
  Print("10,000 files removed by rm:", Follow(window, remove(kFiles), 0));
  // Ten times as many: the cost grows with the files, not with their square.
  Print("100,000 files made by touch:", Follow(window, make(10 * kFiles), 10 * kFiles), false);
  Print("100,000 files removed by rm:", Follow(window, remove(10 * kFiles), 0), false);

  std::filesystem::remove_all(root);
  return 0;
}
