// Help panel requests. The help window takes them over once it exists; until then a request
// reaches only the handler that is installed.
#include <mutex>

#include "messages/help.h"

namespace {
std::mutex g_handlerMutex;
std::function<void(USHORT)> g_handler;
}  // namespace

void SetHelpPanelHandler(std::function<void(USHORT panelId)> handler) {
  std::lock_guard lock(g_handlerMutex);
  g_handler = std::move(handler);
}

void ShowHelpPanel(USHORT panelId) {
  std::function<void(USHORT)> handler;
  {
    std::lock_guard lock(g_handlerMutex);
    handler = g_handler;
  }
  if (handler) handler(panelId);
}
