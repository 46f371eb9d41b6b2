#pragma once
// What runs on a file window: one activity at a time (a file job, a drive change, a tree scan,
// a find, a dialog setting an operation up), known by its kind (OP_* of file_window_data.h, or
// a floor's own such as DRIVE_BUSY) and the control of its job. The window is busy while that
// control is Busy; an activity that is no file job finishes a control of its own.
#include <memory>
#include <mutex>

#include "core/file_job.h"
#include "platform/os2types.h"

class WindowActivity {
 public:
  // Takes the window for `kind` run by `control` (a control of its own when none is given) when
  // nothing else runs on it, or when what runs is that control; nullptr when busy otherwise.
  std::shared_ptr<JobControl> TryBegin(USHORT kind, std::shared_ptr<JobControl> control = nullptr);
  // Waits on the running activity's state until it has finished, then takes the window.
  std::shared_ptr<JobControl> BeginWhenIdle(USHORT kind, std::shared_ptr<JobControl> control = nullptr);
  // Takes the window whatever runs on it (a start whose caller already refused a busy window).
  std::shared_ptr<JobControl> Hold(USHORT kind, std::shared_ptr<JobControl> control = nullptr);
  // The window no longer counts the running activity as its own (the activity goes on).
  void Drop();

  // The kind of what runs now; 0 when the window is idle.
  USHORT Kind() const;
  bool Busy() const { return Kind() != 0; }
  // The control of what runs now; nullptr when idle.
  std::shared_ptr<JobControl> Control() const;

 private:
  bool IdleLocked() const { return !control_ || !control_->Busy(); }

  mutable std::mutex mutex_;
  USHORT kind_ = 0;
  std::shared_ptr<JobControl> control_;
};

// An activity of the caller's own for as long as the hold lives: its control is finished when it
// goes, which frees the window for whoever waits.
class ActivityHold {
 public:
  explicit ActivityHold(std::shared_ptr<JobControl> control) : control_(std::move(control)) {}
  ~ActivityHold() {
    if (control_) control_->Finish();
  }
  ActivityHold(const ActivityHold&) = delete;
  ActivityHold& operator=(const ActivityHold&) = delete;
  bool Held() const { return control_ != nullptr; }

 private:
  std::shared_ptr<JobControl> control_;
};
