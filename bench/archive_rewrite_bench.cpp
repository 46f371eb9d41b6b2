// The rewrite of a tar.zst of 10,000 members of 4 KiB (one member deleted), against bsdtar
// copying the same archive without that member (bsdtar -c @archive --exclude): the copy entry by
// entry, the temporary beside the archive, the flush and the rename must cost little beside the
// decompressing and compressing both do. Run by hand: ./build/archive_rewrite_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_support.h"
#include "zip/archive_rewrite.h"

namespace {

constexpr int kFiles = 10000;
std::string g_root;
std::map<std::string, double> g_seconds;

void MakeArchive() {
  char templ[] = "/tmp/corvalin-rewritebench-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  g_root = templ;
  std::filesystem::create_directories(g_root + "/src");
  std::string data(4096, '\0');
  char name[128];
  for (int i = 0; i < kFiles; ++i) {
    for (std::size_t b = 0; b < data.size(); ++b) data[b] = static_cast<char>('a' + (i * 7 + b * 13) % 26);
    std::snprintf(name, sizeof name, "%s/src/f%05d.dat", g_root.c_str(), i);
    const int fd = open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
    close(fd);
  }
  const std::string command = "cd " + g_root + "/src && bsdtar --zstd -cf " + g_root + "/base.tar.zst .";
  if (std::system(command.c_str()) != 0) std::abort();
}

// Each run starts from the same archive.
void FreshCopy() {
  std::filesystem::copy_file(g_root + "/base.tar.zst", g_root + "/a.tar.zst",
                             std::filesystem::copy_options::overwrite_existing);
}

void BM_BsdtarCopy(benchmark::State& state) {
  const std::string command = "bsdtar --zstd -cf " + g_root + "/copy.tar.zst --exclude ./f05000.dat @" + g_root +
                              "/a.tar.zst";
  for (auto _ : state) {
    state.PauseTiming();
    FreshCopy();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("bsdtar failed");
  }
}

void BM_Rewrite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FreshCopy();
    state.ResumeTiming();
    RewritePlan plan;
    plan.archive = g_root + "/a.tar.zst";
    plan.drop = {"f05000.dat"};
    const RewriteOutcome outcome = RewriteArchive(plan);
    if (!outcome.done || outcome.copied != static_cast<unsigned>(kFiles)) state.SkipWithError("the rewrite failed");
  }
}

BENCHMARK(BM_BsdtarCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  MakeArchive();
  benchmark::Initialize(&argc, argv);
  bench_support::SecondsReporter reporter(g_seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double bsdtar = g_seconds["BM_BsdtarCopy/iterations:3"];
  const double rewrite = g_seconds["BM_Rewrite/iterations:3"];
  std::printf("\nRewrite of a tar.zst of %d members of 4 KiB, one deleted: bsdtar copy %.1f ms, rewrite %.1f ms\n",
              kFiles, bsdtar * 1e3, rewrite * 1e3);
  if (bsdtar > 0) std::printf("Goal: within 1.3x of bsdtar's copy; ratio %.2f\n", rewrite / bsdtar);
  std::fflush(stdout);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
