#pragma once
// What runs on a file window: one activity at a time (a file job, a drive change, a tree scan,
// a find, a dialog setting an operation up), known by its kind (OP_* of file_window_data.h, or
// a floor's own such as DRIVE_BUSY) and the control of its job. The window is busy while that
// control is Busy; an activity that is no file job finishes a control of its own.
// A template over the control, so that the window's record needs no include of the job engine
// (which reaches the program's records): it is used where core/file_job.h is included.
#include <memory>
#include <mutex>
#include <utility>

#include "platform/os2types.h"

class JobControl;

template <class Control>
class BasicWindowActivity {
 public:
  // Takes the window for `kind` run by `control` (a control of its own when none is given) when
  // nothing else runs on it, or when what runs is that control; nullptr when busy otherwise.
  std::shared_ptr<Control> TryBegin(USHORT kind, std::shared_ptr<Control> control = nullptr) {
    std::lock_guard lock(mutex_);
    if (!IdleLocked() && (!control || control != control_)) return nullptr;
    return TakeLocked(kind, std::move(control));
  }
  // Waits on the running activity's state until it has finished, then takes the window.
  std::shared_ptr<Control> BeginWhenIdle(USHORT kind, std::shared_ptr<Control> control = nullptr) {
    for (;;) {
      std::shared_ptr<Control> running;
      {
        std::lock_guard lock(mutex_);
        if (IdleLocked()) return TakeLocked(kind, std::move(control));
        running = control_;
      }
      // Another waiter may take the window first: this one then waits on that activity.
      running->WaitUntilFinished();
    }
  }
  // Takes the window whatever runs on it (a start whose caller already refused a busy window).
  std::shared_ptr<Control> Hold(USHORT kind, std::shared_ptr<Control> control = nullptr) {
    std::lock_guard lock(mutex_);
    return TakeLocked(kind, std::move(control));
  }
  // The window no longer counts the running activity as its own (the activity goes on).
  void Drop() {
    std::lock_guard lock(mutex_);
    kind_ = 0;
    control_.reset();
  }

  // The kind of what runs now; 0 when the window is idle.
  USHORT Kind() const {
    std::lock_guard lock(mutex_);
    return IdleLocked() ? USHORT(0) : kind_;
  }
  bool Busy() const { return Kind() != 0; }
  // The control of what runs now; nullptr when idle.
  std::shared_ptr<Control> RunningControl() const {
    std::lock_guard lock(mutex_);
    return IdleLocked() ? nullptr : control_;
  }

 private:
  bool IdleLocked() const { return !control_ || !control_->Busy(); }
  std::shared_ptr<Control> TakeLocked(USHORT kind, std::shared_ptr<Control> control) {
    kind_ = kind;
    control_ = control ? std::move(control) : std::make_shared<Control>();
    return control_;
  }

  mutable std::mutex mutex_;
  USHORT kind_ = 0;
  std::shared_ptr<Control> control_;
};
using WindowActivity = BasicWindowActivity<JobControl>;

// An activity of the caller's own for as long as the hold lives: its control is finished when it
// goes, which frees the window for whoever waits.
template <class Control>
class BasicActivityHold {
 public:
  explicit BasicActivityHold(std::shared_ptr<Control> control) : control_(std::move(control)) {}
  ~BasicActivityHold() {
    if (control_) control_->Finish();
  }
  BasicActivityHold(const BasicActivityHold&) = delete;
  BasicActivityHold& operator=(const BasicActivityHold&) = delete;

 private:
  std::shared_ptr<Control> control_;
};
using ActivityHold = BasicActivityHold<JobControl>;
