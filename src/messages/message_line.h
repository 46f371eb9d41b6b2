#pragma once
// Shared by the message operations: the one reporting lock and the placing of their windows.
#include <mutex>

#include "platform/pm.h"

namespace messages {

// Serialises every report: text buffers, line flags, persistence and histories change under it.
// Never held while waiting for the GUI thread.
std::mutex& ReportLock();

// Centres a top-level window over the main client window (over the screen without one) and
// brings it to the top.
void CentreOverClient(QWidget* window);

}  // namespace messages
