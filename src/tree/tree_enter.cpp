#include "tree/tree_enter.h"

#include "core/worker.h"
#include "platform/threads.h"
#include "tree/tree_pane.h"

namespace {
constexpr ULONG kTreeEnterStack = 0x5000;
}

void TreeEnterThread(FileWindowData* window) {
  ShowWindowTree(window, true);
}

bool StartTreeEnterThread(FileWindowData* window) {
  return StartWorker([window] { TreeEnterThread(window); }, kTreeEnterStack);
}
