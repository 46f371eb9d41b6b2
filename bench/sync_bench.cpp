// Compare and Synchronize against the tools users measure them by, on the same trees:
// - the plan of two trees of 100,000 files (1% differing) against
//   rsync -a --delete -n --itemize-changes (goal 1.2x), and the plan's list shown (goal 0.5 s);
// - the content compare of two 2 GiB files against cmp (goal 1.2x); the free space is checked
//   first and the files are removed after;
// - the run of 10,000 new files of 4 KiB (plan and copies) against rsync -a (goal 1.2x).
// The trees live in /tmp; the ratios are printed at the end.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/job_engine.h"
#include "platform/drive_map.h"
#include "platform/tree_stamps.h"
#include "sync/sync_dialog.h"
#include "sync/sync_plan.h"
#include "sync/sync_runner.h"

namespace fs = std::filesystem;

namespace {

// Times three jobs of the sync code, each beside a command line tool doing the same work on the
// same files: planning two trees, comparing two large files and copying many small ones. MakeTrees
// lays out the data under g_root, which the program reaches through the drives B:, L: and R: and
// the tools through plain paths. It also decides in g_big whether the large files exist, and main
// registers the content benchmarks only then. ShowList is timed separately after the benchmarks,
// while the trees are still there.
constexpr int kPlanFiles = 100000;
constexpr int kPerDirectory = 1000;
constexpr int kRunFiles = 10000;
// The ull suffix matters: 2 << 30 is 2,147,483,648, one more than a 32-bit int can hold.
constexpr std::uint64_t kBigFile = 2ull << 30;
std::string g_root;
bool g_big = false;

bool Run(const std::vector<std::string>& args) {
  const int status = bench_support::RunCommand(args, true);
  return status >= 0 && status <= 1;  // cmp answers 1 for files that differ
}

void WriteFile(const std::string& path, const std::string& data, std::int64_t seconds) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  // A short write counts as a failure too, since a truncated file would change what is being
  // compared.
  if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // The time is set after the write, because writing would move it to the present. Equal times on
  // both sides are what makes the unchanged files look unchanged.
  futimens(fd, times);
  close(fd);
}

void MakeTrees() {
  for (const char* side : {"L", "R"})
    for (int d = 0; d < kPlanFiles / kPerDirectory; ++d) fs::create_directories(g_root + "/" + side + "/d" + std::to_string(d));
  char name[256];
  for (int i = 0; i < kPlanFiles; ++i) {
    // File 12345 becomes /d12/f012345.dat, so a directory holds 1000 files.
    std::snprintf(name, sizeof name, "/d%d/f%06d.dat", i / kPerDirectory, i);
    WriteFile(g_root + "/L" + name, "same contents", 1700000000);
    // One in a hundred differs: newer on the left with other contents.
    if (i % 100 == 7) WriteFile(g_root + "/L" + name, "newer contents!", 1700000500);
    WriteFile(g_root + "/R" + name, "same contents", 1700000000);
  }
  fs::create_directories(g_root + "/small");
  const std::string four(4096, 's');
  for (int i = 0; i < kRunFiles; ++i) {
    std::snprintf(name, sizeof name, "/small/f%05d.dat", i);
    WriteFile(g_root + name, four, 1700000000);
  }
  struct statvfs vfs{};
  // More than 6 GiB must be free although the two files take 4 GiB, which leaves room for the
  // rest. The product is taken in 64 bits, and vfs is read only if the call succeeded.
  g_big = statvfs(g_root.c_str(), &vfs) == 0 && std::uint64_t(vfs.f_bavail) * vfs.f_frsize > 3 * kBigFile;
  if (g_big) {
    std::string block(1 << 20, '\0');
    // Both files are written from this one block, 2048 times each, so they are identical and a
    // comparison has to read them to the end. A failed open is caught by the first write, which
    // then returns -1.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = char(i * 31 + 7);
    for (const char* big : {"/big1", "/big2"}) {
      const int fd = open((g_root + big).c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
      for (std::uint64_t done = 0; done < kBigFile; done += block.size())
        if (write(fd, block.data(), block.size()) != ssize_t(block.size())) std::abort();
      close(fd);
    }
  } else {
    std::printf("Not enough free space for two files of 2 GiB: the content compare is left out.\n");
  }
  // Pushes the written data to disk before anything is timed.
  sync();
}

dirsync::SyncOptions PlanOptions() {
  dirsync::SyncOptions options;
  // The counterpart of --delete in PlanRsync; the two must stay alike for the ratio to mean
  // anything.
  options.deleteMissing = true;
  return options;
}

void PlanTrees(benchmark::State& state) {
  for (auto _ : state) {
    dirsync::SyncPlan plan;
    if (dirsync::BuildSyncPlan("L:\\", "R:\\", PlanOptions(), plan) != NO_ERROR) state.SkipWithError("no plan");
    // The count is a cheap check that the plan is right: 100,000 / 100 = 1,000 copies. It runs
    // inside the timed loop, as does the destruction of the plan.
    const dirsync::PlanCounts counts = dirsync::CountPlan(plan);
    if (counts.copies != kPlanFiles / 100) state.SkipWithError("the plan missed a difference");
  }
}

void PlanRsync(benchmark::State& state) {
  for (auto _ : state)
    if (!Run({"rsync", "-a", "--delete", "-n", "--itemize-changes", g_root + "/L/", g_root + "/R/"}))
      state.SkipWithError("rsync failed");
}

void ContentCompare(benchmark::State& state) {
  for (auto _ : state) {
    bool same = false;
    // The files are equal, so an answer of "not the same" is as much an error as a failed call.
    if (platform::CompareFileContents("B:\\big1", "B:\\big2", same) != NO_ERROR || !same)
      state.SkipWithError("compare failed");
  }
  // Both files are read, so 2 iterations come to 2 * 2 * 2 GiB = 8 GiB.
  state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(kBigFile));
}

void ContentCmp(benchmark::State& state) {
  for (auto _ : state)
    if (!Run({"cmp", g_root + "/big1", g_root + "/big2"})) state.SkipWithError("cmp failed");
  state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(kBigFile));
}

void SyncRun(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // The target starts empty on each turn, otherwise later turns would find the files already
    // copied. Clearing it is kept out of the time.
    fs::remove_all(g_root + "/small.sync");
    fs::create_directory(g_root + "/small.sync");
    state.ResumeTiming();
    auto plan = std::make_shared<dirsync::SyncPlan>();
    dirsync::BuildSyncPlan("B:\\small", "B:\\small.sync", {}, *plan);
    struct Quiet : FileJobObserver {
      // There is nobody to ask, so an error is answered with Cancel. The count of finished files
      // then falls short and the check below reports it.
      JobAnswer AskOnError(const JobError&) override { return JobAnswer::Cancel; }
    } observer;
    JobControl control;
    const JobSummary summary = RunFileJob(dirsync::SyncJobOf(plan, false, false), observer, control);
    if (summary.done != kRunFiles) state.SkipWithError("the run did not copy every file");
  }
}

void SyncRsync(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Only removed here, as rsync creates the last directory of its target itself.
    fs::remove_all(g_root + "/small.rsync");
    state.ResumeTiming();
    if (!Run({"rsync", "-a", g_root + "/small/", g_root + "/small.rsync/"})) state.SkipWithError("rsync failed");
  }
}

// From a built plan to its list on the screen: the model set, the view shown and painted.
double ShowList() {
  auto plan = std::make_shared<dirsync::SyncPlan>();
  dirsync::BuildSyncPlan("L:\\", "R:\\", PlanOptions(), *plan);
  QTreeView view;
  view.setRootIsDecorated(false);
  // Spares the view from measuring the rows one by one, which would weigh heavily with this many
  // lines.
  view.setUniformRowHeights(true);
  dirsync::PlanModel model;
  view.setModel(&model);
  view.resize(900, 600);
  view.show();
  // Lets the empty window come up before the timer starts, so that only filling and painting the
  // list are measured.
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  model.SetPlan(plan);
  view.resizeColumnToContents(dirsync::PlanModel::Path);
  // Paints at once instead of posting an update, so the painting falls within the time returned.
  view.repaint();
  QApplication::processEvents();
  return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  g_root = "/tmp/sync-bench-XXXXXX";
  // mkdtemp replaces the X's in the string's own buffer, so g_root holds the real path from here
  // on. The drive map below is built from it.
  if (!mkdtemp(g_root.data())) return 1;
  setenv("CORVALIN_DRIVES", ("B=" + g_root + ";L=" + g_root + "/L;R=" + g_root + "/R").c_str(), 1);
  // The variable has to be set before this call, and the map must be in place before a benchmark
  // uses a drive letter.
  platform::ReloadDriveMap();
  dirsync::InstallSyncJobs();
  MakeTrees();
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("Plan/100000 files", PlanTrees)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Plan/rsync -n", PlanRsync)->Iterations(3)->Unit(benchmark::kMillisecond);
  if (g_big) {
    benchmark::RegisterBenchmark("Content/CompareFileContents", ContentCompare)->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Content/cmp", ContentCmp)->Iterations(2)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Run/10000 x 4 KiB", SyncRun)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Run/rsync -a", SyncRsync)->Iterations(3)->Unit(benchmark::kMillisecond);
  std::map<std::string, double> seconds;
  bench_support::SecondsReporter reporter(seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Must come before the removal below, since it plans L: and R: once more.
  const double shown = ShowList();
  fs::remove_all(g_root);
  auto ratio = [&](const char* label, const std::string& a, const std::string& b) {
    // Prints nothing unless both results exist, as when the content benchmarks were not registered
    // or a filter left one out. Testing with count also keeps the lookups from adding zeros to the
    // map.
    if (seconds.count(a) && seconds.count(b)) std::printf("%s %.2fx\n", label, seconds[a] / seconds[b]);
  };
  ratio("Plan of 2 x 100,000 files, plan / rsync -n (goal 1.2x):", "Plan/100000 files/iterations:3", "Plan/rsync -n/iterations:3");
  // The number of lines is worked out from the constants: 100,000 files + 100 directories =
  // 100,100.
  std::printf("Plan's list of %d lines shown in:                      %.3f s (goal 0.5 s)\n",
              kPlanFiles + kPlanFiles / kPerDirectory, shown);
  ratio("Content compare of 2 x 2 GiB, compare / cmp (goal 1.2x):", "Content/CompareFileContents/iterations:2",
        "Content/cmp/iterations:2");
  ratio("Run of 10,000 x 4 KiB, sync / rsync -a (goal 1.2x):   ", "Run/10000 x 4 KiB/iterations:3",
        "Run/rsync -a/iterations:3");
  return 0;
}
