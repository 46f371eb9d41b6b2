// The copy worker in a real main window (offscreen) against "cp -r" of the same files: 10,000
// files of 4 KiB in one directory (beside the layer's copy alone, and that beside the bare system
// calls it needs), ten directories of 1,000 files, and one file of 1 GiB; the worker also one
// file at a time, as it copied before its pool. Run by hand: ./build/file_operation_bench, and
// pinned to two cores: taskset -c 0,1 ./build/file_operation_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sched.h>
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
#include "core/copy_move_runner.h"
#include "core/job_engine.h"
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
#include "platform/parallel.h"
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
std::string g_ownThreads;  // CORVALIN_COPY_THREADS as the run was started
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


double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The worker as it was before its copies ran side by side.
void CopyWorkerOneByOne() {
  setenv("CORVALIN_COPY_THREADS", "1", 1);
  CopyWorker();
  if (g_ownThreads.empty())
    unsetenv("CORVALIN_COPY_THREADS");
  else
    setenv("CORVALIN_COPY_THREADS", g_ownThreads.c_str(), 1);
}

// The engine's copy of the ten directories as directory items (their trees expanded), on a
// thread of its own as a worker runs it; the window's copy takes files only.
void CopyTreeJob() {
  struct Quiet : FileJobObserver {
    JobAnswer AskOnError(const JobError&) override { return JobAnswer::Cancel; }
  };
  FileJob job;
  job.kind = JobKind::Copy;
  job.target = "C:\\DST";
  for (int d = 0; d < 10; ++d) {
    JobItem item;
    item.path = "C:\\TREE\\d" + std::to_string(d);
    job.items.push_back(item);
  }
  CopyMoveOptions options;
  options.expandDirectories = true;
  options.replaceExisting = true;
  job.SetOptions(options);
  std::thread worker([&] {
    Quiet observer;
    JobControl control;
    RunFileJob(job, observer, control);
  });
  worker.join();
}

void CopyTreeJobOneByOne() {
  setenv("CORVALIN_COPY_THREADS", "1", 1);
  CopyTreeJob();
  if (g_ownThreads.empty())
    unsetenv("CORVALIN_COPY_THREADS");
  else
    setenv("CORVALIN_COPY_THREADS", g_ownThreads.c_str(), 1);
}

// cp -r of a directory's entries into DST.
void CpTree(const char* source) {
  const std::string command = "cp -r " + g_root + "/" + source + "/. " + g_root + "/DST";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "file_operation_bench: cp failed\n");
}

void WriteFile(const std::string& path, const std::string& data, std::size_t times = 1) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  for (std::size_t i = 0; i < times; ++i)
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
  close(fd);
}

void MakeTree() {
  const std::string data(4096, 't');
  char name[64];
  for (int d = 0; d < 10; ++d) {
    std::snprintf(name, sizeof name, "/TREE/d%d", d);
    std::filesystem::create_directories(g_root + name);
    for (int i = 0; i < kFiles / 10; ++i) {
      std::snprintf(name, sizeof name, "/TREE/d%d/f%05d.dat", d, i);
      WriteFile(g_root + name, data);
    }
  }
}

void MakeBigFile() {
  std::filesystem::create_directories(g_root + "/BIG");
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  WriteFile(g_root + "/BIG/big.bin", data, 1024);
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : std::thread::hardware_concurrency();
}

long CopiedFilesBelow(const std::string& dir) {
  std::error_code ec;
  long count = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); it != std::filesystem::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) ++count;
  return count;
}

// Each round runs the copies named, each into an emptied target, in turns that shift by one
// from round to round.
struct Rounds {
  int rounds = 0;
  bool failed = false;
  std::vector<double> seconds[8];
  double Median(int copy) const { return ::Median(seconds[copy]); }
  // The median of one copy's time over cp's (copy 0), round by round.
  double Ratio(int copy) const {
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) ratios.push_back(seconds[copy][round] / seconds[0][round]);
    return ::Median(ratios);
  }
};

Rounds RunRounds(const char* windowDir, const char* sourceDir, long files, int rounds,
                 const std::function<void()>* copies, const std::vector<int>& which) {
  Rounds result;
  result.rounds = rounds;
  CopyText(g_fileWindow1->directory, windowDir);
  bench_support::RunBesideGui([] { ReadDirectory(g_fileWindow1); });
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < which.size(); ++k) {
      const int copy = which[(round + k) % which.size()];
      EmptyDirectory(g_root + "/DST");
      // The other window shows the emptied target, as it would before a copy into it.
      bench_support::RunBesideGui([] { ReadDirectory(g_fileWindow2); });
      bench_support::SelectAllRecords(g_fileWindow1);
      const auto start = std::chrono::steady_clock::now();
      copies[copy]();
      result.seconds[copy].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (CopiedFilesBelow(g_root + "/DST") != files) {
        std::fprintf(stderr, "file_operation_bench: not every file of %s copied\n", sourceDir);
        result.failed = true;
        return result;
      }
    }
  }
  return result;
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
  if (const char* own = std::getenv("CORVALIN_COPY_THREADS")) g_ownThreads = own;
  QApplication app(argc, argv);
  g_root = bench_support::MakeFileTree("corvalin-opbench", {"SRC", "DST", "PROG", "TREE", "BIG"}, kFiles, 4096);
  static platform::AppHeap heap;
  if (!bench_support::LoadBenchWindow(heap, g_root, [] { g_settings->copyOver = 0; })) return 1;
  CopyText(g_fileWindow1->directory, "C:\\SRC");
  ReadDirectory(g_fileWindow1);
  CopyText(g_fileWindow2->directory, "C:\\DST");
  ReadDirectory(g_fileWindow2);

  // The copies take turns, each into an emptied target, round after round: the disk's speed
  // drifts over a run, and a ratio is taken within each round.
  enum Copy { kCp, kLayer, kWorker, kUnnamed, kNamed, kOneByOne, kCopies };
  const std::function<void()> copies[kCopies] = {CpRecursive, DosCopyLoop, CopyWorker, [] { BareCopyLoop(true); },
                                                 [] { BareCopyLoop(false); }, CopyWorkerOneByOne};
  const Rounds flat = RunRounds("C:\\SRC", "SRC", kFiles, 7, copies, {kCp, kLayer, kWorker, kUnnamed, kNamed, kOneByOne});
  if (flat.failed) return 1;
  // The target window's re-read, while the target holds the flat copy.
  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Ten directories of 1,000 files each.
  MakeTree();
  const std::function<void()> treeCopies[kCopies] = {[] { CpTree("TREE"); }, {}, CopyTreeJob, {}, {}, CopyTreeJobOneByOne};
  const Rounds tree = RunRounds("C:\\TREE", "TREE", kFiles, 7, treeCopies, {kCp, kWorker, kOneByOne});
  if (tree.failed) return 1;

  // One file of 1 GiB: the pool leaves it to the worker's own thread, which shows its progress.
  MakeBigFile();
  const std::function<void()> bigCopies[kCopies] = {[] { CpTree("BIG"); }, {}, CopyWorker, {}, {}, {}};
  const Rounds big = RunRounds("C:\\BIG", "BIG", 1, 3, bigCopies, {kCp, kWorker});
  if (big.failed) return 1;

  const double reread = g_seconds["BM_ReadTargetWindow/iterations:3"];
  std::printf("\nOn %s, %u cores for this process, the worker's pool %u threads (CORVALIN_COPY_THREADS to set)\n",
              g_root.c_str(), UsableCores(), platform::CopyThreadCount());
  std::printf("Copy of %d files of 4 KiB in one directory, medians of %d rounds: cp -r %.1f ms, the layer's copy file "
              "by file %.1f ms, the copy worker in the window %.1f ms (one file at a time %.1f ms)\n",
              kFiles, flat.rounds, flat.Median(kCp) * 1e3, flat.Median(kLayer) * 1e3, flat.Median(kWorker) * 1e3,
              flat.Median(kOneByOne) * 1e3);
  std::printf("Goal: the worker within 1.1x of cp -r; ratio %.2f (median of the rounds' ratios)\n", flat.Ratio(kWorker));
  std::printf("  one file at a time, as before the pool: ratio %.2f\n", flat.Ratio(kOneByOne));
  std::printf("Goal: the layer's copy within 1.1x of cp -r; ratio %.2f (median of the rounds' ratios)\n",
              flat.Ratio(kLayer));
  std::printf("  its floor, the bare system calls of a copy that never shows a partial file: ratio %.2f\n",
              flat.Ratio(kUnnamed));
  std::printf("  the same calls making the file under its name (no such guarantee): ratio %.2f\n", flat.Ratio(kNamed));
  std::printf("The worker beside the layer's copy alone: %.2f\n", flat.Median(kWorker) / flat.Median(kLayer));
  std::printf("Copy of 10 directories of 1,000 files of 4 KiB, the engine's copy job of the ten: cp -r %.1f ms, "
              "the job %.1f ms (one file at a time %.1f ms)\n",
              tree.Median(kCp) * 1e3, tree.Median(kWorker) * 1e3, tree.Median(kOneByOne) * 1e3);
  std::printf("Goal: the job within 0.8x of cp -r; ratio %.2f\n", tree.Ratio(kWorker));
  std::printf("  one file at a time, as before the pool: ratio %.2f\n", tree.Ratio(kOneByOne));
  std::printf("Copy of one file of 1 GiB: cp %.1f ms, the worker %.1f ms\n", big.Median(kCp) * 1e3,
              big.Median(kWorker) * 1e3);
  std::printf("Goal: the worker within 1.05x of cp; ratio %.2f\n", big.Ratio(kWorker));
  std::printf("A full re-read of the target window, which the copy into it no longer needs: %.1f ms\n", reread * 1e3);
  std::fflush(stdout);

  bench_support::CloseBenchWindow(heap);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
