// Read Only set on 10,000 selected files by the attribute change in a real main window (offscreen),
// against "chmod u-w" on the same files: the records updated in place, the deselects and the
// status line must cost little beside the mode changes. Goal: within 1.1x of chmod u-w. Run by hand: ./build/attribute_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/commands.h"
#include "bench_window.h"
#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/worker.h"
#include "fileops/attribute_workers.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "platform/app_heap.h"
#include "platform/file_attrs.h"
#include "platform/fixed_text.h"

namespace {

constexpr int kFiles = 10000;
std::string g_root;
std::map<std::string, double> g_seconds;

// Every file writable again, outside the timing.
void MakeWritable() {
  char name[128];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "%s/SRC/f%05d.dat", g_root.c_str(), i);
    chmod(name, 0644);
  }
}

bool AllReadOnly() {
  char name[128];
  struct stat st;
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "%s/SRC/f%05d.dat", g_root.c_str(), i);
    if (stat(name, &st) != 0 || (st.st_mode & 07777) != 0444) return false;
  }
  return true;
}

void BM_ChmodUw(benchmark::State& state) {
  const std::string command = "chmod u-w " + g_root + "/SRC/*";
  for (auto _ : state) {
    state.PauseTiming();
    MakeWritable();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("chmod failed");
  }
  if (!AllReadOnly()) state.SkipWithError("not every file read-only");
}

// The layer's change alone, file by file on this thread: what the window adds is the rest.
void BM_LayerLoop(benchmark::State& state) {
  char path[64];
  for (auto _ : state) {
    state.PauseTiming();
    MakeWritable();
    state.ResumeTiming();
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(path, sizeof path, "C:\\SRC\\f%05d.dat", i);
      if (platform::ChangeFileAttributes(path, FILE_READONLY, 0) != NO_ERROR) {
        state.SkipWithError("change failed");
        break;
      }
    }
  }
}

// The same through one held directory, as the change worker runs it.
void BM_LayerLoopHeld(benchmark::State& state) {
  char path[64];
  for (auto _ : state) {
    state.PauseTiming();
    MakeWritable();
    state.ResumeTiming();
    platform::AttributeDirectory held;
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(path, sizeof path, "C:\\SRC\\f%05d.dat", i);
      if (platform::ChangeFileAttributes(path, FILE_READONLY, 0, nullptr, &held) != NO_ERROR) {
        state.SkipWithError("change failed");
        break;
      }
    }
  }
}

// As the dialog's Set leaves it: the state in the window's slot, Read Only chosen.
void BM_AttributeWorker(benchmark::State& state) {
  FileWindowData* window = g_fileWindow1;
  for (auto _ : state) {
    state.PauseTiming();
    MakeWritable();
    bench_support::SelectAllRecords(window);
    OperationState* change = AllocOperationState();
    change->sourceWindow = window;
    SetOperationOf(window, change);
    ProposeOtherWindow(change);
    TakeSourceWindow(change);
    change->attributes[0] = FILE_READONLY;
    window->activity.Hold(OP_ATTRIBUTES, change->control);
    state.ResumeTiming();
    if (!StartAttributeChange(change)) {
      state.SkipWithError("the change did not start");
      break;
    }
    bench_support::ServeGuiUntil([&] { return BusyMark(*window) == OP_IDLE && !OperationOf(window); });
    while (!WaitForWorkers(100)) {
    }
  }
  if (!AllReadOnly()) state.SkipWithError("not every file read-only");
}

BENCHMARK(BM_ChmodUw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerLoopHeld)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AttributeWorker)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  g_root = bench_support::MakeFileTree("corvalin-attrbench", {"SRC", "OTHER", "PROG"}, kFiles, 0);
  static platform::AppHeap heap;
  if (!bench_support::LoadBenchWindow(heap, g_root)) return 1;
  CopyText(g_fileWindow1->directory, "C:\\SRC");
  ReadDirectory(g_fileWindow1);
  CopyText(g_fileWindow2->directory, "C:\\OTHER");
  ReadDirectory(g_fileWindow2);

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double chmod = g_seconds["BM_ChmodUw/iterations:3"];
  const double worker = g_seconds["BM_AttributeWorker/iterations:3"];
  const double layer = g_seconds["BM_LayerLoop/iterations:3"];
  const double held = g_seconds["BM_LayerLoopHeld/iterations:3"];
  std::printf("\nRead Only on %d files: chmod u-w (the floor) %.1f ms, attribute change in the window %.1f ms\n", kFiles,
              chmod * 1e3, worker * 1e3);
  std::printf("The layer's change alone, file by file: by path %.1f ms, in a held directory %.1f ms\n", layer * 1e3,
              held * 1e3);
  if (chmod > 0) {
    std::printf("Goal: the window within 1.1x of chmod u-w; ratio %.2f\n", worker / chmod);
    std::printf("The layer in a held directory beside chmod u-w: %.2f (by path %.2f)\n", held / chmod, layer / chmod);
  }
  std::fflush(stdout);

  bench_support::CloseBenchWindow(heap);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
