// The copy worker over 10,000 files of 4 KiB in a real main window (offscreen), against
// "cp -r" of the same tree and beside the layer's copy alone: the progress line, the cursor and
// the deselects must cost nothing measurable. The layer's copy is shown beside the bare system
// calls it needs. Run by hand: ./build/file_operation_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "bench_support.h"
#include "core/commands.h"
#include "bench_window.h"
#include "core/app_records.h"
#include "core/file_window_data.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "platform/app_heap.h"
#include "platform/dos_copy.h"
#include "platform/dos_errors.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "platform/threads.h"
#include "settings/settings.h"
#include "shell/background_threads.h"
#include "shell/main_frame.h"
#include "shell/pane_layout.h"
#include "shell/startup.h"

namespace {

constexpr int kFiles = 10000;
std::string g_root;
std::map<std::string, double> g_seconds;

// Emptied and written out: the removal's journal commit (and a discard mount's trims) would
// otherwise run during the copy that follows.
void EmptyDirectory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  if (const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    syncfs(fd);
    close(fd);
  }
}

void CpRecursive() {
  const std::string command = "cp -r " + g_root + "/SRC/. " + g_root + "/DST";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "file_operation_bench: cp failed\n");
}

// The layer's copy alone, file by file on this thread: what the worker adds is the rest.
void DosCopyLoop() {
  char source[64];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(source, sizeof source, "C:\\SRC\\f%05d.dat", i);
    if (DosCopy(source, "C:\\DST", DCPY_EXISTING) != NO_ERROR) {
      std::fprintf(stderr, "file_operation_bench: the layer's copy failed\n");
      return;
    }
  }
}

// The floors of the layer's copy: the system calls of a copy that keeps times and never shows
// a partial file under the target's name (an unnamed file linked once complete), in a bare
// loop; and the same calls with the file made under its name, which a killed copy leaves
// half-written.
void BareCopyLoop(bool unnamed) {
  const int from = open((g_root + "/SRC").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int to = open((g_root + "/DST").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "f%05d.dat", i);
    struct stat st;
    fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW);
    const int in = openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    fstat(in, &st);
    const int out = unnamed ? openat(to, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, st.st_mode & 0777)
                            : openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    copy_file_range(in, nullptr, out, nullptr, st.st_size, 0);
    flistxattr(in, nullptr, 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (unnamed) linkat(out, "", to, name, AT_EMPTY_PATH);
    close(in);
    close(out);
  }
  close(from);
  close(to);
}

void CopyWorker() {
  FileWindowData* window = g_fileWindow1;
  if (!StartWindowOperation(window, OP_COPY, "C:\\DST")) {
    std::fprintf(stderr, "file_operation_bench: the copy did not start\n");
    return;
  }
  bench_support::ServeGuiUntil([&] { return BusyMark(*window) == OP_IDLE && !OperationOf(window); });
  while (!WaitForWorkers(100)) {
  }
}

long CopiedFiles() {
  std::error_code ec;
  return std::distance(std::filesystem::directory_iterator(g_root + "/DST", ec), {});
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The re-read of the other window that ends every copy into the directory it shows.
void BM_ReadTargetWindow(benchmark::State& state) {
  for (auto _ : state) {
    bench_support::RunBesideGui([] { ReadDirectory(g_fileWindow2); });
    if (g_fileWindow2->model->Count() != static_cast<ULONG>(kFiles)) state.SkipWithError("wrong count");
  }
}

BENCHMARK(BM_ReadTargetWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  g_root = bench_support::MakeFileTree("corvalin-opbench", {"SRC", "DST", "PROG"}, kFiles, 4096);
  static platform::AppHeap heap;
  if (!bench_support::LoadBenchWindow(heap, g_root, [] { g_settings->copyOver = 0; })) return 1;
  CopyText(g_fileWindow1->directory, "C:\\SRC");
  ReadDirectory(g_fileWindow1);
  CopyText(g_fileWindow2->directory, "C:\\DST");
  ReadDirectory(g_fileWindow2);

  // The copies take turns, each into an emptied target, round after round: the disk's speed
  // drifts over a run, and a ratio is taken within each round.
  enum Copy { kCp, kLayer, kWorker, kUnnamed, kNamed, kCopies };
  const std::function<void()> copies[kCopies] = {CpRecursive, DosCopyLoop, CopyWorker, [] { BareCopyLoop(true); },
                                                 [] { BareCopyLoop(false); }};
  constexpr int kRounds = 7;
  std::vector<double> seconds[kCopies];
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < kCopies; ++k) {
      const int which = (round + k) % kCopies;
      EmptyDirectory(g_root + "/DST");
      if (which == kWorker) {
        // The other window shows the emptied target, as it would before a copy into it.
        bench_support::RunBesideGui([] { ReadDirectory(g_fileWindow2); });
        bench_support::SelectAllRecords(g_fileWindow1);
      }
      const auto start = std::chrono::steady_clock::now();
      copies[which]();
      seconds[which].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (CopiedFiles() != kFiles) {
        std::fprintf(stderr, "file_operation_bench: not every file copied\n");
        return 1;
      }
    }
  }
  // The median of one copy's time over cp's, round by round.
  auto ratio = [&](Copy copy) {
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) ratios.push_back(seconds[copy][round] / seconds[kCp][round]);
    return Median(ratios);
  };

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double reread = g_seconds["BM_ReadTargetWindow/iterations:3"];
  std::printf("\nCopy of %d files of 4 KiB, medians of %d rounds: cp -r %.1f ms, the layer's copy file by file "
              "%.1f ms, the copy worker in the window %.1f ms\n",
              kFiles, kRounds, Median(seconds[kCp]) * 1e3, Median(seconds[kLayer]) * 1e3, Median(seconds[kWorker]) * 1e3);
  std::printf("Goal: the worker within 1.2x of cp -r; ratio %.2f (median of the rounds' ratios)\n", ratio(kWorker));
  std::printf("Goal: the layer's copy within 1.1x of cp -r; ratio %.2f (median of the rounds' ratios)\n",
              ratio(kLayer));
  std::printf("  its floor, the bare system calls of a copy that never shows a partial file: ratio %.2f\n",
              ratio(kUnnamed));
  std::printf("  the same calls making the file under its name (no such guarantee): ratio %.2f\n", ratio(kNamed));
  std::printf("The worker beside the layer's copy alone: %.2f\n", Median(seconds[kWorker]) / Median(seconds[kLayer]));
  std::printf("A full re-read of the target window, which the copy into it no longer needs: %.1f ms\n", reread * 1e3);
  std::fflush(stdout);

  bench_support::CloseBenchWindow(heap);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
