// A drive of 20,000 directories (depth up to 8, a few files in each): the scan into tree
// records, the same tree loaded from the cache, and `find DIR -xdev -type d` as the floor.
// Run by hand: ./build/tree_scan_bench
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app_records.h"
#include "platform/app_heap.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"
#include "tree/tree_cache.h"
#include "tree/tree_model.h"
#include "tree/tree_scan.h"
#include "tree/tree_state.h"

namespace {

// Measures how fast a drive's directory tree gets into memory, by scanning the disk and by loading
// the saved cache, with find as the yardstick. MakeTree creates the drive, and main sets up the
// few records the tree code needs without opening a window. Both ways follow the same steps: hang
// an empty TreeRecords on the window's state, fill it, sort it, and take it off again. Best runs
// each measurement kRuns times and keeps the shortest.
constexpr int kDirectories = 20000;
constexpr int kRuns = 5;

// Breadth-first: each directory gets up to 4 subdirectories until the count is reached,
// never deeper than 8 levels; three files in each directory.
void MakeTree(const std::string& root) {
  std::vector<std::pair<std::string, int>> queue{{root, 0}};
  int made = 0;
  for (std::size_t at = 0; at < queue.size() && made < kDirectories; ++at) {
    // A copy, not a reference: emplace_back below may move the queue's storage while dir and depth
    // are still in use.
    auto [dir, depth] = queue[at];
    // Children get depth + 1, so nothing lies deeper than 8. With 20,000 directories the count
    // runs out earlier: six full levels hold 4 + 16 + ... + 4096 = 5,460, and the other 14,540 fit
    // in level 7.
    if (depth == 8) continue;
    for (int k = 0; k < 4 && made < kDirectories; ++k) {
      // The running number makes the name unique in the whole tree, not just in its parent.
      std::string child = dir + "/Dir" + std::to_string(made);
      mkdir(child.c_str(), 0755);
      for (int f = 0; f < 3; ++f) {
        std::string file = child + "/file" + std::to_string(f) + ".txt";
        if (FILE* out = std::fopen(file.c_str(), "w")) std::fclose(out);
      }
      ++made;
      queue.emplace_back(child, depth + 1);
    }
  }
}

// The minimum is used because other activity on the machine can only lengthen a run. It also drops
// the first, slower run with cold file caches.
template <class F>
double Best(F f) {
  double best = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    auto start = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  char templ[] = "/tmp/corvalin-treebench-XXXXXX";
  if (!mkdtemp(templ)) return 1;
  const std::string base = templ;
  // The program directory lies beside the drive's root and not in it, so that it adds nothing to
  // the tree being scanned.
  const std::string root = base + "/C", program = base + "/P";
  mkdir(root.c_str(), 0755);
  mkdir(program.c_str(), 0755);
  MakeTree(root);
  setenv("CORVALIN_DRIVES", ("C=" + root + ";P=" + program).c_str(), 1);
  platform::ReloadDriveMap();

  platform::AppHeap heap;
  platform::SetProgramHeap(&heap);
  if (!CreateGlobalRecords(heap)) return 1;
  g_settings->mixedCase = 1;
  CopyText(g_globals->programDirectory, "P:\\");
  FileWindowData window{};
  window.cb = sizeof window;
  CopyText(window.driveRoot, "C:\\");
  CopyText(window.directory, "C:\\");
  // Drives are numbered from A = 1, so C is 3; it has to agree with driveRoot.
  window.driveNumber = 3;

  ULONG scanned = 0, loaded = 0;
  const double find = Best([&] {
    std::string command = "find '" + root + "' -xdev -type d > /dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
  });
  const double scan = Best([&] {
    TreeRecords tree;
    // The state only borrows the tree, which dies at the end of the lambda, so the pointer is
    // cleared before that.
    TreeStateOf(window).treeBuild = &tree;
    InsertTreeRecord(&window, nullptr, "C:\\", "C:\\");
    ScanDrive(&window, true);
    SortTreeRecords(tree.root.get());
    TreeStateOf(window).treeBuild = nullptr;
    scanned = tree.count;
  });
  {
    // One more scan, off the clock, because the trees of the timed runs are already gone and the
    // cache needs one to be written from.
    TreeRecords tree;
    TreeStateOf(window).treeBuild = &tree;
    InsertTreeRecord(&window, nullptr, "C:\\", "C:\\");
    ScanDrive(&window, true);
    SortTreeRecords(tree.root.get());
    TreeStateOf(window).treeBuild = nullptr;
    SaveTreeCache(&window, tree.root.get());
  }
  const double load = Best([&] {
    TreeRecords tree;
    TreeStateOf(window).treeBuild = &tree;
    // Cleared before each load, so that the value printed below as "stale" comes from the last
    // load and not from an earlier step.
    TreeStateOf(window).scanRequest = 0;
    LoadTreeFromCache(&window);
    SortTreeRecords(tree.root.get());
    TreeStateOf(window).treeBuild = nullptr;
    loaded = tree.count;
  });
  std::printf("directories: scanned %u, from the cache %u (stale: %s)\n", scanned, loaded,
              TreeStateOf(window).scanRequest ? "yes" : "no");
  std::printf("find -xdev -type d: %8.2f ms\n", find * 1000);
  std::printf("scan:               %8.2f ms   scan / find  = %.2f (goal <= 1.5)\n", scan * 1000, scan / find);
  std::printf("cache load:         %8.2f ms   load / scan  = %.2f (goal < 0.25)\n", load * 1000, load / scan);
  FreeGlobalRecords(heap);
  std::filesystem::remove_all(base);
  return 0;
}
