// A branch of 100,000 files in 1,000 directories: deleted by the directory delete worker of a
// real main window (offscreen) against "rm -rf", and counted by Directory Info against
// "du -s --apparent-size" plus "find | wc -l". Run by hand: ./build/directory_branch_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench_support.h"
#include "bench_window.h"
#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/worker.h"
#include "filewin/read_directory.h"
#include "platform/app_heap.h"
#include "platform/dos_branch.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "settings/settings.h"
#include "shell/main_frame.h"
#include "shell/pane_layout.h"
#include "shell/startup.h"
#include "tree/directory_info.h"
#include "tree/directory_ops.h"
#include "tree/tree_model.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"

namespace {

// Two branches of the same shape serve two comparisons. The delete benchmarks build theirs anew in
// every iteration with the clock paused, since each run consumes it, while the count benchmarks
// share CNT, which main builds once and nothing changes. The shell commands see the branches under
// g_root and the program sees them on drive C:, which is mapped there. Mean times reach main
// through the reporter and g_seconds, keyed by benchmark name. The window must be loaded before
// the benchmarks run, because they work on g_fileWindow1 and its tree state.
constexpr int kDirectories = 1000, kFilesEach = 100;
std::string g_root;
std::map<std::string, double> g_seconds;

// 10 directories of 100 directories each hold the files; a file of 100 bytes each.
void MakeBranch(const std::string& top) {
  const std::string data(100, 'x');
  char path[512];
  mkdir(top.c_str(), 0755);
  for (int d = 0; d < kDirectories; ++d) {
    // The number splits into group and member: d = 257 makes g02/d057. The group's mkdir is
    // repeated for each of its 100 directories and simply fails after the first, so its result is
    // not looked at.
    std::snprintf(path, sizeof path, "%s/g%02d", top.c_str(), d / 100);
    mkdir(path, 0755);
    std::snprintf(path, sizeof path, "%s/g%02d/d%03d", top.c_str(), d / 100, d % 100);
    mkdir(path, 0755);
    const std::size_t n = std::strlen(path);
    for (int f = 0; f < kFilesEach; ++f) {
      // Only the file name is written, behind the directory path that ends at n.
      std::snprintf(path + n, sizeof path - n, "/f%03d", f);
      const int fd = open(path, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0 || write(fd, data.data(), data.size()) != ssize_t(data.size())) std::abort();
      close(fd);
      path[n] = '\0';
    }
  }
}

void BM_RmRf(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    MakeBranch(g_root + "/RM");
    // Writes the new files out now, so that their writeback does not fall into the timed delete.
    sync();
    state.ResumeTiming();
    if (std::system(("rm -rf " + g_root + "/RM").c_str()) != 0) state.SkipWithError("rm failed");
  }
}

// Brings the window to the state a delete from the tree starts from: the tree loaded, the branch's
// record selected, its path in treeDirectory and its identity read. All of this is untimed; only
// the worker's run counts.
void BM_DeleteBranchWorker(benchmark::State& state) {
  FileWindowData* window = g_fileWindow1;
  for (auto _ : state) {
    state.PauseTiming();
    MakeBranch(g_root + "/BR");
    sync();
    CopyText(window->directory, "C:\\");
    TreeStateOf(window).scanRequest = 1;
    // Loading the tree sends to the GUI thread, so it runs on another thread while this one serves
    // those sends.
    bench_support::RunBesideGui([&] { LoadDriveTree(window, false); });
    TreeStateOf(window).selectedRecord = FindTreeRecord(TreeStateOf(window).treeModel->Root(), "C:\\BR");
    // The record found must be the branch itself, so its full path is compared before anything is
    // deleted.
    if (!TreeStateOf(window).selectedRecord || std::strcmp(TreeStateOf(window).selectedRecord->fullPath, "C:\\BR") != 0) {
      state.SkipWithError("no record of the branch");
      break;
    }
    CopyText(TreeStateOf(window).treeDirectory, "C:\\BR");
    platform::FileIdentity identity;
    // Read in every iteration, because each one builds a new directory under the same name.
    platform::QueryFileIdentity("C:\\BR", identity);
    state.ResumeTiming();
    if (!StartDeleteDirectoryWorker(window, true, identity)) {
      state.SkipWithError("the worker did not start");
      break;
    }
    // Polls with a zero timeout between events; a blocking wait on this thread would leave the
    // worker's sends unanswered.
    bench_support::ServeGuiUntil([] { return WaitForWorkers(0); });
    if (std::filesystem::exists(g_root + "/BR")) state.SkipWithError("the branch stayed");
  }
}

// The floor for the count is two walks, one after the other: du for the bytes, then find for the
// number of entries.
void BM_DuFind(benchmark::State& state) {
  const std::string dir = g_root + "/CNT";
  const std::string command = "du -s --apparent-size " + dir + " >/dev/null && find " + dir + " | wc -l >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("du or find failed");
}

// The dialog's count as the user starts it, its 100 ms start delay included.
void BM_DirectoryInfo(benchmark::State& state) {
  FileWindowData* window = g_fileWindow1;
  // Names the branch to count; set once, as the iterations all count the same one.
  CopyText(TreeStateOf(window).treeDirectory, "C:\\CNT");
  for (auto _ : state) {
    OpenDirectoryInfo(window);
    bench_support::ServeGuiUntil([] { return WaitForWorkers(0); });
  }
}

// The count alone, as the dialog's worker runs it.
void BM_CountBranch(benchmark::State& state) {
  platform::BranchResult result;
  for (auto _ : state) {
    platform::CountBranch("C:\\CNT", platform::BranchWalk{}, result);
    // Expects 1,000 x 100 = 100,000 files. The same result object is passed each time, so totals
    // that added up across iterations would show as 200,000 and fail too.
    if (result.totals.files != std::uint64_t(kDirectories) * kFilesEach) state.SkipWithError("wrong count");
  }
}

// The iteration count is part of the reported name: main looks for "iterations:3" on the deletes
// and "iterations:5" on the counts, and both places must change together.
BENCHMARK(BM_RmRf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteBranchWorker)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DuFind)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DirectoryInfo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CountBranch)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // An array rather than a pointer to a literal, as mkdtemp writes the chosen name into it.
  char templ[] = "/tmp/corvalin-dirbench-XXXXXX";
  if (!mkdtemp(templ)) return 1;
  g_root = templ;
  // Must exist before the window loads, which takes C:\PROG as the program directory and its
  // profile from there.
  std::filesystem::create_directories(g_root + "/PROG");
  MakeBranch(g_root + "/CNT");
  static platform::AppHeap heap;
  if (!bench_support::LoadBenchWindow(heap, g_root)) return 1;
  // The second window shows a directory that no benchmark builds or deletes.
  CopyText(g_fileWindow2->directory, "C:\\PROG");
  ReadDirectory(g_fileWindow2);

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Benchmarks left out or failed read as 0; the checks on the divisor below then print a ratio of
  // 0.00.
  const double rm = g_seconds["BM_RmRf/iterations:3"];
  const double worker = g_seconds["BM_DeleteBranchWorker/iterations:3"];
  const double du = g_seconds["BM_DuFind/iterations:5"];
  const double info = g_seconds["BM_DirectoryInfo/iterations:5"];
  const double count = g_seconds["BM_CountBranch/iterations:5"];
  std::printf("\nBranch of %d files in %d directories\n", kDirectories * kFilesEach, kDirectories);
  std::printf("Delete: rm -rf %.1f ms, the delete worker %.1f ms; goal 1.5x, ratio %.2f\n", rm * 1e3, worker * 1e3,
              rm > 0 ? worker / rm : 0.0);
  std::printf("Count: du -s --apparent-size + find | wc -l %.1f ms, Directory Info %.1f ms; goal 1.5x, ratio %.2f\n",
              du * 1e3, info * 1e3, du > 0 ? info / du : 0.0);
  std::printf("The count alone (without the dialog's 100 ms start): %.1f ms, ratio %.2f\n", count * 1e3,
              du > 0 ? count / du : 0.0);
  std::fflush(stdout);

  // The window goes first, since its drive C: is the root removed next. The error code keeps a
  // failed removal from throwing.
  bench_support::CloseBenchWindow(heap);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
