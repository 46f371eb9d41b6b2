// Archives read through libarchive: a tar.gz of 100,000 members listed (the reading alone, and
// into the zip viewer of a real main window, offscreen, with the time until its first members
// show) against "bsdtar -tvf" into /dev/null; 10,000 members of 4 KiB extracted from a tar.zst
// against "bsdtar -xf". Run by hand: ./build/archive_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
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
#include "zip/archive_formats.h"
#include "zip/zip_viewer.h"

namespace {

constexpr int kListed = 100000;
constexpr int kExtracted = 10000;
// Filled in by LoadArchiveBenchWindow before it calls MakeArchives, which builds its paths from
// it.
std::string g_root;
std::map<std::string, double> g_seconds;
// Mean seconds from opening the viewer to its first record; stays 0 when a benchmark filter leaves
// BM_ViewerListing out.
double g_firstShown = 0;

// Spreads the files over directories of 1,000, so count must be a multiple of 1,000: 100,000 gives
// dir000 to dir099. A short write counts as a failure, and size 0 skips the write.
bool WriteFiles(const std::string& top, int count, std::size_t size) {
  char path[512];
  const std::string text(size, 'x');
  for (int d = 0; d < count / 1000; ++d) {
    std::snprintf(path, sizeof path, "%s/dir%03d", top.c_str(), d);
    std::filesystem::create_directories(path);
    for (int f = 0; f < 1000; ++f) {
      std::snprintf(path, sizeof path, "%s/dir%03d/member %04d.txt", top.c_str(), d, f);
      const int fd = open(path, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0 || (size && write(fd, text.data(), size) != ssize_t(size))) return false;
      close(fd);
    }
  }
  return true;
}

bool MakeArchives() {
  if (!WriteFiles(g_root + "/MANY", kListed, 10) || !WriteFiles(g_root + "/SMALL", kExtracted, 4096)) return false;
  // The steps are chained, so the loose files are removed only after both archives were made. The
  // dir* pattern stores each directory as a member of its own, which the expected counts below
  // include.
  return std::system(("cd " + g_root + "/MANY && bsdtar -czf ../many.tar.gz dir*").c_str()) == 0 &&
         std::system(("cd " + g_root + "/SMALL && bsdtar --zstd -cf ../small.tar.zst dir*").c_str()) == 0 &&
         std::system(("rm -rf " + g_root + "/MANY " + g_root + "/SMALL").c_str()) == 0;
}

void BM_BsdtarList(benchmark::State& state) {
  const std::string command = "bsdtar -tvf " + g_root + "/many.tar.gz >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("bsdtar failed");
}

void BM_ListArchiveMembers(benchmark::State& state) {
  ArchiveListing listing;
  listing.archivePath = g_root + "/many.tar.gz";
  // The callback drops each batch, so no cost of keeping or showing members enters the time.
  listing.batch = [](std::vector<ArchiveEntry>&&, ULONG) {};
  for (auto _ : state)
    if (ListArchiveMembers(listing).entries != kListed + kListed / 1000) state.SkipWithError("not every member read");
}

// Times the whole listing through the reporter and, with its own clock, the part up to the first
// record.
void BM_ViewerListing(benchmark::State& state) {
  double first = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!OpenZipViewer("C:\\many.tar.gz")) {
      state.SkipWithError("the viewer did not open");
      break;
    }
    ZipViewData* viewer = OpenViewer();
    // The second condition ends the wait when the listing stops without a single record. The wait
    // looks again at least about every 2 ms, which limits how fine the first-shown time can be.
    bench_support::ServeGuiUntil([viewer] { return ViewerRecordCount(viewer) > 0 || !ZipViewerBusy(viewer); });
    first += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Waiting for the end keeps one iteration's listing out of the next and makes the count below
    // final: 100,000 files plus 100 directories, 100,100 records.
    bench_support::ServeGuiUntil([viewer] { return !ZipViewerBusy(viewer); });
    if (ViewerRecordCount(viewer) != kListed + kListed / 1000 || !viewer->complete)
      state.SkipWithError("not every member listed");
  }
  g_firstShown = first / static_cast<double>(state.iterations());
}

// Makes the host directory that the program's calls name as C:\OUT\<run>. A new number for each
// iteration means nothing is ever overwritten, and the removal can wait until after the timed
// loop.
std::string FreshTarget(int run) {
  const std::string target = g_root + "/OUT/" + std::to_string(run);
  std::filesystem::create_directories(target);
  return target;
}

void BM_BsdtarExtract(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string command = "bsdtar -xf " + g_root + "/small.tar.zst -C " + FreshTarget(run++);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("bsdtar failed");
  }
  std::filesystem::remove_all(g_root + "/OUT");
}

void BM_LibarchiveExtract(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshTarget(run);
    const std::string target = "C:\\OUT\\" + std::to_string(run++);
    state.ResumeTiming();
    const ExtractOutcome outcome = LibarchiveExtractMembers("C:\\small.tar.zst", {}, target, "");
    if (!outcome.done) state.SkipWithError(outcome.failure.c_str());
  }
  std::filesystem::remove_all(g_root + "/OUT");
}

// The writing alone, straight into a fresh directory, without the private directory and placing.
void BM_LibarchiveWriteOnly(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshTarget(run);
    LibarchiveUnpackRequest request;
    request.archive = "C:\\small.tar.zst";
    request.target = "C:\\OUT\\" + std::to_string(run++);
    // This setting is what separates the run from BM_LibarchiveExtract; the archive and the kind
    // of target are the same.
    request.direct = true;
    state.ResumeTiming();
    const LibarchiveUnpackResult result = LibarchiveUnpack(request);
    if (!result.unpacked) state.SkipWithError(result.failure.c_str());
  }
  std::filesystem::remove_all(g_root + "/OUT");
}

// Iterations(5) becomes part of the reported name, so a changed number must be changed in main's
// lookup keys too.
BENCHMARK(BM_BsdtarList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListArchiveMembers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ViewerListing)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BsdtarExtract)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibarchiveExtract)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibarchiveWriteOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication picks its platform; the 0 keeps a value already in the
  // environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Static, so the heap outlives the QApplication and everything else local to main.
  static platform::AppHeap heap;
  if (!bench_support::LoadArchiveBenchWindow(heap, "corvalin-archivebench", g_root, MakeArchives)) return 1;

  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // A name that did not run, or ended in an error, yields 0 here, and Ratio then prints 0.00 when
  // it is the divisor. With 500 ms for bsdtar and 600 ms for the viewer the ratio is 1.20.
  const double bsdtarList = g_seconds["BM_BsdtarList/iterations:5"];
  const double reading = g_seconds["BM_ListArchiveMembers/iterations:5"];
  const double viewer = g_seconds["BM_ViewerListing/iterations:5"];
  const double bsdtarExtract = g_seconds["BM_BsdtarExtract/iterations:5"];
  const double extract = g_seconds["BM_LibarchiveExtract/iterations:5"];
  const double writeOnly = g_seconds["BM_LibarchiveWriteOnly/iterations:5"];
  std::printf("\ntar.gz of %d members (and their directories)\n", kListed);
  std::printf("bsdtar -tvf >/dev/null %.1f ms, listed into the zip viewer %.1f ms; goal 1.2x, ratio %.2f\n",
              bsdtarList * 1e3, viewer * 1e3, bench_support::Ratio(viewer, bsdtarList));
  std::printf("The reading alone, without the window: %.1f ms, ratio %.2f\n", reading * 1e3,
              bench_support::Ratio(reading, bsdtarList));
  std::printf("First members shown after %.1f ms; goal 200 ms\n", g_firstShown * 1e3);
  std::printf("tar.zst of %d x 4 KiB: bsdtar -xf %.1f ms, extracted here %.1f ms; goal 1.3x, ratio %.2f\n", kExtracted,
              bsdtarExtract * 1e3, extract * 1e3, bench_support::Ratio(extract, bsdtarExtract));
  std::printf("The writing alone, into a fresh directory without placing: %.1f ms, ratio %.2f\n", writeOnly * 1e3,
              bench_support::Ratio(writeOnly, bsdtarExtract));
  // Puts the figures out before the window and its workers are taken down.
  std::fflush(stdout);

  bench_support::CloseArchiveBenchWindow(heap, g_root);
  return 0;
}
