#include "core/change_runner.h"

#include "core/job_runner.h"

namespace {

class ChangeRunner : jobs::ItemRunner {
 public:
  ChangeRunner(const FileJob& job, FileJobObserver& observer, JobControl& control)
      : ItemRunner(job, observer, control), options_(job.OptionsOf<ChangeOptions>()) {}

  JobSummary Run() {
    Expand(false, false);
    RunItems([this](std::size_t i, bool&) { return Change(job_.items[i]); });
    return Finish(true, true);
  }

 private:
  ItemOutcome Change(const JobItem& item) {
    APIRET rc = item.pathError;
    ItemChange change;
    if (rc == NO_ERROR && job_.kind == JobKind::DateTime) {
      rc = platform::SetLastWriteTime(item.path.c_str(), options_.lastWrite, &change.date, &change.time, &held_);
      change.lastWriteKnown = rc == NO_ERROR;
    } else if (rc == NO_ERROR) {
      rc = platform::ChangeFileAttributes(item.path.c_str(), options_.setAttributes, options_.clearAttributes,
                                          &change.attributes, &held_);
      change.attributesKnown = rc == NO_ERROR;
    }
    if (rc == NO_ERROR) {
      if (auto* changes = ExtensionOf<ChangeObserver>(observer_)) changes->ItemChanged(item, change);
      return ItemOutcome::Changed;
    }
    // Nothing to retry: the observer tells the failure, the file stays as it was.
    if (Ask(item, rc, false, false, false) == JobAnswer::Cancel) control_.Cancel();
    return ItemOutcome::Failed;
  }

  const ChangeOptions& options_;
  // The items of a selection share their directory: each is looked up by its name in it.
  platform::AttributeDirectory held_;
};

}  // namespace

JobSummary RunChange(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  return ChangeRunner(job, observer, control).Run();
}
