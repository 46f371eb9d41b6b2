/*
 * Compares two directories one level deep by building a sync plan and reading off the lines that
 * differ, then selects those names in both file windows. CompareWindows runs the comparison on a
 * worker and goes back to the GUI thread for the selection and the message. Nothing here carries
 * out the plan.
 */
#include "sync/compare_windows.h"

#include <cstdio>
#include <memory>
#include <unordered_set>

#include "core/file_job.h"
#include "core/pause_strip.h"
#include "core/worker.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "messages/messages.h"
#include "platform/dos_errors.h"
#include "platform/pm.h"
#include "resources/message_ids.h"

namespace dirsync {

APIRET CompareDirectories(const std::string& left, const std::string& right, SyncCriteria criteria,
                          DirectoryDifference& difference, const PlanProgress& progress) {
  difference = {};
  SyncOptions options;
  options.recursive = false;
  options.walkNewBranches = false;
  options.criteria = criteria;
  options.direction = SyncDirection::Both;
  options.includeEmptyDirectories = true;
  SyncPlan plan;
  if (APIRET rc = BuildSyncPlan(left, right, options, plan, progress)) return rc;
  for (const PlanLine& line : plan.lines) {
    // Only entries directly in the two directories count. A name on the left alone goes into the
    // left list, a pair that differs goes into both lists, and a pair with nothing proposed goes
    // into neither.
    if (line.depth != 0) continue;
    const bool both = line.left.present && line.right.present;
    if (both && line.proposed == SyncAction::Nothing) continue;
    if (line.left.present) difference.left.push_back(line.path);
    if (line.right.present) difference.right.push_back(line.path);
  }
  return NO_ERROR;
}

ULONG SelectNames(FileWindowData* window, const std::vector<std::string>& names) {
  if (!window || !window->model) return 0;
  FileListModel& model = *window->model;
  const std::unordered_set<std::string> wanted(names.begin(), names.end());
  std::vector<FileRecord*> found;
  for (ULONG row = 0; row < model.Count(); ++row)
    if (FileRecord* record = model.RecordAt(row); record && wanted.count(record->name)) found.push_back(record);
  // The old selection goes only after the matching rows are collected. A name no longer in the
  // list is simply not counted, so the answer can be smaller than the number of names.
  model.Selection().DeselectAll();
  model.SetEmphasisOf(found.data(), static_cast<ULONG>(found.size()), CRA_SELECTED, true);
  return static_cast<ULONG>(found.size());
}

bool CompareWindows(FileWindowData* one, FileWindowData* two, SyncCriteria criteria) {
  if (!one || !two || !one->directory[0] || !two->directory[0]) return false;
  // The paths are copied here, so the worker compares the directories of this moment even if a
  // window moves on.
  const std::string left = one->directory, right = two->directory;
  ReportStatus(msg::ComparingDirectories);
  // A compare by content reads every file both sides hold: it gets the pause strip on window 1,
  // whose count moves with the entries seen.
  std::shared_ptr<JobControl> control;
  std::shared_ptr<PauseStripFeed> feed;
  if (criteria == SyncCriteria::Content) {
    control = std::make_shared<JobControl>();
    control->EnterStage(JobState::Running);
    feed = ShowPauseStrip(one->dialog, control);
  }
  const bool started = StartWorker(
      [one, two, left, right, criteria, control, feed] {
        auto difference = std::make_shared<DirectoryDifference>();
        PlanProgress progress;
        if (control) {
          progress.entries = [feed](std::uint64_t n) {
            if (feed) feed->SetProgress(n, 0);
          };
          // Called during the comparison: a pause holds the worker inside WaitWhilePaused, and a
          // false answer from it ends the comparison.
          progress.stop = [control, feed] {
            if (control->PauseRequested() && feed) feed->ShowPaused();
            return !control->WaitWhilePaused();
          };
        }
        const APIRET rc = CompareDirectories(left, right, criteria, *difference, progress);
        if (feed) ClosePauseStrip(feed);
        if (control) control->Finish();
        // The lambda borrows rc and difference from the worker's stack, so it has to finish before
        // this call returns.
        WinSendToGui([&] {
          char format[128], text[CCHMAXPATH + 128];
          if (rc != NO_ERROR) {
            if (WinLoadMessage(0, nullptr, msg::DirectoriesNotCompared, sizeof format, format) == 0) return;
            std::snprintf(text, sizeof text, format, left.c_str(), static_cast<unsigned long>(rc));
            ReportInfoText(text);
            return;
          }
          // The lists may have been read anew meanwhile: the names are looked up as they are now.
          const ULONG first = SelectNames(one, difference->left);
          const ULONG second = SelectNames(two, difference->right);
          if (WinLoadMessage(0, nullptr, msg::ComparedDirectories, sizeof format, format) == 0) return;
          std::snprintf(text, sizeof text, format, static_cast<unsigned long>(first), static_cast<unsigned long>(second));
          ReportInfoText(text);
        });
      },
      kWorkStack);
  // Without a worker its closing steps never run, so the strip and the control are ended here.
  if (!started && control) {
    ClosePauseStrip(feed);
    control->Finish();
  }
  return started;
}

}  // namespace dirsync
