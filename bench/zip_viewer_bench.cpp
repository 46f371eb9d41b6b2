// An archive of 10,000 members listed into the zip viewer of a real main window (offscreen),
// against "unzip -v" of the same archive into /dev/null and into a pipe that a reader empties
// ("unzip -v | cat"): the viewer reads unzip through a pipe, and unzip's many small writes cost
// more into a pipe than into /dev/null, so the pipe is the floor any reader has.
// Run by hand: ./build/zip_viewer_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_support.h"
#include "bench_window.h"
#include "core/app_records.h"
#include "core/worker.h"
#include "platform/fixed_text.h"
#include "zip/archiver.h"
#include "zip/list_archive.h"
#include "zip/zip_viewer.h"

namespace {

// Zips a set of small files once, then times three readings of big.zip: unzip -v into /dev/null,
// ListArchive on its own, and the zip viewer from opening until it is no longer busy. The second
// against the first shows the cost of the program's reading, the third against the second that of
// the window. main needs the archive before the window is loaded and at the end closes the viewer,
// its workers and the window in that order.
constexpr int kMembers = 10000;
std::string g_root;
std::map<std::string, double> g_seconds;

// 100 directories of 100 small files, zipped by the real zip.
bool MakeArchive() {
  const std::string top = g_root + "/SRC";
  char path[512];
  for (int d = 0; d < kMembers / 100; ++d) {
    std::snprintf(path, sizeof path, "%s/dir%03d", top.c_str(), d);
    std::filesystem::create_directories(path);
    for (int f = 0; f < 100; ++f) {
      // The names contain spaces, so a listing reader that splits lines at blanks would not get
      // them whole.
      std::snprintf(path, sizeof path, "%s/dir%03d/member file %03d.txt", top.c_str(), d, f);
      const int fd = open(path, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      // The length grows with f and the letter changes: file 0 is 50 times "a" and a newline, 51
      // bytes; file 99 is 149 times "v" and a newline, 150 bytes.
      const std::string text = std::string(static_cast<std::size_t>(50 + f), 'a' + f % 26) + "\n";
      if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) return false;
      close(fd);
    }
  }
  // -D: members only, no directory entries, so the archive holds exactly kMembers.
  return std::system(("cd " + top + " && zip -q -r -D ../big.zip .").c_str()) == 0;
}

void BM_UnzipToDevNull(benchmark::State& state) {
  const std::string command = "unzip -v " + g_root + "/big.zip >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
}

void BM_UnzipIntoPipe(benchmark::State& state) {
  const std::string command = "unzip -v " + g_root + "/big.zip | cat >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip | cat failed");
}

// The run and the reading alone, without the window.
void BM_ListArchive(benchmark::State& state) {
  ArchiveListing listing;
  listing.archivePath = g_root + "/big.zip";
  // Done once before the loop, so looking for the program is not timed.
  if (!LocateArchiver(kUnzipProgram)) state.SkipWithError("no unzip");
  for (auto _ : state) {
    const ArchiveListingResult result = ListArchive(listing);
    if (result.entries != kMembers) state.SkipWithError("not every member read");
  }
}

void BM_ViewerListing(benchmark::State& state) {
  for (auto _ : state) {
    // The viewer is not closed between iterations: from the second on, the archive is opened with
    // a viewer already there. main closes the last one.
    if (!OpenZipViewer("C:\\big.zip")) {
      state.SkipWithError("the viewer did not open");
      break;
    }
    ZipViewData* viewer = OpenViewer();
    // The listing goes on after OpenZipViewer returns, so the events are served until the viewer
    // is idle.
    bench_support::ServeGuiUntil([viewer] { return !ZipViewerBusy(viewer); });
    // The count alone is not enough; the viewer must also have marked the listing complete.
    if (ViewerRecordCount(viewer) != kMembers || !viewer->complete) state.SkipWithError("not every member listed");
  }
}

BENCHMARK(BM_UnzipToDevNull)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UnzipIntoPipe)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ListArchive)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ViewerListing)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  static platform::AppHeap heap;
  if (!bench_support::LoadArchiveBenchWindow(heap, "corvalin-zipbench", g_root, MakeArchive)) return 1;

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double unzip = g_seconds["BM_UnzipToDevNull/iterations:10"];
  const double piped = g_seconds["BM_UnzipIntoPipe/iterations:10"];
  const double viewer = g_seconds["BM_ViewerListing/iterations:10"];
  const double reading = g_seconds["BM_ListArchive/iterations:10"];
  std::printf("\nArchive of %d members\n", kMembers);
  std::printf("floors: unzip -v >/dev/null %.1f ms, unzip -v | cat %.1f ms\n", unzip * 1e3, piped * 1e3);
  std::printf("listed into the zip viewer %.1f ms; goal 1.2x: ratio %.2f to the pipe, %.2f to /dev/null\n",
              viewer * 1e3, bench_support::Ratio(viewer, piped), bench_support::Ratio(viewer, unzip));
  std::printf("The run and the reading alone, without the window: %.1f ms, ratio %.2f to the pipe, %.2f to /dev/null\n",
              reading * 1e3, bench_support::Ratio(reading, piped), bench_support::Ratio(reading, unzip));
  std::fflush(stdout);

  bench_support::CloseArchiveBenchWindow(heap, g_root);
  return 0;
}
