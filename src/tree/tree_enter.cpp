#include "tree/tree_enter.h"

#include "platform/threads.h"
#include "shell/background_threads.h"
#include "tree/tree_pane.h"

namespace {
constexpr ULONG kTreeEnterStack = 0x5000;
}

void TreeEnterThread(void* argument) {
  auto* window = static_cast<FileWindowData*>(argument);
  HAB hab = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(hab, 0);
  if (queue) ShowWindowTree(window, true);
  EndWorkerThread(hab, queue);
}

bool StartTreeEnterThread(FileWindowData* window) {
  return StartWorkerOrReport(TreeEnterThread, window, kTreeEnterStack) != THREAD_START_FAILED;
}
