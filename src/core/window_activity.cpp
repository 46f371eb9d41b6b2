/*
 * Lets one activity at a time own a file window, recorded as a kind and a job control under one
 * mutex. Whether the window is idle is judged from the control, so a finished job frees it without
 * a call here.
 */
#include "core/window_activity.h"

#include <utility>

namespace {

std::shared_ptr<JobControl> OrOwn(std::shared_ptr<JobControl> control) {
  return control ? std::move(control) : std::make_shared<JobControl>();
}

}  // namespace

std::shared_ptr<JobControl> WindowActivity::TryBegin(USHORT kind, std::shared_ptr<JobControl> control) {
  std::lock_guard lock(mutex_);
  // Passing the control that already runs is allowed and changes the kind.
  if (!IdleLocked() && (!control || control != control_)) return nullptr;
  kind_ = kind;
  control_ = OrOwn(std::move(control));
  return control_;
}

std::shared_ptr<JobControl> WindowActivity::BeginWhenIdle(USHORT kind, std::shared_ptr<JobControl> control) {
  // Made once before the loop, so each retry offers the same control.
  control = OrOwn(std::move(control));
  for (;;) {
    std::shared_ptr<JobControl> running;
    {
      std::lock_guard lock(mutex_);
      if (IdleLocked()) {
        kind_ = kind;
        control_ = control;
        return control;
      }
      // Copied under the lock but waited on outside it, so other threads can still query or drop
      // the activity meanwhile.
      running = control_;
    }
    // Another waiter may take the window first: then this one waits on that activity.
    running->WaitUntilFinished();
  }
}

std::shared_ptr<JobControl> WindowActivity::Hold(USHORT kind, std::shared_ptr<JobControl> control) {
  std::lock_guard lock(mutex_);
  kind_ = kind;
  control_ = OrOwn(std::move(control));
  return control_;
}

void WindowActivity::Drop() {
  std::lock_guard lock(mutex_);
  kind_ = 0;
  control_.reset();
}

USHORT WindowActivity::Kind() const {
  std::lock_guard lock(mutex_);
  // kind_ keeps its old value after a job ends, so it counts only while the control is busy.
  return IdleLocked() ? USHORT(0) : kind_;
}

std::shared_ptr<JobControl> WindowActivity::Control() const {
  std::lock_guard lock(mutex_);
  return IdleLocked() ? nullptr : control_;
}
