// Find over a tree of 200,000 files in 2,000 directories, one in twenty a match: the File Find
// dialog of a real main window (offscreen) from Find to "Finished", and its search alone, against
// "find -iname" with the same pattern. Run by hand: ./build/find_files_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench_support.h"
#include "bench_window.h"
#include "core/dialog_registry.h"
#include "core/worker.h"
#include "tree/find_dialog.h"
#include "tree/tree_state.h"

namespace {

// Builds a directory tree on disk, then times three searches of it: find in a shell, SearchDrive
// called directly, and the Find dialog driven through its controls. MakeTree leaves the number of
// matches in g_expected, and the two in-process benchmarks check their results against it, so a
// fast but incomplete search shows up as an error. The reporter fills g_seconds, from which main
// prints the ratios. The tree and the window must be ready before the benchmarks run.
constexpr int kDirectories = 2000, kFilesEach = 100, kEvery = 20;
std::string g_root;
std::map<std::string, double> g_seconds;
long g_expected = 0;

// 20 groups of 100 directories; in each directory 100 files, every 20th named *.ini.
void MakeTree(const std::string& top) {
  char path[512];
  mkdir(top.c_str(), 0755);
  for (int d = 0; d < kDirectories; ++d) {
    std::snprintf(path, sizeof path, "%s/g%02d", top.c_str(), d / 100);
    mkdir(path, 0755);
    std::snprintf(path, sizeof path, "%s/g%02d/d%03d", top.c_str(), d / 100, d % 100);
    mkdir(path, 0755);
    // n marks the end of the directory's path. File names are written over the tail from there,
    // and the terminator put back at n restores the bare directory for the next one.
    const std::size_t n = std::strlen(path);
    for (int f = 0; f < kFilesEach; ++f) {
      // The extension is in upper case while the patterns ask for *.ini, so a search that minds
      // case finds nothing.
      std::snprintf(path + n, sizeof path - n, f % kEvery == 0 ? "/setup%03d.INI" : "/file%03d.dat", f);
      const int fd = open(path, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) std::abort();
      close(fd);
      path[n] = '\0';
    }
  }
  // f is 0, 20, 40, 60 and 80 for the matches, 100 / 20 = 5 in a directory, so 2000 * 5 = 10,000
  // in all.
  g_expected = long(kDirectories) * (kFilesEach / kEvery);
}

void BM_FindIname(benchmark::State& state) {
  const std::string command = "find " + g_root + "/TREE -iname '*.ini' >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
}

// The worker's search of the drive, its lines made as for the list.
void BM_SearchDrive(benchmark::State& state) {
  COUNTRYINFO country{};
  for (auto _ : state) {
    long files = 0;
    SearchDrive('C', "TREE\\*.ini", country, [] { return true; }, [&](std::string, bool file) {
      // Only lines flagged as files are counted, which makes the total comparable with g_expected.
      // Returning true lets the search go on.
      files += file;
      return true;
    });
    if (files != g_expected) state.SkipWithError("wrong number of matches");
  }
}

// The dialog as the user runs it: Find, the list filled as the worker goes, "Finished".
void BM_FindDialog(benchmark::State& state) {
  for (auto _ : state) {
    HWND dialog = OpenFindDialog(g_fileWindow1);
    qobject_cast<QLineEdit*>(WinWindowFromID(dialog, 2102))->setText("TREE\\*.ini");
    auto* list = qobject_cast<QListWidget*>(WinWindowFromID(dialog, 2106));
    auto* state_ = qobject_cast<QLabel*>(WinWindowFromID(dialog, 2118));
    qobject_cast<QPushButton*>(WinWindowFromID(dialog, 2108))->click();
    bench_support::ServeGuiUntil([&] { return state_->text() == "Finished"; });
    const long lines = list->count();
    state.PauseTiming();
    // The list holds a line for each directory with matches besides the files: 10,000 + 2,000 =
    // 12,000.
    if (lines != g_expected + kDirectories) state.SkipWithError("wrong number of lines");
    dialog->close();
    // The worker must be gone and the deferred deletes carried out before the next turn opens its
    // dialog, all of it off the clock. Qt holds back deferred deletes until they are asked for or
    // control returns to the right event loop.
    bench_support::ServeGuiUntil([] { return WaitForWorkers(0); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_FindIname)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchDrive)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindDialog)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  char templ[] = "/tmp/corvalin-findbench-XXXXXX";
  if (!mkdtemp(templ)) return 1;
  g_root = templ;
  std::filesystem::create_directories(g_root + "/PROG");
  MakeTree(g_root + "/TREE");
  // Writes the new files out now, so that their write-back does not run into the timings.
  sync();
  static platform::AppHeap heap;
  if (!bench_support::LoadBenchWindow(heap, g_root)) return 1;
  CopyText(g_fileWindow1->directory, "C:\\");
  CopyText(TreeStateOf(g_fileWindow1).selectedDrive, "C:\\");

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // The library appends "/iterations:5" to the name, so these keys must change along with
  // Iterations(5). A key that is not there reads as 0, and the ratios below then print 0.00
  // instead of dividing by zero.
  const double find = g_seconds["BM_FindIname/iterations:5"];
  const double search = g_seconds["BM_SearchDrive/iterations:5"];
  const double dialog = g_seconds["BM_FindDialog/iterations:5"];
  std::printf("\nTree of %d files in %d directories, %ld matches of *.ini\n", kDirectories * kFilesEach, kDirectories,
              g_expected);
  std::printf("find -iname %.1f ms, File Find %.1f ms; goal 1.5x, ratio %.2f\n", find * 1e3, dialog * 1e3,
              find > 0 ? dialog / find : 0.0);
  std::printf("The search alone (without the list): %.1f ms, ratio %.2f\n", search * 1e3,
              find > 0 ? search / find : 0.0);
  std::fflush(stdout);

  bench_support::CloseBenchWindow(heap);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
