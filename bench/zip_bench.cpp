// The zip worker over 10,000 files of 4 KiB in a real main window (offscreen), against zip -@
// run by hand over the same list: feeding the names, the progress and the deselects must cost
// nothing measurable beside zip's own work. Run by hand: ./build/zip_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/commands.h"
#include "bench_window.h"
#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/settings_record.h"
#include "core/worker.h"
#include "fileops/operation_state.h"
#include "fileops/operation_workers.h"
#include "filewin/file_list_model.h"
#include "filewin/read_directory.h"
#include "platform/app_heap.h"
#include "platform/fixed_text.h"
#include "zip/archiver.h"
#include "zip/zip_jobs.h"

namespace {

// Compares zipping a directory's files through the program's own worker with running zip directly
// on a list of the same names. MakeFiles writes the files and that list, and main shows the source
// and target directories in the two file windows. Both benchmarks write the same bench.zip, which
// RemoveArchive deletes before each turn. The worker's turn lasts until the window is free again
// and the worker has ended, and the last archive is then listed to check that it is complete.
constexpr int kFiles = 10000;
std::string g_root;
std::map<std::string, double> g_seconds;

void MakeFiles() {
  char templ[] = "/tmp/corvalin-zipbench-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  g_root = templ;
  for (const char* dir : {"/SRC", "/OUT", "/PROG"}) std::filesystem::create_directories(g_root + dir);
  std::ofstream list(g_root + "/names.txt");
  std::string data(4096, '\0');
  char name[128];
  for (int i = 0; i < kFiles; ++i) {
    // As 13 * b modulo 26 is either 0 or 13, a file is just two letters in turn: "anan..." for i =
    // 0, "huhu..." for i = 1. The data therefore compresses very well, and zip's own work per file
    // stays small.
    for (std::size_t b = 0; b < data.size(); ++b) data[b] = static_cast<char>('a' + (i * 7 + b * 13) % 26);
    std::snprintf(name, sizeof name, "%s/SRC/f%05d.dat", g_root.c_str(), i);
    int fd = open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
    close(fd);
    // The names are absolute, so zip finds the files from whatever directory it starts in. The
    // stream is flushed and closed when the function returns, before zip reads the list.
    list << name << '\n';
  }
}

void RemoveArchive() {
  std::error_code ec;
  // Zip would update an archive that already exists instead of making a new one. The error code
  // keeps a missing file, as on the first turn, from throwing.
  std::filesystem::remove(g_root + "/OUT/bench.zip", ec);
}

void BM_ZipByHand(benchmark::State& state) {
  // The switches are -j to store names without their directories, -6 for the compression level and
  // -q for no output. They must match switchString in BM_ZipWorker.
  const std::string command = "zip -j6 -q " + g_root + "/OUT/bench.zip -@ < " + g_root + "/names.txt";
  for (auto _ : state) {
    state.PauseTiming();
    RemoveArchive();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("zip failed");
  }
}

void BM_ZipWorker(benchmark::State& state) {
  FileWindowData* window = g_fileWindow1;
  for (auto _ : state) {
    state.PauseTiming();
    RemoveArchive();
    // Done anew for each turn, since the worker takes the selection off the files as it goes.
    bench_support::SelectAllRecords(window);
    // As the Zip dialog leaves the state when its button is pressed.
    OperationState* op = AllocOperationState();
    op->sourceWindow = window;
    SetOperationOf(window, op);
    ProposeOtherWindow(op);
    TakeSourceWindow(op);
    // This is the file that RemoveArchive deletes and the check below lists, written as a path on
    // drive C:.
    CopyText(op->targetPath, "C:\\OUT\\bench.zip");
    CopyText(op->switchString, " -j6 -q");
    state.ResumeTiming();
    if (!StartWindowOperation(window, OP_ZIP, nullptr, op)) {
      state.SkipWithError("the zip did not start");
      break;
    }
    // Two things must hold: the window is no longer marked busy, and its operation has been
    // detached. Serving events meanwhile lets the worker's messages to the window be handled.
    bench_support::ServeGuiUntil([&] { return BusyMark(*window) == OP_IDLE && !OperationOf(window); });
    // The window can be free a little before the thread ends, so this waits for the thread as
    // well. The next turn then starts with no worker left over.
    while (!WaitForWorkers(100)) {
    }
  }
  std::vector<std::string> members;
  ArchiverRun list;
  list.program = "/usr/bin/unzip";
  // -Z1 prints one name per line and nothing else, so the number of lines is the number of
  // members. This runs after the loop and is not timed.
  list.arguments = {"-Z1", g_root + "/OUT/bench.zip"};
  list.line = [&](std::string_view line) { members.emplace_back(line); };
  if (RunArchiver(list).Failed() || members.size() != static_cast<std::size_t>(kFiles))
    state.SkipWithError("not every file zipped");
}

BENCHMARK(BM_ZipByHand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipWorker)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  MakeFiles();
  InstallZipJobs();
  // Static, so that the heap outlives app and whatever is destroyed along with it.
  static platform::AppHeap heap;
  if (!bench_support::LoadBenchWindow(heap, g_root, [] { CopyText(g_settings->zipPath, ""); })) return 1;
  if (!LocateArchiver(kZipProgram)) return 1;
  CopyText(g_fileWindow1->directory, "C:\\SRC");
  // The files must exist by now, as this reads the rows that the benchmark later selects.
  ReadDirectory(g_fileWindow1);
  CopyText(g_fileWindow2->directory, "C:\\OUT");
  ReadDirectory(g_fileWindow2);

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // The suffix comes from Iterations(3) and must follow it if that changes. An absent result reads
  // as 0, and the ratio line is then left out.
  const double byHand = g_seconds["BM_ZipByHand/iterations:3"];
  const double worker = g_seconds["BM_ZipWorker/iterations:3"];
  std::printf("\nZip of %d files of 4 KiB: zip -@ by hand %.1f ms, zip worker in the window %.1f ms\n", kFiles,
              byHand * 1e3, worker * 1e3);
  if (byHand > 0) std::printf("Goal: within 1.1x of zip -@ by hand; ratio %.2f\n", worker / byHand);
  std::fflush(stdout);

  bench_support::CloseBenchWindow(heap);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
