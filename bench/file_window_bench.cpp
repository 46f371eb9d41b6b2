// A file window with 100,000 files, on the real widgets (offscreen): reading the directory into
// the visible window on a worker, select all and deselect all, one sort by each key, and the
// memory each record costs; beside the readdir()+stat() floor.
// Run by hand: ./build/file_window_bench
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "filewin/file_container.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "filewin/select_workers.h"
#include "platform/app_heap.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"
#include "shell/background_threads.h"

namespace {

constexpr int kFiles = 100000;
std::string g_root;
std::string g_native;
std::map<std::string, double> g_seconds;
QWidget* g_client = nullptr;
// Filled in by LoadFileWindow in main; the benchmarks all work on this one window and find it as
// the one before left it.
FileWindowData* g_window = nullptr;

// Names, sizes and dates in no order, so that every sort has work to do.
void MakeFiles() {
  char templ[] = "/tmp/corvalin-fwbench-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  g_root = templ;
  g_native = g_root + "/MANY";
  mkdir(g_native.c_str(), 0755);
  static const char* const kExtensions[] = {"txt", "c", "doc", "zip", "exe", "h", "png", "ini"};
  char name[96];
  for (int i = 0; i < kFiles; ++i) {
    // 7919 shares no factor with 100,000, so each i gets a different number and no name repeats: 1
    // gives 7919, 13 gives 2947. The largest product, 791,892,081, still fits in 32 bits.
    const unsigned mixed = static_cast<unsigned>(i) * 7919u % kFiles;
    // Stepping by 5 modulo 8 visits all eight extensions before repeating; file 1 becomes
    // f007919.h.
    std::snprintf(name, sizeof name, "%s/f%06u.%s", g_native.c_str(), mixed, kExtensions[(i * 5) % 8]);
    int fd = open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    // Sets a length without writing data. Number 7919 gives 293,003 modulo 50,000, so 43,003
    // bytes; numbers 50,000 apart share a size, so the sort by size meets ties.
    if (ftruncate(fd, static_cast<off_t>((mixed * 37u) % 50000u)) != 0) std::abort();
    const struct timeval times[2] = {{static_cast<time_t>(1.2e9) + static_cast<time_t>(mixed) * 3600, 0},
                                     {static_cast<time_t>(1.2e9) + static_cast<time_t>(mixed) * 3600, 0}};
    // Comes after ftruncate, which would otherwise set the modification time to now. The times lie
    // one hour apart per number, so no two files share one.
    futimes(fd, times);
    close(fd);
  }
}

void Settle() {
  // Several passes, since handling one batch of events can post more. The direct repaint then puts
  // the drawing inside the caller's measured time instead of leaving it to a later event.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  if (FileContainer* c = ContainerOf(g_window)) c->CurrentView()->viewport()->repaint();
}

// Reads on a worker as the program does; the GUI thread keeps its loop running meanwhile.
void ReadIntoWindow() {
  bench_support::RunBesideGui([] { ReadDirectory(g_window); });
  Settle();
}

void BM_ReaddirStat(benchmark::State& state) {
  for (auto _ : state) {
    std::uint64_t bytes = 0;
    long count = bench_support::ReaddirStat(g_native, bytes);
    benchmark::DoNotOptimize(bytes);
    if (count != kFiles) state.SkipWithError("wrong count");
  }
}

void BM_ReadIntoWindow(benchmark::State& state) {
  SetFileWindowView(g_window, static_cast<ULONG>(state.range(0)));
  // Set before the first read, so that no sort key is in force while reading is timed.
  g_window->sortKey = SORT_NONE;
  for (auto _ : state) {
    ReadIntoWindow();
    if (g_window->model->Count() != static_cast<ULONG>(kFiles)) state.SkipWithError("wrong count");
  }
}

// A worker counts itself in once it runs: wait for its result first, then for its end.
template <class Done>
void WaitFor(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // No events are served in this loop, so once done() holds, a worker must be able to end without
  // the GUI thread.
  while (!WaitForWorkers(100)) {
  }
}
bool EverySelected() { return AllSelected(g_window); }
bool NoneSelected() { return !AllSelected(g_window) && SelectedCount(g_window) == 0; }

void BM_SelectAll(benchmark::State& state) {
  SetFileWindowView(g_window, static_cast<ULONG>(state.range(0)));
  for (auto _ : state) {
    SelectAllFiles(g_window);
    WaitFor(EverySelected);
    Settle();
    // Taken before the selection is undone below, and kept for the test after it.
    const bool all = SelectedCount(g_window) == static_cast<ULONG>(kFiles);
    state.PauseTiming();
    if (!all) {
      std::fprintf(stderr, "selected %u of %u\n", static_cast<unsigned>(SelectedCount(g_window)), g_window->model->Count());
      state.SkipWithError("not all selected");
    }
    // Done even after a wrong count, so that the next pass or benchmark starts with nothing
    // selected. The loop is left only once the clock runs again.
    DeselectAllFiles(g_window);
    WaitFor(NoneSelected);
    state.ResumeTiming();
    if (!all) break;
  }
}

void BM_DeselectAll(benchmark::State& state) {
  SetFileWindowView(g_window, static_cast<ULONG>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    SelectAllFiles(g_window);
    WaitFor(EverySelected);
    state.ResumeTiming();
    DeselectAllFiles(g_window);
    WaitFor(NoneSelected);
    Settle();
    if (SelectedCount(g_window) != 0) {
      state.SkipWithError("still selected");
      break;
    }
  }
}

void BM_Sort(benchmark::State& state) {
  SetFileWindowView(g_window, CV_DETAIL | CA_DETAILSVIEWTITLES);
  const USHORT key = static_cast<USHORT>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    SortFileWindow(g_window, key == SORT_NAME ? SORT_SIZE : SORT_NAME);  // from another order each time
    // Finishes the preparing sort and its drawing while the clock is stopped; otherwise they would
    // be charged to the sort being measured.
    Settle();
    state.ResumeTiming();
    SortFileWindow(g_window, key);
    Settle();
  }
}

BENCHMARK(BM_ReaddirStat)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// The two arguments are the view settings that main labels text view and detail view. They become
// part of the reported names, which is why main compares only the beginning of a name.
BENCHMARK(BM_ReadIntoWindow)->Arg(0x100011)->Arg(0x108008)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SelectAll)->Arg(0x100011)->Arg(0x108008)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DeselectAll)->Arg(0x100011)->Arg(0x108008)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Sort)->Arg(SORT_NAME)->Arg(SORT_EXT)->Arg(SORT_SIZE)->Arg(SORT_DATE)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Heap bytes above the empty window, per record, with the window shown in the view.
double BytesPerRecord(ULONG view) {
  SetFileWindowView(g_window, view);
  // The window must be empty and settled before the first reading, or records from an earlier call
  // would be counted in the baseline.
  ClearFileWindow(g_window);
  Settle();
  malloc_trim(0);
  const std::size_t before = mallinfo2().uordblks;
  ReadIntoWindow();
  const std::size_t after = mallinfo2().uordblks;
  // Converted before subtracting, since the unsigned difference would wrap if the heap had shrunk.
  // Growth of 15,000,000 bytes over 100,000 files gives 150 bytes a record, the limit of the goal;
  // whatever the view allocates is included.
  return (static_cast<double>(after) - static_cast<double>(before)) / kFiles;
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform when constructed. The final 0 keeps a
  // value the caller has already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  MakeFiles();
  // Maps C: to the temporary directory, so C:\MANY below is the directory g_native names. The map
  // is reloaded after the variable is set.
  setenv("CORVALIN_DRIVES", ("C=" + g_root).c_str(), 1);
  platform::ReloadDriveMap();
  static platform::AppHeap heap(platform::AppHeap::kReferenceSize);
  platform::SetProgramHeap(&heap);
  // Has to come before the settings are filled in, as g_settings is dereferenced right after.
  if (!CreateGlobalRecords(heap)) return 1;
  ApplyDefaultSettings(*g_settings);
  g_settings->mixedCase = 1;

  g_client = new QWidget;
  g_client->resize(900, 700);
  HWND dialog = LoadFileWindow(g_client, 1, &g_window);
  if (!dialog) return 1;
  g_fileWindow1 = g_window;
  dialog->setGeometry(0, 0, 900, 700);
  dialog->show();
  g_client->show();
  CopyText(g_window->directory, "C:\\MANY");
  CopyText(g_window->driveRoot, "C:\\");
  Settle();

  // Besides measuring, these calls fill the window with the 100,000 files. The select and sort
  // benchmarks don't read the directory themselves, so they depend on this even when a filter
  // leaves out BM_ReadIntoWindow.
  const double textBytes = BytesPerRecord(0x100011);
  const double detailBytes = BytesPerRecord(0x108008);

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Stays 0 when a filter leaves out the floor; the read rows are then printed without a ratio,
  // which also avoids dividing by zero.
  double floor = 0;
  for (const auto& [name, seconds] : g_seconds)
    if (name.rfind("BM_ReaddirStat", 0) == 0) floor = seconds;
  std::printf("\nFloor: readdir()+stat() of %d files: %.1f ms\n", kFiles, floor * 1e3);
  std::printf("Goals: read into the window within 2x the floor; each sort under 150 ms; at most 150 bytes a record\n");
  for (const auto& [name, seconds] : g_seconds) {
    if (name.rfind("BM_ReaddirStat", 0) == 0) continue;
    if (name.rfind("BM_ReadIntoWindow", 0) == 0 && floor > 0)
      std::printf("  %-34s %8.1f ms  ratio %.2f\n", name.c_str(), seconds * 1e3, seconds / floor);
    else
      std::printf("  %-34s %8.1f ms\n", name.c_str(), seconds * 1e3);
  }
  std::printf("  heap per record, text view        %8.1f bytes\n", textBytes);
  std::printf("  heap per record, detail view      %8.1f bytes\n", detailBytes);
  std::fflush(stdout);

  // The widgets go first, while the global records still exist.
  delete g_client;
  FreeGlobalRecords(heap);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
