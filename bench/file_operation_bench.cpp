// The copy worker over 10,000 files of 4 KiB in a real main window (offscreen), against
// "cp -r" of the same tree: the progress line, the cursor and the deselects must cost nothing
// measurable. Run by hand: ./build/file_operation_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "bench_support.h"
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

void EmptyDirectory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
}

void BM_CpRecursive(benchmark::State& state) {
  const std::string command = "cp -r " + g_root + "/SRC/. " + g_root + "/DST";
  for (auto _ : state) {
    state.PauseTiming();
    EmptyDirectory(g_root + "/DST");
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  }
}

// The layer's copy alone, file by file on this thread: what the worker adds is the rest.
void BM_DosCopyLoop(benchmark::State& state) {
  char source[64];
  for (auto _ : state) {
    state.PauseTiming();
    EmptyDirectory(g_root + "/DST");
    state.ResumeTiming();
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(source, sizeof source, "C:\\SRC\\f%05d.dat", i);
      if (DosCopy(source, "C:\\DST", DCPY_EXISTING) != NO_ERROR) {
        state.SkipWithError("copy failed");
        break;
      }
    }
  }
}

void BM_CopyWorker(benchmark::State& state) {
  FileWindowData* window = g_fileWindow1;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyDirectory(g_root + "/DST");
    bench_support::SelectAllRecords(window);
    state.ResumeTiming();
    if (!StartWindowOperation(window, OP_COPY, "C:\\DST")) {
      state.SkipWithError("the copy did not start");
      break;
    }
    bench_support::ServeGuiUntil([&] { return window->operationCode == OP_IDLE && !OperationOf(window); });
    while (!WaitForWorkers(100)) {
    }
  }
  std::error_code ec;
  long copied = std::distance(std::filesystem::directory_iterator(g_root + "/DST", ec), {});
  if (copied != kFiles) state.SkipWithError("not every file copied");
}

// The re-read of the other window that ends every copy into the directory it shows.
void BM_ReadTargetWindow(benchmark::State& state) {
  for (auto _ : state) {
    bench_support::RunBesideGui([] { ReadDirectory(g_fileWindow2); });
    if (g_fileWindow2->model->Count() != static_cast<ULONG>(kFiles)) state.SkipWithError("wrong count");
  }
}

BENCHMARK(BM_CpRecursive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DosCopyLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyWorker)->Unit(benchmark::kMillisecond)->Iterations(3);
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

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double cp = g_seconds["BM_CpRecursive/iterations:3"];
  const double worker = g_seconds["BM_CopyWorker/iterations:3"];
  const double layer = g_seconds["BM_DosCopyLoop/iterations:3"];
  const double reread = g_seconds["BM_ReadTargetWindow/iterations:3"];
  std::printf("\nCopy of %d files of 4 KiB: cp -r %.1f ms, copy worker in the window %.1f ms\n", kFiles, cp * 1e3,
              worker * 1e3);
  std::printf("The layer's copy alone, file by file: %.1f ms\n", layer * 1e3);
  if (cp > 0) {
    std::printf("Goal: the worker within 1.2x of cp -r; ratio %.2f\n", worker / cp);
    std::printf("Goal: the layer's copy within 1.1x of cp -r; ratio %.2f\n", layer / cp);
  }
  std::printf("The closing re-read of the target window: %.1f ms\n", reread * 1e3);
  if (layer > 0)
    std::printf("The window's share: (worker - re-read) / layer copy alone %.2f\n", (worker - reread) / layer);
  std::fflush(stdout);

  bench_support::CloseBenchWindow(heap);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
