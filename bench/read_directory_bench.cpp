// Reading a directory of 100,000 files: a plain readdir()+stat() loop (the floor), the
// directory search in 80-entry batches, and a whole read into a file list model.
// Run by hand: ./build/read_directory_bench
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <map>
#include <thread>
#include <string>

#include "core/app_records.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "platform/app_heap.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"

namespace {

// Reads one directory at four levels: readdir() with stat(), the DosFind calls, ReadDirectory into
// a model on the GUI thread, and the same read from a worker. The ReadDirectory benchmarks need no
// widget; they fill in a bare FileWindowData and point it at a local model. main makes the files,
// maps their parent as C: and creates the global records before any of this runs, then prints each
// time as a ratio to the first level.
constexpr int kFiles = 100000;
std::string g_root;    // native root mapped as C:
std::string g_native;  // the directory of files
std::map<std::string, double> g_seconds;

void MakeFiles() {
  char templ[] = "/tmp/corvalin-bench-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  g_root = templ;
  g_native = g_root + "/MANY";
  mkdir(g_native.c_str(), 0755);
  char name[64];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "%s/file%06d.txt", g_native.c_str(), i);
    int fd = open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    close(fd);
  }
}

void BM_ReaddirStat(benchmark::State& state) {
  for (auto _ : state) {
    std::uint64_t bytes = 0;
    long count = bench_support::ReaddirStat(g_native, bytes);
    benchmark::DoNotOptimize(bytes);
    if (count != kFiles) state.SkipWithError("wrong count");
  }
}

void BM_DosFind(benchmark::State& state) {
  // One buffer serves all iterations, so its allocation is not in the time.
  void* buffer = std::malloc(FIND_BUFFER_SIZE);
  for (auto _ : state) {
    // HDIR_CREATE asks for a new search handle, which DosFindFirst stores here for the calls that
    // follow.
    HDIR handle = HDIR_CREATE;
    ULONG found = FIND_COUNT;
    long count = 0;
    APIRET rc = DosFindFirst("C:\\MANY\\*.*", &handle, 0x27, buffer, FIND_BUFFER_SIZE, &found, FIL_STANDARD);
    // Remembered now, because the loop below ends with rc holding an error code. Only a search
    // that was opened has a handle to close.
    const bool opened = rc == NO_ERROR;
    while (rc == NO_ERROR) {
      count += found;
      // The count works both ways: entries wanted going in, entries delivered coming out. Without
      // the reset, a short batch would limit the next one. At 80 a batch, 100,000 files take 1,250
      // batches.
      found = FIND_COUNT;
      rc = DosFindNext(handle, buffer, FIND_BUFFER_SIZE, &found);
    }
    if (opened) DosFindClose(handle);
    if (count != kFiles) state.SkipWithError("wrong count");
  }
  std::free(buffer);
}

void BM_ReadDirectory(benchmark::State& state) {
  FileListModel model;
  // The braces start the record from initialized fields; only those set below differ. The model is
  // a local that the record merely points to.
  auto* window = new FileWindowData{};
  window->cb = sizeof(FileWindowData);
  window->model = &model;
  // Run with SORT_NONE and SORT_NAME, so the difference between the two results is the price of
  // sorting.
  window->sortKey = static_cast<USHORT>(state.range(0));
  window->viewFlags = CV_DETAIL;
  CopyText(window->directory, "C:\\MANY");
  for (auto _ : state) {
    ReadDirectory(window);
    // Every iteration reads into the same model, so the check also shows that a new read replaces
    // the old records: adding to them would give 200,000 the second time.
    if (window->fileCount != static_cast<ULONG>(kFiles)) state.SkipWithError("wrong count");
  }
  delete window;
}

// The same read from a worker thread: every model change is a send to the GUI thread.
void BM_ReadDirectoryWorker(benchmark::State& state) {
  FileListModel model;
  auto* window = new FileWindowData{};
  window->cb = sizeof(FileWindowData);
  window->model = &model;
  window->sortKey = static_cast<USHORT>(state.range(0));
  window->viewFlags = CV_DETAIL;
  CopyText(window->directory, "C:\\MANY");
  for (auto _ : state) {
    // The lambda holds a reference to a local and fileCount is read on the next line, so the read
    // must be over when this call returns.
    bench_support::RunBesideGui([&] { ReadDirectory(window); });
    if (window->fileCount != static_cast<ULONG>(kFiles)) state.SkipWithError("wrong count");
  }
  delete window;
}

BENCHMARK(BM_ReaddirStat)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DosFind)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadDirectory)->Arg(SORT_NONE)->Arg(SORT_NAME)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadDirectoryWorker)->Arg(SORT_NAME)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  MakeFiles();
  // Set before the reload, which makes C:\MANY lead to the new files.
  setenv("CORVALIN_DRIVES", ("C=" + g_root).c_str(), 1);
  platform::ReloadDriveMap();
  platform::AppHeap heap;
  platform::SetProgramHeap(&heap);
  if (!CreateGlobalRecords(heap)) return 1;
  g_settings->mixedCase = 1;

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  double floor = 0;
  for (const auto& [name, seconds] : g_seconds)
    if (name.rfind("BM_ReaddirStat", 0) == 0) floor = seconds;
  // Without a floor, as when a filter leaves it out, there is nothing to divide by and the table
  // is skipped.
  if (floor > 0) {
    std::printf("\nGoal: within 1.5x of readdir()+stat() (%.1f ms for %d files)\n", floor * 1e3, kFiles);
    for (const auto& [name, seconds] : g_seconds)
      if (name.rfind("BM_ReaddirStat", 0) != 0)
        std::printf("  %-40s %7.1f ms  ratio %.2f\n", name.c_str(), seconds * 1e3, seconds / floor);
  }
  // The records are given back while the heap they came from still exists.
  FreeGlobalRecords(heap);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
