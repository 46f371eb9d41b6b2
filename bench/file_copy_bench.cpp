// Copy and move throughput against cp on the same trees: one 1 GiB file, 10,000 files of 4 KiB
// copied one call at a time, and a 5 GiB sparse file with 12 KiB of data. Goals: 1.1x cp for the
// big file, 1.1x cp -r for the small ones, 1.1x cp --sparse=always for the sparse one (its copy
// must stay sparse), and the 10,000 moves (renames) under a second. The trees live below the working
// directory (run it from the build directory); the file system type is printed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/dos_copy.h"
#include "platform/dos_errors.h"
#include "platform/drive_map.h"
#include "platform/trash.h"

namespace fs = std::filesystem;

namespace {

// Used for making the files and for both name lists, which spell the numbers with %05d; all three
// must agree or the copies and moves find no such file.
constexpr int kSmallFiles = 10000;
// 5 GiB is 5,368,709,120 bytes, beyond a 32-bit int, hence the LL before the shift.
constexpr long long kSparseSize = 5LL << 30;
// Absolute path of the temporary directory, set in main before anything reads it. Drive B: is
// mapped to it, so B:\src\big.bin and g_root + "/src/big.bin" name the same file.
std::string g_root;

std::string FileSystemType(const std::string& path) {
  std::string mountPoint = platform::MountPointOf(path);
  std::ifstream in("/proc/self/mountinfo");
  std::string line, type = "?";
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, parent, devno, root, mp;
    f >> id >> parent >> devno >> root >> mp;
    // The number of optional fields before the separator varies from line to line, so the type
    // can't be read by position; it is the first word after " - ".
    size_t dash = line.find(" - ");
    // The loop goes on after a match, so with several mounts on one point the last listed gives
    // the type. Without a match the type stays "?".
    if (mp == mountPoint && dash != std::string::npos) {
      std::istringstream rest(line.substr(dash + 3));
      rest >> type;
    }
  }
  return type + " (mounted on " + mountPoint + ")";
}

bool Run(const std::vector<std::string>& args) { return bench_support::RunCommand(args) == 0; }

void MakeTrees() {
  fs::create_directories(g_root + "/src/small");
  {
    std::vector<char> block(1 << 20);
    // The pattern runs 3, 10, 17 and so on, wrapping at 256, so no stretch of the file is all
    // zeros that a copy could turn into a hole.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + 3);
    std::ofstream big(g_root + "/src/big.bin", std::ios::binary);
    // 1024 blocks of 1 MiB make the 1 GiB that the big file rows report as bytes processed. The
    // enclosing braces close the stream, and so flush it, before the small files are written.
    for (int i = 0; i < 1024; ++i) big.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  std::string four(4096, 's');
  for (int i = 0; i < kSmallFiles; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/f%05d.dat", i);
    std::ofstream(g_root + "/src/small" + name, std::ios::binary) << four;
  }
  // Three blocks of data: at the start, in the middle and just before the end.
  const int fd = open((g_root + "/src/sparse.bin").c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string block(4096, 'x');
    // ftruncate sets the full length without writing data, so only the three 4 KiB writes need
    // blocks. The last one starts 8192 bytes before the end and leaves the final 4096 bytes a
    // hole. The first failing call skips the rest and is only reported; the run continues.
    if (ftruncate(fd, kSparseSize) != 0 || pwrite(fd, block.data(), block.size(), 0) < 0 ||
        pwrite(fd, block.data(), block.size(), kSparseSize / 2) < 0 ||
        pwrite(fd, block.data(), block.size(), kSparseSize - 8192) < 0)
      std::perror("sparse file");
    close(fd);
  }
  // Writes the new trees out now, so that their write-back doesn't compete with the first timed
  // copies.
  sync();
}

// A copy that lost its holes would fill the disk: the sparse rows need room for one whole copy.
bool RoomForSparse() {
  struct statvfs vfs;
  // f_bavail counts the blocks an unprivileged process may use, in units of f_frsize. The limit is
  // 5 GiB plus 1 GiB to spare, so more than 6 GiB must be free; a failing statvfs counts as no
  // room.
  return statvfs(g_root.c_str(), &vfs) == 0 &&
         static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize) > kSparseSize + (1LL << 30);
}

long long AllocatedBytes(const std::string& path) {
  struct stat st;
  // st_blocks counts 512-byte units whatever the file system's block size. Three 4 KiB blocks give
  // 24 units, 12,288 bytes, shown as 12 KiB by the counters below; a copy that lost its holes
  // would show about 5,242,880 KiB.
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_blocks) * 512 : -1;
}

void SparseDosCopy(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // The old target goes while the clock is stopped, so each pass times the making of a new file
    // and not the freeing of the last one. On the first pass there is nothing to remove, which is
    // no error.
    fs::remove(g_root + "/sparse.dos");
    state.ResumeTiming();
    if (DosCopy("B:\\src\\sparse.bin", "B:\\sparse.dos", 0) != NO_ERROR) state.SkipWithError("DosCopy failed");
  }
  // Read after the loop from the last pass's copy, so it has to come before the removal below.
  state.counters["allocated_KiB"] = static_cast<double>(AllocatedBytes(g_root + "/sparse.dos")) / 1024;
  fs::remove(g_root + "/sparse.dos");
}

void SparseCp(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(g_root + "/sparse.cp");
    state.ResumeTiming();
    if (!Run({"cp", "--sparse=always", g_root + "/src/sparse.bin", g_root + "/sparse.cp"}))
      state.SkipWithError("cp failed");
  }
  state.counters["allocated_KiB"] = static_cast<double>(AllocatedBytes(g_root + "/sparse.cp")) / 1024;
  fs::remove(g_root + "/sparse.cp");
}

void BigFileDosCopy(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(g_root + "/big.dos");
    state.ResumeTiming();
    if (DosCopy("B:\\src\\big.bin", "B:\\big.dos", 0) != NO_ERROR) state.SkipWithError("DosCopy failed");
  }
  state.SetBytesProcessed(state.iterations() * (1LL << 30));
}

void BigFileCp(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(g_root + "/big.cp");
    state.ResumeTiming();
    if (!Run({"cp", g_root + "/src/big.bin", g_root + "/big.cp"})) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * (1LL << 30));
}

// The names are built before the loop, so formatting them is not part of the time. The last pass
// leaves its copies in small.dos, where SmallFilesDosMove picks them up.
void SmallFilesDosCopy(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < kSmallFiles; ++i) {
    char name[48];
    snprintf(name, sizeof name, "B:\\src\\small\\f%05d.dat", i);
    names.push_back(name);
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(g_root + "/small.dos");
    fs::create_directory(g_root + "/small.dos");
    state.ResumeTiming();
    for (const std::string& n : names)
      if (DosCopy(n.c_str(), "B:\\small.dos", 0) != NO_ERROR) {
        state.SkipWithError("DosCopy failed");
        break;
      }
  }
}

void SmallFilesCpR(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // The target must be absent, not just empty: into an existing directory cp -r would make
    // small.cp/small.
    fs::remove_all(g_root + "/small.cp");
    state.ResumeTiming();
    if (!Run({"cp", "-r", g_root + "/src/small", g_root + "/small.cp"})) state.SkipWithError("cp -r failed");
  }
}

void SmallFilesDosMove(benchmark::State& state) {
  // Moves the copies made above back and forth between two directories.
  fs::create_directory(g_root + "/moved");
  std::vector<std::string> there, back;
  for (int i = 0; i < kSmallFiles; ++i) {
    char a[48], b[48];
    snprintf(a, sizeof a, "B:\\small.dos\\f%05d.dat", i);
    snprintf(b, sizeof b, "B:\\moved\\f%05d.dat", i);
    there.push_back(a);
    back.push_back(b);
  }
  // The first pass needs the files in small.dos. Passes alternate direction, so the four
  // registered iterations end with the files back there.
  bool forth = true;
  for (auto _ : state) {
    const auto& from = forth ? there : back;
    const auto& to = forth ? back : there;
    for (int i = 0; i < kSmallFiles; ++i)
      if (DosMove(from[i].c_str(), to[i].c_str()) != NO_ERROR) {
        state.SkipWithError("DosMove failed");
        break;
      }
    forth = !forth;
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // A writable array, because mkdtemp puts the generated name into it. The relative template
  // places the directory below the working directory.
  char templ[] = "file-copy-bench-XXXXXX";
  if (!mkdtemp(templ)) return 1;
  g_root = fs::absolute(templ).string();
  // Must be set before the drive map is reloaded, and both before the first DosCopy on a B: path.
  setenv("CORVALIN_DRIVES", ("B=" + g_root).c_str(), 1);
  platform::ReloadDriveMap();
  std::cout << "trees on " << FileSystemType(g_root) << " at " << g_root << "\n";
  MakeTrees();

  // Benchmarks run in the order registered, and DosMove relies on the files that DosCopy leaves. A
  // fixed iteration count also becomes part of the reported name, as in
  // "BigFile/DosCopy/iterations:3"; change a count here and the lookups below must change too.
  benchmark::RegisterBenchmark("BigFile/DosCopy", BigFileDosCopy)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BigFile/cp", BigFileCp)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SmallFiles/DosCopy", SmallFilesDosCopy)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SmallFiles/cp -r", SmallFilesCpR)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SmallFiles/DosMove", SmallFilesDosMove)->Iterations(4)->Unit(benchmark::kMillisecond);
  if (RoomForSparse()) {
    benchmark::RegisterBenchmark("Sparse5GiB/DosCopy", SparseDosCopy)->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Sparse5GiB/cp --sparse=always", SparseCp)->Iterations(5)->Unit(benchmark::kMillisecond);
  } else {
    std::printf("less than 6 GiB free: the 5 GiB sparse copy is left out\n");
  }

  std::map<std::string, double> seconds;
  bench_support::SecondsReporter reporter(seconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Prints nothing unless both rows ran, for instance under a benchmark filter or without room for
  // the sparse copy. The time of a is divided by that of b, so 1.10 s against 1.00 s prints 1.10x,
  // and lower is better for DosCopy.
  auto ratio = [&](const char* label, const std::string& a, const std::string& b) {
    if (seconds.count(a) && seconds.count(b) && seconds[b] > 0)
      std::printf("%s %.2fx\n", label, seconds[a] / seconds[b]);
  };
  ratio("1 GiB file, DosCopy / cp (goal 1.1x):       ", "BigFile/DosCopy/iterations:3", "BigFile/cp/iterations:3");
  ratio("10,000 x 4 KiB, DosCopy / cp -r (goal 1.1x):", "SmallFiles/DosCopy/iterations:3",
        "SmallFiles/cp -r/iterations:3");
  ratio("5 GiB sparse, DosCopy / cp --sparse=always (goal 1.1x):", "Sparse5GiB/DosCopy/iterations:5",
        "Sparse5GiB/cp --sparse=always/iterations:5");
  if (seconds.count("SmallFiles/DosMove/iterations:4"))
    std::printf("10,000 moves with DosMove:           %.3f s (goal under 1 s)\n",
                seconds["SmallFiles/DosMove/iterations:4"]);
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return 0;
}
