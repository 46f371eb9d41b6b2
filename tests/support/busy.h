#pragma once
// A window made busy in a test as an activity of a kind would make it, and idle again.
#include "core/file_job.h"
#include "core/file_window_data.h"

namespace testing_support {

// An activity of this kind with a control of its own; kind 0 finishes what runs on the window.
inline void MarkBusy(FileWindowData& window, USHORT kind) {
  if (kind) {
    window.activity.Hold(kind);
  } else if (auto control = window.activity.RunningControl()) {
    control->Finish();
  }
}

}  // namespace testing_support
