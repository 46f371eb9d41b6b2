// Deleting 69,999 of 70,000 members from the zip viewer of a real main window (offscreen), from
// the Delete button of dialog 1940 to the viewer free again with the one member left, against
// the bare "zip -d -nw <archive> -@" with the same names on its input. Also the longest the GUI
// thread went without serving a 10 ms timer meanwhile (the clock's tick). Goal: within 1.5x.
// Run by hand: ./build/zip_delete_bench [turns]
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "core/app_records.h"
#include "core/dialog_registry.h"
#include "core/worker.h"
#include "platform/fixed_text.h"
#include "zip/archive_listing.h"
#include "zip/member_jobs.h"
#include "zip/viewer_actions.h"
#include "zip/zip_viewer.h"

namespace {

constexpr int kMembers = 70000;
using Clock = std::chrono::steady_clock;
std::string g_root;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// 700 directories of 100 small files, zipped by the real zip; the names of all but the last
// member (by name, as the viewer sorts them) go to names.txt.
bool MakeArchive() {
  const std::string top = g_root + "/SRC";
  char path[512];
  std::vector<std::string> names;
  for (int d = 0; d < kMembers / 100; ++d) {
    std::snprintf(path, sizeof path, "%s/dir%03d", top.c_str(), d);
    std::filesystem::create_directories(path);
    for (int f = 0; f < 100; ++f) {
      std::snprintf(path, sizeof path, "dir%03d/m%03d.txt", d, f);
      names.emplace_back(path);
      const int fd = open((top + "/" + path).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      const std::string text = std::string(static_cast<std::size_t>(20 + f), 'a' + f % 26) + "\n";
      if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) return false;
      close(fd);
    }
  }
  if (std::system(("cd " + top + " && zip -q -r -D ../big.zip .").c_str()) != 0) return false;
  std::sort(names.begin(), names.end());
  names.pop_back();
  FILE* out = std::fopen((g_root + "/names.txt").c_str(), "w");
  if (!out) return false;
  for (const std::string& name : names) std::fprintf(out, "%s\n", name.c_str());
  std::fclose(out);
  return true;
}

bool Fresh() {
  std::error_code ec;
  std::filesystem::copy_file(g_root + "/big.zip", g_root + "/work.zip",
                             std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

double BareDelete() {
  if (!Fresh()) return -1;
  const auto start = Clock::now();
  const std::string command = "zip -q -d -nw " + g_root + "/work.zip -@ < " + g_root + "/names.txt";
  if (std::system(command.c_str()) != 0) return -1;
  return Seconds(start);
}

struct ViewerTurn {
  double seconds = -1;
  double longestStall = 0;
};

ViewerTurn ViewerDelete() {
  ViewerTurn turn;
  if (!Fresh() || !OpenZipViewer("C:\\work.zip")) {
    std::printf("the viewer did not open\n");
    return turn;
  }
  ZipViewData* viewer = OpenViewer();
  bench_support::ServeGuiUntil([viewer] { return !ZipViewerBusy(viewer); });
  if (ViewerRecordCount(viewer) != kMembers) {
    std::printf("the viewer lists %u members\n", unsigned(ViewerRecordCount(viewer)));
    return turn;
  }
  // Every member selected but the last.
  ViewerCommand(viewer, 2628);
  QTreeView* pane = viewer->dialog->findChildren<QTreeView*>().front();
  pane->selectionModel()->select(pane->model()->index(kMembers - 1, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  ViewerCommand(viewer, 2614);
  auto dialog = OpenDialogOfKind(DialogKind::Delete);
  auto* button = dialog ? qobject_cast<QPushButton*>(WinWindowFromID(dialog->dialog, 1955)) : nullptr;
  if (!button) {
    std::printf("no Delete dialog\n");
    return turn;
  }
  // The clock: how long the GUI thread left a 10 ms timer waiting at most.
  Clock::time_point last = Clock::now();
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [&] {
    turn.longestStall = std::max(turn.longestStall, Seconds(last));
    last = Clock::now();
  });
  clock.start(10);
  const auto start = Clock::now();
  last = start;
  QTimer::singleShot(0, button, [button] { button->click(); });
  bench_support::ServeGuiUntil([&] {
    return Seconds(start) > 0.001 && !ZipViewerBusy(viewer) && ViewerRecordCount(viewer) == 1 && viewer->complete;
  });
  turn.seconds = Seconds(start);
  turn.longestStall = std::max(turn.longestStall, Seconds(last));
  return turn;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  static platform::AppHeap heap;
  if (!bench_support::LoadArchiveBenchWindow(heap, "corvalin-zipdelete", g_root, MakeArchive)) return 1;
  // The viewer's Delete is a member job through its actions, as the shell installs them.
  InstallMemberJobs();
  InstallZipViewer();
  InstallViewerActions();

  std::vector<double> bare, shown, stalls;
  for (int i = 0; i < turns; ++i) {
    bare.push_back(BareDelete());
    const ViewerTurn turn = ViewerDelete();
    shown.push_back(turn.seconds);
    stalls.push_back(turn.longestStall);
    std::printf("turn %d: zip -d -nw -@ %.2f s, the viewer %.2f s, longest GUI stall %.0f ms\n", i + 1, bare.back(),
                turn.seconds, turn.longestStall * 1e3);
    std::fflush(stdout);
    if (bare.back() < 0 || turn.seconds < 0) return 1;
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double b = median(bare), v = median(shown);
  std::printf("\nDeleting %d of %d members (median of %d)\n", kMembers - 1, kMembers, turns);
  std::printf("zip -d -nw -@ %.2f s, from the Delete button to the relisted viewer %.2f s; goal 1.5x, ratio %.2f\n", b, v,
              b > 0 ? v / b : 0.0);
  std::printf("longest time the GUI thread did not serve its 10 ms timer: %.0f ms\n", median(stalls) * 1e3);
  std::fflush(stdout);

  bench_support::CloseArchiveBenchWindow(heap, g_root);
  return 0;
}
